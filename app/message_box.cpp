/*
 * Builds and runs a modal X dialog on a connection opened just for it. Box lays out lines of text
 * and one or two buttons from the font metrics, centres itself on the owner window when one is
 * set, and loops on X events until a key, a click or the close button answers it. show_box counts
 * the open boxes around each call and falls back to standard error when no connection can be
 * opened. The owner window and the count are atomics because other threads set the owner and ask
 * about the count.
 */
#include "app/message_box.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include "app/x_connection.h"

namespace app {

namespace {

// The window thread sets the owner and any box reads it; the count lets any_box_open report that a
// box is in progress on any thread.
std::atomic<unsigned long> owner_window{0};
std::atomic<int> open_boxes{0};

constexpr int kMarginPx = 16;
constexpr int kButtonGapPx = 10;
constexpr int kMinButtonWidthPx = 75;
constexpr int kMinBoxWidthPx = 240;

struct Button {
  const char* label;
  bool answer;
  int x = 0, y = 0, width = 0, height = 0;
  bool contains(int px, int py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
  }
};

// Always returns at least one line, and carriage returns are dropped, so "a\r\nb" gives "a" and
// "b", and a trailing newline gives an empty last line.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n') {
      lines.emplace_back();
    } else if (c != '\r') {
      lines.back() += c;
    }
  }
  return lines;
}

unsigned long colour(Display* display, Colormap map, unsigned short r, unsigned short g,
                     unsigned short b, unsigned long fallback) {
  XColor c{};
  // X colours have 16 bits per channel; multiplying by 257 spreads 0–255 over the full range, so
  // 0xF0 becomes 0xF0F0.
  c.red = static_cast<unsigned short>(r * 257);
  c.green = static_cast<unsigned short>(g * 257);
  c.blue = static_cast<unsigned short>(b * 257);
  c.flags = DoRed | DoGreen | DoBlue;
  // When the colormap cannot allocate the colour, the caller's fallback pixel is used instead.
  return XAllocColor(display, map, &c) ? c.pixel : fallback;
}

