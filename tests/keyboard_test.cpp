// Key-down decisions and the key translation table, case by case; and Pause
// with the real runtime.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keyboard.h"
#include "tests/support/driver.h"

namespace {

using console::Key;
using console::KeyAction;
using console::KeyDecision;
using console::KeyEntry;
using console::KeyEvent;

enum Mods : unsigned { no_mods = 0, shift = 1, ctrl = 2, alt = 4, pad = 8 };

// Each bool flag is set from its own bit of mods, so a combination such as ctrl | alt sets both.
// The character is left at its default, so ch() is needed for character events.
KeyEvent key(Key k, unsigned mods = no_mods) {
  KeyEvent e;
  e.key = k;
  e.shift = mods & shift;
  e.ctrl = mods & ctrl;
  e.alt = mods & alt;
  e.keypad = mods & pad;
  return e;
}

// The character is cast to uint8_t, so any value from 0 to 255 can be given. The tests use raw
// control codes such as 1, 10 and 127 as well as printable letters.
KeyEvent ch(int c, unsigned mods = no_mods) {
  KeyEvent e = key(Key::character, mods);
  e.character = static_cast<std::uint8_t>(c);
  return e;
}

// The expected decision for a key that is added to the key buffer as a (character, scan code)
// pair.
KeyDecision buffer(int character, int scan_code) {
  return {KeyAction::buffer,
          KeyEntry{static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(scan_code)}};
}
// An extended key is a buffered entry whose character is 0. For example, ext(62) is the entry (0,
// 62).
KeyDecision ext(int code) { return buffer(0, code); }
// Decisions other than buffer carry a value-initialized entry, which is what the expectation is
// compared against.
KeyDecision action(KeyAction a) { return {a, {}}; }
const KeyDecision kNothing = action(KeyAction::nothing);

// One table row: the label printed on failure, the event fed in, whether the console is already
// suspended, and the decision it must produce.
struct Case {
  const char* name;
  KeyEvent event;
  bool suspended;
  KeyDecision expected;
};

// names is indexed by the action's integer value, so its order has to follow the KeyAction
// enumerators. A new action needs a new name here, in the same position.
std::string describe(const KeyDecision& d) {
  static const char* names[] = {"Close", "Suspend", "Resume", "NextView", "Nothing", "Buffer"};
  std::string out = names[static_cast<int>(d.action)];
  // Only buffer decisions carry a meaningful entry, so only they print the character and the scan
  // code as numbers.
  if (d.action == KeyAction::buffer) {
    out +=
        " (" + std::to_string(d.entry.character) + ", " + std::to_string(d.entry.scan_code) + ")";
  }
  return out;
}

// EXPECT rather than ASSERT is used, so every row in a table is checked in one run. Each failure
// is labelled with its case name and both decisions.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const KeyDecision got = console::decide_key_down(c.event, c.suspended);
    EXPECT_EQ(got, c.expected) << c.name << ": got " << describe(got) << ", expected "
                               << describe(c.expected);
  }
}

