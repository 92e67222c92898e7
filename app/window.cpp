/*
 * Runs the window thread: a freeglut window whose texture shows the frames that the display thread
 * publishes. A self-rescheduling timer drains keys and posts a redisplay whenever a new frame
 * waits or a present is pending. on_display uploads only the changed rows and draws one quad
 * scaled for the current view. A key accepted by the runtime steps through five views, entering
 * full screen on leaving the window view and leaving it on coming back. All callbacks share one
 * WindowState, because glut callbacks take no user pointer.
 */
#include "app/window.h"

// clang-format off
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glx.h>
// clang-format on
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/message_box.h"
#include "app/x_connection.h"
#include "app/x_keys.h"

namespace app {

namespace {

using console::kFrameHeightPx;
using console::kFrameWidthPx;

constexpr int kRedrawTimerMs = 12;  // plus the 4 ms sleep: about 60 redraws a second
constexpr int kRedrawSleepMs = 4;
constexpr int kFirstRedrawMs = 8;

// present_pending forces a redisplay without a new frame, after a reshape or a view step.
struct WindowState {
  console::Runtime* rt = nullptr;
  FrameExchange* frames = nullptr;
  XKeySource keys;
  Display* display = nullptr;  // freeglut's connection
  Window window = 0;
  View view = View::window;
  bool window_manager_full_screen = false;  // how the full-screen views were entered
  int window_x = 0;                         // the window view's position
  int window_y = 0;
  bool present_pending = true;
  bool closed = false;  // freeglut has destroyed the window
  int width_px = kFrameWidthPx;
  int height_px = kFrameHeightPx;
  GLuint texture = 0;
};

WindowState* state = nullptr;  // window thread only

// Motif window manager hints: which functions and decorations the window has.
struct MotifHints {
  unsigned long flags;
  unsigned long functions;
  unsigned long decorations;
  long input_mode;
  unsigned long status;
};
constexpr unsigned long kMwmHintsFunctions = 1, kMwmHintsDecorations = 2;
constexpr unsigned long kMwmFuncMove = 4, kMwmFuncMinimize = 8, kMwmFuncClose = 32;
constexpr unsigned long kMwmDecorBorder = 2, kMwmDecorTitle = 8, kMwmDecorMenu = 16,
                        kMwmDecorMinimize = 32;

// A title bar with its menu, minimise and close, no sizing border, no maximise.
void set_window_functions() {
  const MotifHints hints{
      kMwmHintsFunctions | kMwmHintsDecorations, kMwmFuncMove | kMwmFuncMinimize | kMwmFuncClose,
      kMwmDecorBorder | kMwmDecorTitle | kMwmDecorMenu | kMwmDecorMinimize, 0, 0};
  const Atom atom = XInternAtom(state->display, "_MOTIF_WM_HINTS", False);
  // Format 32 with a count of 5 writes the five fields as longs, as Xlib expects for 32-bit
  // properties.
  XChangeProperty(state->display, state->window, atom, atom, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&hints), 5);
}

// Fixed: the client area stays 640 x 400. Otherwise free (full screen).
void set_size_hints(bool fixed) {
  // With fixed false the hints carry no flags, so writing them lifts the earlier limits that held
  // the window at frame size.
  XSizeHints* hints = XAllocSizeHints();
  if (fixed) {
    hints->flags = PMinSize | PMaxSize;
    hints->min_width = hints->max_width = kFrameWidthPx;
    hints->min_height = hints->max_height = kFrameHeightPx;
  }
  XSetWMNormalHints(state->display, state->window, hints);
  XFree(hints);
  XFlush(state->display);
}

bool smooth(View v) { return v == View::stretched_smooth || v == View::aspect_smooth; }

// Whether a window manager that knows full-screen windows is running.
bool window_manager_has_full_screen() {
  Display* d = state->display;
  // Only-if-exists lookups: an atom that no client has interned yet means that no window manager
  // advertises it.
  const Atom supported = XInternAtom(d, "_NET_SUPPORTED", True);
  const Atom full = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", True);
  if (supported == 0 || full == 0) return false;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Reads up to 4096 atoms from the root window's list of supported features.
  if (XGetWindowProperty(d, DefaultRootWindow(d), supported, 0, 4096, False, XA_ATOM, &type,
                         &format, &count, &after, &data) != Success ||
      data == nullptr) {
    return false;
  }
  const Atom* atoms = reinterpret_cast<const Atom*>(data);
  const bool found = std::find(atoms, atoms + count, full) != atoms + count;
  XFree(data);
  return found;
}

void enter_full_screen() {
  // The size limits are lifted first; while they hold, the window cannot grow past the frame size.
  set_size_hints(false);
  state->window_manager_full_screen = window_manager_has_full_screen();
  if (state->window_manager_full_screen) {
    glutFullScreen();
    return;
  }
  // No window manager to ask: cover the screen ourselves.
  state->window_x = glutGet(GLUT_WINDOW_X);
  state->window_y = glutGet(GLUT_WINDOW_Y);
  glutPositionWindow(0, 0);
  glutReshapeWindow(glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT));
}

