#include "console/runtime.h"

#include <cstdio>

#include "console/errors.h"

namespace console {

PrintItem::PrintItem(float number) : text(number_to_text(number) + " ") {}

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

// ---- page operations --------------------------------------------------------

std::string Runtime::read_key() {
  if (control.error_pending()) return {};
  time_.yield_slice(keys.empty());
  const auto entry = keys.pop();
  if (!entry) return {};
  if (entry->character != 0 || entry->scan_code == 0) {
    return std::string(1, static_cast<char>(entry->character));
  }
  return std::string{'\0', static_cast<char>(entry->scan_code)};
}

void Runtime::set_color(int foreground) {
  if (control.error_pending()) return;
  if (foreground < 0 || foreground > 31) return raise_error(kIllegalFunctionCall);
  std::lock_guard lock(screen_mutex_);
  screen_.foreground = foreground;
}

void Runtime::set_background(int background) {
  if (control.error_pending()) return;
  if (background < 0 || background > 15) return raise_error(kIllegalFunctionCall);
  std::lock_guard lock(screen_mutex_);
  screen_.background = background & 7;
}

void Runtime::set_color(int foreground, int background) {
  if (control.error_pending()) return;
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    return raise_error(kIllegalFunctionCall);
  }
  std::lock_guard lock(screen_mutex_);
  screen_.foreground = foreground;
  screen_.background = background & 7;
}

void Runtime::clear_screen_locked() {
  const Cell blank{32, screen_.attribute()};
  for (int row = screen_.print_top; row <= screen_.print_bottom; ++row) {
    for (int column = 1; column <= kColumns; ++column) screen_.at(row, column) = blank;
  }
  for (int column = 1; column <= kColumns; ++column) screen_.at(kRows, column) = blank;
  screen_.cursor_row = screen_.print_top;
  screen_.cursor_column = 1;
  screen_.cursor_held = false;
}

void Runtime::clear_screen() {
  if (control.error_pending()) return;
  std::lock_guard lock(screen_mutex_);
  clear_screen_locked();
}

void Runtime::set_cursor(int row, int column) {
  if (control.error_pending()) return;
  std::lock_guard lock(screen_mutex_);
  if (row < screen_.print_top || (row > screen_.print_bottom && row != kRows) || column < 1 ||
      column > kColumns) {
    return raise_error(kIllegalFunctionCall);
  }
  screen_.cursor_row = row;
  screen_.cursor_column = column;
  screen_.cursor_held = false;
}

// ---- waiting ----------------------------------------------------------------

void Runtime::sleep_at_least(std::uint32_t ms) {
  const std::uint32_t start = time_.process_ms();
  for (;;) {
    const std::uint32_t elapsed = time_.process_ms() - start;
    if (elapsed >= ms || control.stop_requested()) return;
    time_.sleep_ms(ms - elapsed);
  }
}

void Runtime::wait_key_or_time(int seconds) {
  if (control.error_pending()) return;
  control.clear_key_woke();
  const std::uint32_t start = time_.process_ms();
  const std::uint32_t limit_ms = seconds > 0 ? static_cast<std::uint32_t>(seconds) * 1000u : 0u;
  for (;;) {
    end_step({});
    if (control.key_woke() || control.stop_requested()) return;
    if (seconds > 0) {
      const std::uint32_t now = time_.process_ms();
      if (now < start) return;  // the clock went backwards
      const std::uint32_t elapsed = now - start;
      if (elapsed >= limit_ms) return;
      const std::uint32_t remaining = limit_ms - elapsed;
      if (remaining < 10) {
        time_.sleep_ms(remaining < 1 ? 1 : remaining);
        return;
      }
    }
    time_.sleep_ms(9);
  }
}

// ---- the step protocol -------------------------------------------------------

void Runtime::end_step(Loc loc) {
  if (control.event_pending()) statement_hook(loc);
}

void Runtime::statement_hook(Loc loc) {
  RunAction action = control.check_step();
  while (action == RunAction::Wait) {
    time_.sleep_ms(10);
    action = control.check_again();
  }
  if (action == RunAction::Park) park();
  if (control.error_pending()) report_error(loc);
}

void Runtime::report_error(Loc loc) {
  const int n = control.pending_error();
  char text[512];
  std::snprintf(text, sizeof text, "Line: %u (in %s)\n%s%s", loc.step(), "main module",
                error_message(n), "\nContinue?");
  const std::string title = "Unhandled Error #" + std::to_string(n);
  if (boxes_.ask_yes_no(title, text)) {
    control.clear_error();
    return;
  }
  control.request_close();
  park();
}

void Runtime::park() {
  control.acknowledge();
  throw GameStopped{};
}

