// The keyboard through a real X server: each combination is pressed through
// XTest on a virtual server, read by the program's own key source (app/x_keys)
// from a window of the test's, handed to Runtime::key_down, and what it leaves
// (key-buffer entries, a close request, a view step) is compared with the row.
#include <gtest/gtest.h>  // before Xlib, whose None macro it cannot take

#include <cstdio>
#include <sstream>

#include "app/x_keys.h"
#include "console/runtime.h"
#include "tests/support/driver.h"

// Xlib from here on.
#include "app/x_connection.h"
#include "tests/e2e/program_fixture.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

using console::KeyEntry;
using namespace std::chrono_literals;

// What one key-down leaves behind.
struct Outcome {
  std::vector<KeyEntry> entries;
  bool closes = false;
  bool next_view = false;
};

Outcome chr(char c, std::uint8_t scan_code) {
  return {{KeyEntry{static_cast<std::uint8_t>(c), scan_code}}};
}
Outcome ext(std::uint8_t code) { return {{KeyEntry{0, code}}}; }
const Outcome kNothing{};
const Outcome kCloses{{}, true, false};
const Outcome kNextView{{}, false, true};

std::string describe(const Outcome& o) {
  std::ostringstream s;
  for (const KeyEntry& e : o.entries) {
    s << "(" << int{e.character} << ", " << int{e.scan_code} << ") ";
  }
  if (o.closes) s << "close ";
  if (o.next_view) s << "next view ";
  const std::string text = s.str();
  return text.empty() ? "nothing" : text.substr(0, text.size() - 1);
}

enum Locks : unsigned { no_lock = 0, caps = 1, num = 2 };

// `keys`: modifier names and a keysym name joined by '+', pressed in that order.
struct Row {
  const char* keys;
  Outcome expect;
  unsigned locks = no_lock;
};

