#pragma once
// Scripted driver: runs a game procedure on its own thread against a virtual
// clock, presses keys the way the window thread does, waits until the game is
// idle (an empty key poll, a pause, a typed line, a message box, or the end),
// and shows the page and the message boxes.
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/runtime.h"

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

class Driver {
 public:
  // step_files: the source files that number the steps error boxes show.
  explicit Driver(console::SourceFiles step_files = {});
  ~Driver();

  console::Runtime& runtime() { return rt_; }
  VirtualClock& clock() { return clock_; }

  // Starts the procedure on the game thread and waits until it is idle.
  void start(std::function<void(console::Runtime&)> procedure);
  // Waits until idle; fails the current test on a timeout.
  void settle();

  // Key-downs as the window delivers them, each followed by settle().
  void press(char c);                  // printable characters, ' ', '\r', '\b', '\t', '\x1b'
  void type(const std::string& text);  // press() for each character
  void press_key(console::Key key, bool shift = false, bool ctrl = false, bool alt = false);
  void press_event(const console::KeyEvent& event);
  void press_shift() { press_key(console::Key::shift); }
  // Pushes keys without waiting between them (keys typed while the game is busy).
  void buffer_keys(const std::string& text);

  void advance_ms(std::uint32_t ms);

  // Window close (or a stop): runs the shutdown and joins the game thread.
  void close();

  // The page.
  console::TextScreen page() const { return rt_.snapshot(); }
  std::string row(int r) const;  // 80 characters
  std::string row_trimmed(int r) const;
  std::vector<std::string> rows_trimmed() const;  // 25 rows
  std::string screen_text() const;                // rows joined by '\n', trailing blanks trimmed
  int foreground(int r, int c) const;
  int background(int r, int c) const;

  // Message boxes.
  std::optional<VirtualClock::Box> open_box() { return clock_.open_box(); }
  void answer_box(bool yes);

  // Answers every message box that comes up with Yes; returns their titles.
  std::vector<std::string> answer_all_boxes();

  bool finished() { return clock_.finished(); }
  // True when the game thread stopped by parking (stop, No, end of program).
  bool parked() const { return parked_; }
  // Rethrows an exception that escaped the procedure.
  void rethrow_failure();

 private:
  VirtualClock clock_;
  console::Runtime rt_;
  std::thread thread_;
  bool parked_ = false;
  std::exception_ptr failure_;
};

// A temporary folder that is the current directory for the object's life.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::string previous_;
};

}  // namespace testkit
