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

enum Mods : unsigned { None = 0, Shift = 1, Ctrl = 2, Alt = 4, Pad = 8 };

KeyEvent key(Key k, unsigned mods = None) {
  KeyEvent e;
  e.key = k;
  e.shift = mods & Shift;
  e.ctrl = mods & Ctrl;
  e.alt = mods & Alt;
  e.keypad = mods & Pad;
  return e;
}

KeyEvent ch(int c, unsigned mods = None) {
  KeyEvent e = key(Key::Character, mods);
  e.character = static_cast<std::uint8_t>(c);
  return e;
}

KeyDecision buffer(int character, int scan_code) {
  return {KeyAction::Buffer,
          KeyEntry{static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(scan_code)}};
}
KeyDecision ext(int code) { return buffer(0, code); }
KeyDecision action(KeyAction a) { return {a, {}}; }
const KeyDecision kNothing = action(KeyAction::Nothing);

struct Case {
  const char* name;
  KeyEvent event;
  bool suspended;
  KeyDecision expected;
};

std::string describe(const KeyDecision& d) {
  static const char* names[] = {"Close", "Suspend", "Resume", "NextView", "Nothing", "Buffer"};
  std::string out = names[static_cast<int>(d.action)];
  if (d.action == KeyAction::Buffer) {
    out +=
        " (" + std::to_string(d.entry.character) + ", " + std::to_string(d.entry.scan_code) + ")";
  }
  return out;
}

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const KeyDecision got = console::decide_key_down(c.event, c.suspended);
    EXPECT_EQ(got, c.expected) << c.name << ": got " << describe(got) << ", expected "
                               << describe(c.expected);
  }
}

TEST(KeyDown, RulesInOrder) {
  check({
      {"Break closes", key(Key::Break, Ctrl), false, action(KeyAction::Close)},
      {"Ctrl+Pause is Break", key(Key::Pause, Ctrl), false, action(KeyAction::Close)},
      {"Ctrl+Scroll Lock closes", key(Key::ScrollLock, Ctrl), false, action(KeyAction::Close)},
      {"Alt+F4 closes", key(Key::F4, Alt), false, action(KeyAction::Close)},
      {"Alt+F4 closes while suspended", key(Key::F4, Alt), true, action(KeyAction::Close)},
      {"Pause suspends", key(Key::Pause), false, action(KeyAction::Suspend)},
      {"Pause again while suspended", key(Key::Pause), true, action(KeyAction::Suspend)},
      {"Ctrl+Num Lock suspends", key(Key::NumLock, Ctrl), false, action(KeyAction::Suspend)},
      {"letter while suspended resumes", ch('a'), true, action(KeyAction::Resume)},
      {"Shift while suspended resumes", key(Key::Shift, Shift), true, action(KeyAction::Resume)},
      {"Alt+Enter while suspended resumes", key(Key::Enter, Alt), true, action(KeyAction::Resume)},
      {"Alt+Enter steps the view", key(Key::Enter, Alt), false, action(KeyAction::NextView)},
      {"Alt+keypad Enter steps the view", key(Key::Enter, Alt | Pad), false,
       action(KeyAction::NextView)},
      {"Ctrl+Alt+Enter delivered as 10 steps the view", ch(10, Ctrl | Alt), false,
       action(KeyAction::NextView)},
      {"Shift alone", key(Key::Shift, Shift), false, kNothing},
      {"Ctrl alone", key(Key::Ctrl, Ctrl), false, kNothing},
      {"Alt alone", key(Key::Alt, Alt), false, kNothing},
      {"Caps Lock alone", key(Key::CapsLock), false, kNothing},
      {"Num Lock alone", key(Key::NumLock), false, kNothing},
      {"Scroll Lock alone", key(Key::ScrollLock), false, kNothing},
      {"Alt+Scroll Lock", key(Key::ScrollLock, Alt), false, kNothing},
      {"F4 alone is a key", key(Key::F4), false, ext(62)},
      {"Ctrl+F4 is a key", key(Key::F4, Ctrl), false, ext(97)},
      {"media key", key(Key::Other), false, kNothing},
      {"no key", key(Key::None), false, kNothing},
  });
}

