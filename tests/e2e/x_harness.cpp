/*
 * Starts an Xvfb server that reports its display number through a pipe, and starts copies of the
 * program in a temporary folder, each with its own process group, log and environment. Reads a
 * window's 640x400 pixels back as an 80x25 page of characters by matching each 8x16 cell against
 * the console glyphs and palette. Drives windows with faked keys, clicks, focus changes and close
 * messages. wait_until is the polling loop that the process and window waits build on.
 */
#include "tests/e2e/x_harness.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "console/glyphs.h"
#include "console/render.h"

#ifndef HELLGATE_PROGRAM
#error "HELLGATE_PROGRAM must name the built program"
#endif

namespace e2e {

namespace fs = std::filesystem;

// done is always called at least once, even with a zero timeout, and then every 20 ms until it
// holds or the deadline has passed; running() relies on that single call.
bool wait_until(const std::function<bool()>& done, milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(milliseconds(20));
  }
}

namespace {

// A negative group_or_pid signals the whole process group. waitpid returns nonzero on exit and
// also on error, for example for a child that was already reaped, so the 3 s wait ends at once;
// otherwise SIGKILL follows and a blocking reap.
void stop_process(int pid, int group_or_pid) {
  if (pid <= 0) return;
  kill(group_or_pid, SIGTERM);
  int status = 0;
  if (wait_until([&] { return waitpid(pid, &status, WNOHANG) != 0; }, milliseconds(3000))) return;
  kill(group_or_pid, SIGKILL);
  waitpid(pid, &status, 0);
}

// Returning 0 lets queries on windows that are already gone, such as a closed box or a destroyed
// window, fail quietly instead of Xlib's default handler ending the test.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

// ---- VirtualServer -----------------------------------------------------------------

VirtualServer::VirtualServer(std::vector<std::string> extra_args) {
  // Xvfb's -displayfd writes the display number it chose, followed by a newline, to fds[1]; if the
  // pipe cannot be made, nothing is started.
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // gone with the test, however it ends
    close(fds[0]);
    // The server's own output would mix with the test's, so all three standard streams go to
    // /dev/null.
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<std::string> args = {"Xvfb",      "-displayfd", std::to_string(fds[1]),
                                     "-screen",   "0",          "1024x768x24",
                                     "-nolisten", "tcp",        "-noreset"};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp("Xvfb", argv.data());
    _exit(127);
  }
  // With the parent's write end closed, read returns 0 once Xvfb exits without a number, which
  // ends the loop.
  close(fds[1]);
  std::string number;
  const auto end = Clock::now() + milliseconds(20000);
  // Reads one byte at a time for up to 20 s: "1\n" gives ":1". On a timeout or end of file, name_
  // is not set.
  while (pid_ > 0 && Clock::now() < end) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char c;
    if (read(fds[0], &c, 1) != 1) break;
    if (c == '\n') {
      name_ = ":" + number;
      break;
    }
    number += c;
  }
  close(fds[0]);
}

VirtualServer::~VirtualServer() { stop(); }

// Setting pid_ to -1 makes a second stop, such as the destructor after a test's own server.stop(),
// do nothing.
void VirtualServer::stop() {
  stop_process(pid_, pid_);
  pid_ = -1;
}

// ---- Program --------------------------------------------------------------------------

Program::Program(const std::string& display_name) : display_name_(display_name) {
  // mkdtemp replaces the XXXXXX, and the "hellgate-e2e-" in the name is what in_test_folder looks
  // for in descriptor paths.
  std::string pattern = (fs::temp_directory_path() / "hellgate-e2e-XXXXXX").string();
  folder_ = mkdtemp(pattern.data());
  // "elsewhere" holds the logs, gate and hold files and is the program's working directory.
  fs::copy_file(HELLGATE_PROGRAM, folder_ / "hellgate");
  fs::create_directory(folder_ / "elsewhere");
  // OpenAL Soft's null backend, so that no sound device is needed.
  env_["ALSOFT_DRIVERS"] = "null";
}

