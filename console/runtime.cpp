// The runtime as the other threads meet it: its parts, the page copy for the
// display thread, and the key-downs from the window thread.
#include "console/runtime.h"

namespace console {

Runtime::Runtime(TimeSource& time, MessageBoxes& boxes) : time_(time), boxes_(boxes) {}

TextScreen Runtime::snapshot() const {
  std::lock_guard lock(screen_mutex_);
  return screen_;
}

bool Runtime::key_down(const KeyEvent& event) {
  const KeyDecision decision = decide_key_down(event, control.suspended());
  bool next_view = false;
  switch (decision.action) {
    case KeyAction::Close: control.request_close(); break;
    case KeyAction::Suspend: control.suspend(); break;
    case KeyAction::Resume: control.resume(); break;
    case KeyAction::NextView: next_view = true; break;
    case KeyAction::Nothing: break;
    case KeyAction::Buffer: keys.push(decision.entry); break;
  }
  // Last, so that a pause woken by this key finds the key buffered.
  control.note_key_down();
  return next_view;
}

}  // namespace console