// clang-format off
const Row kRows[] = {
  // Printable keys: the character as typed, with its key's scan code.
  {"a", chr('a', 30)},                       {"Shift+a", chr('A', 30)},
  {"a", chr('A', 30), caps},                {"Shift+a", chr('a', 30), caps},
  {"z", chr('z', 44)},                       {"Shift_R+m", chr('M', 50)},
  {"1", chr('1', 2)},                        {"Shift+1", chr('!', 2)},
  {"1", chr('1', 2), caps},                 {"Shift+2", chr('@', 3)},
  {"Shift+6", chr('^', 7)},                  {"0", chr('0', 11)},
  {"minus", chr('-', 12)},                   {"Shift+minus", chr('_', 12)},
  {"equal", chr('=', 13)},                   {"Shift+equal", chr('+', 13)},
  {"bracketleft", chr('[', 26)},             {"Shift+bracketright", chr('}', 27)},
  {"backslash", chr('\\', 43)},              {"Shift+backslash", chr('|', 43)},
  {"semicolon", chr(';', 39)},               {"Shift+apostrophe", chr('"', 40)},
  {"grave", chr('`', 41)},                   {"Shift+grave", chr('~', 41)},
  {"comma", chr(',', 51)},                   {"Shift+period", chr('>', 52)},
  {"slash", chr('/', 53)},                   {"Shift+slash", chr('?', 53)},
  // Ctrl letters and the few other keys that have a Ctrl code.
  {"Ctrl+a", chr(1, 30)},                    {"Ctrl+z", chr(26, 44)},
  {"Ctrl+Shift+a", chr(1, 30)},              {"Ctrl+a", chr(1, 30), caps},
  {"Ctrl+h", chr(8, 35)},                    {"Ctrl+m", chr(13, 50)},
  {"Control_R+c", chr(3, 46)},               {"Ctrl+2", ext(3)},
  {"Ctrl+6", chr(30, 7)},                    {"Ctrl+minus", chr(31, 12)},
  {"Ctrl+bracketleft", chr(27, 26)},         {"Ctrl+backslash", chr(28, 43)},
  {"Ctrl+bracketright", chr(29, 27)},        {"Ctrl+1", kNothing},
  {"Ctrl+equal", kNothing},                  {"Ctrl+semicolon", kNothing},
  // Alt and Alt Gr: the key's extended code, before Ctrl and Shift.
  {"Alt+a", ext(30)},                        {"Alt+z", ext(44)},
  {"Alt+Shift+a", ext(30)},                  {"Ctrl+Alt+a", ext(30)},
  {"Alt+a", ext(30), caps},                 {"Alt_R+q", ext(16)},
  {"AltGr+x", ext(45)},                      {"Alt+1", ext(120)},
  {"Alt+0", ext(129)},                       {"Alt+minus", ext(130)},
  {"Alt+equal", ext(131)},                   {"Alt+bracketleft", ext(26)},
  {"Alt+backslash", ext(43)},                {"Alt+bracketright", ext(27)},
  {"Alt+semicolon", ext(39)},                {"Alt+comma", ext(51)},
  // Space, Enter, Backspace, Tab, Esc.
  {"space", chr(' ', 57)},                   {"Shift+space", chr(' ', 57)},
  {"Ctrl+space", chr(' ', 57)},              {"Alt+space", kNothing},
  {"Return", chr(13, 28)},                   {"Shift+Return", chr(13, 28)},
  {"Ctrl+Return", chr(10, 28)},              {"Alt+Return", kNextView},
  {"BackSpace", chr(8, 14)},                 {"Shift+BackSpace", chr(8, 14)},
  {"Ctrl+BackSpace", chr(127, 14)},          {"Alt+BackSpace", ext(14)},
  {"Tab", chr(9, 15)},                       {"Shift+Tab", ext(15)},
  {"Ctrl+Tab", ext(148)},                    {"Alt+Tab", kNothing},
  {"Escape", chr(27, 1)},                    {"Shift+Escape", chr(27, 1)},
  {"Ctrl+Escape", chr(27, 1)},               {"Alt+Escape", kNothing},
  // Function keys: alone, with Shift, with Ctrl, with Alt.
  {"F1", ext(59)},   {"Shift+F1", ext(84)},   {"Ctrl+F1", ext(94)},    {"Alt+F1", ext(104)},
  {"F2", ext(60)},   {"Shift+F2", ext(85)},   {"Ctrl+F2", ext(95)},    {"Alt+F2", ext(105)},
  {"F3", ext(61)},   {"Shift+F3", ext(86)},   {"Ctrl+F3", ext(96)},    {"Alt+F3", ext(106)},
  {"F4", ext(62)},   {"Shift+F4", ext(87)},   {"Ctrl+F4", ext(97)},    {"Alt+F4", kCloses},
  {"F5", ext(63)},   {"Shift+F5", ext(88)},   {"Ctrl+F5", ext(98)},    {"Alt+F5", ext(108)},
  {"F6", ext(64)},   {"Shift+F6", ext(89)},   {"Ctrl+F6", ext(99)},    {"Alt+F6", ext(109)},
  {"F7", ext(65)},   {"Shift+F7", ext(90)},   {"Ctrl+F7", ext(100)},   {"Alt+F7", ext(110)},
  {"F8", ext(66)},   {"Shift+F8", ext(91)},   {"Ctrl+F8", ext(101)},   {"Alt+F8", ext(111)},
  {"F9", ext(67)},   {"Shift+F9", ext(92)},   {"Ctrl+F9", ext(102)},   {"Alt+F9", ext(112)},
  {"F10", ext(68)},  {"Shift+F10", ext(93)},  {"Ctrl+F10", ext(103)},  {"Alt+F10", ext(113)},
  {"F11", ext(133)}, {"Shift+F11", ext(133)}, {"Ctrl+F11", ext(137)},  {"Alt+F11", ext(139)},
  {"F12", ext(134)}, {"Shift+F12", ext(134)}, {"Ctrl+F12", ext(138)},  {"Alt+F12", ext(140)},
  // Arrows and editing keys.
  {"Home", ext(71)}, {"Shift+Home", ext(71)}, {"Ctrl+Home", ext(119)}, {"Alt+Home", ext(151)},
  {"Up", ext(72)}, {"Shift+Up", ext(72)}, {"Ctrl+Up", ext(141)}, {"Alt+Up", ext(152)},
  {"Prior", ext(73)}, {"Shift+Prior", ext(73)}, {"Ctrl+Prior", ext(132)}, {"Alt+Prior", ext(153)},
  {"Left", ext(75)}, {"Shift+Left", ext(75)}, {"Ctrl+Left", ext(115)}, {"Alt+Left", ext(155)},
  {"Right", ext(77)}, {"Shift+Right", ext(77)}, {"Ctrl+Right", ext(116)}, {"Alt+Right", ext(157)},
  {"End", ext(79)}, {"Shift+End", ext(79)}, {"Ctrl+End", ext(117)}, {"Alt+End", ext(159)},
  {"Down", ext(80)}, {"Shift+Down", ext(80)}, {"Ctrl+Down", ext(145)}, {"Alt+Down", ext(160)},
  {"Next", ext(81)}, {"Shift+Next", ext(81)}, {"Ctrl+Next", ext(118)}, {"Alt+Next", ext(161)},
  {"Insert", ext(82)}, {"Shift+Insert", ext(82)},
  {"Ctrl+Insert", ext(146)}, {"Alt+Insert", ext(162)},
  {"Delete", ext(83)}, {"Shift+Delete", ext(83)},
  {"Ctrl+Delete", ext(147)}, {"Alt+Delete", ext(163)},
  // The keypad with Num Lock on: characters with the keypad keys' scan codes.
  // The point key is named KP_Delete: KP_Decimal alone names another keypad's
  // extra point key.
  {"KP_7", chr('7', 71), num}, {"KP_8", chr('8', 72), num}, {"KP_9", chr('9', 73), num},
  {"KP_4", chr('4', 75), num}, {"KP_5", chr('5', 76), num}, {"KP_6", chr('6', 77), num},
  {"KP_1", chr('1', 79), num}, {"KP_2", chr('2', 80), num}, {"KP_3", chr('3', 81), num},
  {"KP_0", chr('0', 82), num}, {"KP_Delete", chr('.', 83), num},
  {"KP_Divide", chr('/', 53), num},   {"KP_Multiply", chr('*', 55), num},
  {"KP_Subtract", chr('-', 74), num}, {"KP_Add", chr('+', 78), num},
  {"KP_Enter", chr(13, 28), num},     {"KP_7", chr('7', 71), num | caps},
  // The same keys with Num Lock off: the cursor and editing codes.
  {"KP_7", ext(71)}, {"KP_8", ext(72)}, {"KP_9", ext(73)}, {"KP_4", ext(75)}, {"KP_6", ext(77)},
  {"KP_1", ext(79)}, {"KP_2", ext(80)}, {"KP_3", ext(81)}, {"KP_0", ext(82)},
  {"KP_Delete", ext(83)}, {"KP_Enter", chr(13, 28)}, {"Ctrl+KP_7", ext(119)},
  {"Ctrl+KP_Enter", chr(10, 28)}, {"Alt+KP_8", ext(152)}, {"Alt+KP_Enter", kNextView},
  // Closing keys.
  {"Ctrl+Pause", kCloses}, {"Control_R+Pause", kCloses}, {"Ctrl+Scroll_Lock", kCloses},
  // Keys that add nothing: lone modifiers and locks, the Windows and Menu keys.
  {"Shift_L", kNothing},     {"Shift_R", kNothing},       {"Control_L", kNothing},
  {"Control_R", kNothing},   {"Alt_L", kNothing},         {"Alt_R", kNothing},
  {"AltGr", kNothing},       {"Caps_Lock", kNothing},     {"Num_Lock", kNothing},
  {"Scroll_Lock", kNothing}, {"Super_L", kNothing},       {"Super_R", kNothing},
  {"Menu", kNothing},        {"Shift+Super_L", kNothing}, {"Ctrl+Menu", kNothing},
};
// clang-format on