// A second copy on the same folder: it does not remove the folder, writes its own log, and takes
// the first copy's environment as it is at this point.
Program::Program(const std::string& display_name, const Program& first)
    : display_name_(display_name),
      folder_(first.folder_),
      owns_folder_(false),
      log_name_("stderr-2.txt"),
      env_(first.env_) {}

// Only a process not yet reaped is stopped, with its whole group.
Program::~Program() {
  if (pid_ > 0 && !status_) stop_process(pid_, -pid_);
  std::error_code ignored;
  if (owns_folder_) fs::remove_all(folder_, ignored);
}

void Program::start() {
  const std::string program = (folder_ / "hellgate").string();
  const std::string log = (folder_ / "elsewhere" / log_name_).string();
  status_.reset();  // a restart is a new process
  pid_ = fork();
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The group is set in both child and parent, so that a signal sent to -pid_ right after fork
    // already reaches it.
    setpgid(0, 0);
    // Started from another folder: the program must move to its own.
    if (chdir((folder_ / "elsewhere").c_str()) != 0) _exit(126);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    setenv("DISPLAY", display_name_.c_str(), 1);
    // env_ is applied after DISPLAY, so an entry there can override it.
    for (const auto& [name, value] : env_) setenv(name.c_str(), value.c_str(), 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(pid_, pid_);
}

void Program::signal(int signal) {
  // The whole group is signalled, and nothing happens once an exit is recorded.
  if (pid_ > 0 && !status_) kill(-pid_, signal);
}

std::optional<int> Program::wait_exit(milliseconds timeout) {
  if (status_) return status_;
  int status = 0;
  if (!wait_until([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeout)) {
    return std::nullopt;
  }
  // A normal exit gives its code, and a signal gives its negated number: a SIGKILL gives -9, the
  // -SIGKILL the tests expect.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  kill(-pid_, SIGKILL);  // anything the program left behind in its group
  return status_;
}

// A zero timeout still polls once, so this does not block.
bool Program::running() { return !wait_exit(milliseconds(0)).has_value(); }

std::string Program::stderr_text() const {
  std::ifstream in(folder_ / "elsewhere" / log_name_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---- Page ---------------------------------------------------------------------------------

std::string Page::row(int r) const {
  std::string s;
  // Columns run from 1 to 80. With an all-blank row, find_last_not_of gives npos, npos + 1 wraps
  // to 0, and the row becomes "".
  for (int c = 1; c <= 80; ++c) s += at(r, c).character;
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string Page::text() const {
  std::string s;
  for (int r = 1; r <= 25; ++r) s += row(r) + "\n";
  return s;
}

namespace {

// Each of the 16 palette entries is packed as 0xRRGGBB for the comparison; -1 marks a colour
// outside the palette.
int palette_index(std::uint32_t rgb) {
  for (int i = 0; i < 16; ++i) {
    const console::Rgb& c = console::kPalette[i];
    if (rgb == (static_cast<std::uint32_t>(c.r) << 16 | c.g << 8 | c.b)) return i;
  }
  return -1;
}

// Glyphs in the order they are tried: printable ASCII first.
const std::array<int, 256>& glyph_order() {
  // 95 printable codes, then the other 161, for 256 in all; where two glyphs draw the same pixels,
  // the first one tried is reported.
  static const std::array<int, 256> order = [] {
    std::array<int, 256> o{};
    int n = 0;
    for (int c = 32; c < 127; ++c) o[n++] = c;
    for (int c = 0; c < 256; ++c) {
      if (c < 32 || c >= 127) o[n++] = c;
    }
    return o;
  }();
  return order;
}

// colours[y][x]: palette index of each pixel. `cursor`: row 14 is the cursor
// line in the foreground colour and is not compared with the glyph.
bool matches(const int (&colours)[16][8], int character, int fg, int bg, bool cursor) {
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Bit 0x80 is the leftmost pixel of a glyph row.
      const bool set = (console::kGlyphs[character][y] & (0x80 >> x)) != 0;
      const int want = (cursor && y == console::kCursorLinePx) || set ? fg : bg;
      if (colours[y][x] != want) return false;
    }
  }
  return true;
}

// For row 1, column 2, pixel (0,0) is at (1*16+0)*640 + 16 = 10256.
PageCell decode_cell(const std::vector<std::uint32_t>& pixels, int row, int column) {
  int colours[16][8];
  int first = -1, second = -1;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      const int c = palette_index(pixels[(row * 16 + y) * 640 + column * 8 + x]);
      // A non-palette pixel or a third colour gives a default cell, which stands for a cell that
      // cannot be read.
      if (c < 0) return {};
      colours[y][x] = c;
      if (first < 0) {
        first = c;
      } else if (c != first && second < 0) {
        second = c;
      } else if (c != first && c != second) {
        return {};
      }
    }
  }
  // A cell with a single colour is a space, its foreground -1 and that colour as its background.
  if (second < 0) return PageCell{' ', -1, first};
  // Every glyph is tried with both colour assignments, first without the cursor line, then with
  // it.
  for (bool cursor : {false, true}) {
    for (int character : glyph_order()) {
      if (matches(colours, character, first, second, cursor)) {
        return {static_cast<char>(character), first, second};
      }
      if (matches(colours, character, second, first, cursor)) {
        return {static_cast<char>(character), second, first};
      }
    }
  }
  return {};
}

}  // namespace

// 80x25 cells of 8x16 pixels cover exactly the 640x400 that read_page takes, stored row by row at
// r * 80 + c.
Page decode_page(const std::vector<std::uint32_t>& pixels) {
  Page page;
  page.cells.resize(25 * 80);
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) page.cells[r * 80 + c] = decode_cell(pixels, r, c);
  }
  return page;
}

