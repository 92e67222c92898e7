// The runtime as the other threads meet it: the page under its lock (the game
// thread changes it, the display thread copies it), the key-downs from the
// window thread and the game's poll of them.
#include "console/runtime.h"

#include "console/errors.h"

namespace console {

// Keeps references to the time source and the message boxes, so both must outlive the runtime.
Runtime::Runtime(TimeSource& time, MessageBoxes& boxes, SourceFiles step_files)
    : time_(time), boxes_(boxes), step_files_(step_files) {}

// Copies the page under its lock, so the display thread never sees a change half made.
TextScreen Runtime::snapshot() const {
  std::lock_guard lock(page_mutex_);
  return page_.screen();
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

std::string Runtime::read_key() {
  if (control.error_pending()) return {};
  // Yields the time slice before each poll and tells the time source whether the buffer is empty.
  time_.yield_slice(keys.empty());
  const auto entry = keys.pop();
  if (!entry) return {};
  // A key with a character, or with no scan code, gives that one byte. A key with scan code only
  // gives a zero byte followed by the scan code; for example, character 0 with scan 72 gives the
  // bytes 0 and 72.
  if (entry->character != 0 || entry->scan_code == 0) {
    return std::string(1, static_cast<char>(entry->character));
  }
  return std::string{'\0', static_cast<char>(entry->scan_code)};
}

void Runtime::set_color(int foreground) {
  if (control.error_pending()) return;
  std::lock_guard lock(page_mutex_);
  // When the page refuses the value, the illegal-function-call error is raised and the page stays
  // as it was.
  if (!page_.set_color(foreground)) raise_error(kIllegalFunctionCall);
}

void Runtime::set_color(int foreground, int background) {
  if (control.error_pending()) return;
  std::lock_guard lock(page_mutex_);
  if (!page_.set_color(foreground, background)) raise_error(kIllegalFunctionCall);
}

void Runtime::set_background(int background) {
  if (control.error_pending()) return;
  std::lock_guard lock(page_mutex_);
  if (!page_.set_background(background)) raise_error(kIllegalFunctionCall);
}

void Runtime::clear_screen() {
  if (control.error_pending()) return;
  std::lock_guard lock(page_mutex_);
  page_.clear();
}

void Runtime::set_cursor(int row, int column) {
  if (control.error_pending()) return;
  std::lock_guard lock(page_mutex_);
  if (!page_.set_cursor(row, column)) raise_error(kIllegalFunctionCall);
}

void Runtime::print_text(const std::string& text, bool line_end) {
  if (control.error_pending()) return;
  std::string_view rest = text;
  // Printing stops at each bell. The lock is released for the 250 ms sleep so the display thread
  // can copy the page meanwhile, and then the text after the bell is printed.
  for (;;) {
    Printed printed;
    {
      std::lock_guard lock(page_mutex_);
      printed = page_.print(rest, line_end);
    }
    if (!printed.bell) return;
    sleep_at_least(250);
    rest = printed.rest;
  }
}

void Runtime::fit_on_line(const std::string& item) {
  if (control.error_pending()) return;
  std::lock_guard lock(page_mutex_);
  page_.fit_on_line(item);
}

}  // namespace console
