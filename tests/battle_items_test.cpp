// Goods used in a fight: the battle's item list, swords, spears, bombs, the
// wand, soul water, potions and cures.
#include <gtest/gtest.h>

#include "game/screens.h"
#include "tests/shop_support.h"

namespace {

using game::battle_item_screen;
using game::battle_round;
using game::enemy_defeated;
using game::enemy_turn;
using shoptest::slot_index;
using shoptest::slot_with;

// The three screens passed to start_until as the places to stop. Each test uses them to see where
// using an item hands control: the round start, the enemy's turn or the enemy's defeat.
const std::vector<game::Screen::Fn> kExits = {battle_round, enemy_turn, enemy_defeated};

TEST(BattleItemList, ListsTheSlotsAndSpaceStartsTheRoundAgain) {
  testkit::GameDriver d;
  d.state.portal[slot_index('e')] = slot_with("MEGA BOMB");
  d.state.portal[slot_index('h')] = slot_with("POTION");
  d.start_until({battle_item_screen}, kExits);
  EXPECT_EQ(d.row_trimmed(1), "select place in portal       d -");
  EXPECT_EQ(d.row_trimmed(4), "e - MEGA BOMB                h - POTION");
  EXPECT_EQ(d.row_trimmed(14), "======press the corresponding letter to select item=====");
  EXPECT_EQ(d.row_trimmed(15), "================press space to go back==================");
  // Uppercase letters, a digit, Enter and an arrow key select nothing, not even the uppercase H
  // for the potion's slot h. The screen stays open and slot e still holds its bomb.
  for (char c : std::string("HQ1\r")) d.press(c);
  d.press_key(console::Key::right);
  EXPECT_FALSE(d.finished());
  // Space leaves without using any item, so the round starts again and the bomb stays in its slot.
  d.press(' ');
  EXPECT_EQ(d.stopped_at(), battle_round);
  EXPECT_EQ(d.state.portal[slot_index('e')].item_name, "MEGA BOMB");
}

// The default fight: awake, a plain body, 400 of 1000 hp, 50 of 300 mp, attack power 100 and an
// enemy with 10000 hp. The helpers below change one or two fields each.
struct Fight {
  float attack_power = 100;
  float hp = 400;
  float max_hp = 1000;
  float mp = 50;
  float max_mp = 300;
  const char* status = "";
  const char* body = "bod";
  float enemy_hp = 10000;
};

// One row of the table. The trailing hp, mp and status defaults equal Fight's defaults, so a row
// only spells out the values the item changes.
struct Case {
  const char* name;
  game::PortalSlot slot;
  Fight fight;
  const char* text;  // row 1 of the cleared screen
  game::Screen::Fn next;
  float enemy_hp_after;
  game::PortalSlot slot_after;
  float hp_after = 400;
  float mp_after = 50;
  const char* status_after = "";
};

// The second argument of slot_with is the sword's wear count. Hit 350 is the one that tosses it:
// wear 349 goes to an empty slot.
game::PortalSlot sword(float wear) { return slot_with("SUPER SWORD", wear); }
// A slot with no name, code or power that keeps a wear count. The spear row expects emptied(5), so
// a used-up spear clears the slot but leaves its wear count behind.
game::PortalSlot emptied(float wear = 0) { return {"", "", 0, wear}; }
Fight asleep() {
  Fight f;
  f.status = "sle";
  return f;
}
Fight ghost() {
  Fight f;
  f.body = "gho";
  return f;
}
Fight with_mp(float mp, const char* body = "bod") {
  Fight f;
  f.mp = mp;
  f.body = body;
  return f;
}
Fight with_status(const char* status) {
  Fight f;
  f.status = status;
  return f;
}

TEST(BattleItems, EachCodeBySlotAndState) {
  // clang-format off
  const Case cases[] = {
      {"sword, first hit", sword(0), {}, "enemy attacked!", enemy_turn, 9300, sword(1)},
      {"sword, hit 349", sword(348), {}, "enemy attacked!", enemy_turn, 9300, sword(349)},
      {"sword, hit 350 tosses it", sword(349), {}, "the sword has gotten dull! it was tossed!",
       enemy_turn, 10000, emptied()},
      {"sword while asleep", sword(20), asleep(), "you can't do this your too tired!", enemy_turn,
       10000, sword(20), 400, 50, "sle"},
      {"sword against a ghost", sword(20), ghost(), "this kind of enemy can't be attacked!",
       enemy_turn, 10000, sword(20)},
      {"spear", slot_with("METAL SPEAR", 5), {}, "emeny attacked!", enemy_turn, 7200, emptied(5)},
      {"spear while asleep", slot_with("METAL SPEAR"), asleep(), "you can't do this your too tired!",
       enemy_turn, 10000, emptied(), 400, 50, "sle"},
      {"bomb ignores attack power", slot_with("BOMB"), {}, "emeny attacked!", enemy_turn, 5700,
       emptied()},
      {"bomb against a ghost", slot_with("BOMB"), ghost(), "this kind of enemy can't be attacked!",
       enemy_turn, 10000, emptied()},
      {"wand with mp 2", slot_with("WAND"), with_mp(2), "emeny attacked!", enemy_turn, 9900,
       slot_with("WAND"), 400, 0},
      {"wand with mp 1", slot_with("WAND"), with_mp(1), "not enough magic left to use wand!",
       enemy_turn, 10000, slot_with("WAND"), 400, 1},
      {"wand against a ghost", slot_with("WAND"), with_mp(9, "gho"), "emeny attacked!", enemy_turn,
       9900, slot_with("WAND"), 400, 7},
      {"wand while asleep", slot_with("WAND"), asleep(), "emeny attacked!", enemy_turn, 9900,
       slot_with("WAND"), 400, 48, "sle"},
      {"soul water on a body", slot_with("SOUL WATER"), {}, "no effect!", enemy_turn, 10000,
       emptied()},
      {"potion capped", slot_with("POTION"), {.hp = 300, .max_hp = 1000}, "health restored!",
       enemy_turn, 10000, emptied(), 1000},
      {"hyper potion above the maximum", slot_with("HYPER POTION"), {}, "health restored!",
       enemy_turn, 10000, emptied(), 1000},
      {"full potion", slot_with("FULL POTION"), {}, "health fully restored!", enemy_turn, 10000,
       emptied(), 1000},
      {"magic potion", slot_with("MAGIC POTION"), {}, "magic power restored!", enemy_turn, 10000,
       emptied(), 400, 175},
      {"witch potion", slot_with("WITCH POTION"), {}, "magic power fully restored!", enemy_turn,
       10000, emptied(), 400, 300},
      {"antidote while confused", slot_with("ANTIDOTE"), with_status("con"), "no effect!",
       enemy_turn, 10000, emptied(), 400, 50, "con"},
      {"antidote while poisoned", slot_with("ANTIDOTE"), with_status("poi"),
       "you have been cured!", enemy_turn, 10000, emptied()},
      {"elixir while asleep", slot_with("ELIXIR"), asleep(), "you wake up!", enemy_turn, 10000,
       emptied()},
      {"anti psychotic while confused", slot_with("ANTI PSYCHOTIC"), with_status("con"),
       "you are relieved!", enemy_turn, 10000, emptied()},
      {"a free slot", emptied(), {}, "", enemy_turn, 10000, emptied()},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Every case runs from three different slots, so no result depends on where in the portal the
    // item sits.
    for (char key : {'q', 'd', 'b'}) {
      testkit::GameDriver d;
      game::PlayerState& p = d.state.player;
      p.attack_power = c.fight.attack_power;
      p.hp = c.fight.hp;
      p.max_hp = c.fight.max_hp;
      p.mp = c.fight.mp;
      p.max_mp = c.fight.max_mp;
      p.status_effect = c.fight.status;
      // The counter is set to 3 and checked unchanged afterwards. Using an item never steps the
      // status counter, even when a cure clears the status itself.
      p.status_counter = 3;
      d.state.enemy.enemy_body = c.fight.body;
      d.state.enemy.enemy_hp = c.fight.enemy_hp;
      d.state.portal[slot_index(key)] = c.slot;
      // A marker in the hand shows whether the use copied the item there or left the hand alone.
      d.state.held = {"MARK", "zz", 9};
      d.start_until({battle_item_screen}, kExits);
      // Pressing the slot's own letter uses that slot.
      d.press(key);
      const std::string name = std::string(c.name) + ", slot " + key;
      EXPECT_EQ(d.stopped_at(), c.next) << name;
      EXPECT_EQ(d.row_trimmed(1), c.text) << name;
      // Every message fits on row 1; row 2 stays blank.
      EXPECT_EQ(d.row_trimmed(2), "") << name;
      EXPECT_EQ(d.state.enemy.enemy_hp, c.enemy_hp_after) << name;
      const game::PortalSlot& slot = d.state.portal[slot_index(key)];
      EXPECT_EQ(slot.item_name, c.slot_after.item_name) << name;
      EXPECT_EQ(slot.item_code, c.slot_after.item_code) << name;
      EXPECT_EQ(slot.item_power, c.slot_after.item_power) << name;
      EXPECT_EQ(slot.wear_count, c.slot_after.wear_count) << name;
      EXPECT_EQ(p.hp, c.hp_after) << name;
      EXPECT_EQ(p.mp, c.mp_after) << name;
      EXPECT_EQ(p.status_effect, c.status_after) << name;
      EXPECT_EQ(p.status_counter, 3) << name;
      // A sword strikes from its slot; every other good is copied into the
      // hand, which keeps the copy after the use.
      const game::HeldItem expected_held =
          c.slot.item_code == "mw"
              ? game::HeldItem{"MARK", "zz", 9}
              : game::HeldItem{c.slot.item_name, c.slot.item_code, c.slot.item_power};
      EXPECT_EQ(d.state.held.item_name, expected_held.item_name) << name;
      EXPECT_EQ(d.state.held.item_code, expected_held.item_code) << name;
      EXPECT_EQ(d.state.held.item_power, expected_held.item_power) << name;
      // Only the chosen slot was filled before the press, and no use puts anything into another
      // slot.
      for (int i = 0; i < game::kPortalSlots; ++i) {
        if (i != slot_index(key)) {
          EXPECT_EQ(d.state.portal[i].item_name, "") << name;
        }
      }
    }
  }
}

// With attack power 250 a HYPER SWORD deals 1650 damage. An enemy with 100 hp falls to -1550, yet
// control still passes to the enemy's turn.
TEST(BattleItems, StrikesSetTheAttackDamage) {
  testkit::GameDriver d;
  d.state.player.attack_power = 250;
  d.state.enemy.enemy_body = "bod";
  d.state.enemy.enemy_hp = 100;
  d.state.portal[0] = slot_with("HYPER SWORD");
  d.start_until({battle_item_screen}, kExits);
  d.press('q');
  EXPECT_EQ(d.state.battle.attack_damage, 1650);
  EXPECT_EQ(d.state.enemy.enemy_hp, -1550);  // the enemy's turn finds it beaten
  EXPECT_EQ(d.stopped_at(), enemy_turn);
}

// attack_damage is preset to 7 as a marker. Sword (700) and spear (2800) strikes overwrite it. A
// bomb or wand that does hurt the enemy, and a strike refused during sleep, leave the 7 in place.
TEST(BattleItems, OnlySwordAndSpearStrikesSetTheAttackDamage) {
  struct Case {
    const char* name;
    game::PortalSlot slot;
    const char* status;
    float damage_after;
  };
  // clang-format off
  const Case cases[] = {
      {"sword", slot_with("SUPER SWORD"), "", 700},
      {"spear", slot_with("METAL SPEAR"), "", 2800},
      {"bomb", slot_with("MEGA BOMB"), "", 7},
      {"wand", slot_with("WAND"), "", 7},
      {"sword while asleep", slot_with("SUPER SWORD"), "sle", 7},
      {"spear while asleep", slot_with("METAL SPEAR"), "sle", 7},
  };
  // clang-format on
  for (const Case& c : cases) {
    testkit::GameDriver d;
    d.state.player.attack_power = 100;
    d.state.player.mp = 10;
    d.state.player.status_effect = c.status;
    d.state.enemy.enemy_body = "bod";
    d.state.enemy.enemy_hp = 100000;
    d.state.battle.attack_damage = 7;
    d.state.portal[0] = c.slot;
    d.start_until({battle_item_screen}, kExits);
    d.press('q');
    EXPECT_EQ(d.stopped_at(), enemy_turn) << c.name;
    EXPECT_EQ(d.state.battle.attack_damage, c.damage_after) << c.name;
  }
}

// Soul water empties its slot at once, but the ghost's hp stays at 321 through a 3000 ms pause.
// Only when the pause ends is hp set to 0 and the enemy counted as defeated.
TEST(BattleItems, SoulWaterVanquishesAGhost) {
  testkit::GameDriver d;
  d.state.enemy.enemy_body = "gho";
  d.state.enemy.enemy_hp = 321;
  d.state.portal[slot_index('v')] = slot_with("SOUL WATER");
  d.start_until({battle_item_screen}, kExits);
  d.press('v');
  EXPECT_EQ(d.row_trimmed(1), "ghost vanquished!");
  EXPECT_EQ(d.state.portal[slot_index('v')].item_name, "");
  d.advance_ms(2999);
  EXPECT_FALSE(d.finished());
  EXPECT_EQ(d.state.enemy.enemy_hp, 321);
  d.advance_ms(1);
  EXPECT_EQ(d.stopped_at(), enemy_defeated);
  EXPECT_EQ(d.state.enemy.enemy_hp, 0);
  EXPECT_EQ(d.state.held.item_name, "SOUL WATER");
}

}  // namespace