TEST(KeyDown, CharacterKeys) {
  check({
      {"a", ch('a'), false, buffer('a', 30)},
      {"Shift+a", ch('A', Shift), false, buffer('A', 30)},
      {"Caps Lock A", ch('A'), false, buffer('A', 30)},
      {"Ctrl+a", ch('a', Ctrl), false, buffer(1, 30)},
      {"Ctrl+Shift+z", ch('Z', Ctrl | Shift), false, buffer(26, 44)},
      {"Alt+a", ch('a', Alt), false, ext(30)},
      {"Alt+B", ch('B', Alt | Shift), false, ext(48)},
      {"Alt+z", ch('z', Alt), false, ext(44)},
      {"Alt before Ctrl", ch('q', Alt | Ctrl), false, ext(16)},
      {"1", ch('1'), false, buffer('1', 2)},
      {"Shift+1", ch('!', Shift), false, buffer('!', 2)},
      {"0", ch('0'), false, buffer('0', 11)},
      {"Ctrl+2", ch('2', Ctrl), false, ext(3)},
      {"Ctrl+Shift+2", ch('@', Ctrl | Shift), false, ext(3)},
      {"Ctrl+6", ch('6', Ctrl), false, buffer(30, 7)},
      {"Ctrl+1", ch('1', Ctrl), false, kNothing},
      {"Alt+1", ch('1', Alt), false, ext(120)},
      {"Alt+9", ch('9', Alt), false, ext(128)},
      {"Alt+0", ch('0', Alt), false, ext(129)},
      {"Alt+Shift+5", ch('%', Alt | Shift), false, ext(124)},
      {"-", ch('-'), false, buffer('-', 12)},
      {"Shift+=", ch('+', Shift), false, buffer('+', 13)},
      {"Ctrl+-", ch('-', Ctrl), false, buffer(31, 12)},
      {"Ctrl+=", ch('=', Ctrl), false, kNothing},
      {"Alt+-", ch('-', Alt), false, ext(130)},
      {"Alt+=", ch('=', Alt), false, ext(131)},
      {"[", ch('['), false, buffer('[', 26)},
      {"Shift+\\", ch('|', Shift), false, buffer('|', 43)},
      {"Ctrl+[", ch('[', Ctrl), false, buffer(27, 26)},
      {"Ctrl+\\", ch('\\', Ctrl), false, buffer(28, 43)},
      {"Ctrl+]", ch(']', Ctrl), false, buffer(29, 27)},
      {"Alt+[", ch('[', Alt), false, ext(26)},
      {"Alt+\\", ch('\\', Alt), false, ext(43)},
      {"Alt+]", ch(']', Alt), false, ext(27)},
      {";", ch(';'), false, buffer(';', 39)},
      {"Shift+'", ch('"', Shift), false, buffer('"', 40)},
      {"`", ch('`'), false, buffer('`', 41)},
      {"Shift+/", ch('?', Shift), false, buffer('?', 53)},
      {"Ctrl+,", ch(',', Ctrl), false, kNothing},
      {"Alt+;", ch(';', Alt), false, ext(39)},
      {"Alt+`", ch('`', Alt), false, ext(41)},
      {"Alt+.", ch('.', Alt), false, ext(52)},
      {"Alt+Shift+/", ch('?', Alt | Shift), false, ext(53)},
  });
}

