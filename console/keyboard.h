#pragma once
// Key-down handling: the closing keys, Pause, resume, Alt+Enter, lone
// modifiers, and the translation of a key into a key-buffer entry.
// Pure functions; Runtime::key_down applies their decision.
#include <cstdint>
#include <optional>

#include "console/key_buffer.h"

namespace console {

// A key as the window reports it at key-down (key repeat repeats key-downs;
// key-ups are not reported here).
//
// - Key::character: a key that types a character: letters, digits,
//   punctuation, and the keypad's digits, point and operators while Num Lock
//   is on. `character` is what the window delivered, so Shift and Caps Lock
//   have already decided it ('A', '!', ...). With Ctrl held a window may
//   deliver 1..26 for a letter and 10 for Enter; those are taken back to the
//   letter (upper case when Shift is held too) and to Enter. 127 is taken as
//   the Delete key. A code that no key types on the US layout (1..31,
//   128..255, e.g. from an input method) is stored as (code, 0). Character 0
//   adds nothing.
// - `keypad`: the key is on the numeric keypad. A keypad character is stored
//   as typed, with the keypad key's own scan code, whatever modifier is held.
//   Keypad keys with Num Lock off are reported as Home, Up, ... ; the keypad's
//   Enter is Key::enter.
// - Space, Enter, Backspace, Tab and Escape have keys of their own (a
//   Key::character ' ' is taken as Space).
// - Break is Ctrl+Pause; Pause reported with `ctrl` set counts as Break too.
// - Shift, Ctrl, Alt, CapsLock, NumLock, ScrollLock: the key itself went down.
// - The modifier flags hold the state at the moment of the key-down (for a
//   lone modifier key they do not matter). Alt Gr counts as Alt.
// clang-format off
enum class Key : std::uint8_t {
  none,
  character,
  space,
  enter,
  backspace,
  tab,
  escape,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  home, up, page_up, left, right, end, down, page_down, insert, delete_key,
  shift, ctrl, alt, caps_lock, num_lock, scroll_lock,
  pause,
  break_key,
  other,  // a key the table does not name (media keys and the like): adds nothing
};
// clang-format on

struct KeyEvent {
  Key key = Key::none;
  std::uint8_t character = 0;  // for Key::character
  bool shift = false;
  bool ctrl = false;
  bool alt = false;     // Alt Gr counts as Alt
  bool keypad = false;  // for Key::character: a key of the numeric keypad
};

enum class KeyAction : std::uint8_t {
  close,      // RunControl::request_close
  suspend,    // RunControl::suspend: the game waits at its next check
  resume,     // RunControl::resume
  next_view,  // step the window to its next view
  nothing,    // nothing buffered (lone modifiers, keys the table leaves out)
  buffer,     // store `entry` (dropped when the buffer is full)
};

struct KeyDecision {
  KeyAction action = KeyAction::nothing;
  KeyEntry entry{};
  bool operator==(const KeyDecision&) const = default;
};

// The key-down rules, the first that applies deciding (`suspended` is the state
// at the moment of the key; every key-down also wakes a waiting pause, which
// the caller does):
// 1. Break, Ctrl+Scroll Lock, Alt+F4: close.
// 2. Pause, Ctrl+Num Lock: suspend.
// 3. Any other key while suspended: resume (the key is not buffered).
// 4. Alt+Enter (also the keypad's Enter): next_view.
// 5. Shift, Ctrl, Alt, Caps Lock, Num Lock, Scroll Lock alone: nothing.
// 6. Otherwise buffer the key-buffer entry the key gives with the held
//    modifier (Alt before Ctrl before Shift): a character key gives
//    (character, its PC scan code or 0), an extended key (0, code); nothing
//    when it gives none.
KeyDecision decide_key_down(const KeyEvent& original, bool suspended);

}  // namespace console
