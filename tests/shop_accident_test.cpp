// Store accidents of a confused player in the burning incense.
#include <gtest/gtest.h>

#include "game/screens.h"
#include "shop/accidents.h"
#include "shop/put.h"
#include "shop/shop.h"
#include "tests/shop_support.h"

namespace {

using game::enemy_setup_from_accident;
using game::main_screen;
using game::put_into_portal;
using game::put_on_armor;
using game::roll_store_accident;
using game::shop_screen;
using shoptest::steer_random;

// Both conditions are needed for the accident draw: NoDrawWithoutConfusionOrIncense shows that
// dropping either one skips it.
void confused_in_incense(game::GameState& s) {
  s.player.status_effect = "con";
  s.store.store_incense = 1;
}

// Hands steer_random a predicate that holds when random_draw(2) gives roll, so the accident draw
// comes out as 1 (accident) or 0 (none).
void steer_accident(testkit::Driver& d, float roll) {
  steer_random(d, [roll](console::Runtime& rt) { return rt.random_draw(2) == roll; });
}

// The screens start_until may stop at: back to the main screen, into a ghost fight, or on to
// storing or wearing the purchase.
const std::vector<game::Screen::Fn> kExits = {main_screen, enemy_setup_from_accident,
                                              put_into_portal, put_on_armor};

// Each good is checked for its message, hp loss, demolition and ghost layer; hp is expected to be
// exactly 300 minus the loss, so MANGA SWORD expects -75 with no clamping.
TEST(StoreAccident, EveryRowOfTheTable) {
  struct Case {
    const char* good;
    const char* message;
    float hp_loss;
    bool demolishes;
    float ghost_layer;
  };
  const Case cases[] = {
      {"BOMB", "you just tripped out! You blew up store!", 0, true, 0},
      {"SUPER BOMB", "you just tripped out! You blew up store!", 0, true, 0},
      {"MEGA BOMB", "you just tripped out! You blew up store!", 0, true, 0},
      {"STONE SPEAR", "you just tripped out! You poked yourself!", 25, false, 0},
      {"METAL SPEAR", "you just tripped out! You poked yoreself!", 50, false, 0},
      {"VELK SPEAR", "you just tripped out! You poked yoreself!", 100, false, 0},
      {"SWORD", "you just tripped out! You cut yoreself!", 100, false, 0},
      {"SUPER SWORD", "you just tripped out! You cut yoreself!", 175, false, 0},
      {"ULTRA SWORD", "you just tripped out! You cut yoreself!", 225, false, 0},
      {"HYPER SWORD", "you just tripped out! You cut yoreself!", 275, false, 0},
      {"MANGA SWORD", "you just tripped out! You cut yoreself!", 375, false, 0},
      {"WAND", "you just tripped out! You released a ghost!", 0, false, 2},
      {"SOUL WATER", "you just tripped out! You released a powerful ghost!", 0, false, 4},
      {"ANTIDOTE", "you just tripped out! You broke it!", 0, false, 0},
      {"ELIXIR", "you just tripped out! You broke it!", 0, false, 0},
      {"POTION", "you just tripped out! You broke it!", 0, false, 0},
      {"SUPER POTION", "you just tripped out! You broke it!", 0, false, 0},
      {"HYPER POTION", "you just tripped out! You broke it!", 0, false, 0},
      {"FULL POTION", "you just tripped out! You broke it!", 0, false, 0},
      {"MAGIC POTION", "you just tripped out! You broke it!", 0, false, 0},
      {"MANGA POTION", "you just tripped out! You broke it!", 0, false, 0},
      {"WITCH POTION", "you just tripped out! You broke it!", 0, false, 0},
      {"ANTI PSYCHOTIC", "you just tripped out! You lost or stepped on it!", 0, false, 0},
  };
  for (const Case& c : cases) {
    testkit::GameDriver d;
    confused_in_incense(d.state);
    d.state.player.hp = 300;
    d.state.player.level = 20;  // ghost fights ignore the portal's level gates
    // Nonzero starting values let ghost rows show enemy_kind reset to 0 and the layer set to 2 or
    // 4, and other rows show layer 3 left alone.
    d.state.battle.enemy_kind = 7;
    d.state.battle.fight_layer = 3;
    d.state.held = shoptest::held(c.good);
    steer_accident(d, 1);
    d.start_until({roll_store_accident}, kExits);
    EXPECT_EQ(d.row_trimmed(1), c.message) << c.good;
    EXPECT_EQ(d.state.player.hp, 300 - c.hp_loss) << c.good;
    EXPECT_EQ(d.state.store.store_demolished, c.demolishes ? 1 : 0) << c.good;
    EXPECT_EQ(d.state.store.accident_roll, 1) << c.good;
    EXPECT_EQ(d.state.held.item_name, c.good) << c.good;  // not emptied, not stored
    // An accident stores nothing in any portal slot.
    for (const game::PortalSlot& slot : d.state.portal) EXPECT_EQ(slot.item_name, "") << c.good;
    if (c.ghost_layer != 0) {
      // Straight on to the fight, no pause.
      EXPECT_EQ(d.stopped_at(), enemy_setup_from_accident) << c.good;
      EXPECT_EQ(d.state.battle.enemy_kind, 0) << c.good;
      EXPECT_EQ(d.state.battle.fight_layer, c.ghost_layer) << c.good;
      continue;
    }
    // The pause is exactly 5000 ms: after 4999 the driver is still waiting, and one more
    // millisecond reaches the main screen.
    d.advance_ms(4999);
    EXPECT_FALSE(d.finished()) << c.good;
    d.advance_ms(1);
    EXPECT_EQ(d.stopped_at(), main_screen) << c.good;
    EXPECT_EQ(d.state.battle.fight_layer, 3) << c.good;
  }
}

// Each case lacks one condition: no status, another status ("sle"), or incense 0; an unchanged
// random_state shows no draw was taken, and even a MEGA BOMB goes on to the portal.
TEST(StoreAccident, NoDrawWithoutConfusionOrIncense) {
  struct Case {
    const char* name;
    const char* status;
    float incense;
  };
  const Case cases[] = {{"not confused", "", 1}, {"asleep", "sle", 1}, {"fee paid", "con", 0}};
  for (const Case& c : cases) {
    testkit::GameDriver d;
    d.state.player.status_effect = c.status;
    d.state.store.store_incense = c.incense;
    d.state.held = shoptest::held("MEGA BOMB");
    d.runtime().generator().random_state = 12345;
    d.start_until({roll_store_accident}, kExits);
    EXPECT_EQ(d.stopped_at(), put_into_portal) << c.name;
    EXPECT_EQ(d.runtime().generator().random_state, 12345u) << c.name;
    EXPECT_EQ(d.state.store.store_demolished, 0) << c.name;
  }
}

// A draw of 0 means no accident: the roll is still recorded and the purchase goes on to the
// portal.
TEST(StoreAccident, DrawOfZeroFinishesThePurchase) {
  testkit::GameDriver d;
  confused_in_incense(d.state);
  d.state.held = shoptest::held("WAND");
  steer_accident(d, 0);
  d.start_until({roll_store_accident}, kExits);
  EXPECT_EQ(d.stopped_at(), put_into_portal);
  EXPECT_EQ(d.state.store.accident_roll, 0);
}

// Armour skips the accident even on a draw of 1: the roll is recorded as 1, yet no message is
// shown and it goes on to put_on_armor.
TEST(StoreAccident, ArmourIsWornWhateverTheDraw) {
  for (const char* armour : {"ARMOR", "SUPER ARMOR", "ULTRA ARMOR", "MANGA ARMOR"}) {
    testkit::GameDriver d;
    confused_in_incense(d.state);
    d.state.held = shoptest::held(armour);
    steer_accident(d, 1);
    d.start_until({roll_store_accident}, kExits);
    EXPECT_EQ(d.stopped_at(), put_on_armor) << armour;
    EXPECT_EQ(d.state.store.accident_roll, 1) << armour;
    EXPECT_EQ(d.row_trimmed(1), "") << armour;
  }
}

// From the shop screen: the message scrolls in below the incense lines, in
// the haze colours, and the ghost fight is entered with the haze kept.
TEST(StoreAccident, GhostFightKeepsTheHaze) {
  testkit::GameDriver d;
  confused_in_incense(d.state);
  d.state.player.gold = 3250;
  d.state.player.level = 24;
  float fg = 0;
  float bg = 0;
  // The predicate first takes the haze colour draws and records them in fg and bg, then accepts
  // only a nonzero background (bg & 7) together with an accident draw of 1.
  steer_random(d, [&](console::Runtime& rt) {
    shoptest::haze_draws(rt, &fg, &bg);
    return (static_cast<int>(bg) & 7) != 0 && rt.random_draw(2) == 1;
  });
  d.start_until({shop_screen}, kExits);
  // With 3250 gold and level 24, ',' buys the good that releases the powerful ghost (layer 4),
  // leaving 0 gold.
  d.press(',');
  EXPECT_EQ(d.stopped_at(), enemy_setup_from_accident);
  EXPECT_EQ(d.state.battle.enemy_kind, 0);
  EXPECT_EQ(d.state.battle.fight_layer, 4);
  EXPECT_EQ(d.state.player.gold, 0);
  // The price header stays on row 1 while the message lands on row 23, below the incense lines.
  EXPECT_EQ(d.row_trimmed(1), "item                 |cost   = item               |cost   =");
  EXPECT_EQ(d.row_trimmed(23), "you just tripped out! You released a powerful ghost!");
  // Both the message cell and the page colours must match the haze draws, which shows the fight
  // starts with the haze kept.
  EXPECT_EQ(d.foreground(23, 1), static_cast<int>(fg));
  EXPECT_EQ(d.background(23, 1), static_cast<int>(bg) & 7);
  EXPECT_EQ(d.page().foreground, static_cast<int>(fg));
  EXPECT_EQ(d.page().background, static_cast<int>(bg) & 7);
}

TEST(StoreAccident, BombLeavesTheStoreDemolishedForTheGate) {
  testkit::GameDriver d;
  confused_in_incense(d.state);
  d.state.player.gold = 2200;
  steer_random(d, [](console::Runtime& rt) {
    shoptest::haze_draws(rt);
    return rt.random_draw(2) == 1;
  });
  d.start_until({shop_screen}, {main_screen});
  // Buying with 2200 gold leaves 0, so the bomb's whole price is taken before it goes off.
  d.press('s');  // MEGA BOMB
  EXPECT_EQ(d.row_trimmed(23), "you just tripped out! You blew up store!");
  // The key ends the 5000 ms pause yet stays in the key queue, which the pop below confirms.
  d.press('3');  // cuts the pause short; stays buffered for the main screen
  EXPECT_EQ(d.stopped_at(), main_screen);
  EXPECT_EQ(d.state.player.gold, 0);
  EXPECT_EQ(d.state.store.store_demolished, 1);
  EXPECT_EQ(d.runtime().keys.pop()->character, '3');

  // A fresh driver with the saved state and the status cleared checks that store_demolished alone
  // makes the shop gate report the ruin.
  testkit::GameDriver gate;
  gate.state = d.state;
  gate.state.player.status_effect = "";
  gate.start_until({game::shop_gate}, {main_screen, shop_screen});
  EXPECT_EQ(gate.row_trimmed(1), "you blew up the store! It is demolished!");
}

}  // namespace