// The rows follow precedence. The close combinations win even while suspended, and so does Alt+F4.
// Pause suspends even when already suspended. Any other key while suspended only resumes, so
// Alt+Enter resumes instead of stepping the view. Lone modifiers and lock keys give nothing. F4
// without Alt is an ordinary extended key, and Ctrl+F4 gives ext(97).
TEST(KeyDown, RulesInOrder) {
  check({
      {"Break closes", key(Key::break_key, ctrl), false, action(KeyAction::close)},
      {"Ctrl+Pause is Break", key(Key::pause, ctrl), false, action(KeyAction::close)},
      {"Ctrl+Scroll Lock closes", key(Key::scroll_lock, ctrl), false, action(KeyAction::close)},
      {"Alt+F4 closes", key(Key::f4, alt), false, action(KeyAction::close)},
      {"Alt+F4 closes while suspended", key(Key::f4, alt), true, action(KeyAction::close)},
      {"Pause suspends", key(Key::pause), false, action(KeyAction::suspend)},
      {"Pause again while suspended", key(Key::pause), true, action(KeyAction::suspend)},
      {"Ctrl+Num Lock suspends", key(Key::num_lock, ctrl), false, action(KeyAction::suspend)},
      {"letter while suspended resumes", ch('a'), true, action(KeyAction::resume)},
      {"Shift while suspended resumes", key(Key::shift, shift), true, action(KeyAction::resume)},
      {"Alt+Enter while suspended resumes", key(Key::enter, alt), true, action(KeyAction::resume)},
      {"Alt+Enter steps the view", key(Key::enter, alt), false, action(KeyAction::next_view)},
      {"Alt+keypad Enter steps the view", key(Key::enter, alt | pad), false,
       action(KeyAction::next_view)},
      {"Ctrl+Alt+Enter delivered as 10 steps the view", ch(10, ctrl | alt), false,
       action(KeyAction::next_view)},
      {"Shift alone", key(Key::shift, shift), false, kNothing},
      {"Ctrl alone", key(Key::ctrl, ctrl), false, kNothing},
      {"Alt alone", key(Key::alt, alt), false, kNothing},
      {"Caps Lock alone", key(Key::caps_lock), false, kNothing},
      {"Num Lock alone", key(Key::num_lock), false, kNothing},
      {"Scroll Lock alone", key(Key::scroll_lock), false, kNothing},
      {"Alt+Scroll Lock", key(Key::scroll_lock, alt), false, kNothing},
      {"F4 alone is a key", key(Key::f4), false, ext(62)},
      {"Ctrl+F4 is a key", key(Key::f4, ctrl), false, ext(97)},
      {"media key", key(Key::other), false, kNothing},
      {"no key", key(Key::none), false, kNothing},
  });
}

// A character takes the scan code of its physical key, shared by the shifted and unshifted forms:
// 'a' and 'A' are both 30, and '1' and '!' are both 2. Ctrl turns a letter into its position in
// the alphabet, so 'a' gives 1 and 'z' gives 26. Alt wins over Ctrl and gives an extended key with
// the same scan code, so q with Alt and Ctrl gives ext(16).
TEST(KeyDown, CharacterKeys) {
  check({
      {"a", ch('a'), false, buffer('a', 30)},
      {"Shift+a", ch('A', shift), false, buffer('A', 30)},
      {"Caps Lock A", ch('A'), false, buffer('A', 30)},
      {"Ctrl+a", ch('a', ctrl), false, buffer(1, 30)},
      {"Ctrl+Shift+z", ch('Z', ctrl | shift), false, buffer(26, 44)},
      {"Alt+a", ch('a', alt), false, ext(30)},
      {"Alt+B", ch('B', alt | shift), false, ext(48)},
      {"Alt+z", ch('z', alt), false, ext(44)},
      {"Alt before Ctrl", ch('q', alt | ctrl), false, ext(16)},
      {"1", ch('1'), false, buffer('1', 2)},
      {"Shift+1", ch('!', shift), false, buffer('!', 2)},
      {"0", ch('0'), false, buffer('0', 11)},
      {"Ctrl+2", ch('2', ctrl), false, ext(3)},
      {"Ctrl+Shift+2", ch('@', ctrl | shift), false, ext(3)},
      {"Ctrl+6", ch('6', ctrl), false, buffer(30, 7)},
      {"Ctrl+1", ch('1', ctrl), false, kNothing},
      {"Alt+1", ch('1', alt), false, ext(120)},
      {"Alt+9", ch('9', alt), false, ext(128)},
      {"Alt+0", ch('0', alt), false, ext(129)},
      {"Alt+Shift+5", ch('%', alt | shift), false, ext(124)},
      {"-", ch('-'), false, buffer('-', 12)},
      {"Shift+=", ch('+', shift), false, buffer('+', 13)},
      {"Ctrl+-", ch('-', ctrl), false, buffer(31, 12)},
      {"Ctrl+=", ch('=', ctrl), false, kNothing},
      {"Alt+-", ch('-', alt), false, ext(130)},
      {"Alt+=", ch('=', alt), false, ext(131)},
      {"[", ch('['), false, buffer('[', 26)},
      {"Shift+\\", ch('|', shift), false, buffer('|', 43)},
      {"Ctrl+[", ch('[', ctrl), false, buffer(27, 26)},
      {"Ctrl+\\", ch('\\', ctrl), false, buffer(28, 43)},
      {"Ctrl+]", ch(']', ctrl), false, buffer(29, 27)},
      {"Alt+[", ch('[', alt), false, ext(26)},
      {"Alt+\\", ch('\\', alt), false, ext(43)},
      {"Alt+]", ch(']', alt), false, ext(27)},
      {";", ch(';'), false, buffer(';', 39)},
      {"Shift+'", ch('"', shift), false, buffer('"', 40)},
      {"`", ch('`'), false, buffer('`', 41)},
      {"Shift+/", ch('?', shift), false, buffer('?', 53)},
      {"Ctrl+,", ch(',', ctrl), false, kNothing},
      {"Alt+;", ch(';', alt), false, ext(39)},
      {"Alt+`", ch('`', alt), false, ext(41)},
      {"Alt+.", ch('.', alt), false, ext(52)},
      {"Alt+Shift+/", ch('?', alt | shift), false, ext(53)},
  });
}

