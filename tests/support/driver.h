#pragma once
// Scripted driver: runs a game procedure on its own thread against the
// virtual clock (virtual_clock.h), presses keys the way the window thread
// does, waits until the game is idle (an empty key poll, a pause, a typed
// line, a message box, or the end), and shows the page and the message boxes.
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/runtime.h"
#include "tests/support/virtual_clock.h"

namespace testkit {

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

  // The window closes: a stop is requested, and the game runs until idle
  // (parked, or held in a save that defers the stop).
  void request_close();
  // Window close (or a stop): runs the shutdown and joins the game thread; a
  // box still open is answered No.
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
