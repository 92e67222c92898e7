#pragma once
// The program's own X connections beside freeglut's: the key source and the
// message boxes. An X error on one of them is ignored (the window it names
// may be gone already); errors on other connections go to the handler that
// was in place before.
#include <X11/Xlib.h>

#include <string>

namespace app {

// Once, before any connection is opened. Also ends the process with status 1
// when the connection to the X server is lost, after `before_exit` (if any)
// has returned on the thread that found the loss.
void install_x_error_guard(void (*before_exit)() = nullptr);

// The display the window is on (freeglut's); own connections open it.
void set_display_name(const std::string& name);

Display* open_own_connection();
void close_own_connection(Display* display);

}  // namespace app