// Space is (32, 57) whatever Shift or Ctrl does, but Alt+Space gives nothing. Enter is 13, but
// Ctrl+Enter gives 10. Backspace is 8, Ctrl+Backspace gives 127 and Alt+Backspace gives ext(14).
// Tab is 9, Shift+Tab gives ext(15), Ctrl+Tab gives ext(148) and Alt+Tab gives nothing. Esc is 27
// with or without Ctrl, and nothing with Alt.
TEST(KeyDown, FixedKeys) {
  // F1 to F10 run from 59 to 68. Shift adds 25 (F1 gives 84), Ctrl adds 35 (94) and Alt adds 45
  // (104). When both Ctrl and Shift are held, Ctrl is used, so F5 gives 59 + 4 + 35 = 98. F11 and
  // F12 have their own codes outside these runs. The navigation keys run from 71 to 83 and ignore
  // Shift, and each Alt code is the plain code plus 80: Home goes from 71 to 151, and Delete from
  // 83 to 163.
  check({
      {"Space", key(Key::space), false, buffer(32, 57)},
      {"Shift+Space", key(Key::space, shift), false, buffer(32, 57)},
      {"Ctrl+Space", key(Key::space, ctrl), false, buffer(32, 57)},
      {"Alt+Space", key(Key::space, alt), false, kNothing},
      {"space as a character", ch(' '), false, buffer(32, 57)},
      {"Enter", key(Key::enter), false, buffer(13, 28)},
      {"Shift+Enter", key(Key::enter, shift), false, buffer(13, 28)},
      {"Ctrl+Enter", key(Key::enter, ctrl), false, buffer(10, 28)},
      {"keypad Enter", key(Key::enter, pad), false, buffer(13, 28)},
      {"Backspace", key(Key::backspace), false, buffer(8, 14)},
      {"Ctrl+Backspace", key(Key::backspace, ctrl), false, buffer(127, 14)},
      {"Alt+Backspace", key(Key::backspace, alt), false, ext(14)},
      {"Tab", key(Key::tab), false, buffer(9, 15)},
      {"Shift+Tab", key(Key::tab, shift), false, ext(15)},
      {"Ctrl+Tab", key(Key::tab, ctrl), false, ext(148)},
      {"Alt+Tab", key(Key::tab, alt), false, kNothing},
      {"Esc", key(Key::escape), false, buffer(27, 1)},
      {"Ctrl+Esc", key(Key::escape, ctrl), false, buffer(27, 1)},
      {"Alt+Esc", key(Key::escape, alt), false, kNothing},
      {"F1", key(Key::f1), false, ext(59)},
      {"F10", key(Key::f10), false, ext(68)},
      {"Shift+F1", key(Key::f1, shift), false, ext(84)},
      {"Shift+F10", key(Key::f10, shift), false, ext(93)},
      {"Ctrl+F1", key(Key::f1, ctrl), false, ext(94)},
      {"Ctrl+F10", key(Key::f10, ctrl), false, ext(103)},
      {"Alt+F1", key(Key::f1, alt), false, ext(104)},
      {"Alt+F10", key(Key::f10, alt), false, ext(113)},
      {"Ctrl+Shift+F5, Ctrl wins", key(Key::f5, ctrl | shift), false, ext(98)},
      {"F11", key(Key::f11), false, ext(133)},
      {"Shift+F12", key(Key::f12, shift), false, ext(134)},
      {"Ctrl+F11", key(Key::f11, ctrl), false, ext(137)},
      {"Alt+F12", key(Key::f12, alt), false, ext(140)},
      {"Home", key(Key::home), false, ext(71)},
      {"Up", key(Key::up), false, ext(72)},
      {"Shift+Up", key(Key::up, shift), false, ext(72)},
      {"PgUp", key(Key::page_up), false, ext(73)},
      {"Left", key(Key::left), false, ext(75)},
      {"Right", key(Key::right), false, ext(77)},
      {"End", key(Key::end), false, ext(79)},
      {"Down", key(Key::down), false, ext(80)},
      {"PgDn", key(Key::page_down), false, ext(81)},
      {"Insert", key(Key::insert), false, ext(82)},
      {"Delete", key(Key::delete_key), false, ext(83)},
      {"Ctrl+Home", key(Key::home, ctrl), false, ext(119)},
      {"Ctrl+Up", key(Key::up, ctrl), false, ext(141)},
      {"Ctrl+PgUp", key(Key::page_up, ctrl), false, ext(132)},
      {"Ctrl+Left", key(Key::left, ctrl), false, ext(115)},
      {"Ctrl+Right", key(Key::right, ctrl), false, ext(116)},
      {"Ctrl+End", key(Key::end, ctrl), false, ext(117)},
      {"Ctrl+Down", key(Key::down, ctrl), false, ext(145)},
      {"Ctrl+PgDn", key(Key::page_down, ctrl), false, ext(118)},
      {"Ctrl+Insert", key(Key::insert, ctrl), false, ext(146)},
      {"Ctrl+Delete", key(Key::delete_key, ctrl), false, ext(147)},
      {"Alt+Home", key(Key::home, alt), false, ext(151)},
      {"Alt+Up", key(Key::up, alt), false, ext(152)},
      {"Alt+PgUp", key(Key::page_up, alt), false, ext(153)},
      {"Alt+Left", key(Key::left, alt), false, ext(155)},
      {"Alt+Right", key(Key::right, alt), false, ext(157)},
      {"Alt+End", key(Key::end, alt), false, ext(159)},
      {"Alt+Down", key(Key::down, alt), false, ext(160)},
      {"Alt+PgDn", key(Key::page_down, alt), false, ext(161)},
      {"Alt+Insert", key(Key::insert, alt), false, ext(162)},
      {"Alt+Delete", key(Key::delete_key, alt), false, ext(163)},
  });
}

