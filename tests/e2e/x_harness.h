#pragma once
// End-to-end harness: a virtual X server of our own, the real program started
// from a copy in a temporary folder, keys sent through the X server (XTest),
// and the page read back from the window's pixels, cell by cell.
#include <X11/Xlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Polls `done` every 20 ms until it holds or `timeout` passes.
bool wait_until(const std::function<bool()>& done, milliseconds timeout);

// An Xvfb on the first free display number; killed when destroyed.
class VirtualServer {
 public:
  explicit VirtualServer(std::vector<std::string> extra_args = {});
  ~VirtualServer();
  VirtualServer(const VirtualServer&) = delete;
  VirtualServer& operator=(const VirtualServer&) = delete;
  const std::string& display_name() const { return name_; }
  bool ok() const { return !name_.empty(); }
  void stop();

 private:
  int pid_ = -1;
  std::string name_;
};

// The program copied into a fresh temporary folder and started there from
// another current directory, in a process group of its own; killed when
// destroyed.
class Program {
 public:
  explicit Program(const std::string& display_name);
  // A second copy of the program, started from the same folder as `first`
  // (which stays the first one's).
  Program(const std::string& display_name, const Program& first);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  // Extra environment for the next start (ALSOFT_DRIVERS=null is the default).
  void set_env(const std::string& name, const std::string& value) { env_[name] = value; }
  // Starts the program; again once it has ended, to restart it in the same folder.
  void start();
  // The exit status once the process has ended within `timeout` (-signal when killed).
  std::optional<int> wait_exit(milliseconds timeout);
  bool running();
  int pid() const { return pid_; }
  // Sends `signal` to the program's process group.
  void signal(int signal);
  std::string stderr_text() const;

 private:
  std::string display_name_;
  std::filesystem::path folder_;
  bool owns_folder_ = true;
  std::string log_name_ = "stderr.txt";
  std::map<std::string, std::string> env_;
  int pid_ = -1;
  std::optional<int> status_;
};

struct PageCell {
  char character = '?';  // '?' when the cell's pixels match no glyph
  int foreground = -1;   // palette index; -1 when unknown (a blank cell shows none)
  int background = -1;
};

struct Page {
  std::vector<PageCell> cells = std::vector<PageCell>(25 * 80);  // row-major
  const PageCell& at(int row, int column) const { return cells[(row - 1) * 80 + (column - 1)]; }
  std::string row(int r) const;  // characters of row r (1-based), trailing blanks cut
  std::string text() const;      // all rows, one per line
};

// Decodes a 640 x 400 block of 0xRRGGBB pixels cell by cell against the glyph
// table and the palette.
Page decode_page(const std::vector<std::uint32_t>& pixels);

// A client connection to the virtual server.
class Client {
 public:
  explicit Client(const std::string& display_name);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  Display* display() const { return display_; }
  // A top-level window with this title, waiting up to `timeout`.
  std::optional<Window> find_window(const std::string& title, milliseconds timeout);
  // Top-level windows whose title starts with `prefix`.
  std::vector<Window> windows_titled(const std::string& prefix);
  std::string title(Window w);
  // The window is still there (not destroyed); it is shown on the screen.
  bool exists(Window w);
  bool viewable(Window w);
  std::pair<int, int> size(Window w);
  // The page shown in the window's top-left 640 x 400 pixels.
  std::optional<Page> read_page(Window w);
  // Waits until the page satisfies `done`; the last page read is left in *last.
  bool wait_page(Window w, const std::function<bool(const Page&)>& done, milliseconds timeout,
                 Page* last = nullptr);

  void focus(Window w);
  // Presses and releases a key with modifiers held (keysyms).
  void press(KeySym key, std::initializer_list<KeySym> modifiers = {}) {
    press(key, std::vector<KeySym>(modifiers));
  }
  void press(KeySym key, const std::vector<KeySym>& modifiers);
  // Clicks the left mouse button at (x, y) in the window.
  void click(Window w, int x, int y);
  // Types printable ASCII, '\r' (Enter) and '\t' (Tab).
  void type(const std::string& text);
  // The close request a window manager sends for the close button.
  void request_close(Window w);

 private:
  Display* display_ = nullptr;
};

}  // namespace e2e
