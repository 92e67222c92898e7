#pragma once
// The clock and message boxes of the scripted driver (driver.h).
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "console/seams.h"

namespace testkit {

// Virtual time shared by the game thread and the test thread. Time moves only
// when the test advances it; sleeps and empty key polls block until then or
// until the test does anything else.
class VirtualClock : public console::TimeSource, public console::MessageBoxes {
 public:
  // ---- game thread -----------------------------------------------------------
  std::uint32_t process_ms() override;
  std::int64_t wall_seconds() override;
  std::optional<std::uint32_t> seconds_of_day(std::int64_t wall_s) override;
  void sleep_ms(std::uint32_t ms) override;
  void yield_slice(bool key_buffer_empty) override;
  bool ask_yes_no(const std::string& title, const std::string& text) override;

  // ---- test thread -------------------------------------------------------------
  void advance(std::uint32_t ms);
  void kick();  // something happened: blocked waits look again
  // Lets the next n empty key polls pass without idling (busy-loop counters).
  void allow_free_polls(long n);
  // Time of day at process start, in milliseconds since midnight.
  void set_day_start_ms(std::uint32_t ms);
  std::uint32_t day_start_ms() const { return day_start_ms_; }
  // Waits until the game thread is idle or finished; false on a real-time timeout.
  bool wait_idle(int timeout_ms);
  void mark_finished();
  bool finished();

  struct Box {
    std::string title;
    std::string text;
  };
  std::optional<Box> open_box();
  void answer_box(bool yes);
  std::vector<Box> boxes_seen();

 private:
  void block_until(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint32_t now_ms_ = 0;
  std::uint32_t day_start_ms_ = 12 * 3600 * 1000;
  std::uint64_t generation_ = 0;
  bool blocked_ = false;
  std::uint64_t blocked_generation_ = 0;
  int empty_poll_streak_ = 0;
  long free_polls_ = 0;
  bool finished_ = false;
  std::optional<Box> box_;
  std::optional<bool> box_answer_;
  std::vector<Box> boxes_seen_;
};

}  // namespace testkit