// A control character arriving with Ctrl maps back to its letter's key: 8 gives H's 35 and 13
// gives M's 50. Adding Alt turns that key into an extended entry. A 10 with Ctrl is Enter (28)
// rather than J. 127 is treated as Delete and gets Delete's plain, Ctrl and Alt codes: 83, 147 and
// 163. A character without Ctrl, or one with no key of its own (31, or 128 and above), is buffered
// with scan code 0. Character 0 is dropped.
TEST(KeyDown, CharactersMappedBackAndUnknown) {
  check({
      {"Ctrl+H delivered as 8", ch(8, ctrl), false, buffer(8, 35)},
      {"Ctrl+M delivered as 13", ch(13, ctrl), false, buffer(13, 50)},
      {"Ctrl+A delivered as 1", ch(1, ctrl), false, buffer(1, 30)},
      {"Ctrl+Z delivered as 26", ch(26, ctrl), false, buffer(26, 44)},
      {"Ctrl+Alt+A delivered as 1", ch(1, ctrl | alt), false, ext(30)},
      {"Ctrl+Alt+Shift+C delivered as 3", ch(3, ctrl | alt | shift), false, ext(46)},
      {"Ctrl+J delivered as 10 is Enter", ch(10, ctrl), false, buffer(10, 28)},
      {"127 is Delete", ch(127), false, ext(83)},
      {"127 with Ctrl", ch(127, ctrl), false, ext(147)},
      {"127 with Alt", ch(127, alt), false, ext(163)},
      {"1 without Ctrl has no key", ch(1), false, buffer(1, 0)},
      {"10 without Ctrl has no key", ch(10), false, buffer(10, 0)},
      {"31 has no key of its own", ch(31), false, buffer(31, 0)},
      {"128 has no key", ch(128), false, buffer(128, 0)},
      {"255 with Alt has no key", ch(255, alt), false, buffer(255, 0)},
      {"character 0 adds nothing", ch(0), false, kNothing},
  });
}

