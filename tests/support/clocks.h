#pragma once
// Clocks for tests that run the game or the runtime on the test's own thread:
// time moves without a test moving it, and the same way in every run.
#include <cstdint>
#include <optional>

#include "console/seams.h"

namespace testkit {

// Moves 1 ms at every reading of the process clock, and by the time slept;
// the wall clock starts at noon and follows it. A loop that waits for the
// clock (an enemy set-up drawing until the clock moves on) never waits for a
// test.
class ClockSteppingOnEachRead : public console::TimeSource {
 public:
  std::uint32_t process_ms() override { return now_ms_++; }
  std::int64_t wall_seconds() override { return 12 * 3600 + now_ms_ / 1000; }
  std::optional<std::uint32_t> seconds_of_day(std::int64_t wall_s) override {
    return static_cast<std::uint32_t>(wall_s % 86400);
  }
  void sleep_ms(std::uint32_t ms) override { now_ms_ += ms; }
  void yield_slice(bool) override {}

 private:
  std::uint32_t now_ms_ = 0;
};

// Moves only by the time slept; the wall clock follows it from
// wall_start_ms. Without day_known, no wall reading gives a time of day.
class ClockMovedBySleeps : public console::TimeSource {
 public:
  ClockMovedBySleeps(std::int64_t wall_start_ms = 0, std::uint32_t process_start_ms = 0,
                     bool day_known = true)
      : wall_start_ms_(wall_start_ms),
        now_ms_(process_start_ms),
        start_ms_(process_start_ms),
        day_known_(day_known) {}
  std::uint32_t process_ms() override { return now_ms_; }
  std::int64_t wall_seconds() override { return (wall_start_ms_ + now_ms_ - start_ms_) / 1000; }
  std::optional<std::uint32_t> seconds_of_day(std::int64_t wall_s) override {
    if (!day_known_) return std::nullopt;
    return static_cast<std::uint32_t>(wall_s % 86400);
  }
  void sleep_ms(std::uint32_t ms) override { now_ms_ += ms; }
  void yield_slice(bool) override {}

 private:
  std::int64_t wall_start_ms_;
  std::uint32_t now_ms_;
  std::uint32_t start_ms_;
  bool day_known_;
};

}  // namespace testkit
