// How many receipt readings run at once. Preparing a picture (decoding, shrinking, encoding,
// the QR search) and reading its text take a core each for up to seconds; with every upload
// run at once a burst of them takes every core and the memory of all their pictures. At most
// max(1, cores / 2) of them run at a time and the others wait their turn, so the rest of the
// program, and the rest of the machine, keep cores to answer with.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace avans::recognition {

// A counting limit: at most `slots` holders at once; the others wait, in no promised order,
// until a slot is free.
class ReadingSlots {
 public:
  explicit ReadingSlots(std::size_t slots);
  ReadingSlots(const ReadingSlots&) = delete;
  ReadingSlots& operator=(const ReadingSlots&) = delete;

  void acquire();
  void release();

  std::size_t slots() const { return slots_; }
  std::size_t holders() const;
  std::size_t waiting() const;

 private:
  const std::size_t slots_;
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  std::size_t holders_ = 0;
  std::size_t waiting_ = 0;
};

// One slot held for a scope.
class ReadingSlot {
 public:
  explicit ReadingSlot(ReadingSlots& slots) : slots_(slots) { slots_.acquire(); }
  ~ReadingSlot() { slots_.release(); }
  ReadingSlot(const ReadingSlot&) = delete;
  ReadingSlot& operator=(const ReadingSlot&) = delete;

 private:
  ReadingSlots& slots_;
};

// max(1, hardware threads / 2).
std::size_t reading_slot_count(unsigned hardware_threads);

// The program's one limit, shared by picture preparation and text reading. A call holds it for
// one step at a time and never takes a second slot while it holds one.
ReadingSlots& reading_slots();

}  // namespace avans::recognition
