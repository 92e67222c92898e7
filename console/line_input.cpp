// Typed lines: echo, Backspace, Tab, and the acceptance rules of an entry.
#include "console/runtime.h"

namespace console {

void Runtime::input_line(std::string& variable, bool line_end) {
  if (flags.error_pending()) return;
  variable.clear();
  bool was_visible;
  {
    std::lock_guard lock(screen_mutex_);
    was_visible = screen_.cursor_visible;
    screen_.cursor_visible = true;
  }
  for (;;) {
    const std::string key = read_key();
    if (flags.stop_requested.load()) return;
    if (key.size() != 1) {
      time_.sleep_ms(10);
      continue;
    }
    const char c = key[0];
    if (c == 13) break;
    if (c == 8) {
      if (!variable.empty()) variable.pop_back();
      continue;
    }
    variable += c;
    print_text(std::string(1, c), false);
  }
  print_text("", line_end);
  std::lock_guard lock(screen_mutex_);
  screen_.cursor_visible = was_visible;
}

void Runtime::input_line(float& variable, bool line_end) {
  std::string text;
  input_line(text, line_end);
  variable = std::strtof(text.c_str(), nullptr);
}

}  // namespace console
