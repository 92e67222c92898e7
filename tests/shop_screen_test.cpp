// The shop gate, the shop screen with its price board and haze, purchases and
// the incense fee.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "game/screens.h"
#include "shop/put.h"
#include "shop/shop.h"
#include "tests/shop_support.h"

namespace {

using game::main_screen;
using game::put_into_portal;
using game::put_on_armor;
using game::shop_screen;
using shoptest::steer_random;

// The shop board as it is drawn on rows 1 to 19, one string per row.
const char* const kBoard[19] = {
    "==========shop=============================================",
    "item                 |cost   = item               |cost   =",
    "q - SWORD            |1600G  =h - POTION          |300G   =",
    "w - SUPER SWORD      |5000G  =j - SUPER POTION    |1200G  =",
    "e - ULTRA SWORD      |8000G  =k - HYPER POTION    |3000G  =",
    "r - HYPER SWORD      |16000G =l - FULL POTION     |12000G =",
    "t - MANGA SWORD      |20000G =z - ANTIDOTE        |100G   =",
    "y - ARMOR            |2000G  =x - ELIXIR          |35G    =",
    "u - SUPER ARMOR      |8000G  =c - ANTI PSYCHOTIC  |250G   =",
    "i - ULTRA ARMOR      |20000G =v - MAGIC POTION    |1300G  =",
    "o - MANGA ARMOR      |30000G =b - MANGA POTION    |4000G  =",
    "p - BOMB             |600G   =n - WITCH POTION    |17000G =",
    "a - SUPER BOMB       |1400G  =m - WAND            |50000G =",
    "s - MEGA BOMB        |2200G  =, - SOUL WATER      |3250G  =",
    "d - STONE SPEAR      |90G    =                            =",
    "f - METAL SPEAR      |130G   =                            =",
    "g - VELK SPEAR       |200G   =                            =",
    "======press the corresponding letter to buy an item========",
    "============space - leave store============================",
};

void expect_board(const testkit::Driver& d) {
  for (int r = 1; r <= 19; ++r) {
    // Each board row is 59 characters and row() returns all 80 columns, so the expectation pads it
    // with 80 - 59 = 21 spaces.
    EXPECT_EQ(d.row(r), std::string(kBoard[r - 1]) + std::string(80 - 59, ' ')) << "row " << r;
  }
}

// The player is not confused, so lit incense changes nothing: gold is on row 20, row 21 is empty,
// the cursor waits on row 22, and rows from the top down to 24 use foreground 15 on background 0.
TEST(ShopScreen, PriceBoardGoldLineAndCursorInNormalColours) {
  testkit::GameDriver d;
  d.state.player.gold = 900;
  d.state.store.store_incense = 1;  // lit, but the player is not confused
  d.start_at({shop_screen});
  expect_board(d);
  EXPECT_EQ(d.row(20).substr(0, 20), "gold you have: 900  ");
  EXPECT_EQ(d.row_trimmed(21), "");
  EXPECT_EQ(d.page().cursor_row, 22);
  EXPECT_EQ(d.page().cursor_column, 1);
  for (int r : {1, 20, 24}) {
    EXPECT_EQ(d.foreground(r, 1), 15) << r;
    EXPECT_EQ(d.background(r, 1), 0) << r;
  }
}

// Confusion with lit incense adds the warning on row 20 and the fee offer on row 21. That pushes
// gold down to row 22 and the cursor to row 24.
TEST(ShopScreen, ConfusedInIncenseSeesHazeAndTheOffer) {
  testkit::GameDriver d;
  d.state.player.gold = 5000;
  d.state.player.status_effect = "con";
  d.state.store.store_incense = 1;
  // The first pair drawn is equal, so the haze is drawn again.
  float fg = 0;
  float bg = 0;
  // The chosen state makes the first pair of draw(15) equal. haze_draws then continues from the
  // state after that pair and records the differing pair the game ends up using.
  steer_random(d, [&](console::Runtime& rt) {
    const float f = rt.random_draw(15);
    const float b = rt.random_draw(15);
    if (f != b) return false;
    shoptest::haze_draws(rt, &fg, &bg);
    return true;
  });
  d.start_at({shop_screen});
  expect_board(d);
  EXPECT_EQ(d.row_trimmed(20), "Confusion conteracts with incense at store! be careful!");
  EXPECT_EQ(d.row_trimmed(21), "1 - pay 3000G to put out insense");
  EXPECT_EQ(d.row_trimmed(22), "gold you have: 5000");
  EXPECT_EQ(d.page().cursor_row, 24);
  EXPECT_EQ(d.state.store.haze_fg_color, fg);
  EXPECT_EQ(d.state.store.haze_bg_color, bg);
  EXPECT_NE(fg, bg);
  // The cleared screen shows the haze everywhere, row 25 included.
  for (int r : {1, 23, 25}) {
    EXPECT_EQ(d.foreground(r, 1), static_cast<int>(fg)) << r;
    // The background is compared after & 7, which keeps the low three bits of the drawn value; a
    // drawn 12 would show as background 4.
    EXPECT_EQ(d.background(r, 79), static_cast<int>(bg) & 7) << r;
  }
}

TEST(ShopScreen, HazeIsDrawnAfreshOnEveryDrawing) {
  // Over many clock steps the two numbers drawn never coincide, and the pair
  // changes from drawing to drawing.
  testkit::GameDriver d;
  d.state.player.gold = 0;
  d.state.player.status_effect = "con";
  d.state.store.store_incense = 1;
  d.start_at({shop_screen});
  std::set<std::pair<float, float>> pairs;
  for (int i = 0; i < 40; ++i) {
    const game::StoreState& store = d.state.store;
    EXPECT_NE(store.haze_fg_color, store.haze_bg_color);
    EXPECT_EQ(d.foreground(1, 1), static_cast<int>(store.haze_fg_color));
    EXPECT_EQ(d.background(1, 1), static_cast<int>(store.haze_bg_color) & 7);
    // Foreground 15 is the normal screen's colour, so the haze never uses it.
    EXPECT_LT(store.haze_fg_color, 15);
    pairs.insert({store.haze_fg_color, store.haze_bg_color});
    // Gold is 0, so the 1600G SWORD is refused. The 3000 ms pause then redraws the shop at a later
    // clock time, which draws a fresh haze.
    d.press('q');  // refused: redrawn after the pause
    d.advance_ms(3000);
  }
  // More than 20 distinct pairs out of 40 drawings shows that the pair follows the clock rather
  // than staying fixed.
  EXPECT_GT(pairs.size(), 20u);
}

TEST(ShopGate, RefusesAsleepPlayerOrDemolishedStore) {
  struct Case {
    const char* name;
    const char* status;
    float demolished;
    const char* message;
  };
  // Sleep is checked first: an asleep player in a demolished store gets the sleep message, and
  // confusion does not change the demolished message.
  const Case cases[] = {
      {"asleep", "sle", 0, "you are too tired to do business at a shop!"},
      {"asleep in a demolished store", "sle", 1, "you are too tired to do business at a shop!"},
      {"demolished", "", 1, "you blew up the store! It is demolished!"},
      {"confused, demolished", "con", 1, "you blew up the store! It is demolished!"},
  };
  for (const Case& c : cases) {
    testkit::GameDriver d;
    d.state.player.status_effect = c.status;
    d.state.store.store_demolished = c.demolished;
    // Runs from the gate until it reaches either the main screen or the shop, so stopped_at tells
    // which way the gate sent the player.
    d.start_until({game::shop_gate}, {main_screen, shop_screen});
    EXPECT_EQ(d.row_trimmed(1), c.message) << c.name;
    // The refusal message stays for 5000 ms: the gate is unfinished at 4999 ms and at the main
    // screen one millisecond later, and a refused visit never lights the incense.
    d.advance_ms(4999);
    EXPECT_FALSE(d.finished()) << c.name;
    d.advance_ms(1);
    EXPECT_EQ(d.stopped_at(), main_screen) << c.name;
    EXPECT_EQ(d.state.store.store_incense, 0) << c.name;

    // A key pressed during the pause ends it and is read by the main screen.
    testkit::GameDriver k;
    k.state.player.status_effect = c.status;
    k.state.store.store_demolished = c.demolished;
    k.start_at({game::shop_gate});
    // '7' is read by the main screen, whose output on row 1 shows that the key went through rather
    // than being thrown away.
    k.press('7');
    EXPECT_EQ(k.row_trimmed(1), "player level: 0") << c.name;
  }
}

// Without sleep or demolition, the gate lights the incense and opens the shop.
TEST(ShopGate, LightsTheIncense) {
  testkit::GameDriver d;
  d.start_until({game::shop_gate}, {main_screen, shop_screen});
  EXPECT_EQ(d.stopped_at(), shop_screen);
  EXPECT_EQ(d.state.store.store_incense, 1);
}

TEST(ShopScreen, EveryGoodAtItsPriceAndOneGoldShort) {
  for (const game::ShopGood& good : game::shop_goods) {
    const std::string name(good.item_name);
    {
      testkit::GameDriver d;
      d.state.player.gold = good.price;
      // The run stops where the purchase leads, so stopped_at shows the route each good takes.
      d.start_until({shop_screen}, {put_into_portal, put_on_armor, main_screen});
      d.press(good.shop_key[0]);
      // Armor (item code amr) goes to put_on_armor and every other good to put_into_portal; gold
      // drops to exactly 0.
      EXPECT_EQ(d.stopped_at(), good.item_code == "amr" ? put_on_armor : put_into_portal) << name;
      EXPECT_EQ(d.state.player.gold, 0) << name;
      EXPECT_EQ(d.state.held.item_name, name);
      EXPECT_EQ(d.state.held.item_code, good.item_code) << name;
      EXPECT_EQ(d.state.held.item_power, good.item_power) << name;
    }
    {
      testkit::GameDriver d;
      d.state.player.gold = good.price - 1;
      // A held ELIXIR shows that a refused purchase leaves the held item alone.
      d.state.held = shoptest::held("ELIXIR");
      d.start_until({shop_screen}, {put_into_portal, put_on_armor, main_screen});
      d.press(good.shop_key[0]);
      EXPECT_EQ(d.row_trimmed(22), "you can't afford that") << name;
      // The price refusal lasts 3000 ms, after which the shop is redrawn and stays open.
      d.advance_ms(2999);
      EXPECT_EQ(d.row_trimmed(22), "you can't afford that") << name;
      d.advance_ms(1);
      EXPECT_EQ(d.row_trimmed(22), "") << name;  // the shop drawn again
      EXPECT_FALSE(d.finished()) << name;
      EXPECT_EQ(d.state.player.gold, good.price - 1) << name;
      EXPECT_EQ(d.state.held.item_name, "ELIXIR") << name;
    }
  }
}

// Uppercase letters, Enter, digits, arrows and F1 are not shop keys; only space leaves.
TEST(ShopScreen, UnlistedKeysDoNothing) {
  testkit::GameDriver d;
  d.state.player.gold = 100000;
  d.state.store.store_incense = 1;
  d.start_until({shop_screen}, {put_into_portal, put_on_armor, main_screen});
  const std::string before = d.screen_text();
  d.press('Q');
  d.press('\r');
  d.press('1');  // not confused: the fee is not taken
  d.press('9');
  d.press_key(console::Key::up);
  d.press_key(console::Key::f1);
  EXPECT_FALSE(d.finished());
  EXPECT_EQ(d.screen_text(), before);
  EXPECT_EQ(d.state.player.gold, 100000);
  EXPECT_EQ(d.state.store.store_incense, 1);
  d.press(' ');
  EXPECT_EQ(d.stopped_at(), main_screen);
}

// The fee is 3000G, so gold goes 7000 to 4000 to 1000. The third press, with 1000, is refused for
// 5000 ms, longer than the 3000 ms price refusal, and takes nothing.
TEST(ShopScreen, IncenseFeeEveryPressWhileConfused) {
  testkit::GameDriver d;
  d.state.player.gold = 7000;
  d.state.player.status_effect = "con";
  d.state.store.store_incense = 1;
  d.start_until({shop_screen}, {main_screen});
  EXPECT_EQ(d.row_trimmed(21), "1 - pay 3000G to put out insense");
  d.press('1');
  EXPECT_EQ(d.state.player.gold, 4000);
  // Paying puts the incense out, so the shop is redrawn without the haze and the cursor returns to
  // row 22.
  EXPECT_EQ(d.state.store.store_incense, 0);
  // Drawn at once in the normal colours, without the offer.
  EXPECT_EQ(d.row_trimmed(20), "gold you have: 4000");
  EXPECT_EQ(d.page().cursor_row, 22);
  EXPECT_EQ(d.foreground(1, 1), 15);
  EXPECT_EQ(d.background(1, 1), 0);
  d.press('1');  // the offer is gone, the fee is still taken
  EXPECT_EQ(d.state.player.gold, 1000);
  EXPECT_EQ(d.row_trimmed(20), "gold you have: 1000");
  d.press('1');
  EXPECT_EQ(d.row_trimmed(22), "sorry you don't have enough gold for me");
  d.advance_ms(4999);
  EXPECT_EQ(d.row_trimmed(22), "sorry you don't have enough gold for me");
  d.advance_ms(1);
  EXPECT_EQ(d.row_trimmed(22), "");
  EXPECT_EQ(d.state.player.gold, 1000);
  EXPECT_FALSE(d.finished());
}

// The fee holds on every drawing until the shop is left; the gate lights the
// incense again on the next visit.
TEST(ShopScreen, PaidFeeHoldsUntilTheShopIsLeft) {
  testkit::GameDriver d;
  // 3100 gold leaves 100 after the 3000G fee, which is less than the 1600G SWORD.
  d.state.player.gold = 3100;
  d.state.player.status_effect = "con";
  d.start_at({main_screen});
  d.press('3');
  EXPECT_EQ(d.row_trimmed(20), "Confusion conteracts with incense at store! be careful!");
  d.press('1');
  d.press('q');  // too dear now
  EXPECT_EQ(d.row_trimmed(22), "you can't afford that");
  d.advance_ms(3000);
  EXPECT_EQ(d.row_trimmed(20), "gold you have: 100");
  EXPECT_EQ(d.foreground(1, 1), 15);
  EXPECT_EQ(d.background(1, 1), 0);
  // Redrawing after the refusal keeps the incense out, so the normal colours stay.
  EXPECT_EQ(d.state.store.store_incense, 0);
  d.press(' ');
  EXPECT_EQ(d.row_trimmed(1), shoptest::kMainScreenFirstLine);
  // Entering through the gate again lights the incense, so the confused player sees the haze and
  // the warning once more.
  d.press('3');
  EXPECT_EQ(d.state.store.store_incense, 1);
  EXPECT_EQ(d.row_trimmed(20), "Confusion conteracts with incense at store! be careful!");
  EXPECT_EQ(d.foreground(1, 1), static_cast<int>(d.state.store.haze_fg_color));
  EXPECT_EQ(d.background(1, 1), static_cast<int>(d.state.store.haze_bg_color) & 7);
}

// Below the incense lines the cursor rests on row 24, so the refusal scrolls
// the board up by one row.
TEST(ShopScreen, RefusalBelowTheIncenseLinesScrolls) {
  testkit::GameDriver d;
  d.state.player.gold = 50;
  d.state.player.status_effect = "con";
  d.state.store.store_incense = 1;
  d.start_until({shop_screen}, {main_screen});
  // The 90G STONE SPEAR is refused with 50 gold. Printing on row 24 scrolls the screen by one row,
  // so row 1 shows kBoard[1], gold moves from row 22 to row 21, and the refusal lands on row 23.
  d.press('d');
  EXPECT_EQ(d.row_trimmed(1), kBoard[1]);
  EXPECT_EQ(d.row_trimmed(21), "gold you have: 50");
  EXPECT_EQ(d.row_trimmed(23), "you can't afford that");
  EXPECT_EQ(d.page().cursor_row, 24);
  EXPECT_EQ(d.state.player.gold, 50);
}

TEST(ShopScreen, KeyThatCutsARefusalShortBuysOnTheRedrawnScreen) {
  testkit::GameDriver d;
  d.state.player.gold = 100;
  d.start_until({shop_screen}, {put_into_portal, put_on_armor, main_screen});
  d.press('q');  // SWORD, too dear
  EXPECT_EQ(d.row_trimmed(22), "you can't afford that");
  // 'd' cuts the 3000 ms refusal short and is then read by the redrawn shop as a purchase.
  d.press('d');  // ends the pause, then buys the STONE SPEAR
  EXPECT_EQ(d.stopped_at(), put_into_portal);
  EXPECT_EQ(d.state.held.item_name, "STONE SPEAR");
  // The 90G STONE SPEAR leaves 100 - 90 = 10 gold.
  EXPECT_EQ(d.state.player.gold, 10);
}

}  // namespace
