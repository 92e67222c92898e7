// Shop gate, shop screen, purchases and the incense fee.
#include "shop/shop.h"

#include <cmath>

#include "game/screens.h"
#include "shop/accidents.h"
#include "shop/goods.h"

namespace game {

namespace {

// Pads with spaces up to `width` and never cuts: the resize target is the larger of `width` and
// the text's own size, so "abc" at width 5 becomes "abc  " while a 9-character text at width 7
// stays 9 characters long.
std::string padded(std::string text, std::size_t width) {
  text.resize(width < text.size() ? text.size() : width, ' ');
  return text;
}

// Builds one good's half of a board row: "key - name" padded to name_width, a bar, the price
// padded to 7, then "=". The price is cast to long before to_string, so no decimals are printed; a
// price of 300 gives "300G   ".
std::string board_half(const ShopGood& good, std::size_t name_width) {
  const std::string price = std::to_string(static_cast<long>(good.price)) + "G";
  return padded(std::string(good.shop_key) + " - " + std::string(good.item_name), name_width) +
         "|" + padded(price, 7) + "=";
}

// Does nothing unless incense_haze holds, so the caller's 15 on 0 stays. In the haze it draws a
// foreground and a background and retries after a runtime step while the two are equal. The first
// differing pair is rounded to the nearest integers and set.
void roll_haze_colors(Game& g) {
  StoreState& store = g.state.store;
  while (incense_haze(g.state)) {
    store.haze_fg_color = g.rt.draw(15);
    store.haze_bg_color = g.rt.draw(15);
    if (store.haze_fg_color != store.haze_bg_color) {
      g.rt.color(static_cast<int>(std::nearbyint(store.haze_fg_color)),
                 static_cast<int>(std::nearbyint(store.haze_bg_color)));
      return;
    }
    g.rt.step();
  }
}

// Gold equal to the price is enough. The price is taken before the good is copied into `held`, and
// control goes on to the accident roll rather than straight to the put screen.
Screen buy_good(Game& g, const ShopGood& good) {
  PlayerState& player = g.state.player;
  if (player.gold < good.price) {
    g.rt.print({"you can't afford that"});
    g.rt.pause(3);
    return {shop_screen};
  }
  player.gold = player.gold - good.price;
  g.state.held.item_name = std::string(good.item_name);
  g.state.held.item_code = std::string(good.item_code);
  g.state.held.item_power = good.item_power;
  g.rt.step();
  return {roll_store_accident};
}

// Both branches return to the shop screen, which redraws the board. After a payment store_incense
// is 0, so incense_haze is false and the shop draws in 15 on 0 without the incense lines.
Screen pay_incense_fee(Game& g) {
  PlayerState& player = g.state.player;
  if (player.gold < kIncenseFee) {
    g.rt.print({"sorry you don't have enough gold for me"});
    g.rt.pause(5);
    return {shop_screen};
  }
  player.gold = player.gold - kIncenseFee;
  g.state.store.store_incense = 0;
  g.rt.step();
  return {shop_screen};
}

}  // namespace

// Both conditions are needed. shop_gate lights the incense on every entry, yet the haze appears
// only while the player's status is "con".
bool incense_haze(const GameState& s) {
  return s.store.store_incense == 1 && s.player.status_effect == "con";
}

// The left column reads shop_goods[0..14] unconditionally, so the catalogue needs at least 15
// goods. Row r pairs good r with good r+15. When the catalogue holds fewer than 30 goods, the
// missing right halves are 28 spaces and "=".
std::array<std::string, 19> price_board() {
  constexpr std::size_t kLeftRows = 15;
  std::array<std::string, 19> lines;
  lines[0] = "==========shop=============================================";
  lines[1] = padded("item", 21) + "|" + padded("cost", 7) + "=" + padded(" item", 20) + "|" +
             padded("cost", 7) + "=";
  for (std::size_t row = 0; row < kLeftRows; ++row) {
    const std::size_t right = kLeftRows + row;
    lines[2 + row] = board_half(shop_goods[row], 21) + (right < shop_goods.size()
                                                            ? board_half(shop_goods[right], 20)
                                                            : std::string(28, ' ') + "=");
  }
  lines[17] = "======press the corresponding letter to buy an item========";
  lines[18] = "============space - leave store============================";
  return lines;
}

// Sleep is checked before demolition, so a sleeping player gets the tiredness line even at a
// demolished store. Every visit that passes relights the incense, even if the fee was paid on an
// earlier visit.
Screen shop_gate(Game& g) {
  const GameState& s = g.state;
  if (s.player.status_effect == "sle") {
    g.rt.print({"you are too tired to do business at a shop!"});
    g.rt.pause(5);
    return {main_screen};
  }
  if (s.store.store_demolished == 1) {
    g.rt.print({"you blew up the store! It is demolished!"});
    g.rt.pause(5);
    return {main_screen};
  }
  g.state.store.store_incense = 1;
  g.rt.step();
  return {shop_screen};
}

Screen shop_screen(Game& g) {
  g.rt.color(15, 0);
  roll_haze_colors(g);
  g.rt.cls();
  for (const std::string& line : price_board()) g.rt.print({line});
  if (incense_haze(g.state)) {
    g.rt.print({"Confusion conteracts with incense at store! be careful!"});
    g.rt.print({"1 - pay 3000G to put out insense"});
  }
  g.rt.print({"gold you have:", g.state.player.gold});
  g.rt.print();
  // Any other key is read and dropped. The loop polls on without redrawing, and g.state.key keeps
  // the last key.
  for (;;) {
    g.state.key = g.rt.inkey();
    const std::string& key = g.state.key;
    if (key == " ") return {main_screen};
    for (const ShopGood& good : shop_goods) {
      if (key == good.shop_key) return buy_good(g, good);
    }
    // The fee is taken whenever a confused player asks, lit or not.
    if (key == "1" && g.state.player.status_effect == "con") return pay_incense_fee(g);
  }
}

}  // namespace game
