// The page operations: colours, clearing, cursor placement, the key poll.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/driver.h"

namespace {

using testkit::Driver;

TEST(SetColor, StoresColoursOrRaisesError5) {
  struct Case {
    const char* name;
    std::function<void(console::Runtime&)> call;
    int foreground, background, error;
  };
  // Each case starts from foreground 1 on background 2.
  const Case cases[] = {
      {"foreground alone", [](auto& rt) { rt.set_color(15); }, 15, 2, 0},
      {"blinking foreground", [](auto& rt) { rt.set_color(31); }, 31, 2, 0},
      {"foreground 32", [](auto& rt) { rt.set_color(32); }, 1, 2, 5},
      {"both", [](auto& rt) { rt.set_color(15, 0); }, 15, 0, 0},
      {"background 12 is 4", [](auto& rt) { rt.set_color(3, 12); }, 3, 4, 0},
      {"background 15 is 7", [](auto& rt) { rt.set_color(3, 15); }, 3, 7, 0},
      {"background 16: neither changes", [](auto& rt) { rt.set_color(3, 16); }, 1, 2, 5},
      {"foreground 32 with a good background", [](auto& rt) { rt.set_color(32, 3); }, 1, 2, 5},
      {"background alone", [](auto& rt) { rt.set_background(9); }, 1, 1, 0},
      {"background alone 16", [](auto& rt) { rt.set_background(16); }, 1, 2, 5},
  };
  // Foreground 0 to 31 is accepted and 32 is rejected. Background 0 to 15 is accepted, with 8 to
  // 15 stored minus 8 (12 gives 4, 9 gives 1). Any rejected value leaves both colours as they
  // were.
  for (const Case& c : cases) {
    Driver d;
    console::Runtime& rt = d.runtime();
    // A fresh Driver per case starts at foreground 1 on background 2, so a rejected call shows as
    // 1 and 2 unchanged.
    rt.set_color(1, 2);
    c.call(rt);
    EXPECT_EQ(d.page().foreground, c.foreground) << c.name;
    EXPECT_EQ(d.page().background, c.background) << c.name;
    // The error is left pending on rt.control rather than stopping the call, so the test reads it
    // afterwards.
    EXPECT_EQ(rt.control.pending_error(), c.error) << c.name;
  }
}

TEST(SetColor, PrintedTextKeepsItsColours) {
  Driver d;
  console::Runtime& rt = d.runtime();
  rt.set_color(4, 0);
  rt.print_text("old", false);
  // Each cell keeps the colours it was written with. Changing colours affects only later text, and
  // background 12 is stored as 4.
  rt.set_color(2, 12);
  rt.print_text("new", false);
  EXPECT_EQ(d.foreground(1, 1), 4);
  EXPECT_EQ(d.background(1, 1), 0);
  EXPECT_EQ(d.foreground(1, 4), 2);
  EXPECT_EQ(d.background(1, 4), 4);
}

TEST(ClearScreen, BlanksAll25RowsInTheCurrentColoursAndHomesTheCursor) {
  Driver d;
  console::Runtime& rt = d.runtime();
  for (int r = 1; r <= 24; ++r) rt.print_text(std::string(80, 'x'), true);
  rt.set_cursor(25, 1);
  rt.print_text(std::string(80, 'y'), false);
  rt.set_color(4, 1);
  // The clear covers row 25 as well, though scrolling and line wrapping leave that row alone.
  rt.clear_screen();
  const console::TextScreen page = d.page();
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      // Cell{32, 0x14}: a blank character with background 1 in the high nibble and foreground 4 in
      // the low one, 1 * 16 + 4 = 20 = 0x14.
      ASSERT_EQ(page.at(r, c), (console::Cell{32, 0x14})) << "row " << r << " column " << c;
    }
  }
  EXPECT_EQ(page.cursor_row, 1);
  EXPECT_EQ(page.cursor_column, 1);
  // The row-25 print ended at column 80 with the cursor held; the clear drops that hold as well as
  // homing the cursor.
  EXPECT_FALSE(page.cursor_held);
  rt.print_text("next", false);
  EXPECT_EQ(d.row_trimmed(1), "next");
}

TEST(SetCursor, MovesOrRaisesError5) {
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
  // Rows 1 to 25 and columns 1 to 80 are legal. An illegal pair leaves the cursor at 3, 7 and sets
  // pending error 5.
  for (const Case& c : cases) {
    Driver d;
    console::Runtime& rt = d.runtime();
    rt.set_cursor(3, 7);
    rt.set_cursor(c.row, c.column);
    const console::TextScreen page = d.page();
    EXPECT_EQ(page.cursor_row, c.legal ? c.row : 3) << c.name;
    EXPECT_EQ(page.cursor_column, c.legal ? c.column : 7) << c.name;
    EXPECT_EQ(rt.control.pending_error(), c.legal ? 0 : 5) << c.name;
  }
}

TEST(ReadKey, OneAndTwoCharacterResults) {
  Driver d;
  std::vector<std::string> keys;
  d.start([&](console::Runtime& rt) {
    // pause(0) keeps the game waiting while the test queues keys, so the inkey calls below see
    // them all.
    rt.pause(0);
    for (int i = 0; i < 4; ++i) keys.push_back(rt.inkey());
  });
  // Buffered while the game waits; the lone Shift then ends the wait.
  d.runtime().keys.push({0, 0});  // both bytes zero: one character
  d.runtime().key_down({console::Key::character, 'a'});
  d.runtime().key_down({console::Key::up});
  d.press_shift();
  ASSERT_TRUE(d.finished());
  // The up arrow reads as the two bytes 0 and 72. The fourth read returns "" because the lone
  // Shift ended the pause without adding a key.
  EXPECT_EQ(keys, (std::vector<std::string>{std::string(1, '\0'), "a", std::string{'\0', 72}, ""}));
}

TEST(ReadKey, SixteenKeysTypedWhileBusy) {
  Driver d;
  std::vector<std::string> keys;
  d.start([&](console::Runtime& rt) {
    rt.pause(0);
    for (int i = 0; i < 16; ++i) keys.push_back(rt.inkey());
  });
  // Sixteen keys are typed while the game waits, but only the first fifteen come back; the
  // sixteenth inkey gets "".
  d.buffer_keys("abcdefghijklmnop");
  ASSERT_TRUE(d.finished());
  std::vector<std::string> expected;
  for (char c : std::string("abcdefghijklmno")) expected.emplace_back(1, c);
  expected.emplace_back("");
  EXPECT_EQ(keys, expected);
}

TEST(ReadKey, EmptyWhileAnErrorIsPendingAndTheKeyStays) {
  Driver d;
  console::Runtime& rt = d.runtime();
  // The second value pushed with 'q' is not part of what read_key returns.
  rt.keys.push({'q', 16});
  rt.raise_error(5);
  // While error 5 is pending, read_key returns "" and leaves the key queued; once the error is
  // cleared, the same key is read.
  EXPECT_EQ(rt.read_key(), "");
  rt.control.clear_error();
  EXPECT_EQ(rt.read_key(), "q");
}

}  // namespace