void set_atom_property(Display* display, Window window, const char* name,
                       std::initializer_list<const char*> values) {
  std::vector<Atom> atoms;
  // Each value is interned and created if it is missing; the property is then replaced by the list
  // as 32-bit atoms.
  for (const char* v : values) atoms.push_back(XInternAtom(display, v, False));
  XChangeProperty(display, window, XInternAtom(display, name, False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(atoms.data()),
                  static_cast<int>(atoms.size()));
}

class Box {
 public:
  Box(Display* display, const std::string& title, const std::string& text, BoxButtons buttons)
      : display_(display), lines_(split_lines(text)) {
    if (buttons == BoxButtons::yes_no) {
      buttons_ = {{"Yes", true}, {"No", false}};
    } else {
      buttons_ = {{"OK", true}};
    }
    yes_no_ = buttons == BoxButtons::yes_no;
    const int screen = DefaultScreen(display_);
    font_ = XLoadQueryFont(display_, "fixed");
    // Without the fixed font the metrics fall back to ascent 10 and descent 3, and text_width
    // falls back to 6 px a character.
    const int ascent = font_ ? font_->ascent : 10;
    const int descent = font_ ? font_->descent : 3;
    // Each line is the font height plus 2 px, so ascent 10 and descent 3 give 15 px.
    line_px_ = ascent + descent + 2;
    ascent_px_ = ascent;

    int text_w = 0;
    for (const auto& line : lines_) text_w = std::max(text_w, text_width(line));
    int buttons_w = 0;
    for (auto& b : buttons_) {
      b.width = std::max(kMinButtonWidthPx, text_width(b.label) + 20);
      b.height = line_px_ + 10;
      buttons_w += b.width;
    }
    // Gaps go only between buttons: one gap for Yes/No and none for OK.
    buttons_w += kButtonGapPx * (static_cast<int>(buttons_.size()) - 1);
    // The widest of the three wins; two 75 px buttons need 75 + 75 + 10 + 32 = 192 px, so the 240
    // px minimum is used.
    width_ = std::max({kMinBoxWidthPx, text_w + 2 * kMarginPx, buttons_w + 2 * kMarginPx});
    const int text_h = static_cast<int>(lines_.size()) * line_px_;
    // Three margins: above the text, between the text and the buttons, and below the buttons.
    height_ = kMarginPx + text_h + kMarginPx + buttons_.front().height + kMarginPx;
    // The button row is centred horizontally and sits one margin above the bottom edge.
    int x = (width_ - buttons_w) / 2;
    for (auto& b : buttons_) {
      b.x = x;
      b.y = height_ - kMarginPx - b.height;
      x += b.width + kButtonGapPx;
    }

    const Window root = RootWindow(display_, screen);
    const Colormap map = DefaultColormap(display_, screen);
    face_ = colour(display_, map, 0xF0, 0xF0, 0xF0, WhitePixel(display_, screen));
    ink_ = BlackPixel(display_, screen);

    // Centred on the screen by default; when an owner is set and its position and size can be
    // read, the box is recentred over it instead.
    int left = (DisplayWidth(display_, screen) - width_) / 2;
    int top = (DisplayHeight(display_, screen) - height_) / 2;
    const Window owner = owner_window.load();
    if (owner != 0) {
      Window child = 0;
      int ox = 0, oy = 0;
      Window r = 0;
      int gx = 0, gy = 0;
      unsigned gw = 0, gh = 0, border = 0, depth = 0;
      // XTranslateCoordinates gives the owner's top-left corner in root coordinates, and
      // XGetGeometry gives its size.
      if (XTranslateCoordinates(display_, owner, root, 0, 0, &ox, &oy, &child) &&
          XGetGeometry(display_, owner, &r, &gx, &gy, &gw, &gh, &border, &depth)) {
        left = ox + (static_cast<int>(gw) - width_) / 2;
        top = oy + (static_cast<int>(gh) - height_) / 2;
      }
    }

    XSetWindowAttributes attributes{};
    attributes.background_pixel = face_;
    attributes.event_mask =
        ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
    // Negative positions are clamped to 0, so a box larger than the screen starts at the screen's
    // top-left corner.
    window_ = XCreateWindow(display_, root, std::max(0, left), std::max(0, top),
                            static_cast<unsigned>(width_), static_cast<unsigned>(height_), 1,
                            CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask,
                            &attributes);
    XStoreName(display_, window_, title.c_str());
    // _NET_WM_NAME carries the title as UTF-8, while XStoreName sets the plain window name.
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_NAME", False),
                    XInternAtom(display_, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    XSizeHints* size = XAllocSizeHints();
    // Equal minimum and maximum sizes keep the box from being resized.
    size->flags = PMinSize | PMaxSize | PPosition;
    size->min_width = size->max_width = width_;
    size->min_height = size->max_height = height_;
    size->x = left;
    size->y = top;
    XSetWMNormalHints(display_, window_, size);
    XFree(size);
    XWMHints* hints = XAllocWMHints();
    // The input hint asks the window manager to give the box the keyboard.
    hints->flags = InputHint;
    hints->input = True;
    XSetWMHints(display_, window_, hints);
    XFree(hints);
    // Marks the box as a transient, modal dialog kept above the game window, for window managers
    // that honour these hints.
    if (owner != 0) XSetTransientForHint(display_, window_, owner);
    set_atom_property(display_, window_, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DIALOG"});
    set_atom_property(display_, window_, "_NET_WM_STATE",
                      {"_NET_WM_STATE_MODAL", "_NET_WM_STATE_ABOVE"});
    // With WM_DELETE_WINDOW registered, the close button arrives as a ClientMessage, so the loop
    // decides what closing means.
    delete_window_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display_, window_, &delete_window_, 1);

    gc_ = XCreateGC(display_, window_, 0, nullptr);
    if (font_) XSetFont(display_, gc_, font_->fid);
    XMapRaised(display_, window_);
  }

  ~Box() {
    XFreeGC(display_, gc_);
    XDestroyWindow(display_, window_);
    if (font_) XFreeFont(display_, font_);
    // Without a window manager nobody hands the keyboard back to the game.
    const Window owner = owner_window.load();
    if (owner != 0) XSetInputFocus(display_, owner, RevertToParent, CurrentTime);
    // XSync makes the server carry out the destruction and the focus change before the connection
    // is closed.
    XSync(display_, False);
  }

  bool run() {
    for (;;) {
      XEvent event;
      XNextEvent(display_, &event);
      switch (event.type) {
        // Focus is set only once the window is mapped, because X refuses input focus on a window
        // that is not viewable.
        case MapNotify: XSetInputFocus(display_, window_, RevertToParent, CurrentTime); break;
        case Expose:
          // Only the last Expose of a series redraws, since count holds the number of Expose
          // events still to follow.
          if (event.xexpose.count == 0) draw();
          break;
        case KeyPress:
          if (const int answer = on_key(event.xkey); answer >= 0) return answer == 1;
          break;
        case ButtonPress:
          if (event.xbutton.button == Button1) {
            // A press only records and focuses the button under the pointer; the answer waits for
            // the release.
            pressed_ = button_at(event.xbutton.x, event.xbutton.y);
            if (pressed_ >= 0) focus_ = pressed_;
            draw();
          }
          break;
        case ButtonRelease:
          // A release answers only over the same button the press started on; releasing anywhere
          // else cancels the press.
          if (event.xbutton.button == Button1 && pressed_ >= 0 &&
              pressed_ == button_at(event.xbutton.x, event.xbutton.y)) {
            return buttons_[static_cast<std::size_t>(pressed_)].answer;
          }
          pressed_ = -1;
          break;
        case ClientMessage:
          // The close button answers an OK box; a Yes/No box has no way out but its buttons.
          if (static_cast<Atom>(event.xclient.data.l[0]) == delete_window_ && !yes_no_) return true;
          break;
        default: break;
      }
    }
  }

 private:
  int text_width(const std::string& s) const {
    return font_ ? XTextWidth(font_, s.c_str(), static_cast<int>(s.size()))
                 : static_cast<int>(s.size()) * 6;
  }

  int button_at(int x, int y) const {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
      if (buttons_[i].contains(x, y)) return static_cast<int>(i);
    }
    return -1;
  }

  // 1 Yes/OK, 0 No, -1 no answer yet.
  int on_key(XKeyEvent& key) {
    char text[8];
    KeySym sym = NoSymbol;
    // Only the keysym is used; the looked-up text is ignored.
    XLookupString(&key, text, sizeof text, &sym, nullptr);
    const int count = static_cast<int>(buttons_.size());
    switch (sym) {
      case XK_Return:
      case XK_KP_Enter:
      // Enter and Space answer with the focused button, which is Yes or OK at first because focus_
      // starts at 0.
      case XK_space: return buttons_[static_cast<std::size_t>(focus_)].answer ? 1 : 0;
      case XK_y:
      case XK_Y: return yes_no_ ? 1 : -1;
      case XK_n:
      case XK_N: return yes_no_ ? 0 : -1;
      // Escape answers an OK box and is ignored on a Yes/No box.
      case XK_Escape: return yes_no_ ? -1 : 1;
      case XK_Tab:
      case XK_Right:
      // Focus wraps around: with two buttons, forward from 1 gives 0 and back from 0 gives (0 + 2
      // − 1) % 2 = 1; with one button it stays at 0.
      case XK_Down: focus_ = (focus_ + 1) % count; break;
      case XK_ISO_Left_Tab:
      case XK_Left:
      case XK_Up: focus_ = (focus_ + count - 1) % count; break;
      default: return -1;
    }
    // Only focus moves reach this redraw; every key that answers has already returned.
    draw();
    return -1;
  }

  void draw() {
    XClearWindow(display_, window_);
    XSetForeground(display_, gc_, ink_);
    // The first baseline lies one margin plus the ascent below the top, and each further line lies
    // line_px_ lower.
    int y = kMarginPx + ascent_px_;
    for (const auto& line : lines_) {
      XDrawString(display_, window_, gc_, kMarginPx, y, line.c_str(),
                  static_cast<int>(line.size()));
      y += line_px_;
    }
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
      const Button& b = buttons_[i];
      const bool focused = static_cast<int>(i) == focus_;
      // The focused button gets a 2 px frame and, below, a dashed rectangle 4 px inside it.
      XSetLineAttributes(display_, gc_, focused ? 2 : 1, LineSolid, CapButt, JoinMiter);
      XDrawRectangle(display_, window_, gc_, b.x, b.y, static_cast<unsigned>(b.width - 1),
                     static_cast<unsigned>(b.height - 1));
      const int label_w = text_width(b.label);
      // The label is centred horizontally in the button, and its line box is centred vertically.
      XDrawString(display_, window_, gc_, b.x + (b.width - label_w) / 2,
                  b.y + (b.height - line_px_) / 2 + ascent_px_ + 1, b.label,
                  static_cast<int>(std::string(b.label).size()));
      if (focused) {
        XSetLineAttributes(display_, gc_, 1, LineOnOffDash, CapButt, JoinMiter);
        XDrawRectangle(display_, window_, gc_, b.x + 4, b.y + 4, static_cast<unsigned>(b.width - 9),
                       static_cast<unsigned>(b.height - 9));
      }
    }
    // The line attributes are restored so that the next draw starts from a solid 1 px line.
    XSetLineAttributes(display_, gc_, 1, LineSolid, CapButt, JoinMiter);
    // XFlush sends the drawing now instead of waiting for the next XNextEvent to flush it.
    XFlush(display_);
  }

  Display* display_;
  std::vector<std::string> lines_;
  std::vector<Button> buttons_;
  bool yes_no_ = false;
  XFontStruct* font_ = nullptr;
  int line_px_ = 0;
  int ascent_px_ = 0;
  int width_ = 0;
  int height_ = 0;
  unsigned long face_ = 0;
  unsigned long ink_ = 0;
  Window window_ = 0;
  GC gc_{};
  Atom delete_window_ = 0;
  int focus_ = 0;
  int pressed_ = -1;
};

}  // namespace

bool show_box(const std::string& title, const std::string& text, BoxButtons buttons) {
  // The guard counts the box as open on every return path, including the standard-error one, so
  // any_box_open reports it for the whole call.
  struct Open {
    Open() { ++open_boxes; }
    ~Open() { --open_boxes; }
  } open;
  Display* display = open_own_connection();
  if (display == nullptr) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    return true;
  }
  bool answer;
  {
    // The box is destroyed in its own scope, freeing its window, its GC and its font, before its
    // connection is closed.
    Box box(display, title, text, buttons);
    answer = box.run();
  }
  close_own_connection(display);
  return answer;
}

void set_box_owner(unsigned long window) { owner_window.store(window); }

bool any_box_open() { return open_boxes.load() > 0; }

}  // namespace app
