// Key-down rules and the PC BIOS key translation table.
#include "console/keyboard.h"

#include <algorithm>
#include <iterator>

namespace console {

namespace {

// (0, 0) never comes out of the table, so it marks "nothing".
constexpr KeyEntry kNothing{0, 0};

// An extended entry has character 0 and the code in the scan code byte; for example, ext(59) is F1
// alone.
constexpr KeyEntry ext(std::uint8_t code) { return {0, code}; }

// A key that types a character on the US layout.
struct CharacterKey {
  char plain;
  char shifted;
  std::uint8_t scan_code;
  // kNothing here means the key is dropped when Ctrl is held.
  KeyEntry with_ctrl;
  std::uint8_t alt_code;  // extended code with Alt
};

// Worked example: letter('c', 46) gives plain 'c', shifted 'C', the Ctrl entry (3, 46) because 'c'
// - 'a' + 1 = 3, and Alt code 46.
constexpr CharacterKey letter(char c, std::uint8_t scan_code) {
  return {.plain = c,
          .shifted = static_cast<char>(c - 'a' + 'A'),
          .scan_code = scan_code,
          .with_ctrl = {static_cast<std::uint8_t>(c - 'a' + 1), scan_code},
          .alt_code = scan_code};
}

// clang-format off
constexpr CharacterKey kCharacterKeys[] = {
  // plain shifted scan  with Ctrl   Alt
  {'`',  '~',   41, kNothing, 41},
  {'1',  '!',    2, kNothing, 120},
  {'2',  '@',    3, ext(3),   121},
  {'3',  '#',    4, kNothing, 122},
  {'4',  '$',    5, kNothing, 123},
  {'5',  '%',    6, kNothing, 124},
  {'6',  '^',    7, {30, 7},  125},
  {'7',  '&',    8, kNothing, 126},
  {'8',  '*',    9, kNothing, 127},
  {'9',  '(',   10, kNothing, 128},
  {'0',  ')',   11, kNothing, 129},
  {'-',  '_',   12, {31, 12}, 130},
  {'=',  '+',   13, kNothing, 131},
  letter('q', 16), letter('w', 17), letter('e', 18), letter('r', 19), letter('t', 20),
  letter('y', 21), letter('u', 22), letter('i', 23), letter('o', 24), letter('p', 25),
  {'[',  '{',   26, {27, 26}, 26},
  {']',  '}',   27, {29, 27}, 27},
  letter('a', 30), letter('s', 31), letter('d', 32), letter('f', 33), letter('g', 34),
  letter('h', 35), letter('j', 36), letter('k', 37), letter('l', 38),
  {';',  ':',   39, kNothing, 39},
  {'\'', '"',   40, kNothing, 40},
  {'\\', '|',   43, {28, 43}, 43},
  letter('z', 44), letter('x', 45), letter('c', 46), letter('v', 47), letter('b', 48),
  letter('n', 49), letter('m', 50),
  {',',  '<',   51, kNothing, 51},
  {'.',  '>',   52, kNothing, 52},
  {'/',  '?',   53, kNothing, 53},
};

// Keys that type nothing or a fixed code.
struct FixedKey {
  Key key;
  // Each column is the entry for one modifier; kNothing drops the key.
  KeyEntry alone;
  KeyEntry with_shift;
  KeyEntry with_ctrl;
  KeyEntry with_alt;
};

// translate_mapped checks Alt, then Ctrl, then Shift, so with several modifiers held the leftmost
// matching column wins: Ctrl+Shift+F1 gives ext(94).
constexpr FixedKey kFixedKeys[] = {
  // key            alone       with Shift  with Ctrl   with Alt
  {Key::space,     {32, 57},   {32, 57},   {32, 57},   kNothing},
  {Key::enter,     {13, 28},   {13, 28},   {10, 28},   kNothing},  // Alt+Enter steps the view
  {Key::backspace, {8, 14},    {8, 14},    {127, 14},  ext(14)},
  {Key::tab,       {9, 15},    ext(15),    ext(148),   kNothing},
  {Key::escape,    {27, 1},    {27, 1},    {27, 1},    kNothing},
  {Key::f1,        ext(59),    ext(84),    ext(94),    ext(104)},
  {Key::f2,        ext(60),    ext(85),    ext(95),    ext(105)},
  {Key::f3,        ext(61),    ext(86),    ext(96),    ext(106)},
  {Key::f4,        ext(62),    ext(87),    ext(97),    ext(107)},  // Alt+F4 closes
  {Key::f5,        ext(63),    ext(88),    ext(98),    ext(108)},
  {Key::f6,        ext(64),    ext(89),    ext(99),    ext(109)},
  {Key::f7,        ext(65),    ext(90),    ext(100),   ext(110)},
  {Key::f8,        ext(66),    ext(91),    ext(101),   ext(111)},
  {Key::f9,        ext(67),    ext(92),    ext(102),   ext(112)},
  {Key::f10,       ext(68),    ext(93),    ext(103),   ext(113)},
  {Key::f11,       ext(133),   ext(133),   ext(137),   ext(139)},
  {Key::f12,       ext(134),   ext(134),   ext(138),   ext(140)},
  {Key::home,      ext(71),    ext(71),    ext(119),   ext(151)},
  {Key::up,        ext(72),    ext(72),    ext(141),   ext(152)},
  {Key::page_up,    ext(73),    ext(73),    ext(132),   ext(153)},
  {Key::left,      ext(75),    ext(75),    ext(115),   ext(155)},
  {Key::right,     ext(77),    ext(77),    ext(116),   ext(157)},
  {Key::end,       ext(79),    ext(79),    ext(117),   ext(159)},
  {Key::down,      ext(80),    ext(80),    ext(145),   ext(160)},
  {Key::page_down,  ext(81),    ext(81),    ext(118),   ext(161)},
  {Key::insert,    ext(82),    ext(82),    ext(146),   ext(162)},
  {Key::delete_key,    ext(83),    ext(83),    ext(147),   ext(163)},
};

// The keypad's character keys (Num Lock on).
struct KeypadKey {
  char character;
  std::uint8_t scan_code;
};

// Searched only for keypad events, and before kCharacterKeys, so keypad '7' gets scan code 71
// instead of 8.
constexpr KeypadKey kKeypadKeys[] = {
  {'7', 71}, {'8', 72}, {'9', 73}, {'-', 74},
  {'4', 75}, {'5', 76}, {'6', 77}, {'+', 78},
  {'1', 79}, {'2', 80}, {'3', 81},
  {'0', 82}, {'.', 83},
  {'*', 55}, {'/', 53},
};
// clang-format on

std::optional<KeyEntry> entry_or_nothing(KeyEntry entry) {
  // kNothing marks table cells whose key gives nothing.
  if (entry == kNothing) return std::nullopt;
  return entry;
}

// Characters that a window delivers for keys of their own are taken back to
// those keys, so that the modifier columns of the table apply to them.
KeyEvent map_back(KeyEvent event) {
  // Ctrl+Pause counts as Break, which decide_key_down treats as close.
  if (event.key == Key::pause && event.ctrl) event.key = Key::break_key;
  if (event.key != Key::character) return event;
  const std::uint8_t c = event.character;
  // Ctrl+Enter comes in as character 10; taking it back to enter lets the Ctrl column (10, 28)
  // apply.
  if (event.ctrl && c == 10) {
    event.key = Key::enter;
  } else if (event.ctrl && c >= 1 && c <= 26) {
    event.character = static_cast<std::uint8_t>((event.shift ? 'A' : 'a') + c - 1);
  } else if (c == 127) {
    event.key = Key::delete_key;
  } else if (c == ' ' && !event.keypad) {
    event.key = Key::space;
  }
  return event;
}

// The tables hold plain chars; a key's character is a byte.
constexpr bool same_character(char in_table, std::uint8_t c) {
  // A char may be signed, so both sides are compared as bytes.
  return static_cast<std::uint8_t>(in_table) == c;
}

std::optional<KeyEntry> translate_character(const KeyEvent& event) {
  const std::uint8_t c = event.character;
  // A zero character gives nothing.
  if (c == 0) return std::nullopt;
  // A keypad character that is not in the list falls through to the main table.
  if (event.keypad) {
    const auto* pad =
        std::find_if(std::begin(kKeypadKeys), std::end(kKeypadKeys),
                     [c](const KeypadKey& k) { return same_character(k.character, c); });
    if (pad != std::end(kKeypadKeys)) return KeyEntry{c, pad->scan_code};
  }
  const auto* key = std::find_if(
      std::begin(kCharacterKeys), std::end(kCharacterKeys), [c](const CharacterKey& k) {
        return same_character(k.plain, c) || same_character(k.shifted, c);
      });
  // A character not on the US layout keeps its byte, with scan code 0, whatever modifiers are
  // held.
  if (key == std::end(kCharacterKeys)) return KeyEntry{c, 0};
  // Alt wins over Ctrl: Alt+'1' gives ext(120). Shifted characters match the same row, so '!' also
  // finds scan code 2.
  if (event.alt) return ext(key->alt_code);
  // A key with kNothing in the Ctrl column is dropped; for example, Ctrl+'1'.
  if (event.ctrl) return entry_or_nothing(key->with_ctrl);
  // Shift is already part of the delivered character, so '!' gives ('!', 2).
  return KeyEntry{c, key->scan_code};
}

std::optional<KeyEntry> translate_mapped(const KeyEvent& event) {
  if (event.key == Key::character) return translate_character(event);
  const auto* key = std::find_if(std::begin(kFixedKeys), std::end(kFixedKeys),
                                 [&](const FixedKey& k) { return k.key == event.key; });
  // Keys found in neither table give nothing.
  if (key == std::end(kFixedKeys)) return std::nullopt;
  if (event.alt) return entry_or_nothing(key->with_alt);
  if (event.ctrl) return entry_or_nothing(key->with_ctrl);
  if (event.shift) return entry_or_nothing(key->with_shift);
  return entry_or_nothing(key->alone);
}

// Modifier and lock keys pressed alone never reach the buffer.
bool is_lone_modifier(Key key) {
  switch (key) {
    case Key::shift:
    case Key::ctrl:
    case Key::alt:
    case Key::caps_lock:
    case Key::num_lock:
    case Key::scroll_lock: return true;
    default: return false;
  }
}

}  // namespace

// Close and suspend keys are checked first, so they work while suspended; any other key while
// suspended only resumes and is not buffered.
KeyDecision decide_key_down(const KeyEvent& original, bool suspended) {
  const KeyEvent event = map_back(original);
  const Key key = event.key;
  if (key == Key::break_key || (key == Key::scroll_lock && event.ctrl) ||
      (key == Key::f4 && event.alt)) {
    // Break, Ctrl+Scroll Lock and Alt+F4 all close.
    return {KeyAction::close, {}};
  }
  if (key == Key::pause || (key == Key::num_lock && event.ctrl)) {
    return {KeyAction::suspend, {}};
  }
  if (suspended) return {KeyAction::resume, {}};
  // Checked before translation, because the table's Alt column for Enter is kNothing and would
  // drop the key.
  if (key == Key::enter && event.alt) return {KeyAction::next_view, {}};
  if (is_lone_modifier(key)) return {KeyAction::nothing, {}};
  const auto entry = translate_mapped(event);
  // Keys that translate to nothing are ignored rather than buffered.
  if (!entry) return {KeyAction::nothing, {}};
  return {KeyAction::buffer, *entry};
}

}  // namespace console
