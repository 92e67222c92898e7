// Printing into the page: wrapping, the held cursor, fitting items, tabs,
// control bytes, scrolling of rows 1 to 24, the print statement.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "tests/support/driver.h"

namespace {

using testkit::Driver;

// Row, column and held flag of the cursor.
std::tuple<int, int, bool> cursor(const Driver& d) {
  const console::TextScreen page = d.page();
  return {page.cursor_row, page.cursor_column, page.cursor_held};
}

TEST(Print, TextWrapsAfterColumn80) {
  Driver d;
  d.runtime().print_text(std::string(85, 'a'), false);
  EXPECT_EQ(d.row(1), std::string(80, 'a'));
  EXPECT_EQ(d.row_trimmed(2), "aaaaa");
  EXPECT_EQ(cursor(d), std::make_tuple(2, 6, false));
}

TEST(Print, HeldCursorAtColumn80) {
  struct Case {
    const char* name;
    std::string next;
    bool line_end;
    std::tuple<int, int, bool> after;
    std::string row1_end, row2;
  };
  const Case cases[] = {
      {"a bare line end gives one line end", "", true, {2, 1, false}, "a", ""},
      {"text starts on the next line", "xy", false, {2, 3, false}, "a", "xy"},
      {"text with line end starts on the next line", "xy", true, {3, 1, false}, "a", "xy"},
      {"nothing keeps the hold", "", false, {1, 80, true}, "a", ""},
  };
  for (const Case& c : cases) {
    Driver d;
    console::Runtime& rt = d.runtime();
    rt.print_text(std::string(80, 'a'), false);
    EXPECT_EQ(cursor(d), std::make_tuple(1, 80, true)) << c.name;
    rt.print_text(c.next, c.line_end);
    EXPECT_EQ(cursor(d), c.after) << c.name;
    EXPECT_EQ(d.row(1).substr(79), c.row1_end) << c.name;
    EXPECT_EQ(d.row_trimmed(2), c.row2) << c.name;
  }
}

TEST(Print, SetCursorReleasesTheHold) {
  Driver d;
  console::Runtime& rt = d.runtime();
  rt.print_text(std::string(80, 'a'), false);
  rt.set_cursor(1, 80);
  rt.print_text("b", false);
  EXPECT_EQ(d.row(1).back(), 'b');
  EXPECT_EQ(d.row_trimmed(2), "");
}

TEST(Print, TextEndingAtColumn80WithLineEndGetsOneLineEnd) {
  Driver d;
  d.runtime().print_text(std::string(80, 'a'), true);
  EXPECT_EQ(cursor(d), std::make_tuple(2, 1, false));
  d.runtime().print_text("b", true);
  EXPECT_EQ(d.row_trimmed(2), "b");
}

TEST(Print, StatementFillingTheLineHasNoEmptyRowAfterIt) {
  Driver d;
  console::Runtime& rt = d.runtime();
  rt.print({std::string(40, 'a'), std::string(40, 'b')});
  rt.print({"next"});
  EXPECT_EQ(d.row(1), std::string(40, 'a') + std::string(40, 'b'));
  EXPECT_EQ(d.row_trimmed(2), "next");
  EXPECT_EQ(cursor(d), std::make_tuple(3, 1, false));
}

TEST(Print, StatementItemsAndNumbers) {
  Driver d;
  d.runtime().print({"gold", 5.0f, "hp", -2.5f});
  EXPECT_EQ(d.row(1).substr(0, 15), "gold 5 hp-2.5  ");
  EXPECT_EQ(cursor(d), std::make_tuple(2, 1, false));
}

TEST(Print, FitOnLine) {
  struct Case {
    const char* name;
    int column;
    int length;
    std::tuple<int, int, bool> after;
  };
  const Case cases[] = {
      {"10 bytes at column 75 start a new line", 75, 10, {2, 1, false}},
      {"10 bytes at column 71 fit", 71, 10, {1, 71, false}},
      {"1 byte at column 80 fits", 80, 1, {1, 80, false}},
      {"2 bytes at column 80 do not", 80, 2, {2, 1, false}},
      {"column 1 never moves", 1, 100, {1, 1, false}},
  };
  for (const Case& c : cases) {
    Driver d;
    d.runtime().set_cursor(1, c.column);
    d.runtime().fit_on_line(std::string(c.length, 'x'));
    EXPECT_EQ(cursor(d), c.after) << c.name;
  }
  // A held cursor already stands for a new line.
  Driver d;
  d.runtime().print_text(std::string(80, 'a'), false);
  d.runtime().fit_on_line("xyz");
  EXPECT_EQ(cursor(d), std::make_tuple(1, 80, true));
}

TEST(Print, ItemAt71EndsInColumn80AndLongItemWraps) {
  Driver d;
  console::Runtime& rt = d.runtime();
  rt.print({std::string(70, '-'), "0123456789"});
  EXPECT_EQ(d.row(1), std::string(70, '-') + "0123456789");
  EXPECT_EQ(d.row_trimmed(2), "");
  // A 100-byte name after a menu text: a new line, then a wrap.
  rt.print({"1 - ", std::string(100, 'n')});
  EXPECT_EQ(d.row_trimmed(2), "1 -");
  EXPECT_EQ(d.row(3), std::string(80, 'n'));
  EXPECT_EQ(d.row_trimmed(4), std::string(20, 'n'));
  EXPECT_EQ(cursor(d), std::make_tuple(5, 1, false));
}

TEST(Print, Tab) {
  struct Case {
    const char* name;
    int column;
    std::string text;
    bool line_end;
    std::tuple<int, int, bool> after;
  };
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
    Driver d;
    console::Runtime& rt = d.runtime();
    rt.print_text(std::string(80, 'z'), false);
    rt.set_cursor(1, c.column);
    rt.print_text(c.text, c.line_end);
    EXPECT_EQ(cursor(d), c.after) << c.name;
    // The tab writes blanks over what was there.
    const int end = ((c.column - 1) / 8 + 1) * 8;
    EXPECT_EQ(d.row(1).substr(c.column - 1, end - c.column + 1),
              std::string(end - c.column + 1, ' '))
        << c.name;
    if (c.text == "\tb") {
      const auto [row, column, held] = c.after;
      EXPECT_EQ(d.row(row)[column - 2], 'b') << c.name;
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
    Driver d;
    console::Runtime& rt = d.runtime();
    rt.print({"top"});
    rt.set_cursor(c.row, c.column);
    rt.print_text(c.text, false);
    EXPECT_EQ(cursor(d), c.after) << c.name;
    EXPECT_EQ(d.row_trimmed(1), "top") << c.name;
  }
}

TEST(Print, ControlBytesInsideText) {
  Driver d;
  console::Runtime& rt = d.runtime();
  rt.print_text("abc\vX\x1c\x1cY", false);
  EXPECT_EQ(d.row_trimmed(1), "XbcY");
  // A line end inside the text and one asked for: two line ends.
  rt.print_text("\n", true);
  EXPECT_EQ(cursor(d), std::make_tuple(3, 1, false));
  // 12 clears the page in the current colours and prints on from row 1.
  rt.set_color(14, 1);
  rt.print_text("gone\fnew", false);
  EXPECT_EQ(d.screen_text(), "new\n");
  EXPECT_EQ(d.background(25, 80), 1);
  EXPECT_EQ(d.foreground(1, 1), 14);
}

TEST(Print, BellWaits250msAndPrintsNothing) {
  Driver d;
  d.start([](console::Runtime& rt) { rt.print({"a\ab"}); });
  EXPECT_EQ(d.row_trimmed(1), "a");
  d.advance_ms(249);
  EXPECT_EQ(d.row_trimmed(1), "a");
  d.advance_ms(1);
  EXPECT_EQ(d.row_trimmed(1), "ab");
  EXPECT_TRUE(d.finished());
}

TEST(Print, LineEndAtRow24ScrollsRows1To24AndKeepsRow25) {
  Driver d;
  console::Runtime& rt = d.runtime();
  rt.set_cursor(25, 1);
  rt.print_text("bottom", false);
  rt.set_cursor(1, 1);
  for (int r = 1; r <= 24; ++r) rt.print({"row " + std::to_string(r)});
  // The 24th line end already scrolled once.
  EXPECT_EQ(d.row_trimmed(1), "row 2");
  EXPECT_EQ(d.row_trimmed(23), "row 24");
  EXPECT_EQ(d.row_trimmed(24), "");
  EXPECT_EQ(d.row_trimmed(25), "bottom");
  rt.set_color(2, 4);
  rt.print({"last"});
  EXPECT_EQ(d.row_trimmed(1), "row 3");
  EXPECT_EQ(d.row_trimmed(23), "last");
  EXPECT_EQ(d.row_trimmed(24), "");
  EXPECT_EQ(d.background(24, 1), 4);  // the new row is blank in the current colours
  EXPECT_EQ(d.background(22, 1), 0);
  EXPECT_EQ(d.row_trimmed(25), "bottom");
  EXPECT_EQ(cursor(d), std::make_tuple(24, 1, false));
}

TEST(Print, WrapOnRow24Scrolls) {
  Driver d;
  console::Runtime& rt = d.runtime();
  rt.set_cursor(24, 75);
  rt.print_text("0123456789", false);
  EXPECT_EQ(d.row(23).substr(74), "012345");
  EXPECT_EQ(d.row_trimmed(24), "6789");
  EXPECT_EQ(d.row_trimmed(25), "");
}

TEST(Print, CellsTakeTheCurrentColours) {
  Driver d;
  console::Runtime& rt = d.runtime();
  rt.set_color(4, 1);
  rt.print_text("r", false);
  rt.set_color(20);  // 16..31: colour 4 blinking
  rt.print_text("b", false);
  EXPECT_EQ(d.page().at(1, 1).attribute, 0x14);
  EXPECT_EQ(d.page().at(1, 2).attribute, 0x80 | 0x14);
}

TEST(Print, NothingWhileAnErrorIsPending) {
  Driver d;
  console::Runtime& rt = d.runtime();
  rt.raise_error(5);
  rt.print_text("x", true);
  rt.fit_on_line(std::string(100, 'x'));
  EXPECT_EQ(d.screen_text(), "");
  EXPECT_EQ(cursor(d), std::make_tuple(1, 1, false));
}

}  // namespace
