// Typed lines: which entries a text or number variable accepts and the value
// it gets (typed sequences as tables), and the page during and after input
// through the real key path.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "console/line_entry.h"
#include "tests/support/driver.h"

namespace {

using console::EntryEffect;
using console::EntryKind;
using console::LineEntry;
using testkit::Driver;

// Feeds keys as input_line does: queued Tab blanks come before the next key.
LineEntry type_into(EntryKind kind, const std::string& keys) {
  // Keys are fed one at a time, and feeding stops at the first key whose effect is enter, so later
  // keys never reach the entry. After each key, any blanks queued by a Tab are handled as spaces.
  // A number entry therefore refuses them one by one.
  LineEntry entry(kind);
  for (char k : keys) {
    if (entry.handle(k) == EntryEffect::enter) break;
    while (entry.take_queued_blank()) entry.handle(' ');
  }
  return entry;
}

// keys is what gets typed, entry is the text the entry keeps, and value is the number it yields.
struct NumberCase {
  const char* name;
  std::string keys;
  std::string entry;
  float value;
};

// Floats are compared exactly, since each expected value is what the kept text parses to.
void expect_numbers(const std::vector<NumberCase>& cases) {
  for (const NumberCase& c : cases) {
    const LineEntry e = type_into(EntryKind::number, c.keys);
    EXPECT_EQ(e.text(), c.entry) << c.name;
    EXPECT_EQ(e.value().number, c.value) << c.name;
  }
}

// A refused key is dropped while later keys still go in: "12x5" keeps "125". A leading zero
// refuses a following digit, so "05" keeps "0". A lone minus, a lone point, or nothing at all
// yields 0.
TEST(LineEntryNumber, DecimalForms) {
  expect_numbers({
      {"zero then 5: the 5 is refused", "05", "0", 0.0f},
      {"1, 2, x, 5", "12x5", "125", 125.0f},
      {"exponent", "1.5e3", "1.5e3", 1500.0f},
      {"capital exponent with plus", "2E+3", "2E+3", 2000.0f},
      {"minus alone", "-", "-", 0.0f},
      {"point alone", ".", ".", 0.0f},
      {"minus and point", "-.", "-.", 0.0f},
      {"empty", "", "", 0.0f},
      {"comma refused", "1,2", "12", 12.0f},
      {"twelve digits", "123456789012", "123456789012", 123456789012.0f},
      {"plus sign refused", "+5", "5", 5.0f},
      {"blank refused", " 5 ", "5", 5.0f},
      {"negative", "-2.25", "-2.25", -2.25f},
      {"minus zero then 5", "-05", "-0", 0.0f},
      {"zero point fraction", "0.75", "0.75", 0.75f},
      {"point fraction", ".5", ".5", 0.5f},
      {"trailing point", "7.", "7.", 7.0f},
      {"minus not after the start", "1-2", "12", 12.0f},
      {"second point refused", "1.2.3", "1.23", 1.23f},
      {"letters refused", "abc4", "4", 4.0f},
      {"hexadecimal prefix refused", "0x1", "0", 0.0f},
  });
}

// The exponent letter needs a digit before it that is not straight after the point and not part of
// an all-zero fraction; "1.e5" keeps "1.5". A single zero may take an exponent. An exponent may be
// 0, but a 0 may not start a longer one, so "4e05" keeps "4e0".
TEST(LineEntryNumber, ExponentRules) {
  expect_numbers({
      {"stop after the letter", "3e", "3e", 3.0f},
      {"stop after the sign", "3e-", "3e-", 3.0f},
      {"D refused", "1d5", "15", 15.0f},
      {"letter first refused", "e5", "5", 5.0f},
      {"letter after minus refused", "-e5", "-5", -5.0f},
      {"letter right after the point refused", "1.e5", "1.5", 1.5f},
      {"letter after point alone refused", ".e5", ".5", 0.5f},
      {"zero fraction without other digit", "0.0e1", "0.01", 0.01f},
      {"point zeros without other digit", ".00e1", ".001", 0.001f},
      {"zero fraction after integer digits", "1.0e1", "1.0e1", 10.0f},
      {"single zero takes an exponent", "0e5", "0e5", 0.0f},
      {"exponent zero alone", "4e0", "4e0", 4.0f},
      {"zero may not begin a longer exponent", "4e05", "4e0", 4.0f},
      {"nor after a sign", "4e-05", "4e-0", 4.0f},
      {"second letter refused", "1e2e3", "1e23", 1e23f},
      {"sign twice refused", "1e+-2", "1e+2", 100.0f},
  });
}

// At most eight significant digits are kept, and zeros straight after the point are not counted. A
// single zero fraction after nine integer digits is allowed, but a second zero is refused.
TEST(LineEntryNumber, DigitLimits) {
  expect_numbers({
      {"eight digits with a fraction, ninth refused", "1.23456789", "1.2345678", 1.2345678f},
      {"integer digits count", "12345678.9", "12345678.", 12345678.0f},
      {"a single zero fraction does not count", "123456789.0", "123456789.0", 123456789.0f},
      {"but two zeros do", "12345678.00", "12345678.0", 12345678.0f},
      {"eight digits after the point", ".123456789", ".12345678", 0.12345678f},
      {"zeros after the point do not count", ".000000000123456789", ".00000000012345678",
       1.2345678e-10f},
      {"43 zeros after the point, the 44th refused", "." + std::string(44, '0') + "1",
       "." + std::string(43, '0') + "1", 1e-44f},
  });
}

// A key that would push the value out of float range is refused, so "1e39" keeps "1e3" with value
// 1000. Leading digits are checked against 3.402823 at the top and 1.401298 at the bottom. An
// eighth digit is not checked, so "3.4028239e38" passes and rounds to FLT_MAX. A zero mantissa
// takes any exponent.
TEST(LineEntryNumber, MagnitudeLimits) {
  expect_numbers({
      {"1e38", "1e38", "1e38", 1e38f},
      {"1e39 refused", "1e39", "1e3", 1000.0f},
      {"40 integer digits refused", "1" + std::string(39, '0'), "1" + std::string(38, '0'), 1e38f},
      {"largest leading digits", "3.402823e38", "3.402823e38", 3.402823e38f},
      {"above them refused", "3.402824e38", "3.402824e3", 3402.824f},
      // Seven leading digits pass; the value rounds to the largest float.
      {"eighth digit over the top", "3.4028239e38", "3.4028239e38", FLT_MAX},
      {"-3.4028239e38", "-3.4028239e38", "-3.4028239e38", -FLT_MAX},
      {"smallest leading digits", "1.401298e-45", "1.401298e-45", std::nextafter(0.0f, 1.0f)},
      {"1.5e-45 rounds to the smallest float", "1.5e-45", "1.5e-45", std::nextafter(0.0f, 1.0f)},
      {"below them refused", "1.4e-45", "1.4e-4", 1.4e-4f},
      {"1e-45 refused", "1e-45", "1e-4", 1e-4f},
      {"1e-46 refused", "1e-46", "1e-4", 1e-4f},
      {"zero with a large exponent", "0e99", "0e99", 0.0f},
      {"fraction shifts the magnitude", ".05e-43", ".05e-43", 5e-45f},
      {"no further", ".05e-44", ".05e-4", 5e-6f},
  });
}

// After &, only H, O or B (either case) selects a base, and digits are kept while the value fits
// in 64 bits. Sixteen F's give 2^64 - 1. In octal, a leading 1 plus 21 sevens fits (1 + 63 bits).
// A leading 2 would need 65 bits, so the 22nd digit is refused, leaving 2 * 8^20 = 2^61.
TEST(LineEntryNumber, Bases) {
  expect_numbers({
      {"ampersand alone", "&", "&", 0.0f},
      {"base letter alone", "&H", "&H", 0.0f},
      {"hexadecimal", "&HfF", "&HfF", 255.0f},
      {"lower-case letter", "&h10", "&h10", 16.0f},
      {"16 hexadecimal digits, 17th refused", "&H" + std::string(17, 'F'),
       "&H" + std::string(16, 'F'), 18446744073709551615.0f},
      {"not a hexadecimal digit", "&HG1", "&H1", 1.0f},
      {"octal", "&O17", "&O17", 15.0f},
      {"octal digit 8 refused", "&o18", "&o1", 1.0f},
      {"22 octal digits starting with 1", "&O1" + std::string(21, '7'),
       "&O1" + std::string(21, '7'), 18446744073709551615.0f},
      {"22 octal digits starting with 2 refused", "&O2" + std::string(21, '0'),
       "&O2" + std::string(20, '0'), 2305843009213693952.0f},
      {"binary", "&B101", "&B101", 5.0f},
      {"binary digit 2 refused", "&b121", "&b11", 3.0f},
      {"64 binary digits, 65th refused", "&B" + std::string(65, '1'), "&B" + std::string(64, '1'),
       18446744073709551615.0f},
      {"other letter refused", "&X", "&", 0.0f},
      {"digit right after the ampersand refused", "&17", "&", 0.0f},
      {"minus before the ampersand refused", "-&H1", "-1", -1.0f},
      {"ampersand after digits refused", "1&", "1", 1.0f},
  });
}

// A quote is taken only as the first key. Everything after the closing quote is refused.
TEST(LineEntryNumber, FieldsAndQuotes) {
  expect_numbers({
      {"quoted number", "\"12\"", "\"12\"", 12.0f},
      {"nothing after the closing quote", "\"12\"3", "\"12\"", 12.0f},
      {"quote inside refused", "1\"", "1", 1.0f},
  });
}

struct TextCase {
  const char* name;
  std::string keys;
  std::string entry;
  std::string value;
};

// A comma is refused unless it falls inside quotes opened at the start; a quote anywhere else is
// an ordinary character. A Tab pads to the next multiple of 8 counted within the entry, so "ab"
// gets 6 blanks. Padding stops at the 255-byte limit, so 250 bytes get only 5 blanks.
TEST(LineEntryText, FieldsQuotesAndEditing) {
  const TextCase cases[] = {
      {"plain text", "bob", "bob", "bob"},
      {"comma refused", "a,b", "ab", "ab"},
      {"quoted comma", "\"a,b\"", "\"a,b\"", "a,b"},
      {"nothing after the closing quote", "\"a,b\"c,\"", "\"a,b\"", "a,b"},
      {"open quote", "\"a,b", "\"a,b", "a,b"},
      {"empty quotes", "\"\"", "\"\"", ""},
      {"quote elsewhere is ordinary", "x\"y", "x\"y", "x\"y"},
      {"comma after a later quote refused", "x\",y", "x\"y", "x\"y"},
      {"Esc and control letters are characters", "\x1b\x01", "\x1b\x01", "\x1b\x01"},
      {"Backspace", "abc\b\bd", "ad", "ad"},
      {"Backspace on empty", "\b\ba", "a", "a"},
      {"Backspace to empty", "a\b", "", ""},
      {"Tab to the next multiple of 8", "ab\tc", "ab" + std::string(6, ' ') + "c",
       "ab" + std::string(6, ' ') + "c"},
      {"Tab in an empty entry", "\t", std::string(8, ' '), std::string(8, ' ')},
      {"Tab after 8 bytes", "abcdefgh\t", "abcdefgh" + std::string(8, ' '),
       "abcdefgh" + std::string(8, ' ')},
      {"ignored control bytes",
       "a\n\v\f\x1c\x1d\x1e\x1f"
       "b",
       "ab", "ab"},
      {"bell adds nothing", "a\ab", "ab", "ab"},
      {"Enter ends the line", "ab\rcd", "ab", "ab"},
      {"255 bytes at most", std::string(300, 'a'), std::string(255, 'a'), std::string(255, 'a')},
      {"Tab stops at 255 bytes", std::string(250, 'a') + "\tb",
       std::string(250, 'a') + std::string(5, ' '), std::string(250, 'a') + std::string(5, ' ')},
  };
  for (const TextCase& c : cases) {
    const LineEntry e = type_into(EntryKind::text, c.keys);
    EXPECT_EQ(e.text(), c.entry) << c.name;
    EXPECT_EQ(e.value().text, c.value) << c.name;
  }
}

// Backspace recomputes the value from the remaining text, so "1.5" with two Backspaces and then 7
// gives 17.
TEST(LineEntryNumber, EditingKeys) {
  expect_numbers({
      {"Tab blanks refused one by one", "\t", "", 0.0f},
      {"Tab after digits", "12\t3", "123", 123.0f},
      {"Backspace: the value follows the entry", "12\b", "1", 1.0f},
      {"Backspace then more", "1.5\b\b7", "17", 17.0f},
      {"Esc refused",
       "\x1b"
       "5",
       "5", 5.0f},
  });
}

// handle reports what the caller must do on screen: echo the byte, redraw the entry, ring the
// bell, finish the line, or nothing. Backspace on an empty entry and a key pressed into a full
// entry need nothing.
TEST(LineEntry, Effects) {
  struct Case {
    const char* name;
    std::string before;
    char key;
    EntryEffect effect;
  };
  const Case cases[] = {
      {"accepted byte is echoed", "", 'a', EntryEffect::echo},
      {"refused byte is taken back", "\"a\"", 'b', EntryEffect::redraw},
      {"Backspace redraws", "ab", '\b', EntryEffect::redraw},
      {"Backspace on empty", "", '\b', EntryEffect::none},
      {"Tab queues", "", '\t', EntryEffect::none},
      {"bell", "", '\a', EntryEffect::bell},
      {"ignored byte", "", '\x1c', EntryEffect::none},
      {"full entry", std::string(255, 'a'), 'b', EntryEffect::none},
      {"Enter", "ab", '\r', EntryEffect::enter},
  };
  for (const Case& c : cases) {
    // type_into builds the state before the key, then that key is handled directly so its effect
    // can be read.
    LineEntry e = type_into(EntryKind::text, c.before);
    EXPECT_EQ(e.handle(c.key), c.effect) << c.name;
  }
}

// ---- through the runtime and the key path -------------------------------------

// A key buffered as (byte, no scan code), as a window delivers control codes.
void push_raw(Driver& d, char byte) {
  // The scan code is 0, so the runtime sees a bare control byte. The driver then lets the runtime
  // run until it settles before the test checks the page.
  d.runtime().keys.push({static_cast<std::uint8_t>(byte), 0});
  d.clock().kick();
  d.settle();
}

// Some text and colours on the page, then a prompt on row `prompt_row`.
void prepare_page(console::Runtime& rt, int prompt_row, int prompt_column) {
  // Two colours are used, so the redraw comparisons also cover cell colours.
  rt.set_color(3, 1);
  rt.print({"first line"});
  rt.set_color(14, 2);
  rt.print({"second line"});
  rt.set_cursor(prompt_row, prompt_column);
  rt.print_text("power", false);
  rt.print_text("? ", false);
}

// The refused '5' and 'x' never appear, even briefly. After Enter the value is stored and the
// cursor has moved on to row 2.
TEST(LineInput, RefusedCharacterNeverStaysVisible) {
  Driver d;
  float power = -1;
  d.start([&](console::Runtime& rt) { rt.ask("power", power); });
  d.type("0");
  EXPECT_EQ(d.row_trimmed(1), "power? 0");
  d.type("5");
  EXPECT_EQ(d.row_trimmed(1), "power? 0");
  d.type(".x2");
  EXPECT_EQ(d.row_trimmed(1), "power? 0.2");
  d.type("\r");
  EXPECT_TRUE(d.finished());
  EXPECT_EQ(power, 0.2f);
  EXPECT_EQ(d.page().cursor_row, 2);
}

// After any editing the page is the page before the input plus the accepted
// entry, colours and cursor included.
TEST(LineInput, RedrawEqualsThePageBeforePlusTheEntry) {
  struct Case {
    const char* name;
    bool number;
    int row, column;
    std::string typed, plain;
  };
  // Each case types once with editing and once as the plain result. Starting at column 70, 20
  // bytes wrap onto the next row. On row 24, the wrap also scrolls the page. At column 74 the
  // prompt ends at the edge of the row.
  const Case cases[] = {
      {"text Backspace", false, 5, 1, "abcd\b\b", "ab"},
      {"text refused comma", false, 5, 1, "ab,c", "abc"},
      {"number refused letters", true, 5, 1, "1x2y", "12"},
      {"Tab blanks refused for a number", true, 5, 1, "1\t2", "12"},
      {"entry wraps", false, 5, 70, std::string(20, 'w') + "\b", std::string(19, 'w')},
      {"entry wraps and scrolls", false, 24, 70, std::string(30, 's') + "\b\b,",
       std::string(28, 's')},
      {"held prompt", false, 5, 74, "ab\bc", "ac"},
  };
  for (const Case& c : cases) {
    // pages[0] holds the edited run and pages[1] the plain run, both taken before Enter.
    console::TextScreen pages[2];
    for (int i = 0; i < 2; ++i) {
      Driver d;
      std::string text;
      float number = 0;
      d.start([&](console::Runtime& rt) {
        prepare_page(rt, c.row, c.column);
        if (c.number) {
          rt.input_line(number, true);
        } else {
          rt.input_line(text, true);
        }
      });
      d.type(i == 0 ? c.typed : c.plain);
      pages[i] = d.page();
      d.type("\r");
    }
    EXPECT_TRUE(pages[0].cells == pages[1].cells) << c.name;
    EXPECT_EQ(pages[0].cursor_row, pages[1].cursor_row) << c.name;
    EXPECT_EQ(pages[0].cursor_column, pages[1].cursor_column) << c.name;
    EXPECT_EQ(pages[0].cursor_held, pages[1].cursor_held) << c.name;
  }
}

// The prompt and its first 74 bytes fill row 23's 80 columns, and the other 76 bytes go on row 24
// after a scroll. Enter scrolls once more, leaving the prompt on row 22 and the cursor on a blank
// row 24.
TEST(LineInput, LongEntryWrapsAndScrolls) {
  Driver d;
  std::string name;
  d.start([&](console::Runtime& rt) {
    rt.set_cursor(24, 1);
    rt.ask("name", name);
  });
  const std::string typed = std::string(150, 'n');
  d.type(typed);
  EXPECT_EQ(d.row(23), "name? " + std::string(74, 'n'));
  EXPECT_EQ(d.row_trimmed(24), std::string(76, 'n'));
  d.type("\r");
  EXPECT_EQ(name, typed);
  EXPECT_EQ(d.row(22), "name? " + std::string(74, 'n'));
  EXPECT_EQ(d.row_trimmed(24), "");
  EXPECT_EQ(d.page().cursor_row, 24);
}

TEST(LineInput, CursorShownDuringInputAndRestoredAfter) {
  Driver d;
  std::string text;
  d.start([&](console::Runtime& rt) { rt.ask("", text); });
  EXPECT_TRUE(d.page().cursor_visible);
  d.type("ok\r");
  EXPECT_FALSE(d.page().cursor_visible);
  EXPECT_EQ(text, "ok");
}

// Tab padding counts from the start of the entry, not from the screen column, so "ab" gets 6
// blanks. "t? ", the 8 padded bytes and "c" take 12 columns, which puts the cursor at column 13.
TEST(LineInput, TabBlanksAndIgnoredKeysThroughTheKeyPath) {
  Driver d;
  std::string text;
  d.start([&](console::Runtime& rt) { rt.ask("t", text); });
  d.type("ab\tc");
  for (char byte : {'\n', '\v', '\f', '\x1c', '\x1d', '\x1e', '\x1f'}) push_raw(d, byte);
  d.press_key(console::Key::up);  // an extended key is skipped
  EXPECT_EQ(d.row_trimmed(1), "t? ab      c");
  EXPECT_EQ(d.page().cursor_column, 13);
  d.type("\r");
  EXPECT_EQ(text, "ab      c");
}

// A key typed during the bell's 250 ms wait is held back and shown only when the wait ends.
TEST(LineInput, BellWaits250msAndAddsNothing) {
  Driver d;
  std::string text;
  d.start([&](console::Runtime& rt) { rt.ask("", text); });
  push_raw(d, '\a');
  d.type("x");
  EXPECT_EQ(d.row_trimmed(1), "?");
  d.advance_ms(249);
  EXPECT_EQ(d.row_trimmed(1), "?");
  d.advance_ms(1);
  EXPECT_EQ(d.row_trimmed(1), "? x");
  d.type("\r");
  EXPECT_EQ(text, "x");
}

// A key pressed during the pause before the prompt stays buffered and becomes the entry's first
// character.
TEST(LineInput, KeyPressedBeforeThePromptIsTheFirstCharacter) {
  Driver d;
  std::string text;
  d.start([&](console::Runtime& rt) {
    rt.pause(5);
    rt.ask("name", text);
  });
  d.type("k");
  EXPECT_EQ(d.row_trimmed(1), "name? k");
  d.type("\r");
  EXPECT_EQ(text, "k");
}

// Closing during input returns without ending the line. The cursor stays after "name? ab" at row
// 1, column 9, and the code after ask does not run.
TEST(LineInput, StopRequestReturnsAtOnceWithoutALineEnd) {
  Driver d;
  std::string text;
  bool went_on = false;
  d.start([&](console::Runtime& rt) {
    rt.ask("name", text);
    went_on = true;
  });
  d.type("ab");
  d.close();
  EXPECT_TRUE(d.parked());
  EXPECT_FALSE(went_on);
  EXPECT_EQ(d.page().cursor_row, 1);
  EXPECT_EQ(d.page().cursor_column, 9);
}

// With an error pending, input_line returns at once: both variables keep their values and the
// cursor does not move.
TEST(LineInput, NothingWhileAnErrorIsPending) {
  Driver d;
  std::string text = "kept";
  float number = 7;
  d.runtime().raise_error(5);
  d.runtime().input_line(text, true);
  d.runtime().input_line(number, true);
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(number, 7.0f);
  EXPECT_EQ(d.page().cursor_row, 1);
}

}  // namespace
