// The page operations: colours, clearing, cursor placement.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/page.h"
#include "tests/support/page_text.h"

namespace {

using console::Page;
using console::Printed;
using testkit::background;
using testkit::foreground;
using testkit::row_trimmed;

TEST(SetColor, StoresColoursOrRefusesThem) {
  struct Case {
    const char* name;
    std::function<bool(Page&)> call;
    int foreground, background;
    bool accepted;
  };
  // Each case starts from foreground 1 on background 2.
  const Case cases[] = {
      {"foreground alone", [](Page& p) { return p.set_color(15); }, 15, 2, true},
      {"blinking foreground", [](Page& p) { return p.set_color(31); }, 31, 2, true},
      {"foreground 32", [](Page& p) { return p.set_color(32); }, 1, 2, false},
      {"foreground -1", [](Page& p) { return p.set_color(-1); }, 1, 2, false},
      {"both", [](Page& p) { return p.set_color(15, 0); }, 15, 0, true},
      {"background 12 is 4", [](Page& p) { return p.set_color(3, 12); }, 3, 4, true},
      {"background 15 is 7", [](Page& p) { return p.set_color(3, 15); }, 3, 7, true},
      {"background 16: neither changes", [](Page& p) { return p.set_color(3, 16); }, 1, 2, false},
      {"foreground 32 with a good background", [](Page& p) { return p.set_color(32, 3); }, 1, 2,
       false},
      {"background alone", [](Page& p) { return p.set_background(9); }, 1, 1, true},
      {"background alone 16", [](Page& p) { return p.set_background(16); }, 1, 2, false},
  };
  for (const Case& c : cases) {
    Page page;
    ASSERT_TRUE(page.set_color(1, 2));
    EXPECT_EQ(c.call(page), c.accepted) << c.name;
    EXPECT_EQ(page.screen().foreground, c.foreground) << c.name;
    EXPECT_EQ(page.screen().background, c.background) << c.name;
  }
}

TEST(SetColor, PrintedTextKeepsItsColours) {
  Page page;
  ASSERT_TRUE(page.set_color(4, 0));
  EXPECT_EQ(page.print("old", false), Printed{});
  ASSERT_TRUE(page.set_color(2, 12));
  EXPECT_EQ(page.print("new", false), Printed{});
  EXPECT_EQ(foreground(page.screen(), 1, 1), 4);
  EXPECT_EQ(background(page.screen(), 1, 1), 0);
  EXPECT_EQ(foreground(page.screen(), 1, 4), 2);
  EXPECT_EQ(background(page.screen(), 1, 4), 4);
}

TEST(ClearScreen, BlanksAll25RowsInTheCurrentColoursAndHomesTheCursor) {
  Page page;
  for (int r = 1; r <= 24; ++r) page.print_skipping_bells(std::string(80, 'x'), true);
  ASSERT_TRUE(page.set_cursor(25, 1));
  page.print_skipping_bells(std::string(80, 'y'), false);
  ASSERT_TRUE(page.set_color(4, 1));
  page.clear();
  const console::TextScreen& s = page.screen();
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      ASSERT_EQ(s.at(r, c), (console::Cell{32, 0x14})) << "row " << r << " column " << c;
    }
  }
  EXPECT_EQ(s.cursor_row, 1);
  EXPECT_EQ(s.cursor_column, 1);
  EXPECT_FALSE(s.cursor_held);
  page.print_skipping_bells("next", false);
  EXPECT_EQ(row_trimmed(s, 1), "next");
}

TEST(SetCursor, MovesOrRefuses) {
  struct Case {
    const char* name;
    int row, column;
    bool legal;
  };
  const Case cases[] = {
      {"top left", 1, 1, true},    {"row 24 column 80", 24, 80, true}, {"row 25", 25, 1, true},
      {"row 0", 0, 1, false},      {"row 26", 26, 1, false},           {"column 0", 1, 0, false},
      {"column 81", 1, 81, false},
  };
  for (const Case& c : cases) {
    Page page;
    ASSERT_TRUE(page.set_cursor(3, 7));
    EXPECT_EQ(page.set_cursor(c.row, c.column), c.legal) << c.name;
    EXPECT_EQ(page.screen().cursor_row, c.legal ? c.row : 3) << c.name;
    EXPECT_EQ(page.screen().cursor_column, c.legal ? c.column : 7) << c.name;
  }
}

// Typed lines and the end of the program.
TEST(PageForEntries, RestoreCellsAndKeepLastRow) {
  Page page;
  page.print_skipping_bells("prompt? ", false);
  const console::TextScreen before = page.screen();
  page.print_skipping_bells(std::string(80, 'e'), false);
  ASSERT_TRUE(page.set_color(3));
  page.restore_cells(before);
  EXPECT_EQ(page.screen().cells, before.cells);
  EXPECT_EQ(page.screen().cursor_column, 9);
  EXPECT_EQ(page.screen().foreground, 3);  // colours stay as they are

  page.keep_last_row();
  page.print_skipping_bells("", true);
  page.print_skipping_bells("last", false);
  EXPECT_EQ(row_trimmed(page.screen(), 1), "prompt?");
  EXPECT_EQ(row_trimmed(page.screen(), 25), "last");
  // A line end on row 25 scrolls nothing but row 25.
  page.print_skipping_bells("", true);
  EXPECT_EQ(row_trimmed(page.screen(), 1), "prompt?");
  EXPECT_EQ(row_trimmed(page.screen(), 25), "");
}

}  // namespace
