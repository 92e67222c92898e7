/*
 * Keeps up to eight of the program's own X connections in a table, each opened on the display name
 * set beforehand, so the installed error handler can drop errors from them and pass the rest to
 * the handler it replaced. An I/O error on any connection prints one notice, runs the optional
 * hook and ends the process at once. install_x_error_guard must run before any connection is
 * opened, as it also calls XInitThreads.
 */
#include "app/x_connection.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace app {

namespace {

// Free slots hold null, and opening and closing claim and free them by compare-exchange, so no
// lock is needed. A connection opened while all eight slots are taken gets no slot.
std::array<std::atomic<Display*>, 8> own_connections{};
XErrorHandler previous_handler = nullptr;
void (*lost_connection_hook)() = nullptr;
std::mutex name_mutex;
std::string display_name;

bool is_own(Display* display) {
  for (const auto& slot : own_connections) {
    if (slot.load() == display) return true;
  }
  return false;
}

int guard_handler(Display* display, XErrorEvent* error) {
  if (is_own(display) || previous_handler == nullptr) return 0;
  return previous_handler(display, error);
}

// The display is gone: end as soon as the hook allows. Running the exit
// handlers could hang on the other threads' X connections.
int connection_lost(Display*) {
  static std::atomic<bool> told{false};
  if (!told.exchange(true))
    std::fputs("hellgate: the connection to the X server was lost\n", stderr);
  if (lost_connection_hook != nullptr) lost_connection_hook();
  std::_Exit(1);
}

}  // namespace

void install_x_error_guard(void (*before_exit)()) {
  lost_connection_hook = before_exit;
  XInitThreads();
  previous_handler = XSetErrorHandler(guard_handler);
  XSetIOErrorHandler(connection_lost);
}

void set_display_name(const std::string& name) {
  std::lock_guard lock(name_mutex);
  display_name = name;
}

Display* open_own_connection() {
  std::string name;
  {
    std::lock_guard lock(name_mutex);
    name = display_name;
  }
  Display* display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
  if (display == nullptr) return nullptr;
  for (auto& slot : own_connections) {
    Display* empty = nullptr;
    if (slot.compare_exchange_strong(empty, display)) break;
  }
  return display;
}

void close_own_connection(Display* display) {
  if (display == nullptr) return;
  XCloseDisplay(display);
  for (auto& slot : own_connections) {
    Display* expected = display;
    if (slot.compare_exchange_strong(expected, nullptr)) break;
  }
}

}  // namespace app
