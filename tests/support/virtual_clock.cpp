/*
 * Provides virtual time and yes/no message boxes shared by a game thread and a test thread, all
 * under one mutex. Game-thread calls that would wait (sleeps, repeated empty key polls, boxes)
 * park in block_until. Each test-thread call that changes state bumps generation_ and notifies, so
 * parked waits look again. wait_idle lets the test see that the game is parked with nothing new
 * since it blocked.
 */
#include "tests/support/virtual_clock.h"

#include <chrono>

namespace testkit {

// ---- VirtualClock: game thread -------------------------------------------------

void VirtualClock::block_until(std::unique_lock<std::mutex>& lock,
                               const std::function<bool()>& done) {
  while (!done()) {
    blocked_ = true;
    // Recording the generation at blocking lets wait_idle tell a fresh park from one that a later
    // test change has already woken.
    blocked_generation_ = generation_;
    changed_.notify_all();
    const std::uint64_t seen = generation_;
    // Wakes on any test-thread change, not only on done; the loop re-checks done and parks again
    // if it still fails.
    changed_.wait(lock, [&] { return generation_ != seen; });
    blocked_ = false;
  }
}

std::uint32_t VirtualClock::process_ms() {
  std::lock_guard lock(mutex_);
  return now_ms_;
}

std::int64_t VirtualClock::wall_seconds() {
  std::lock_guard lock(mutex_);
  // Widened to 64 bits before adding, so the sum cannot wrap; e.g. the default noon 43,200,000 ms
  // plus 1,500 ms gives 43,201 s.
  return (static_cast<std::int64_t>(day_start_ms_) + now_ms_) / 1000;
}

std::optional<std::uint32_t> VirtualClock::seconds_of_day(std::int64_t wall_s) {
  return static_cast<std::uint32_t>(wall_s % 86400);
}

void VirtualClock::sleep_ms(std::uint32_t ms) {
  std::unique_lock lock(mutex_);
  empty_poll_streak_ = 0;
  const std::uint32_t target = now_ms_ + ms;
  const std::uint64_t start_generation = generation_;
  // Returns when the time is reached or the test did anything at all.
  block_until(lock, [&] {
    // The signed difference survives a wrap of now_ms_: with target 5 and now_ms_ 4294967295 it is
    // -6, so the sleep still waits.
    return static_cast<std::int32_t>(now_ms_ - target) >= 0 || generation_ != start_generation;
  });
}

void VirtualClock::yield_slice(bool key_buffer_empty) {
  std::unique_lock lock(mutex_);
  if (!key_buffer_empty) {
    empty_poll_streak_ = 0;
    return;
  }
  // Two empty polls in a row return at once; from the third on, the call blocks unless free polls
  // remain.
  if (++empty_poll_streak_ < 3) return;
  if (free_polls_ > 0) {
    --free_polls_;
    return;
  }
  const std::uint64_t start_generation = generation_;
  block_until(lock, [&] { return generation_ != start_generation; });
  empty_poll_streak_ = 0;
}

bool VirtualClock::ask_yes_no(const std::string& title, const std::string& text) {
  std::unique_lock lock(mutex_);
  box_ = Box{title, text};
  // Every box asked is recorded, even after it is answered.
  boxes_seen_.push_back(*box_);
  box_answer_.reset();
  block_until(lock, [&] { return box_answer_.has_value(); });
  const bool yes = *box_answer_;
  box_.reset();
  box_answer_.reset();
  return yes;
}

// ---- VirtualClock: test thread -------------------------------------------------

void VirtualClock::kick() {
  std::lock_guard lock(mutex_);
  ++generation_;
  changed_.notify_all();
}

void VirtualClock::advance(std::uint32_t ms) {
  std::lock_guard lock(mutex_);
  now_ms_ += ms;
  ++generation_;
  changed_.notify_all();
}

void VirtualClock::allow_free_polls(long n) {
  std::lock_guard lock(mutex_);
  free_polls_ = n;
  ++generation_;
  changed_.notify_all();
}

void VirtualClock::set_day_start_ms(std::uint32_t ms) {
  std::lock_guard lock(mutex_);
  day_start_ms_ = ms;
}

bool VirtualClock::wait_idle(int timeout_ms) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    // Idle means parked with no change since blocking; pending free polls mean the game will still
    // run on its own.
    return finished_ || (blocked_ && blocked_generation_ == generation_ && free_polls_ == 0);
  });
}

void VirtualClock::mark_finished() {
  std::lock_guard lock(mutex_);
  finished_ = true;
  changed_.notify_all();
}

bool VirtualClock::finished() {
  std::lock_guard lock(mutex_);
  return finished_;
}

std::optional<VirtualClock::Box> VirtualClock::open_box() {
  std::lock_guard lock(mutex_);
  return box_;
}

void VirtualClock::answer_box(bool yes) {
  std::lock_guard lock(mutex_);
  box_answer_ = yes;
  ++generation_;
  changed_.notify_all();
}

std::vector<VirtualClock::Box> VirtualClock::boxes_seen() {
  std::lock_guard lock(mutex_);
  return boxes_seen_;
}

}  // namespace testkit