void Runtime::end_program() {
  files_.close_all();
  {
    std::lock_guard lock(screen_mutex_);
    screen_.print_top = kRows;
    screen_.print_bottom = kRows;
    screen_.cursor_row = kRows;
    screen_.cursor_column = 1;
    screen_.cursor_held = false;
    print_text_locked("", true);
    print_text_locked("Press any key to continue", false);
  }
  while (!read_key().empty()) {}
  for (;;) {
    if (control.stop_requested()) park();
    if (!read_key().empty()) break;
    time_.sleep_ms(100);
  }
  control.request_close();
  park();
}

// ---- statements ----------------------------------------------------------------

void Runtime::print(std::initializer_list<PrintItem> items, Loc loc) {
  for (const PrintItem& item : items) {
    fit_on_line(item.text);
    print_text(item.text, false);
  }
  print_text("", true);
  end_step(loc);
}

void Runtime::color(int foreground, Loc loc) {
  set_color(foreground);
  end_step(loc);
}

void Runtime::color(int foreground, int background, Loc loc) {
  set_color(foreground, background);
  end_step(loc);
}

void Runtime::cls(Loc loc) {
  clear_screen();
  end_step(loc);
}

void Runtime::locate(int row, int column, Loc loc) {
  set_cursor(row, column);
  end_step(loc);
}

std::string Runtime::inkey(Loc loc) {
  std::string key = read_key();
  end_step(loc);
  return key;
}

void Runtime::pause(int seconds, Loc loc) {
  wait_key_or_time(seconds);
  end_step(loc);
}

void Runtime::ask(const std::string& prompt, std::string& variable, Loc loc) {
  print_text(prompt, false);
  print_text("? ", false);
  input_line(variable, true);
  if (control.check_answer() == RunAction::Park) park();
  end_step(loc);
}

void Runtime::ask(const std::string& prompt, float& variable, Loc loc) {
  print_text(prompt, false);
  print_text("? ", false);
  input_line(variable, true);
  if (control.check_answer() == RunAction::Park) park();
  end_step(loc);
}

float Runtime::draw(int n, Loc loc) {
  const float value = random_draw(n);
  end_step(loc);
  return value;
}

void Runtime::play(const std::string& music, Loc loc) {
  play_tune(music);
  end_step(loc);
}

void Runtime::open(const std::string& name, FileMode mode, int number, Loc loc) {
  if (!control.error_pending()) files_.open_file(name, mode, number);
  end_step(loc);
}

void Runtime::close(int number, Loc loc) {
  if (!control.error_pending()) files_.close_file(number);
  end_step(loc);
}

void Runtime::write_line(int number, const std::string& text, Loc loc) {
  if (!control.error_pending()) files_.write_text_line(number, text);
  end_step(loc);
}

void Runtime::read_field(int number, std::string& variable, Loc loc) {
  if (!control.error_pending()) files_.read_text_field(number, variable);
  end_step(loc);
}

void Runtime::read_line(int number, std::string& variable, Loc loc) {
  if (!control.error_pending()) files_.read_text_line(number, variable);
  end_step(loc);
}

void Runtime::open_replacement(const std::string& name, FileMode mode, int number, Loc loc) {
  if (!control.error_pending()) files_.open_replacement(name, mode, number);
  end_step(loc);
}

bool Runtime::commit_pair(std::initializer_list<int> numbers, Loc loc) {
  const bool committed = !control.error_pending() && files_.commit_pair(numbers);
  end_step(loc);
  return committed;
}

Hold Runtime::hold_files(std::initializer_list<std::string> names, Loc loc) {
  Hold hold = Hold::refused;
  if (!control.error_pending()) {
    // Another copy of the program holds the files for the few milliseconds
    // of a commit (or while it asks about a failure): wait a little for it.
    const std::uint32_t start_ms = time_.process_ms();
    while ((hold = files_.hold_files(names)) == Hold::busy) {
      if (time_.process_ms() - start_ms >= kHoldWaitMs) {
        raise_error(kPermissionDenied);
        break;
      }
      time_.sleep_ms(kHoldRetryMs);
    }
  }
  end_step(loc);
  return hold;
}

void Runtime::release_files(Loc loc) {
  files_.release_files();
  end_step(loc);
}

void Runtime::get(int number, long position, float& variable, Loc loc) {
  if (!control.error_pending()) files_.read_bytes_at(number, position, variable);
  end_step(loc);
}

void Runtime::put(int number, long position, float value, Loc loc) {
  if (!control.error_pending()) files_.write_bytes_at(number, position, value);
  end_step(loc);
}

}  // namespace console
