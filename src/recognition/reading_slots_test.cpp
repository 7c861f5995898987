#include "recognition/reading_slots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace avans::recognition {
namespace {

// Holds its waiters until opened. A mutex and a condition variable rather than std::latch, whose
// wait in mingw's libstdc++ (no futex) was seen to miss its wake-up under wine on a busy machine.
class Gate {
 public:
  void wait() {
    std::unique_lock lock(mutex_);
    opened_cv_.wait(lock, [this] { return opened_; });
  }
  void open() {
    {
      std::lock_guard lock(mutex_);
      opened_ = true;
    }
    opened_cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_cv_;
  bool opened_ = false;
};

// Five callers on two slots: two get in and stay until let go, three wait; once let go, every
// caller gets its turn and never more than two are in at once.
TEST(ReadingSlots, AtMostTheLimitHoldAtOnceAndTheOthersWaitThenGo) {
  ReadingSlots slots(2);
  std::atomic<int> inside{0}, most_inside{0}, done{0};
  Gate let_go;
  std::vector<std::thread> callers;
  for (int i = 0; i < 5; ++i) {
    callers.emplace_back([&] {
      ReadingSlot slot(slots);
      const int now = ++inside;
      int seen = most_inside.load();
      while (now > seen && !most_inside.compare_exchange_weak(seen, now)) {
      }
      let_go.wait();
      --inside;
      ++done;
    });
  }
  while (slots.holders() != 2 || slots.waiting() != 3) std::this_thread::yield();
  EXPECT_EQ(inside.load(), 2);
  EXPECT_EQ(done.load(), 0);
  let_go.open();
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(done.load(), 5);
  EXPECT_EQ(most_inside.load(), 2);
  EXPECT_EQ(slots.holders(), 0u);
  EXPECT_EQ(slots.waiting(), 0u);
}

TEST(ReadingSlots, HalfTheHardwareThreadsAndNeverNone) {
  const struct {
    unsigned hardware;
    std::size_t slots;
  } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {8, 4}, {15, 7}, {16, 8}};
  for (const auto& c : cases) EXPECT_EQ(reading_slot_count(c.hardware), c.slots) << c.hardware;
  EXPECT_EQ(ReadingSlots(0).slots(), 1u);
}

}  // namespace
}  // namespace avans::recognition