struct Combo {
  std::vector<KeySym> held;
  KeySym key = NoSymbol;
};

KeySym keysym_of(const std::string& name) {
  if (name == "Shift") return XK_Shift_L;
  if (name == "Ctrl") return XK_Control_L;
  if (name == "Alt") return XK_Alt_L;
  if (name == "AltGr") return XK_ISO_Level3_Shift;
  return XStringToKeysym(name.c_str());
}

Combo parse(const std::string& keys) {
  Combo combo;
  std::size_t start = 0;
  for (;;) {
    const std::size_t plus = keys.find('+', start);
    const KeySym sym = keysym_of(keys.substr(start, plus - start));
    if (plus == std::string::npos) {
      combo.key = sym;
      return combo;
    }
    combo.held.push_back(sym);
    start = plus + 1;
  }
}

std::string row_name(const Row& row) {
  std::string name = row.keys;
  if (row.locks & caps) name += " [Caps Lock]";
  if (row.locks & num) name += " [Num Lock]";
  return name;
}

class KeysTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Display* d = client->display();
    window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 640, 400, 0, 0, 0);
    XMapWindow(d, window);
    XSync(d, False);
    client->focus(window);
    num_lock_mask = XkbKeysymToModifiers(d, XK_Num_Lock);
    ASSERT_NE(num_lock_mask, 0u) << "no modifier carries Num Lock";
    app::set_display_name(server.display_name());
    ASSERT_TRUE(source.open(window));
  }

  void set_locks(unsigned locks) {
    const unsigned affect = LockMask | num_lock_mask;
    const unsigned values = ((locks & caps) ? LockMask : 0) | ((locks & num) ? num_lock_mask : 0);
    XkbLockModifiers(client->display(), XkbUseCoreKbd, affect, values);
    XSync(client->display(), False);
  }

  // Presses the combination, then Pause as an end mark: the key source has
  // handed over everything before it once the runtime is suspended.
  std::optional<Outcome> press(const Combo& combo) {
    client->press(combo.key, combo.held);
    client->press(XK_Pause);
    Outcome outcome;
    // Each row meets a runtime of its own: a close request cannot be taken back.
    auto rt = std::make_unique<console::Runtime>(clock, clock);
    const bool marked = wait_until(
        [&] {
          source.drain([&](const console::KeyEvent& event) {
            if (rt->key_down(event)) outcome.next_view = true;
          });
          return rt->control.suspended();
        },
        20s);
    while (const auto entry = rt->keys.pop()) outcome.entries.push_back(*entry);
    outcome.closes = rt->control.close_requested();
    if (!marked) return std::nullopt;
    return outcome;
  }

  Window window = 0;
  unsigned num_lock_mask = 0;
  app::XKeySource source;
  testkit::VirtualClock clock;
};

TEST_F(KeysTest, EachCombinationGivesItsCode) {
  const auto started = Clock::now();
  for (const Row& row : kRows) {
    const Combo combo = parse(row.keys);
    bool mapped = combo.key != NoSymbol && XKeysymToKeycode(client->display(), combo.key) != 0;
    for (KeySym held : combo.held) {
      mapped = mapped && held != NoSymbol && XKeysymToKeycode(client->display(), held) != 0;
    }
    if (!mapped) {
      ADD_FAILURE() << row_name(row) << ": no key on the server's keyboard";
      continue;
    }
    set_locks(row.locks);
    const auto outcome = press(combo);
    ASSERT_TRUE(outcome) << row_name(row) << ": the key source did not hand over the keys";
    const std::string got = describe(*outcome);
    const std::string want = describe(row.expect);
    if (got != want) ADD_FAILURE() << row_name(row) << ": gives " << got << ", want " << want;
  }
  std::printf("%zu key combinations in %lld ms\n", std::size(kRows),
              static_cast<long long>(
                  std::chrono::duration_cast<milliseconds>(Clock::now() - started).count()));
}

}  // namespace
}  // namespace e2e
