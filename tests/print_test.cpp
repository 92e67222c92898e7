// Printing into the page: wrapping, the held cursor, fitting items, tabs,
// control bytes, the bell, scrolling of rows 1 to 24.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>

#include "console/page.h"
#include "tests/support/page_text.h"

namespace {

using console::Page;
using console::Printed;
using testkit::background;
using testkit::foreground;
using testkit::row;
using testkit::row_trimmed;
using testkit::screen_text;

// Row, column and held flag of the cursor.
std::tuple<int, int, bool> cursor(const Page& page) {
  // Returns the cursor state as one tuple so each case can compare it in a single check.
  const console::TextScreen& s = page.screen();
  return {s.cursor_row, s.cursor_column, s.cursor_held};
}

// A text without a bell: the page prints all of it.
void print(Page& page, std::string_view text, bool line_end = false) {
  // Printed{} means no bell stopped the print and nothing is left over.
  EXPECT_EQ(page.print(text, line_end), Printed{}) << text;
}

void move_to(Page& page, int row, int column) { ASSERT_TRUE(page.set_cursor(row, column)); }

// 85 bytes put 80 on row 1 and 5 on row 2, leaving the cursor after the fifth, at column 6.
TEST(Print, TextWrapsAfterColumn80) {
  Page page;
  print(page, std::string(85, 'a'));
  EXPECT_EQ(row(page.screen(), 1), std::string(80, 'a'));
  EXPECT_EQ(row_trimmed(page.screen(), 2), "aaaaa");
  EXPECT_EQ(cursor(page), std::make_tuple(2, 6, false));
}

// Writing column 80 does not move the cursor to row 2. It stays at column 80 with held set, and
// whatever is printed next decides what happens.
TEST(Print, HeldCursorAtColumn80) {
  struct Case {
    const char* name;
    std::string next;
    bool line_end;
    std::tuple<int, int, bool> after;
    std::string row1_end, row2;
  };
  // A bare line end after the hold gives one line end, not two. An empty print with no line end
  // keeps the hold. In every case column 80 still shows 'a', so nothing overwrites it.
  const Case cases[] = {
      {"a bare line end gives one line end", "", true, {2, 1, false}, "a", ""},
      {"text starts on the next line", "xy", false, {2, 3, false}, "a", "xy"},
      {"text with line end starts on the next line", "xy", true, {3, 1, false}, "a", "xy"},
      {"nothing keeps the hold", "", false, {1, 80, true}, "a", ""},
  };
  for (const Case& c : cases) {
    Page page;
    print(page, std::string(80, 'a'));
    EXPECT_EQ(cursor(page), std::make_tuple(1, 80, true)) << c.name;
    print(page, c.next, c.line_end);
    EXPECT_EQ(cursor(page), c.after) << c.name;
    EXPECT_EQ(row(page.screen(), 1).substr(79), c.row1_end) << c.name;
    EXPECT_EQ(row_trimmed(page.screen(), 2), c.row2) << c.name;
  }
}

TEST(Print, SetCursorReleasesTheHold) {
  Page page;
  print(page, std::string(80, 'a'));
  // set_cursor clears the hold, so 'b' overwrites column 80 instead of starting row 2.
  move_to(page, 1, 80);
  print(page, "b");
  EXPECT_EQ(row(page.screen(), 1).back(), 'b');
  EXPECT_EQ(row_trimmed(page.screen(), 2), "");
}

TEST(Print, TextEndingAtColumn80WithLineEndGetsOneLineEnd) {
  Page page;
  print(page, std::string(80, 'a'), true);
  // The held cursor and the line end count as one line end together, so no blank row appears
  // between "aaa…" and "b".
  EXPECT_EQ(cursor(page), std::make_tuple(2, 1, false));
  print(page, "b", true);
  EXPECT_EQ(row_trimmed(page.screen(), 2), "b");
}

TEST(Print, FitOnLine) {
  struct Case {
    const char* name;
    int column;
    int length;
    std::tuple<int, int, bool> after;
  };
  // The text moves to the next row when column + length - 1 exceeds 80: 75 + 10 - 1 = 84 moves, 71
  // + 10 - 1 = 80 fits, 80 + 2 - 1 = 81 moves. Column 1 stays put whatever the length.
  const Case cases[] = {
      {"10 bytes at column 75 start a new line", 75, 10, {2, 1, false}},
      {"10 bytes at column 71 fit", 71, 10, {1, 71, false}},
      {"1 byte at column 80 fits", 80, 1, {1, 80, false}},
      {"2 bytes at column 80 do not", 80, 2, {2, 1, false}},
      {"column 1 never moves", 1, 100, {1, 1, false}},
  };
  for (const Case& c : cases) {
    Page page;
    move_to(page, 1, c.column);
    page.fit_on_line(std::string(c.length, 'x'));
    EXPECT_EQ(cursor(page), c.after) << c.name;
  }
  // A held cursor already stands for a new line.
  Page page;
  // The held cursor already means the next text goes to row 2, so fit_on_line leaves the held
  // position as it is.
  print(page, std::string(80, 'a'));
  page.fit_on_line("xyz");
  EXPECT_EQ(cursor(page), std::make_tuple(1, 80, true));
}

TEST(Print, Tab) {
  struct Case {
    const char* name;
    int column;
    std::string text;
    bool line_end;
    std::tuple<int, int, bool> after;
  };
  // A tab writes blanks up to the next multiple-of-8 column and moves on one column past it. From
  // column 73, the blanks run to 80, which is the last column, so the cursor is held there.
  const Case cases[] = {
      {"from column 1 to 9", 1, "\t", false, {1, 9, false}},
      {"from column 8 one blank", 8, "\t", false, {1, 9, false}},
      {"from column 9 to 17", 9, "\t", false, {1, 17, false}},
      {"from column 2 then text", 2, "\tb", false, {1, 10, false}},
      {"last byte at column 73 holds at 80", 73, "\t", false, {1, 80, true}},
      {"at column 73 with line end: one line end", 73, "\t", true, {2, 1, false}},
      {"at column 73 then text wraps", 73, "\tb", false, {2, 2, false}},
      {"at column 80 one blank, held", 80, "\t", false, {1, 80, true}},
  };
  for (const Case& c : cases) {
    Page page;
    print(page, std::string(80, 'z'));
    move_to(page, 1, c.column);
    print(page, c.text, c.line_end);
    EXPECT_EQ(cursor(page), c.after) << c.name;
    // The tab writes blanks over what was there.
    const int end = ((c.column - 1) / 8 + 1) * 8;
    EXPECT_EQ(row(page.screen(), 1).substr(c.column - 1, end - c.column + 1),
              std::string(end - c.column + 1, ' '))
        << c.name;
    if (c.text == "\tb") {
      const auto [r, column, held] = c.after;
      // The cursor stands one column past 'b', so 'b' sits at 0-based index column - 2 of that
      // row.
      EXPECT_EQ(row(page.screen(), r)[column - 2], 'b') << c.name;
    }
  }
}

TEST(Print, ControlBytes) {
  struct Case {
    const char* name;
    int row, column;
    std::string text;
    std::tuple<int, int, bool> after;
  };
  // The cursor moves stop at the edges of rows 1 to 24 and never scroll. Moving right from column
  // 80 goes to column 1 of the next row, and moving left from column 1 goes to column 80 of the
  // row above.
  const Case cases[] = {
      {"CR is a line end", 3, 5, "\r", {4, 1, false}},
      {"LF is a line end", 3, 5, "\n", {4, 1, false}},
      {"11 goes home", 3, 5, "\v", {1, 1, false}},
      {"28 right", 3, 5, "\x1c", {3, 6, false}},
      {"28 right past column 80", 3, 80, "\x1c", {4, 1, false}},
      {"28 right at the bottom corner stays", 24, 80, "\x1c", {24, 80, false}},
      {"29 left", 3, 5, "\x1d", {3, 4, false}},
      {"29 left before column 1", 3, 1, "\x1d", {2, 80, false}},
      {"29 left at the top corner stays", 1, 1, "\x1d", {1, 1, false}},
      {"30 up", 3, 5, "\x1e", {2, 5, false}},
      {"30 up at the top stays", 1, 5, "\x1e", {1, 5, false}},
      {"31 down", 3, 5, "\x1f", {4, 5, false}},
      {"31 down at row 24 stays, no scroll", 24, 5, "\x1f", {24, 5, false}},
  };
  for (const Case& c : cases) {
    Page page;
    print(page, "top", true);
    move_to(page, c.row, c.column);
    print(page, c.text);
    EXPECT_EQ(cursor(page), c.after) << c.name;
    // Row 1 still reads "top", so the control bytes only moved the cursor and wrote no cells.
    EXPECT_EQ(row_trimmed(page.screen(), 1), "top") << c.name;
  }
}

TEST(Print, ControlBytesInsideText) {
  Page page;
  // After "abc", byte 11 homes the cursor, 'X' overwrites 'a', two moves right skip 'b' and 'c',
  // and 'Y' lands in column 4.
  print(page, "abc\vX\x1c\x1cY");
  EXPECT_EQ(row_trimmed(page.screen(), 1), "XbcY");
  // A line end inside the text and one asked for: two line ends.
  print(page, "\n", true);
  EXPECT_EQ(cursor(page), std::make_tuple(3, 1, false));
  // 12 clears the page in the current colours and prints on from row 1.
  ASSERT_TRUE(page.set_color(14, 1));
  print(page, "gone\fnew");
  EXPECT_EQ(screen_text(page.screen()), "new\n");
  // The clear reached row 25, column 80, in background 1, and the printing after it used
  // foreground 14.
  EXPECT_EQ(background(page.screen(), 25, 80), 1);
  EXPECT_EQ(foreground(page.screen(), 1, 1), 14);
}

// The page stops at a bell with the bytes before it shown; the caller waits,
// then prints the rest with the same line end.
TEST(Print, BellStopsThePrintAndPrintsNothing) {
  struct Case {
    const char* name;
    std::string text;
    bool line_end;
    std::string shown_at_bell;
    std::string rest;
    std::string shown_after;
    std::tuple<int, int, bool> after;
  };
  const Case cases[] = {
      {"inside a text", "a\ab", false, "a\n", "b", "ab\n", {1, 3, false}},
      {"last, then the line end", "a\a", true, "a\n", "", "a\n", {2, 1, false}},
      {"after a wrap",
       std::string(80, 'w') + "\ab",
       false,
       std::string(80, 'w') + "\n",
       "b",
       std::string(80, 'w') + "\nb\n",
       {2, 2, false}},
      {"after a held cursor",
       "\ab",
       false,
       std::string(80, 'h') + "\n",
       "b",
       std::string(80, 'h') + "\nb\n",
       {2, 2, false}},
  };
  for (const Case& c : cases) {
    Page page;
    // The held-cursor case first fills row 1, so the bell arrives while the cursor is held. Row 2
    // stays empty until the rest is printed.
    if (c.text[0] == '\a') print(page, std::string(80, 'h'));
    const Printed printed = page.print(c.text, c.line_end);
    // At the bell, the line end is not applied yet. In "last, then the line end", the rest is
    // empty and only the caller's second print moves the cursor to row 2.
    EXPECT_EQ(printed, (Printed{true, c.rest})) << c.name;
    EXPECT_EQ(screen_text(page.screen()), c.shown_at_bell) << c.name;
    print(page, printed.rest, c.line_end);
    EXPECT_EQ(screen_text(page.screen()), c.shown_after) << c.name;
    EXPECT_EQ(cursor(page), c.after) << c.name;
  }
  // Two bells: two stops.
  Page page;
  // The rest after the first bell still starts with the second bell, so each bell needs its own
  // print call.
  Printed printed = page.print("x\a\ay", false);
  EXPECT_EQ(printed, (Printed{true, "\ay"}));
  printed = page.print(printed.rest, false);
  EXPECT_EQ(printed, (Printed{true, "y"}));
  print(page, printed.rest);
  // Skipping bells prints the same bytes at once.
  page.print_skipping_bells("z\az", true);
  EXPECT_EQ(screen_text(page.screen()), "xyzz\n");
  EXPECT_EQ(cursor(page), std::make_tuple(2, 1, false));
}

TEST(Print, LineEndAtRow24ScrollsRows1To24AndKeepsRow25) {
  Page page;
  move_to(page, 25, 1);
  print(page, "bottom");
  move_to(page, 1, 1);
  // The 24th line end comes from row 24, so rows 1 to 24 scroll up one. Row 1 then reads "row 2",
  // and the cursor sits on the new blank row 24.
  for (int r = 1; r <= 24; ++r) print(page, "row " + std::to_string(r), true);
  // The 24th line end already scrolled once.
  const console::TextScreen& s = page.screen();
  EXPECT_EQ(row_trimmed(s, 1), "row 2");
  EXPECT_EQ(row_trimmed(s, 23), "row 24");
  EXPECT_EQ(row_trimmed(s, 24), "");
  EXPECT_EQ(row_trimmed(s, 25), "bottom");
  ASSERT_TRUE(page.set_color(2, 4));
  // "last" is printed on row 24, then its line end scrolls again, moving it to row 23 and blanking
  // row 24 in background 4.
  print(page, "last", true);
  EXPECT_EQ(row_trimmed(s, 1), "row 3");
  EXPECT_EQ(row_trimmed(s, 23), "last");
  EXPECT_EQ(row_trimmed(s, 24), "");
  EXPECT_EQ(background(s, 24, 1), 4);  // the new row is blank in the current colours
  // Row 22 keeps the background 0 it was written with; scrolling moves cells along with their
  // colours.
  EXPECT_EQ(background(s, 22, 1), 0);
  EXPECT_EQ(row_trimmed(s, 25), "bottom");
  EXPECT_EQ(cursor(page), std::make_tuple(24, 1, false));
}

TEST(Print, WrapOnRow24Scrolls) {
  Page page;
  move_to(page, 24, 75);
  print(page, "0123456789");
  // Columns 75 to 80 take "012345". The wrap from row 24 scrolls them up to row 23 and puts "6789"
  // on a fresh row 24, while row 25 stays empty.
  EXPECT_EQ(row(page.screen(), 23).substr(74), "012345");
  EXPECT_EQ(row_trimmed(page.screen(), 24), "6789");
  EXPECT_EQ(row_trimmed(page.screen(), 25), "");
}

TEST(Print, CellsTakeTheCurrentColours) {
  Page page;
  ASSERT_TRUE(page.set_color(4, 1));
  print(page, "r");
  ASSERT_TRUE(page.set_color(20));  // 16..31: colour 4 blinking
  print(page, "b");
  EXPECT_EQ(page.screen().at(1, 1).attribute, 0x14);
  // Background 1 and foreground 4 make 0x14. set_color(20) keeps background 1, uses 20 - 16 = 4 as
  // the foreground, and adds the blink bit 0x80.
  EXPECT_EQ(page.screen().at(1, 2).attribute, 0x80 | 0x14);
}

}  // namespace
