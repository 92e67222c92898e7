// Printing into the page: line ends, wrapping, the held cursor, control bytes.
#include <mutex>

#include "console/control_bytes.h"
#include "console/runtime.h"

namespace console {

PrintItem::PrintItem(float number) : text(number_to_text(number) + " ") {}

void Runtime::line_end_locked() {
  screen_.cursor_column = 1;
  ++screen_.cursor_row;
  if (screen_.cursor_row <= screen_.print_bottom) return;
  for (int row = screen_.print_top; row < screen_.print_bottom; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      screen_.at(row, column) = screen_.at(row + 1, column);
    }
  }
  const Cell blank{32, screen_.attribute()};
  for (int column = 1; column <= kColumns; ++column)
    screen_.at(screen_.print_bottom, column) = blank;
  screen_.cursor_row = screen_.print_bottom;
}

void Runtime::print_text(const std::string& text, bool line_end) {
  if (control.error_pending()) return;
  std::unique_lock lock(screen_mutex_);
  print_bytes(text, line_end, &lock);
}

void Runtime::print_text_locked(const std::string& text, bool line_end) {
  print_bytes(text, line_end, nullptr);
}

// `lock` holds the page; the bell waits with it released. Without a lock a
// bell is skipped.
void Runtime::print_bytes(const std::string& text, bool line_end,
                          std::unique_lock<std::mutex>* lock) {
  TextScreen& s = screen_;
  if (s.cursor_held && (!text.empty() || line_end)) {
    // The held line counts as ended: text starts a new line, a bare line end
    // only releases the hold (and is then done below, once).
    s.cursor_held = false;
    if (!text.empty()) line_end_locked();
  }
  bool just_wrapped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    const bool last = i + 1 == text.size();
    just_wrapped = false;
    auto put_printable = [&](unsigned char c) {
      s.at(s.cursor_row, s.cursor_column) = Cell{c, s.attribute()};
      if (++s.cursor_column <= kColumns) return;
      if (line_end || !last) {
        line_end_locked();
        just_wrapped = true;
      } else {
        s.cursor_column = kColumns;
        s.cursor_held = true;
      }
    };
    switch (b) {
      case kBell:
        if (lock != nullptr) {
          lock->unlock();
          sleep_at_least(250);
          lock->lock();
        }
        break;
      case kLineFeed:
      case kCarriageReturn: line_end_locked(); break;
      case kTab:
        // To the next column of the form 8k + 1; a wrap or a hold ends it.
        do {
          put_printable(32);
        } while (!just_wrapped && !s.cursor_held && (s.cursor_column - 1) % 8 != 0);
        break;
      case kCursorHome:
        s.cursor_row = s.print_top;
        s.cursor_column = 1;
        break;
      case kClearPage: clear_screen_locked(); break;
      case kCursorRight:
        if (s.cursor_column < kColumns) {
          ++s.cursor_column;
        } else if (s.cursor_row < s.print_bottom) {
          s.cursor_column = 1;
          ++s.cursor_row;
        }
        break;
      case kCursorLeft:
        if (s.cursor_column > 1) {
          --s.cursor_column;
        } else if (s.cursor_row > s.print_top) {
          s.cursor_column = kColumns;
          --s.cursor_row;
        }
        break;
      case kCursorUp:
        if (s.cursor_row > s.print_top) --s.cursor_row;
        break;
      case kCursorDown:
        if (s.cursor_row < s.print_bottom) ++s.cursor_row;
        break;
      default: put_printable(b); break;
    }
  }
  if (line_end && !just_wrapped) line_end_locked();
}

void Runtime::fit_on_line(const std::string& item) {
  if (control.error_pending()) return;
  std::lock_guard lock(screen_mutex_);
  if (screen_.cursor_held || screen_.cursor_column == 1) return;
  if (screen_.cursor_column + static_cast<int>(item.size()) - 1 > kColumns) line_end_locked();
}

}  // namespace console