// ---- Client ---------------------------------------------------------------------------------

Client::Client(const std::string& display_name) {
  // The handler is set before the connection opens, so even the first failed query is ignored.
  XSetErrorHandler(ignore_x_errors);
  display_ = XOpenDisplay(display_name.c_str());
}

Client::~Client() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

std::string Client::title(Window w) {
  char* name = nullptr;
  std::string s;
  if (XFetchName(display_, w, &name) && name != nullptr) {
    s = name;
    XFree(name);
  }
  return s;
}

std::vector<Window> Client::windows_titled(const std::string& prefix) {
  std::vector<Window> found;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  // Only direct children of the root are examined, and a window with no name has the title "".
  if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
    return found;
  }
  for (unsigned i = 0; i < count; ++i) {
    if (title(children[i]).rfind(prefix, 0) == 0) found.push_back(children[i]);
  }
  if (children != nullptr) XFree(children);
  return found;
}

// Needs the exact title and a viewable window; nullopt when none is found in time.
std::optional<Window> Client::find_window(const std::string& title_text, milliseconds timeout) {
  std::optional<Window> found;
  wait_until(
      [&] {
        for (Window w : windows_titled(title_text)) {
          XWindowAttributes a;
          if (title(w) == title_text && XGetWindowAttributes(display_, w, &a) &&
              a.map_state == IsViewable) {
            found = w;
            return true;
          }
        }
        return false;
      },
      timeout);
  return found;
}

bool Client::exists(Window w) {
  XWindowAttributes a{};
  // Fails once the window is destroyed, and the BadWindow error is ignored.
  return XGetWindowAttributes(display_, w, &a) != 0;
}

bool Client::viewable(Window w) {
  XWindowAttributes a{};
  return XGetWindowAttributes(display_, w, &a) != 0 && a.map_state == IsViewable;
}

