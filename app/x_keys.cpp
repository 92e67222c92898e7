/*
 * Reads key presses from a connection of its own on the game window and turns each into a console
 * key event. open finds which modifier bits Alt and AltGr sit on for this server, then selects key
 * presses. drain must follow open; it empties the queue without blocking. translate sets the
 * modifier flags from the raw state, then looks up the keysym and text with Ctrl and Alt masked
 * off, so a named key wins over a typed character and anything else is reported as other.
 */
#include "app/x_keys.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "app/message_box.h"
#include "app/x_connection.h"

namespace app {

namespace {

using console::Key;

// The modifier bits that carry any of `syms`.
unsigned modifier_mask(Display* display, std::initializer_list<KeySym> syms) {
  // The map has 8 modifier rows of max_keypermod keycodes each, and a keysym with no keycode on
  // this server adds no bit. Example: the Alt_L keycode listed in row 3 gives a mask of 1u << 3 =
  // 8.
  XModifierKeymap* map = XGetModifierMapping(display);
  if (map == nullptr) return 0;
  unsigned mask = 0;
  for (KeySym sym : syms) {
    const KeyCode code = XKeysymToKeycode(display, sym);
    if (code == 0) continue;
    for (int mod = 0; mod < 8; ++mod) {
      for (int k = 0; k < map->max_keypermod; ++k) {
        if (map->modifiermap[mod * map->max_keypermod + k] == code) mask |= 1u << mod;
      }
    }
  }
  XFreeModifiermap(map);
  return mask;
}

// The key identity of keysyms that type no character (or whose character the
// key translation does not go by).
Key key_of(KeySym sym) {
  if (sym >= XK_F1 && sym <= XK_F12) {
    // F1 to F12 keysyms are consecutive, so the offset maps straight onto the Key values from f1
    // on; this holds only while Key::f1 to f12 stay consecutive too.
    return static_cast<Key>(static_cast<int>(Key::f1) + (sym - XK_F1));
  }
  // clang-format off
  switch (sym) {
    case XK_space: case XK_KP_Space: return Key::space;
    case XK_Return: case XK_KP_Enter: return Key::enter;
    case XK_BackSpace: return Key::backspace;
    case XK_Tab: case XK_ISO_Left_Tab: case XK_KP_Tab: return Key::tab;
    case XK_Escape: return Key::escape;
    case XK_Home: case XK_KP_Home: return Key::home;
    case XK_Up: case XK_KP_Up: return Key::up;
    case XK_Prior: case XK_KP_Prior: return Key::page_up;
    case XK_Left: case XK_KP_Left: return Key::left;
    case XK_Right: case XK_KP_Right: return Key::right;
    case XK_End: case XK_KP_End: return Key::end;
    case XK_Down: case XK_KP_Down: return Key::down;
    case XK_Next: case XK_KP_Next: return Key::page_down;
    case XK_Insert: case XK_KP_Insert: return Key::insert;
    case XK_Delete: case XK_KP_Delete: return Key::delete_key;
    case XK_Shift_L: case XK_Shift_R: return Key::shift;
    case XK_Control_L: case XK_Control_R: return Key::ctrl;
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R:
    case XK_ISO_Level3_Shift: case XK_Mode_switch: return Key::alt;
    case XK_Caps_Lock: case XK_Shift_Lock: return Key::caps_lock;
    case XK_Num_Lock: return Key::num_lock;
    case XK_Scroll_Lock: return Key::scroll_lock;
    case XK_Pause: return Key::pause;
    case XK_Break: return Key::break_key;
    default: return Key::none;
  }  // clang-format on
}

bool is_keypad_character(KeySym sym) {
  return (sym >= XK_KP_0 && sym <= XK_KP_9) || sym == XK_KP_Decimal || sym == XK_KP_Add ||
         sym == XK_KP_Subtract || sym == XK_KP_Multiply || sym == XK_KP_Divide ||
         sym == XK_KP_Separator || sym == XK_KP_Equal;
}

}  // namespace

XKeySource::~XKeySource() { close_own_connection(display_); }

bool XKeySource::open(unsigned long window) {
  display_ = open_own_connection();
  if (display_ == nullptr) return false;
  alt_mask_ = modifier_mask(display_, {XK_Alt_L, XK_Alt_R, XK_Meta_L, XK_Meta_R});
  // When no keycode for Alt or Meta sits on any modifier row, Mod1 is taken instead, so Alt is
  // still seen.
  if (alt_mask_ == 0) alt_mask_ = Mod1Mask;
  alt_gr_mask_ = modifier_mask(display_, {XK_ISO_Level3_Shift, XK_Mode_switch});
  XSelectInput(display_, window, KeyPressMask);
  XFlush(display_);
  return true;
}

console::KeyEvent XKeySource::translate(XEvent& xevent) const {
  XKeyEvent& key = xevent.xkey;
  console::KeyEvent event;
  event.shift = (key.state & ShiftMask) != 0;
  event.ctrl = (key.state & ControlMask) != 0;
  event.alt = (key.state & (alt_mask_ | alt_gr_mask_)) != 0;
  // The character as typed with Shift, Caps Lock and Num Lock; Ctrl and Alt
  // are the translation's business.
  XKeyEvent plain = key;
  // With Ctrl masked off, XLookupString gives the key's own character: Ctrl+A yields 'a' rather
  // than a control byte.
  plain.state &= ~(ControlMask | alt_mask_ | alt_gr_mask_);
  char text[8] = {};
  KeySym sym = NoSymbol;
  const int count = XLookupString(&plain, text, sizeof text, &sym, nullptr);
  event.key = key_of(sym);
  if (event.key != Key::none) return event;
  // Only a one-byte, non-zero result counts as a character; longer text or an empty lookup becomes
  // Key::other.
  if (count != 1 || text[0] == 0) {
    event.key = Key::other;
    return event;
  }
  event.key = Key::character;
  event.character = static_cast<std::uint8_t>(text[0]);
  event.keypad = is_keypad_character(sym);
  return event;
}

void XKeySource::drain(const std::function<void(const console::KeyEvent&)>& on_key) {
  if (display_ == nullptr) return;
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    // Other events, and keys pressed while a box is up, are still taken off the queue, so they do
    // not pile up.
    if (event.type != KeyPress || any_box_open()) continue;
    on_key(translate(event));
  }
}

}  // namespace app
