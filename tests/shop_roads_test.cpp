// The roads from the main screen through the shop, the item screen, the
// workshop and into a ghost fight.
#include <gtest/gtest.h>

#include "game/screens.h"
#include "tests/shop_support.h"

namespace {

using game::main_screen;
using shoptest::kMainScreenFirstLine;

TEST(ShopRoads, BuyAPotionStoreItAndDrinkIt) {
  testkit::GameDriver d;
  d.state.player.gold = 1000;
  d.state.player.hp = 100;
  d.state.player.max_hp = 500;
  d.start_at({main_screen});
  d.press('3');
  EXPECT_EQ(d.row_trimmed(1), "==========shop=============================================");
  EXPECT_EQ(d.state.store.store_incense, 1);
  d.press('h');
  d.press('t');
  EXPECT_EQ(d.row_trimmed(20), "gold you have: 700");
  d.press(' ');
  EXPECT_EQ(d.row_trimmed(1), kMainScreenFirstLine);
  d.press('6');
  EXPECT_EQ(d.row_trimmed(6), "t - POTION                   k -");
  d.press('t');
  EXPECT_EQ(d.row_trimmed(16), "health restored!");
  EXPECT_EQ(d.state.player.hp, 500);
  d.advance_ms(5000);
  EXPECT_EQ(d.row_trimmed(6), "t -                          k -");
  d.press(' ');
  EXPECT_EQ(d.row_trimmed(1), kMainScreenFirstLine);
}

TEST(ShopRoads, WorkshopKeysFromTheMainScreen) {
  testkit::GameDriver d;
  d.start_at({main_screen});
  d.press('2');
  EXPECT_EQ(d.row_trimmed(17), "enter a spell type first!");
  d.press('1');  // cuts the pause short and opens the type screen
  EXPECT_EQ(d.row_trimmed(1), "====choose type=============");
  d.press('3');
  d.press('8');
  EXPECT_EQ(d.row_trimmed(1), kMainScreenFirstLine);
  d.press('2');
  EXPECT_EQ(d.row_trimmed(1), "enter power level (1 - 10000)?");
}

// A wand accident at level 24 starts a ghost fight on layer 2; the fight is
// drawn on the shop's haze background.
TEST(ShopRoads, WandAccidentStartsAGhostFightInTheHaze) {
  testkit::GameDriver d;
  d.state.player.level = 24;
  d.state.player.gold = 50000;
  d.state.player.hp = 5000;
  d.state.player.max_hp = 5000;
  d.state.player.status_effect = "con";
  d.state.player.status_counter = 9;
  float bg = 0;
  shoptest::steer_random(d, [&](console::Runtime& rt) {
    shoptest::haze_draws(rt, nullptr, &bg);
    return (static_cast<int>(bg) & 7) != 0 && rt.random_draw(2) == 1;
  });
  d.start_at({main_screen});
  d.press('3');
  d.press('m');
  EXPECT_EQ(d.state.battle.fight_layer, 2);
  EXPECT_EQ(d.state.battle.enemy_kind, 0);
  EXPECT_EQ(d.state.enemy.enemy_body, "gho");
  EXPECT_EQ(d.state.player.gold, 0);
  for (const game::PortalSlot& slot : d.state.portal) EXPECT_EQ(slot.item_name, "");
  EXPECT_EQ(d.row_trimmed(1).substr(0, 18), "enemy demon: ghost");
  EXPECT_EQ(d.background(1, 1), static_cast<int>(bg) & 7);
  EXPECT_EQ(d.page().background, static_cast<int>(bg) & 7);
  d.press('2');  // the battle's item list keeps the colours too
  EXPECT_EQ(d.row_trimmed(15), "================press space to go back==================");
  EXPECT_EQ(d.background(15, 1), static_cast<int>(bg) & 7);
}

}  // namespace
