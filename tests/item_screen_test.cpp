// The item screen: the slot list, refusals of battle-only goods, and the
// item effects out of fights.
#include <gtest/gtest.h>

#include "game/screens.h"
#include "tests/shop_support.h"

namespace {

using game::item_screen;
using game::main_screen;
using shoptest::slot_index;
using shoptest::slot_with;

// The slots are listed in two columns: keys q to s on the left, and d to b on the right, with d
// sharing the heading row. Rows are trimmed, so an empty slot shows only its key and dash. After
// drawing, the cursor rests at row 16, column 1, just below the two banners.
TEST(ItemScreen, ListsTheSlotsWithBannersBelowBothColumns) {
  testkit::GameDriver d;
  d.state.portal[slot_index('q')] = slot_with("SWORD");
  d.state.portal[slot_index('s')] = slot_with("ANTI PSYCHOTIC");
  d.state.portal[slot_index('d')] = slot_with("SOUL WATER");
  d.state.portal[slot_index('b')] = slot_with("WITCH POTION");
  d.start_until({item_screen}, {main_screen});
  const std::vector<std::string> expected = {
      "select place in portal       d - SOUL WATER",
      "q - SWORD                    f -",
      "w -                          g -",
      "e -                          h -",
      "r -                          j -",
      "t -                          k -",
      "y -                          l -",
      "u -                          z -",
      "i -                          x -",
      "o -                          c -",
      "p -                          v -",
      "a -                          b - WITCH POTION",
      "s - ANTI PSYCHOTIC",
      "======press the corresponding letter to select item=====",
      "============press space to go to main screen============",
      "",
  };
  // Screen rows start at 1, so expected[r] is checked against row r + 1, and a failure message
  // names that row.
  for (std::size_t r = 0; r < expected.size(); ++r) {
    EXPECT_EQ(d.row_trimmed(static_cast<int>(r) + 1), expected[r]) << "row " << r + 1;
  }
  EXPECT_EQ(d.page().cursor_row, 16);
  EXPECT_EQ(d.page().cursor_column, 1);
}

// Letters that are not slot keys, digits, Enter, arrow keys and function keys leave the screen
// text and the slot unchanged, and the driver keeps running. Only space moves on, to the main
// screen.
TEST(ItemScreen, IgnoresOtherKeysAndLeavesOnSpace) {
  testkit::GameDriver d;
  d.state.portal[0] = slot_with("POTION");
  d.start_until({item_screen}, {main_screen});
  const std::string before = d.screen_text();
  d.press('Q');
  d.press('1');
  d.press('\r');
  d.press_key(console::Key::left);
  d.press_key(console::Key::f5);
  EXPECT_FALSE(d.finished());
  EXPECT_EQ(d.screen_text(), before);
  d.press(' ');
  EXPECT_EQ(d.stopped_at(), main_screen);
  EXPECT_EQ(d.state.portal[0].item_name, "POTION");
}

// Each battle-only good is copied into held, yet it stays in slot j with its wear count of 12. The
// refusal stays on row 16 for exactly 5000 ms: it is still there at 4999 ms and gone 1 ms later,
// when the list is redrawn with the good still in it.
TEST(ItemScreen, BattleOnlyGoodsAreRefusedAndStay) {
  for (const char* name : {"SWORD", "VELK SPEAR", "SUPER BOMB", "WAND"}) {
    testkit::GameDriver d;
    d.state.portal[slot_index('j')] = slot_with(name, 12);
    d.start_until({item_screen}, {main_screen});
    d.press('j');
    EXPECT_EQ(d.row_trimmed(16), "this item can only be used in battle!") << name;
    EXPECT_EQ(d.state.held.item_name, name);
    d.advance_ms(4999);
    EXPECT_EQ(d.row_trimmed(16), "this item can only be used in battle!") << name;
    d.advance_ms(1);
    EXPECT_EQ(d.row_trimmed(16), "") << name;
    EXPECT_EQ(d.row_trimmed(5), std::string("r -                          j - ") + name) << name;
    const game::PortalSlot& slot = d.state.portal[slot_index('j')];
    EXPECT_EQ(slot.item_name, name);
    EXPECT_EQ(slot.wear_count, 12) << name;
  }
}

// The numbers in the cases show the rules. POTION adds 700, capped at max_hp: 100 becomes 800
// under 1000, 300 becomes exactly 1000, and 100 becomes 500 under a cap of 500. MAGIC POTION takes
// mp from 10 to 135, adding 125, and MANGA POTION reaches the cap of 300. ANTIDOTE clears only
// "poi", ELIXIR only "sle" and ANTI PSYCHOTIC only "con"; any other status gives "no effect!" and
// stays.
TEST(ItemScreen, EffectsTextsAndTheEmptiedSlot) {
  struct Case {
    const char* name;
    game::PortalSlot slot;
    float hp, max_hp, mp, max_mp;
    const char* status;
    const char* text;
    float hp_after, mp_after;
    const char* status_after;
  };
  const Case cases[] = {
      {"potion capped at 500", slot_with("POTION"), 100, 500, 0, 0, "", "health restored!", 500, 0,
       ""},
      {"potion below the maximum", slot_with("POTION"), 100, 1000, 0, 0, "", "health restored!",
       800, 0, ""},
      {"potion exactly to the maximum", slot_with("POTION"), 300, 1000, 0, 0, "",
       "health restored!", 1000, 0, ""},
      {"full potion at full health", slot_with("FULL POTION"), 500, 500, 0, 0, "",
       "health fully restored!", 500, 0, ""},
      {"full potion", slot_with("FULL POTION"), -75, 500, 0, 0, "", "health fully restored!", 500,
       0, ""},
      {"magic potion", slot_with("MAGIC POTION"), 1, 1, 10, 300, "", "magic power restored!", 1,
       135, ""},
      {"manga potion capped", slot_with("MANGA POTION"), 1, 1, 10, 300, "", "magic power restored!",
       1, 300, ""},
      {"witch potion", slot_with("WITCH POTION"), 1, 1, 0, 300, "", "magic power fully restored!",
       1, 300, ""},
      {"antidote cures poison", slot_with("ANTIDOTE"), 1, 1, 0, 0, "poi", "you have been cured!", 1,
       0, ""},
      {"antidote while asleep", slot_with("ANTIDOTE"), 1, 1, 0, 0, "sle", "no effect!", 1, 0,
       "sle"},
      {"elixir wakes", slot_with("ELIXIR"), 1, 1, 0, 0, "sle", "you wake up!", 1, 0, ""},
      {"elixir while confused", slot_with("ELIXIR"), 1, 1, 0, 0, "con", "no effect!", 1, 0, "con"},
      {"anti psychotic relieves", slot_with("ANTI PSYCHOTIC"), 1, 1, 0, 0, "con",
       "you are relieved!", 1, 0, ""},
      {"anti psychotic with no status", slot_with("ANTI PSYCHOTIC"), 1, 1, 0, 0, "", "no effect!",
       1, 0, ""},
      {"soul water: gone without a word", slot_with("SOUL WATER"), 1, 1, 0, 0, "", "", 1, 0, ""},
      {"a free slot", game::PortalSlot{}, 1, 1, 0, 0, "poi", "", 1, 0, "poi"},
  };
  for (const Case& c : cases) {
    testkit::GameDriver d;
    game::PlayerState& p = d.state.player;
    p.hp = c.hp;
    p.max_hp = c.max_hp;
    p.mp = c.mp;
    p.max_mp = c.max_mp;
    p.status_effect = c.status;
    // status_counter starts at 4 to show that no good changes it, even when the good clears the
    // status.
    p.status_counter = 4;
    game::PortalSlot slot = c.slot;
    // The wear count of 3 must survive the use: the slot's name, code and power are cleared, but
    // its wear count is kept.
    slot.wear_count = 3;
    d.state.portal[slot_index('x')] = slot;
    d.start_until({item_screen}, {main_screen});
    d.press('x');
    EXPECT_EQ(d.row_trimmed(16), c.text) << c.name;
    EXPECT_EQ(d.row_trimmed(17), "") << c.name;
    EXPECT_EQ(p.hp, c.hp_after) << c.name;
    EXPECT_EQ(p.mp, c.mp_after) << c.name;
    EXPECT_EQ(p.status_effect, c.status_after) << c.name;
    EXPECT_EQ(p.status_counter, 4) << c.name;
    // held takes the used good's name. For a free slot that name is empty and no text is shown.
    EXPECT_EQ(d.state.held.item_name, c.slot.item_name) << c.name;
    const game::PortalSlot& after = d.state.portal[slot_index('x')];
    EXPECT_EQ(after.item_name, "") << c.name;
    EXPECT_EQ(after.item_code, "") << c.name;
    EXPECT_EQ(after.item_power, 0) << c.name;
    EXPECT_EQ(after.wear_count, 3) << c.name;
    d.advance_ms(4999);
    EXPECT_EQ(d.row_trimmed(16), c.text) << c.name;
    // Not drawn again before the pause ends, with or without a text.
    const std::string listed = c.slot.item_name.empty() ? "" : " " + c.slot.item_name;
    EXPECT_EQ(d.row_trimmed(9), "i -                          x -" + listed) << c.name;
    d.advance_ms(1);
    EXPECT_EQ(d.row_trimmed(9), "i -                          x -") << c.name;
    EXPECT_EQ(d.row_trimmed(16), "") << c.name;
    EXPECT_FALSE(d.finished()) << c.name;
  }
}

// Slot i gets power i + 1, so held.item_power tells which slot was used. Keys are pressed in
// kSlotKeys order, and after key i exactly slots 0 through i are empty. Each 5000 ms advance ends
// the pause before the next key is pressed.
TEST(ItemScreen, EverySlotTakesItsOwnGood) {
  testkit::GameDriver d;
  for (int i = 0; i < game::kPortalSlots; ++i) {
    d.state.portal[i] = {"GOOD " + std::to_string(i), "zz", static_cast<float>(i + 1), 0};
  }
  d.start_until({item_screen}, {main_screen});
  for (int i = 0; i < game::kPortalSlots; ++i) {
    d.press(game::kSlotKeys[i]);
    EXPECT_EQ(d.state.held.item_name, "GOOD " + std::to_string(i));
    EXPECT_EQ(d.state.held.item_power, i + 1);
    d.advance_ms(5000);
    for (int j = 0; j < game::kPortalSlots; ++j) {
      EXPECT_EQ(d.state.portal[j].item_name.empty(), j <= i) << "after key " << game::kSlotKeys[i];
    }
  }
}

// A key that ends the pause after an effect or a refusal is read by the
// redrawn screen: a slot key uses that slot, space goes to the main screen.
TEST(ItemScreen, KeyDuringThePauseIsReadByTheRedrawnScreen) {
  // Slot q holds either a POTION, which has an effect, or a SWORD, which is refused. A key pressed
  // during the pause both ends it and is read by the redrawn screen: w uses the POTION in slot 1
  // at once, and space leaves for the main screen.
  for (const char* first : {"POTION", "SWORD"}) {  // an effect, a refusal
    for (char key : {'w', ' '}) {
      SCOPED_TRACE(std::string(first) + ", then '" + key + "'");
      testkit::GameDriver d;
      d.state.player.max_hp = 500;
      d.state.portal[0] = slot_with(first);
      d.state.portal[1] = slot_with("POTION");
      d.start_until({item_screen}, {main_screen});
      d.press('q');
      d.press(key);  // ends the pause
      // After w, the second POTION's text is showing and its pause has begun, so a further space
      // is needed to reach the main screen.
      if (key == 'w') {
        EXPECT_EQ(d.state.portal[1].item_name, "");
        EXPECT_EQ(d.row_trimmed(16), "health restored!");
        d.press(' ');
      }
      EXPECT_EQ(d.stopped_at(), main_screen);
    }
  }
}

}  // namespace
