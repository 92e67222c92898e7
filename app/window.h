#pragma once
// The program's one window: "Untitled", a 640 x 400 client area the player
// cannot resize, the page presented about 60 times a second (only when a new
// frame was made, the view changed or the window must be repainted, and not
// while the game is suspended), and the five views that Alt+Enter steps
// through. Window thread (the main thread) only.
#include "app/frame_exchange.h"
#include "console/runtime.h"

namespace app {

// The views in the order Alt+Enter steps through them.
enum class View { window, stretched, stretched_smooth, aspect, aspect_smooth };

// Initialises freeglut with the command line and asks for an RGBA, double
// buffered display mode with depth buffer and multisampling at 640 x 400.
// False when that display mode is not available.
bool init_display_mode(int& argc, char** argv);

// Creates the window, initialises GLEW (a failure is shown in an "Alert" box
// and the program goes on), starts taking keys and runs the event loop.
// Returns when the window has been closed.
void run_window(console::Runtime& rt, FrameExchange& frames);

}  // namespace app