TEST(KeyDown, FixedKeys) {
  check({
      {"Space", key(Key::Space), false, buffer(32, 57)},
      {"Shift+Space", key(Key::Space, Shift), false, buffer(32, 57)},
      {"Ctrl+Space", key(Key::Space, Ctrl), false, buffer(32, 57)},
      {"Alt+Space", key(Key::Space, Alt), false, kNothing},
      {"space as a character", ch(' '), false, buffer(32, 57)},
      {"Enter", key(Key::Enter), false, buffer(13, 28)},
      {"Shift+Enter", key(Key::Enter, Shift), false, buffer(13, 28)},
      {"Ctrl+Enter", key(Key::Enter, Ctrl), false, buffer(10, 28)},
      {"keypad Enter", key(Key::Enter, Pad), false, buffer(13, 28)},
      {"Backspace", key(Key::Backspace), false, buffer(8, 14)},
      {"Ctrl+Backspace", key(Key::Backspace, Ctrl), false, buffer(127, 14)},
      {"Alt+Backspace", key(Key::Backspace, Alt), false, ext(14)},
      {"Tab", key(Key::Tab), false, buffer(9, 15)},
      {"Shift+Tab", key(Key::Tab, Shift), false, ext(15)},
      {"Ctrl+Tab", key(Key::Tab, Ctrl), false, ext(148)},
      {"Alt+Tab", key(Key::Tab, Alt), false, kNothing},
      {"Esc", key(Key::Escape), false, buffer(27, 1)},
      {"Ctrl+Esc", key(Key::Escape, Ctrl), false, buffer(27, 1)},
      {"Alt+Esc", key(Key::Escape, Alt), false, kNothing},
      {"F1", key(Key::F1), false, ext(59)},
      {"F10", key(Key::F10), false, ext(68)},
      {"Shift+F1", key(Key::F1, Shift), false, ext(84)},
      {"Shift+F10", key(Key::F10, Shift), false, ext(93)},
      {"Ctrl+F1", key(Key::F1, Ctrl), false, ext(94)},
      {"Ctrl+F10", key(Key::F10, Ctrl), false, ext(103)},
      {"Alt+F1", key(Key::F1, Alt), false, ext(104)},
      {"Alt+F10", key(Key::F10, Alt), false, ext(113)},
      {"Ctrl+Shift+F5, Ctrl wins", key(Key::F5, Ctrl | Shift), false, ext(98)},
      {"F11", key(Key::F11), false, ext(133)},
      {"Shift+F12", key(Key::F12, Shift), false, ext(134)},
      {"Ctrl+F11", key(Key::F11, Ctrl), false, ext(137)},
      {"Alt+F12", key(Key::F12, Alt), false, ext(140)},
      {"Home", key(Key::Home), false, ext(71)},
      {"Up", key(Key::Up), false, ext(72)},
      {"Shift+Up", key(Key::Up, Shift), false, ext(72)},
      {"PgUp", key(Key::PageUp), false, ext(73)},
      {"Left", key(Key::Left), false, ext(75)},
      {"Right", key(Key::Right), false, ext(77)},
      {"End", key(Key::End), false, ext(79)},
      {"Down", key(Key::Down), false, ext(80)},
      {"PgDn", key(Key::PageDown), false, ext(81)},
      {"Insert", key(Key::Insert), false, ext(82)},
      {"Delete", key(Key::Delete), false, ext(83)},
      {"Ctrl+Home", key(Key::Home, Ctrl), false, ext(119)},
      {"Ctrl+Up", key(Key::Up, Ctrl), false, ext(141)},
      {"Ctrl+PgUp", key(Key::PageUp, Ctrl), false, ext(132)},
      {"Ctrl+Left", key(Key::Left, Ctrl), false, ext(115)},
      {"Ctrl+Right", key(Key::Right, Ctrl), false, ext(116)},
      {"Ctrl+End", key(Key::End, Ctrl), false, ext(117)},
      {"Ctrl+Down", key(Key::Down, Ctrl), false, ext(145)},
      {"Ctrl+PgDn", key(Key::PageDown, Ctrl), false, ext(118)},
      {"Ctrl+Insert", key(Key::Insert, Ctrl), false, ext(146)},
      {"Ctrl+Delete", key(Key::Delete, Ctrl), false, ext(147)},
      {"Alt+Home", key(Key::Home, Alt), false, ext(151)},
      {"Alt+Up", key(Key::Up, Alt), false, ext(152)},
      {"Alt+PgUp", key(Key::PageUp, Alt), false, ext(153)},
      {"Alt+Left", key(Key::Left, Alt), false, ext(155)},
      {"Alt+Right", key(Key::Right, Alt), false, ext(157)},
      {"Alt+End", key(Key::End, Alt), false, ext(159)},
      {"Alt+Down", key(Key::Down, Alt), false, ext(160)},
      {"Alt+PgDn", key(Key::PageDown, Alt), false, ext(161)},
      {"Alt+Insert", key(Key::Insert, Alt), false, ext(162)},
      {"Alt+Delete", key(Key::Delete, Alt), false, ext(163)},
  });
}

