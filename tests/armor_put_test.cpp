// Wearing bought armour and putting other goods into portal slots.
#include <gtest/gtest.h>

#include "game/screens.h"
#include "shop/put.h"
#include "shop/shop.h"
#include "tests/shop_support.h"

namespace {

using game::put_into_portal;
using game::put_on_armor;
using game::shop_screen;

// The state carries over from step to step, so each armour replaces the one before it. Max_hp is
// base 500 plus the bonus: ARMOR gives 800 and SUPER ARMOR gives 1300. When hurt, 1300 − 800 +
// 1300 gives a maximum of 1800, and hp 200 + 1300 gives 1500. Wearing ARMOR again at hp 900 gives
// 1700, capped to 1300. MANGA ARMOR's 3800 bonus leaves cleanly: ARMOR at hp 1000 gives 1300 both
// ways.
TEST(PutOnArmor, KeepsMaxHpBaseHealthPlusBonus) {
  struct Step {
    const char* armour;
    float hp_before;
    float max_hp_after;
    float hp_after;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // Level 0: base health 500, starting without armour at max_hp 500.
  const Case cases[] = {
      {"armour, then super armour at full health",
       {{"ARMOR", 500, 1300, 1300}, {"SUPER ARMOR", 1300, 1800, 1800}}},
      {"super armour over armour when hurt",
       {{"ARMOR", 500, 1300, 1300}, {"SUPER ARMOR", 200, 1800, 1500}}},
      {"the same armour again", {{"ARMOR", 100, 1300, 900}, {"ARMOR", 900, 1300, 1300}}},
      {"a weaker armour over a stronger one",
       {{"MANGA ARMOR", 500, 4300, 4300},
        {"ARMOR", 1000, 1300, 1300},
        {"SUPER ARMOR", 0, 1800, 1300}}},
      {"sum exactly at the new maximum", {{"ULTRA ARMOR", 500, 2700, 2700}}},
  };
  for (const Case& c : cases) {
    game::GameState s;
    s.player.max_hp = 500;
    for (const Step& step : c.steps) {
      testkit::GameDriver d;
      d.state = s;
      d.state.player.hp = step.hp_before;
      // A nonzero wear shows that wearing new armour resets it to 0.
      d.state.player.armor_wear = 17;
      d.state.held = shoptest::held(step.armour);
      d.start_until({put_on_armor}, {shop_screen});
      EXPECT_EQ(d.row_trimmed(1), std::string("you put on ") + step.armour) << c.name;
      // One millisecond short of 3 s the screen is still paused; the next millisecond ends it, so
      // the pause is exactly 3 s.
      d.advance_ms(2999);
      EXPECT_FALSE(d.finished()) << c.name;
      d.advance_ms(1);
      EXPECT_EQ(d.stopped_at(), shop_screen) << c.name;
      const game::PlayerState& p = d.state.player;
      EXPECT_EQ(p.max_hp, step.max_hp_after) << c.name << ", " << step.armour;
      EXPECT_EQ(p.hp, step.hp_after) << c.name << ", " << step.armour;
      // The base health of 500 must survive every swap, including a weaker armour over a stronger
      // one.
      EXPECT_EQ(p.max_hp - p.armor_hp_bonus, 500) << c.name;
      EXPECT_EQ(p.armor_name, step.armour) << c.name;
      EXPECT_EQ(p.armor_wear, 0) << c.name;
      EXPECT_EQ(d.state.held.item_name, "") << c.name;
      EXPECT_EQ(d.state.held.item_code, "") << c.name;
      EXPECT_EQ(d.state.held.item_power, 0) << c.name;
      s = d.state;
    }
  }
}

// With 2000 gold, 'y' buys ARMOR and leaves 0. The next 'h' cuts the pause short and is read as a
// purchase the player can no longer pay for.
TEST(PutOnArmor, BoughtFromTheShopAndShopDrawnAgain) {
  testkit::GameDriver d;
  d.state.player.gold = 2000;
  d.state.player.hp = 500;
  d.state.player.max_hp = 500;
  d.start_until({shop_screen}, {game::main_screen});
  d.press('y');
  EXPECT_EQ(d.row_trimmed(22), "you put on ARMOR");
  EXPECT_EQ(d.state.player.max_hp, 1300);
  d.press('h');  // ends the pause and is read by the shop: too dear now
  EXPECT_EQ(d.row_trimmed(20), "gold you have: 0");
  EXPECT_EQ(d.row_trimmed(22), "you can't afford that");
}

// The armour message and the put screen set no colour: the haze of the shop
// screen stays, and the armour message scrolls in below the incense lines.
TEST(PutOnArmor, HazeStaysForTheArmourMessageAndThePutScreen) {
  // 'y' ends on the armour message and 'h' on the put screen. The steering predicate demands a
  // background whose low three bits are nonzero, so it differs from 0. It also demands that the
  // next draw with bound 2 gives 0.
  for (const char key : {'y', 'h'}) {
    testkit::GameDriver d;
    d.state.player.gold = 2000;
    d.state.player.hp = 500;
    d.state.player.max_hp = 500;
    d.state.player.status_effect = "con";
    d.state.store.store_incense = 1;
    float fg = 0;
    float bg = 0;
    shoptest::steer_random(d, [&](console::Runtime& rt) {
      shoptest::haze_draws(rt, &fg, &bg);
      return (static_cast<int>(bg) & 7) != 0 && rt.random_draw(2) == 0;
    });
    d.start_until({shop_screen}, {game::main_screen});
    d.press(key);
    int row = 1;
    if (key == 'y') {
      row = 23;
      EXPECT_EQ(d.row_trimmed(row), "you put on ARMOR");
      EXPECT_EQ(d.row_trimmed(1), "item                 |cost   = item               |cost   =");
    } else {
      EXPECT_EQ(d.row_trimmed(row).substr(0, 19), "put where in portal");
      // The bottom-right cell shows that the put screen's clear used the haze background.
      EXPECT_EQ(d.background(25, 80), static_cast<int>(bg) & 7);  // cleared in the haze
    }
    EXPECT_EQ(d.foreground(row, 1), static_cast<int>(fg)) << key;
    EXPECT_EQ(d.background(row, 1), static_cast<int>(bg) & 7) << key;
    EXPECT_EQ(d.page().foreground, static_cast<int>(fg)) << key;
    EXPECT_EQ(d.page().background, static_cast<int>(bg) & 7) << key;
  }
}

// Slot q shows on row 2 at column 1, and d shows beside the title on row 1 at column 30. Space,
// uppercase Q, digits, Enter and an arrow key are not slot keys, so the screen keeps waiting. The
// held POTION overwrites the SWORD in slot q, and its wear_count is set to 0.
TEST(PutIntoPortal, PutScreenOverwritesTheChosenSlot) {
  testkit::GameDriver d;
  d.state.portal[shoptest::slot_index('q')] = shoptest::slot_with("SWORD", 120);
  d.state.portal[shoptest::slot_index('d')] = shoptest::slot_with("ANTI PSYCHOTIC");
  d.state.portal[shoptest::slot_index('b')] = shoptest::slot_with("ELIXIR");
  d.state.held = shoptest::held("POTION");
  d.start_until({put_into_portal}, {shop_screen});
  EXPECT_EQ(d.row_trimmed(1), "put where in portal          d -ANTI PSYCHOTIC");
  EXPECT_EQ(d.row_trimmed(2), "q -SWORD                     f -");
  EXPECT_EQ(d.row_trimmed(12), "a -                          b -ELIXIR");
  EXPECT_EQ(d.row_trimmed(13), "s -");
  EXPECT_EQ(d.row_trimmed(14), "");
  EXPECT_EQ(d.page().cursor_row, 13);
  EXPECT_EQ(d.page().cursor_column, 1);
  // No way back and no other key.
  for (char c : std::string(" nm,Q1\r")) d.press(c);
  d.press_key(console::Key::down);
  EXPECT_FALSE(d.finished());
  d.press('q');
  EXPECT_EQ(d.stopped_at(), shop_screen);  // at once, no pause
  const game::PortalSlot& q = d.state.portal[0];
  EXPECT_EQ(q.item_name, "POTION");
  EXPECT_EQ(q.item_code, "hp");
  EXPECT_EQ(q.item_power, 700);
  EXPECT_EQ(q.wear_count, 0);
  EXPECT_EQ(d.row_trimmed(13), "you got POTION");
  EXPECT_EQ(d.state.held.item_name, "");
  EXPECT_EQ(d.state.held.item_power, 0);
}

// Each of the kPortalSlots keys fills only its own index, and no other slot changes.
TEST(PutIntoPortal, EverySlotKeyFillsItsOwnSlot) {
  for (int i = 0; i < game::kPortalSlots; ++i) {
    testkit::GameDriver d;
    d.state.held = shoptest::held("METAL SPEAR");
    d.start_until({put_into_portal}, {shop_screen});
    d.press(game::kSlotKeys[i]);
    for (int j = 0; j < game::kPortalSlots; ++j) {
      EXPECT_EQ(d.state.portal[j].item_name, i == j ? "METAL SPEAR" : "")
          << "key " << game::kSlotKeys[i];
    }
  }
}

// 'h' buys a POTION for 300 gold, leaving 700. 'k' puts it into slot k and redraws the shop board
// at once.
TEST(PutIntoPortal, PurchaseRoadBackToTheShop) {
  testkit::GameDriver d;
  d.state.player.gold = 1000;
  d.start_until({shop_screen}, {game::main_screen});
  d.press('h');
  EXPECT_EQ(d.row_trimmed(1).substr(0, 19), "put where in portal");
  d.press('k');
  EXPECT_EQ(d.row_trimmed(1), "==========shop=============================================");
  EXPECT_EQ(d.row_trimmed(20), "gold you have: 700");
  EXPECT_EQ(d.state.portal[shoptest::slot_index('k')].item_name, "POTION");
}

}  // namespace