void leave_full_screen() {
  if (state->window_manager_full_screen) {
    glutLeaveFullScreen();
  } else {
    glutPositionWindow(state->window_x, state->window_y);
  }
  // The window is reshaped to frame size before the fixed hints, which match that size, come back.
  glutReshapeWindow(kFrameWidthPx, kFrameHeightPx);
  set_size_hints(true);
}

void step_view() {
  // The modulo 5 cycles through the five views. Full screen is entered only when leaving the
  // window view and left only when coming back to it, so the views in between all stay full
  // screen.
  const View next = static_cast<View>((static_cast<int>(state->view) + 1) % 5);
  if (state->view == View::window) enter_full_screen();
  if (next == View::window) leave_full_screen();
  state->view = next;
  // Asks for a full re-render and forces a present, so the new scaling shows even when the game
  // draws nothing.
  state->frames->request_redraw_all();
  state->present_pending = true;
}

void upload(const std::uint8_t* frame, int top_px, int bottom_px) {
  glBindTexture(GL_TEXTURE_2D, state->texture);
  // Only the changed band of rows is uploaded; the source advances by top_px rows of 3-byte
  // pixels, so top 10 starts at byte 10 × 640 × 3 = 19200.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, top_px, kFrameWidthPx, bottom_px - top_px, GL_RGB,
                  GL_UNSIGNED_BYTE, frame + static_cast<std::size_t>(top_px) * kFrameWidthPx * 3);
}

void on_display() {
  // While the runtime is suspended, no frame is taken and the old texture is drawn again;
  // published rows keep building up in the exchange.
  if (!state->rt->control.suspended()) state->frames->take(upload);
  const int w = state->width_px;
  const int h = state->height_px;
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, w, h, 0, -1, 1);  // y down, like the frame
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);

  double x = 0, y = 0, rw = kFrameWidthPx, rh = kFrameHeightPx;
  switch (state->view) {
    case View::window: break;
    case View::stretched:
    case View::stretched_smooth:
      rw = w;
      rh = h;
      break;
    case View::aspect:
    // The picture is letterboxed by the smaller ratio: 1920 × 1080 gives min(3, 2.7) = 2.7, a 1728
    // × 1080 picture placed 96 px in from each side.
    case View::aspect_smooth: {
      const double scale =
          std::min(static_cast<double>(w) / kFrameWidthPx, static_cast<double>(h) / kFrameHeightPx);
      rw = kFrameWidthPx * scale;
      rh = kFrameHeightPx * scale;
      x = (w - rw) / 2;
      y = (h - rh) / 2;
      break;
    }
  }
  // Nearest filtering keeps the pixels sharp; only the two smooth views interpolate.
  const GLint filter = smooth(state->view) ? GL_LINEAR : GL_NEAREST;
  glBindTexture(GL_TEXTURE_2D, state->texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glEnable(GL_TEXTURE_2D);
  glBegin(GL_QUADS);
  glTexCoord2d(0, 0);
  glVertex2d(x, y);
  glTexCoord2d(1, 0);
  glVertex2d(x + rw, y);
  glTexCoord2d(1, 1);
  glVertex2d(x + rw, y + rh);
  glTexCoord2d(0, 1);
  glVertex2d(x, y + rh);
  glEnd();
  glutSwapBuffers();
  state->present_pending = false;
}

