#pragma once
// The window's keys, all from one source: a connection of our own that
// selects key presses on the game window. It sees every key freeglut leaves
// out (Pause, Break, Scroll Lock, Caps Lock, lone modifiers) with its keysym
// and the modifier state of the moment.
#include <functional>

#include "console/keyboard.h"

// Xlib's types, declared so that this header brings in none of Xlib's macros.
using Display = struct _XDisplay;
union _XEvent;

namespace app {

class XKeySource {
 public:
  XKeySource() = default;
  XKeySource(const XKeySource&) = delete;
  XKeySource& operator=(const XKeySource&) = delete;
  ~XKeySource();

  // Opens the connection and starts listening on `window`; false when the
  // display cannot be opened.
  bool open(unsigned long window);
  // Hands every key-down waiting on the connection to `on_key`, oldest first.
  // Never blocks.
  void drain(const std::function<void(const console::KeyEvent&)>& on_key);

 private:
  console::KeyEvent translate(union _XEvent& event) const;

  Display* display_ = nullptr;
  unsigned alt_mask_ = 0;
  unsigned alt_gr_mask_ = 0;
};

}  // namespace app
