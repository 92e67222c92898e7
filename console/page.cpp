// The page: colours, clearing, the cursor, and printing with line ends,
// wrapping, the held cursor, control bytes and scrolling.
#include "console/page.h"

#include "console/control_bytes.h"

namespace console {

bool Page::set_color(int foreground) {
  if (foreground < 0 || foreground > 31) return false;
  screen_.foreground = foreground;
  return true;
}

bool Page::set_color(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) return false;
  screen_.foreground = foreground;
  screen_.background = background & 7;
  return true;
}

bool Page::set_background(int background) {
  if (background < 0 || background > 15) return false;
  screen_.background = background & 7;
  return true;
}

void Page::clear() {
  const Cell blank{32, screen_.attribute()};
  for (int row = screen_.print_top; row <= screen_.print_bottom; ++row) {
    for (int column = 1; column <= kColumns; ++column) screen_.at(row, column) = blank;
  }
  for (int column = 1; column <= kColumns; ++column) screen_.at(kRows, column) = blank;
  screen_.cursor_row = screen_.print_top;
  screen_.cursor_column = 1;
  screen_.cursor_held = false;
}

bool Page::set_cursor(int row, int column) {
  if (row < screen_.print_top || (row > screen_.print_bottom && row != kRows) || column < 1 ||
      column > kColumns) {
    return false;
  }
  screen_.cursor_row = row;
  screen_.cursor_column = column;
  screen_.cursor_held = false;
  return true;
}

void Page::end_line() {
  screen_.cursor_column = 1;
  ++screen_.cursor_row;
  if (screen_.cursor_row <= screen_.print_bottom) return;
  for (int row = screen_.print_top; row < screen_.print_bottom; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      screen_.at(row, column) = screen_.at(row + 1, column);
    }
  }
  const Cell blank{32, screen_.attribute()};
  for (int column = 1; column <= kColumns; ++column) {
    screen_.at(screen_.print_bottom, column) = blank;
  }
  screen_.cursor_row = screen_.print_bottom;
}

// Only the last byte of a text holds the cursor, so the cursor is never held
// at a bell: printing the rest goes on as if the text had not stopped.
Printed Page::print(std::string_view text, bool line_end) {
  TextScreen& s = screen_;
  if (s.cursor_held && (!text.empty() || line_end)) {
    // The held line counts as ended: text starts a new line, a bare line end
    // only releases the hold (and is then done below, once).
    s.cursor_held = false;
    if (!text.empty()) end_line();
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
        end_line();
        just_wrapped = true;
      } else {
        s.cursor_column = kColumns;
        s.cursor_held = true;
      }
    };
    switch (b) {
      case kBell: return Printed{true, text.substr(i + 1)};
      case kLineFeed:
      case kCarriageReturn: end_line(); break;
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
      case kClearPage: clear(); break;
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
  if (line_end && !just_wrapped) end_line();
  return Printed{};
}

void Page::print_skipping_bells(std::string_view text, bool line_end) {
  Printed printed = print(text, line_end);
  while (printed.bell) printed = print(printed.rest, line_end);
}

void Page::fit_on_line(std::string_view item) {
  if (screen_.cursor_held || screen_.cursor_column == 1) return;
  if (screen_.cursor_column + static_cast<int>(item.size()) - 1 > kColumns) end_line();
}

void Page::restore_cells(const TextScreen& before) {
  screen_.cells = before.cells;
  screen_.cursor_row = before.cursor_row;
  screen_.cursor_column = before.cursor_column;
  screen_.cursor_held = before.cursor_held;
}

void Page::keep_last_row() {
  screen_.print_top = kRows;
  screen_.print_bottom = kRows;
  screen_.cursor_row = kRows;
  screen_.cursor_column = 1;
  screen_.cursor_held = false;
}

}  // namespace console
