// The runtime as the other threads meet it: its parts, the page copy for the
// display thread, and the key-downs from the window thread.
#include "console/runtime.h"

namespace console {

Runtime::Runtime(TimeSource& time, MessageBoxes& boxes, SourceFiles step_files)
    : time_(time), boxes_(boxes), step_files_(step_files) {}

TextScreen Runtime::snapshot() const {
  std::lock_guard lock(screen_mutex_);
  return screen_;
}

bool Runtime::key_down(const KeyEvent& event) {
  const KeyDecision decision = decide_key_down(event, control.suspended());
  bool next_view = false;
  switch (decision.action) {
    case KeyAction::close: control.request_close(); break;
    case KeyAction::suspend: control.suspend(); break;
    case KeyAction::resume: control.resume(); break;
    case KeyAction::next_view: next_view = true; break;
    case KeyAction::nothing: break;
    case KeyAction::buffer: keys.push(decision.entry); break;
  }
  // Last, so that a pause woken by this key finds the key buffered.
  control.note_key_down();
  return next_view;
}

}  // namespace console