std::pair<int, int> Client::size(Window w) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(display_, w, &a)) return {0, 0};
  return {a.width, a.height};
}

std::optional<Page> Client::read_page(Window w) {
  // The fixed 640x400 area from the top-left; if it cannot be read, for example from a smaller or
  // unmapped window, XGetImage returns null and so does this.
  XImage* image = XGetImage(display_, w, 0, 0, 640, 400, AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  // Counts the mask's trailing zeros: a red_mask of 0xFF0000 gives 16. On the 24-bit screens the
  // server starts with, each mask is 8 bits wide, so the result is 0xRRGGBB.
  auto shift_of = [](unsigned long mask) {
    int s = 0;
    while (mask != 0 && (mask & 1) == 0) {
      mask >>= 1;
      ++s;
    }
    return s;
  };
  const int rs = shift_of(image->red_mask), gs = shift_of(image->green_mask),
            bs = shift_of(image->blue_mask);
  std::vector<std::uint32_t> pixels(640 * 400);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      pixels[y * 640 + x] = static_cast<std::uint32_t>(((p & image->red_mask) >> rs) << 16 |
                                                       ((p & image->green_mask) >> gs) << 8 |
                                                       ((p & image->blue_mask) >> bs));
    }
  }
  XDestroyImage(image);
  return decode_page(pixels);
}

bool Client::wait_page(Window w, const std::function<bool(const Page&)>& done, milliseconds timeout,
                       Page* last) {
  return wait_until(
      [&] {
        const auto page = read_page(w);
        if (!page) return false;
        // The last readable page, kept for failure messages.
        if (last != nullptr) *last = *page;
        return done(*page);
      },
      timeout);
}

void Client::focus(Window w) {
  XSetInputFocus(display_, w, RevertToPointerRoot, CurrentTime);
  // The sync makes the focus take effect before any key that follows.
  XSync(display_, False);
}

void Client::press(KeySym key, const std::vector<KeySym>& modifiers) {
  // Modifiers go down in order and come up in reverse around the key, and the sync waits until the
  // server has handled all of it.
  for (KeySym m : modifiers) XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, m), True, 0);
  const KeyCode code = XKeysymToKeycode(display_, key);
  XTestFakeKeyEvent(display_, code, True, 0);
  XTestFakeKeyEvent(display_, code, False, 0);
  for (auto m = std::rbegin(modifiers); m != std::rend(modifiers); ++m) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, *m), False, 0);
  }
  XSync(display_, False);
}

void Client::click(Window w, int x, int y) {
  int root_x = 0, root_y = 0;
  Window child = 0;
  XTranslateCoordinates(display_, w, DefaultRootWindow(display_), x, y, &root_x, &root_y, &child);
  XTestFakeMotionEvent(display_, DefaultScreen(display_), root_x, root_y, 0);
  XTestFakeButtonEvent(display_, 1, True, 0);
  XTestFakeButtonEvent(display_, 1, False, 0);
  XSync(display_, False);
}

void Client::type(const std::string& text) {
  for (char c : text) {
    if (c == '\r' || c == '\t') {
      press(c == '\r' ? XK_Return : XK_Tab);
      continue;
    }
    // A Latin-1 character's keysym equals its code. When the key's unshifted keysym differs, as
    // for 'A' on the key of 'a', Shift is held.
    const auto sym = static_cast<KeySym>(static_cast<unsigned char>(c));
    const KeyCode code = XKeysymToKeycode(display_, sym);
    if (XkbKeycodeToKeysym(display_, code, 0, 0) == sym) {
      press(sym);
    } else {
      press(sym, {XK_Shift_L});
    }
  }
}

void Client::request_close(Window w) {
  // The WM_DELETE_WINDOW message a window manager would send. XFlush only sends it, so a caller
  // that needs it delivered syncs afterwards.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = w;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, w, False, NoEventMask, &event);
  XFlush(display_);
}

}  // namespace e2e
