// Placeholder key handling: plain characters and the lone modifiers only.
#include "console/keyboard.h"

namespace console {

std::optional<KeyEntry> translate_key(const KeyEvent& event) {
  switch (event.key) {
    case Key::Character: return KeyEntry{event.character, 0};
    case Key::Space: return KeyEntry{32, 57};
    case Key::Enter: return KeyEntry{13, 28};
    case Key::Backspace: return KeyEntry{8, 14};
    case Key::Up: return KeyEntry{0, 72};
    default: return std::nullopt;
  }
}

KeyDecision decide_key_down(const KeyEvent& event, bool suspended) {
  if (event.key == Key::Pause) return {KeyAction::Suspend, {}};
  if (suspended) return {KeyAction::Resume, {}};
  const auto entry = translate_key(event);
  if (!entry) return {KeyAction::Nothing, {}};
  return {KeyAction::Buffer, *entry};
}

}  // namespace console
