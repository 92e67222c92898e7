// Typed lines: reading keys into an entry and keeping the page in step with it.
#include <mutex>

#include "console/line_entry.h"
#include "console/runtime.h"

namespace console {

void Runtime::input_line(std::string& variable, bool line_end) {
  if (control.error_pending()) return;
  variable.clear();
  LineEntry entry(EntryKind::text);
  read_entry(entry, line_end);
  variable = entry.value().text;
}

void Runtime::input_line(float& variable, bool line_end) {
  if (control.error_pending()) return;
  variable = 0;
  LineEntry entry(EntryKind::number);
  read_entry(entry, line_end);
  variable = entry.value().number;
}

// The page always equals the copy taken at the start with the entry printed
// on it, so a redraw shows the entry without the bytes taken off.
void Runtime::read_entry(LineEntry& entry, bool line_end) {
  TextScreen before;
  {
    std::lock_guard lock(page_mutex_);
    before = page_.screen();
    page_.show_cursor(true);
  }
  auto restore_cursor = [&] {
    std::lock_guard lock(page_mutex_);
    page_.show_cursor(before.cursor_visible);
  };
  for (;;) {
    char byte = ' ';
    if (!entry.take_queued_blank()) {
      const std::string key = read_key();
      if (control.stop_requested()) return restore_cursor();
      if (key.size() != 1) {  // nothing waiting, or an extended key
        if (key.empty()) time_.sleep_ms(10);
        continue;
      }
      byte = key[0];
    }
    switch (entry.handle(byte)) {
      case EntryEffect::none: break;
      case EntryEffect::echo: print_text(std::string(1, byte), false); break;
      case EntryEffect::redraw: {
        std::lock_guard lock(page_mutex_);
        page_.restore_cells(before);
        page_.print_skipping_bells(entry.text(), false);
        break;
      }
      case EntryEffect::bell: sleep_at_least(250); break;
      case EntryEffect::enter: print_text("", line_end); return restore_cursor();
    }
  }
}

}  // namespace console