void on_reshape(int w, int h) {
  state->width_px = w;
  state->height_px = h;
  state->present_pending = true;
  glutPostRedisplay();
}

// Freeglut destroys the window right after this, while it handles the close
// message, and then runs the timers that are due in the same pass.
void on_close() {
  // Marks the window as gone so that on_timer stops touching it; request_close lets the display
  // thread run the shutdown.
  state->closed = true;
  state->rt->control.request_close();
}

void on_key(const console::KeyEvent& event) {
  // When key_down returns true, the view steps.
  if (state->rt->key_down(event)) step_view();
}

void on_timer(int) {
  // Keys, view steps and presents need the window; glutMainLoop returns at
  // the end of the pass that destroyed it.
  if (state->closed) return;
  // Keys are drained on every tick, including while the runtime is suspended.
  state->keys.drain(on_key);
  if (!state->rt->control.suspended() &&
      (state->frames->has_new_frame() || state->present_pending)) {
    glutPostRedisplay();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(kRedrawSleepMs));
  glutTimerFunc(kRedrawTimerMs, on_timer, 0);
}

void init_gl() {
  glDisable(GL_DEPTH_TEST);
  // The display mode asks for multisampling, but it is turned off here; GL_MULTISAMPLE exists only
  // from OpenGL 1.3, hence the version check.
  if (GLEW_VERSION_1_3) glDisable(GL_MULTISAMPLE);
  // Tightly packed rows of 3-byte pixels need an unpack alignment of 1 instead of the default 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glGenTextures(1, &state->texture);
  glBindTexture(GL_TEXTURE_2D, state->texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // The texture is allocated once at frame size and filled with black; later uploads replace only
  // bands of rows in it.
  const std::vector<std::uint8_t> black(static_cast<std::size_t>(kFrameWidthPx) * kFrameHeightPx *
                                        3);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kFrameWidthPx, kFrameHeightPx, 0, GL_RGB, GL_UNSIGNED_BYTE,
               black.data());
}

}  // namespace

bool init_display_mode(int& argc, char** argv) {
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_MULTISAMPLE);
  glutInitWindowSize(kFrameWidthPx, kFrameHeightPx);
  // Centred, so that without a window manager no edge of the page is cut off.
  glutInitWindowPosition(std::max(0, (glutGet(GLUT_SCREEN_WIDTH) - kFrameWidthPx) / 2),
                         std::max(0, (glutGet(GLUT_SCREEN_HEIGHT) - kFrameHeightPx) / 2));
  // False lets runtime_main end the process with status 1.
  return glutGet(GLUT_DISPLAY_MODE_POSSIBLE) != 0;
}

void run_window(console::Runtime& rt, FrameExchange& frames) {
  state = new WindowState;  // lives as long as the process
  state->rt = &rt;
  state->frames = &frames;
  // Closing the window returns from glutMainLoop instead of exiting, so the display thread can
  // still finish a save and run the shutdown.
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
  glutCreateWindow("Untitled");
  // Freeglut's own connection and drawable are read from the GLX context that glutCreateWindow
  // made current.
  state->display = glXGetCurrentDisplay();
  state->window = glXGetCurrentDrawable();
  set_display_name(DisplayString(state->display));
  set_window_functions();
  set_size_hints(true);
  // From here on, message boxes centre themselves on this window and stay above it.
  set_box_owner(state->window);

  const GLenum glew = glewInit();
  if (glew != GLEW_OK) {
    // A failed glewInit is only reported; setup goes on with the context as it is.
    show_box("Alert", reinterpret_cast<const char*>(glewGetErrorString(glew)), BoxButtons::ok);
  }
  init_gl();

  glutDisplayFunc(on_display);
  glutReshapeFunc(on_reshape);
  glutWMCloseFunc(on_close);
  state->keys.open(state->window);
  // The first tick starts the timer chain, which reschedules itself until the window is closed.
  glutTimerFunc(kFirstRedrawMs, on_timer, 0);
  glutMainLoop();
  // After the loop the boxes have no owner, so none of them tries to hand focus back to the
  // destroyed window.
  set_box_owner(0);
}

}  // namespace app
