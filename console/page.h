#pragma once
// The page as the statements change it: printing (line ends, wrapping, the
// held cursor, control bytes, scrolling of the print area), clearing, colours
// and the cursor. One thread's plain object: Runtime keeps it under its lock,
// raises the errors and does the waiting that the results ask for.
#include <string_view>

#include "console/text_screen.h"

namespace console {

// Where a print stopped: at a bell, which the caller waits out (250 ms)
// before it prints `rest` with the same line end, or at the end of the text.
struct Printed {
  bool bell = false;
  std::string_view rest;  // the bytes after the bell
  bool operator==(const Printed&) const = default;
};

class Page {
 public:
  const TextScreen& screen() const { return screen_; }

  // Colours for the cells written from now on: foreground 0 to 31 (16 to 31
  // blink), background 0 to 15, kept as 0 to 7. False, and nothing changes,
  // when a value is out of range.
  [[nodiscard]] bool set_color(int foreground);
  [[nodiscard]] bool set_color(int foreground, int background);
  [[nodiscard]] bool set_background(int background);
  // Blanks the print area and row 25 in the current colours; the cursor goes
  // to the start of the print area.
  void clear();
  // False, and the cursor stays, when the cell is outside the print area and row 25.
  [[nodiscard]] bool set_cursor(int row, int column);

  // Prints the bytes of `text` up to its first bell, or all of them and then
  // a line end when `line_end` is set. Text that ends in column 80 without a
  // line end holds the cursor there: the next text starts a new line, a bare
  // line end only ends the hold.
  [[nodiscard]] Printed print(std::string_view text, bool line_end);
  // print() with each bell passed over at once.
  void print_skipping_bells(std::string_view text, bool line_end);
  // Before an item of a print statement: a line end when the item would pass
  // column 80. Not at column 1, nor while the cursor is held.
  void fit_on_line(std::string_view item);

  // Typed lines: the cursor shows while one is typed; a redraw goes back to
  // the cells and the cursor of the page as it was before the entry.
  void show_cursor(bool visible) { screen_.cursor_visible = visible; }
  void restore_cells(const TextScreen& before);
  // The end of the program: row 25 alone becomes the print area, the cursor
  // at its start.
  void keep_last_row();

 private:
  void end_line();

  TextScreen screen_;
};

}  // namespace console
