// The runtime's side of the page and the keys: refused values raise error 5,
// nothing happens while an error is pending, a printed bell waits, the print
// statement's items, and the key poll.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/driver.h"

namespace {

using testkit::Driver;

// Row, column and held flag of the cursor.
std::tuple<int, int, bool> cursor(const Driver& d) {
  const console::TextScreen page = d.page();
  return {page.cursor_row, page.cursor_column, page.cursor_held};
}

// A pending error of 0 means the call was accepted, and 5 means it was refused.
TEST(PageOperations, RefusedValuesRaiseError5) {
  struct Case {
    const char* name;
    std::function<void(console::Runtime&)> call;
    int error;
  };
  const Case cases[] = {
      {"colour", [](auto& rt) { rt.set_color(31); }, 0},
      {"colour 32", [](auto& rt) { rt.set_color(32); }, 5},
      {"colours", [](auto& rt) { rt.set_color(1, 15); }, 0},
      {"background 16 of two", [](auto& rt) { rt.set_color(1, 16); }, 5},
      {"background", [](auto& rt) { rt.set_background(15); }, 0},
      {"background 16", [](auto& rt) { rt.set_background(16); }, 5},
      {"cursor", [](auto& rt) { rt.set_cursor(25, 80); }, 0},
      {"cursor row 26", [](auto& rt) { rt.set_cursor(26, 1); }, 5},
      {"cursor column 0", [](auto& rt) { rt.set_cursor(1, 0); }, 5},
  };
  for (const Case& c : cases) {
    // A fresh Driver for each case, so an error left pending by one case cannot hide the outcome
    // of the next.
    Driver d;
    c.call(d.runtime());
    EXPECT_EQ(d.runtime().control.pending_error(), c.error) << c.name;
  }
}

TEST(PageOperations, NothingWhileAnErrorIsPending) {
  Driver d;
  console::Runtime& rt = d.runtime();
  rt.print_text("page", false);
  rt.set_cursor(1, 3);
  rt.raise_error(5);
  rt.print_text("x", true);
  rt.fit_on_line(std::string(100, 'x'));
  rt.set_color(4, 1);
  rt.set_background(2);
  rt.set_cursor(9, 9);
  rt.clear_screen();
  // While the error is pending every call above is skipped: the text, the cursor and the colours
  // keep the values they had before raise_error, and 7 on 0 are a fresh page's colours.
  EXPECT_EQ(d.screen_text(), "page\n");
  EXPECT_EQ(cursor(d), std::make_tuple(1, 3, false));
  EXPECT_EQ(d.page().foreground, 7);
  EXPECT_EQ(d.page().background, 0);
}

TEST(PageOperations, BellWaits250msAndPrintsNothing) {
  Driver d;
  // The bell between a and b holds the print, so "b" waits on the driver's clock and not on real
  // time.
  d.start([](console::Runtime& rt) { rt.print({"a\ab"}); });
  EXPECT_EQ(d.row_trimmed(1), "a");
  // At 249 ms the print is still waiting, and the one more millisecond below lets it finish.
  d.advance_ms(249);
  EXPECT_EQ(d.row_trimmed(1), "a");
  d.advance_ms(1);
  EXPECT_EQ(d.row_trimmed(1), "ab");
  EXPECT_TRUE(d.finished());
}

// The two 40-byte items fill all 80 columns exactly, so the cursor ends at the start of row 2 and
// "next" prints there with no blank row between.
TEST(PrintStatement, FillingTheLineLeavesNoEmptyRowAfterIt) {
  Driver d;
  console::Runtime& rt = d.runtime();
  rt.print({std::string(40, 'a'), std::string(40, 'b')});
  rt.print({"next"});
  EXPECT_EQ(d.row(1), std::string(40, 'a') + std::string(40, 'b'));
  EXPECT_EQ(d.row_trimmed(2), "next");
  EXPECT_EQ(cursor(d), std::make_tuple(3, 1, false));
}

TEST(PrintStatement, ItemsAndNumbers) {
  Driver d;
  d.runtime().print({"gold", 5.0f, "hp", -2.5f});
  // The expected text shows that the positive 5 prints with a space before and after it, while
  // -2.5 prints its sign in place of the leading space.
  EXPECT_EQ(d.row(1).substr(0, 15), "gold 5 hp-2.5  ");
  EXPECT_EQ(cursor(d), std::make_tuple(2, 1, false));
}

// The 10-byte item starts at column 71 and ends in column 80. The 100-byte item cannot fit after
// "1 - ", so it starts on row 3, fills those 80 columns and wraps its last 20 bytes to row 4.
TEST(PrintStatement, ItemAt71EndsInColumn80AndLongItemWraps) {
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

TEST(ReadKey, OneAndTwoCharacterResults) {
  Driver d;
  std::vector<std::string> keys;
  d.start([&](console::Runtime& rt) {
    rt.pause(0);
    for (int i = 0; i < 4; ++i) keys.push_back(rt.inkey());
  });
  // Buffered while the game waits; the lone Shift then ends the wait.
  d.runtime().keys.push({0, 0});  // both bytes zero: one character
  // Both keys, like the zero pair above, go into the buffer while the game waits, ahead of the
  // Shift that ends the wait.
  d.runtime().key_down({console::Key::character, 'a'});
  d.runtime().key_down({console::Key::up});
  d.press_shift();
  ASSERT_TRUE(d.finished());
  // The pair {0, 0} gives a single NUL character, the up key gives NUL followed by 72, and the
  // fourth call finds the buffer empty and returns "".
  EXPECT_EQ(keys, (std::vector<std::string>{std::string(1, '\0'), "a", std::string{'\0', 72}, ""}));
}

TEST(ReadKey, SixteenKeysTypedWhileBusy) {
  Driver d;
  std::vector<std::string> keys;
  d.start([&](console::Runtime& rt) {
    rt.pause(0);
    for (int i = 0; i < 16; ++i) keys.push_back(rt.inkey());
  });
  // Sixteen keys typed while the game is busy give back only the first fifteen, so the sixteenth
  // inkey finds nothing and returns "".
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
  rt.keys.push({'q', 16});
  rt.raise_error(5);
  // While an error is pending read_key returns "" and leaves the key in the buffer, so once the
  // error is cleared the same key comes back, read as "q".
  EXPECT_EQ(rt.read_key(), "");
  rt.control.clear_error();
  EXPECT_EQ(rt.read_key(), "q");
}

}  // namespace