// The keypad flag selects keypad scan codes. These coincide with the navigation codes ('7' gives
// 71 like Home, '0' gives 82 like Insert, '.' gives 83 like Delete), but the character is kept.
// Ctrl and Alt do not change a keypad character. A keypad Home with Num Lock off matches the
// navigation Home, ext(71).
TEST(KeyDown, KeypadCharacters) {
  check({
      {"keypad 7", ch('7', pad), false, buffer('7', 71)},
      {"keypad 0", ch('0', pad), false, buffer('0', 82)},
      {"keypad 5", ch('5', pad), false, buffer('5', 76)},
      {"keypad point", ch('.', pad), false, buffer('.', 83)},
      {"keypad minus", ch('-', pad), false, buffer('-', 74)},
      {"keypad plus", ch('+', pad), false, buffer('+', 78)},
      {"keypad star", ch('*', pad), false, buffer('*', 55)},
      {"keypad slash", ch('/', pad), false, buffer('/', 53)},
      {"Ctrl+keypad 2 types 2", ch('2', pad | ctrl), false, buffer('2', 80)},
      {"Alt+keypad 1 types 1", ch('1', pad | alt), false, buffer('1', 79)},
      {"keypad Home (Num Lock off)", key(Key::home, pad), false, ext(71)},
      {"keypad key while suspended resumes", ch('7', pad), true, action(KeyAction::resume)},
  });
}

// The game loop polls inkey without end and records only non-empty results. A lone Shift sets the
// wake flag but queues nothing. Up arrives as the two bytes NUL and 'H', where 'H' is character
// 72, Up's scan code. Ctrl+H delivered as 8 arrives as a backspace byte.
TEST(KeyDown, ArrowIsOneTwoByteKeyAndLoneShiftOnlyWakes) {
  testkit::Driver d;
  std::vector<std::string> polls;
  // The loop never returns; the test ends it with d.close().
  d.start([&](console::Runtime& rt) {
    for (;;) {
      std::string k = rt.inkey();
      if (!k.empty()) polls.push_back(k);
    }
  });
  // The flag is cleared first, so the check after press_shift can only be satisfied by that press.
  d.runtime().control.clear_key_woke();
  d.press_shift();
  EXPECT_TRUE(d.runtime().control.key_woke());
  d.press_key(Key::up);
  d.press_event(ch(8, ctrl));
  d.close();
  // ASSERT stops the test here, so the indexing below never runs on a shorter vector.
  ASSERT_EQ(polls.size(), 2u);
  // The explicit length 2 is needed; without it the literal would end at its embedded NUL.
  EXPECT_EQ(polls[0], std::string("\0H", 2));
  EXPECT_EQ(polls[1], "\b");
}

// steps counts loop iterations, so the game counts as halted when steps does not grow while the
// driver's clock advances.
TEST(KeyDown, PauseHaltsTheGameAndTheNextKeyOnlyResumes) {
  testkit::Driver d;
  int steps = 0;
  std::string read;
  d.start([&](console::Runtime& rt) {
    for (;;) {
      ++steps;
      std::string k = rt.inkey();
      if (!k.empty()) read += k;
    }
  });
  d.press_key(Key::pause);
  EXPECT_TRUE(d.runtime().control.suspended());
  // This is the iteration count at the moment of suspension, which the later checks compare
  // against.
  const int halted_at = steps;
  d.advance_ms(1000);
  EXPECT_EQ(steps, halted_at) << "the game went on while suspended";

  // The first key after Pause must both resume the game and be swallowed, so read stays empty.
  d.press('x');
  EXPECT_FALSE(d.runtime().control.suspended());
  EXPECT_GT(steps, halted_at) << "the letter did not resume the game";
  EXPECT_EQ(read, "") << "the resuming letter was read";

  // Once resumed, keys reach inkey normally again.
  d.press('y');
  EXPECT_EQ(read, "y");
  d.close();
}

}  // namespace
