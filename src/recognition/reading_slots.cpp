/*
 * Counts holders against a fixed limit under one mutex; callers past it sleep on a condition
 * variable until release makes room.
 */
#include "recognition/reading_slots.h"

#include <algorithm>
#include <thread>

namespace avans::recognition {

// With no slots at all, acquire would wait forever.
ReadingSlots::ReadingSlots(std::size_t slots) : slots_(std::max<std::size_t>(1, slots)) {}

void ReadingSlots::acquire() {
  std::unique_lock lock(mutex_);
  ++waiting_;
  freed_.wait(lock, [this] { return holders_ < slots_; });
  --waiting_;
  ++holders_;
}

void ReadingSlots::release() {
  {
    std::lock_guard lock(mutex_);
    --holders_;
  }
  // One freed slot can admit only one waiter.
  freed_.notify_one();
}

std::size_t ReadingSlots::holders() const {
  std::lock_guard lock(mutex_);
  return holders_;
}

std::size_t ReadingSlots::waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_;
}

std::size_t reading_slot_count(unsigned hardware_threads) {
  return std::max<std::size_t>(1, hardware_threads / 2);
}

ReadingSlots& reading_slots() {
  // hardware_concurrency may return 0 when the count is unknown; that still gives one slot.
  static ReadingSlots slots(reading_slot_count(std::thread::hardware_concurrency()));
  return slots;
}

}  // namespace avans::recognition
