// The page operations: the key poll, colours, clearing and the cursor.
#include "console/runtime.h"

#include "console/errors.h"

namespace console {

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

}  // namespace console