TEST(KeyDown, CharactersMappedBackAndUnknown) {
  check({
      {"Ctrl+H delivered as 8", ch(8, Ctrl), false, buffer(8, 35)},
      {"Ctrl+M delivered as 13", ch(13, Ctrl), false, buffer(13, 50)},
      {"Ctrl+A delivered as 1", ch(1, Ctrl), false, buffer(1, 30)},
      {"Ctrl+Z delivered as 26", ch(26, Ctrl), false, buffer(26, 44)},
      {"Ctrl+Alt+A delivered as 1", ch(1, Ctrl | Alt), false, ext(30)},
      {"Ctrl+Alt+Shift+C delivered as 3", ch(3, Ctrl | Alt | Shift), false, ext(46)},
      {"Ctrl+J delivered as 10 is Enter", ch(10, Ctrl), false, buffer(10, 28)},
      {"127 is Delete", ch(127), false, ext(83)},
      {"127 with Ctrl", ch(127, Ctrl), false, ext(147)},
      {"127 with Alt", ch(127, Alt), false, ext(163)},
      {"1 without Ctrl has no key", ch(1), false, buffer(1, 0)},
      {"10 without Ctrl has no key", ch(10), false, buffer(10, 0)},
      {"31 has no key of its own", ch(31), false, buffer(31, 0)},
      {"128 has no key", ch(128), false, buffer(128, 0)},
      {"255 with Alt has no key", ch(255, Alt), false, buffer(255, 0)},
      {"character 0 adds nothing", ch(0), false, kNothing},
  });
}

TEST(KeyDown, KeypadCharacters) {
  check({
      {"keypad 7", ch('7', Pad), false, buffer('7', 71)},
      {"keypad 0", ch('0', Pad), false, buffer('0', 82)},
      {"keypad 5", ch('5', Pad), false, buffer('5', 76)},
      {"keypad point", ch('.', Pad), false, buffer('.', 83)},
      {"keypad minus", ch('-', Pad), false, buffer('-', 74)},
      {"keypad plus", ch('+', Pad), false, buffer('+', 78)},
      {"keypad star", ch('*', Pad), false, buffer('*', 55)},
      {"keypad slash", ch('/', Pad), false, buffer('/', 53)},
      {"Ctrl+keypad 2 types 2", ch('2', Pad | Ctrl), false, buffer('2', 80)},
      {"Alt+keypad 1 types 1", ch('1', Pad | Alt), false, buffer('1', 79)},
      {"keypad Home (Num Lock off)", key(Key::Home, Pad), false, ext(71)},
      {"keypad key while suspended resumes", ch('7', Pad), true, action(KeyAction::Resume)},
  });
}

TEST(KeyDown, ArrowIsOneTwoByteKeyAndLoneShiftOnlyWakes) {
  testkit::Driver d;
  std::vector<std::string> polls;
  d.start([&](console::Runtime& rt) {
    for (;;) {
      std::string k = rt.inkey();
      if (!k.empty()) polls.push_back(k);
    }
  });
  d.runtime().control.clear_key_woke();
  d.press_shift();
  EXPECT_TRUE(d.runtime().control.key_woke());
  d.press_key(Key::Up);
  d.press_event(ch(8, Ctrl));
  d.close();
  ASSERT_EQ(polls.size(), 2u);
  EXPECT_EQ(polls[0], std::string("\0H", 2));
  EXPECT_EQ(polls[1], "\b");
}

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
  d.press_key(Key::Pause);
  EXPECT_TRUE(d.runtime().control.suspended());
  const int halted_at = steps;
  d.advance_ms(1000);
  EXPECT_EQ(steps, halted_at) << "the game went on while suspended";

  d.press('x');
  EXPECT_FALSE(d.runtime().control.suspended());
  EXPECT_GT(steps, halted_at) << "the letter did not resume the game";
  EXPECT_EQ(read, "") << "the resuming letter was read";

  d.press('y');
  EXPECT_EQ(read, "y");
  d.close();
}

}  // namespace
