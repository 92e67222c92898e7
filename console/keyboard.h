#pragma once
// Key-down handling: the closing keys, Pause, resume, Alt+Enter, lone
// modifiers, and the translation of a key into a key-buffer entry.
// Pure functions; Runtime::key_down applies their decision.
#include <cstdint>
#include <optional>

#include "console/key_buffer.h"

namespace console {

// A key as the window reports it. Keys that type a character (letters, digits,
// punctuation, and keypad keys while Num Lock is on) are Key::Character with
// the character the window delivered (case already decided by Shift and Caps
// Lock; with Ctrl held a window may deliver 1..26 for letters, 10 for Enter).
enum class Key : std::uint8_t {
  None,
  Character,
  Space,
  Enter,
  Backspace,
  Tab,
  Escape,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Home, Up, PageUp, Left, Right, End, Down, PageDown, Insert, Delete,
  Shift, Ctrl, Alt, CapsLock, NumLock, ScrollLock,
  Pause,
  Break,
  Other,  // a key the table does not name (media keys and the like)
};

struct KeyEvent {
  Key key = Key::None;
  std::uint8_t character = 0;  // for Key::Character
  bool shift = false;
  bool ctrl = false;
  bool alt = false;  // Alt Gr counts as Alt
};

enum class KeyAction : std::uint8_t {
  Close,     // set close_requested
  Suspend,   // set suspended and event_pending
  Resume,    // clear suspended
  NextView,  // step the window to its next view
  Nothing,   // nothing buffered (lone modifiers, keys the table leaves out)
  Buffer,    // store `entry` (dropped when the buffer is full)
};

struct KeyDecision {
  KeyAction action = KeyAction::Nothing;
  KeyEntry entry{};
  bool operator==(const KeyDecision&) const = default;
};

// The key-down rules in order; `suspended` is the flag at the moment of the key.
KeyDecision decide_key_down(const KeyEvent& event, bool suspended);

// The translation table alone (rule 6): the entry a key gives with the held
// modifier (Alt before Ctrl before Shift), or nothing.
std::optional<KeyEntry> translate_key(const KeyEvent& event);

}  // namespace console
