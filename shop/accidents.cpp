// Store accidents: a confused player in the burning incense trips out one
// purchase in two and loses the good.
#include "shop/accidents.h"

#include <array>
#include <string_view>

#include "game/screens.h"
#include "shop/put.h"
#include "shop/shop.h"

namespace game {

namespace {

// One row per good that can be lost: its message, the health lost, whether the store is wrecked,
// and a nonzero ghost_layer that turns the accident into a fight.
struct StoreAccident {
  std::string_view good_name;
  std::string_view message;
  float hp_loss = 0;
  bool demolishes_store = false;
  float ghost_layer = 0;  // 0: no ghost
};

// Messages shared by several rows of the table.
constexpr std::string_view kBlewUp = "you just tripped out! You blew up store!";
constexpr std::string_view kCut = "you just tripped out! You cut yoreself!";
constexpr std::string_view kBroke = "you just tripped out! You broke it!";

// clang-format off
// The four armours have no row: armour is worn whatever the draw.
constexpr std::array<StoreAccident, 23> store_accident_table{{
  // good_name         message                                                 hp_loss demolishes ghost_layer
  {"BOMB",           kBlewUp,                                                0,   true,  0},
  {"SUPER BOMB",     kBlewUp,                                                0,   true,  0},
  {"MEGA BOMB",      kBlewUp,                                                0,   true,  0},
  {"STONE SPEAR",    "you just tripped out! You poked yourself!",            25,  false, 0},
  {"METAL SPEAR",    "you just tripped out! You poked yoreself!",            50,  false, 0},
  {"VELK SPEAR",     "you just tripped out! You poked yoreself!",            100, false, 0},
  {"SWORD",          kCut,                                                   100, false, 0},
  {"SUPER SWORD",    kCut,                                                   175, false, 0},
  {"ULTRA SWORD",    kCut,                                                   225, false, 0},
  {"HYPER SWORD",    kCut,                                                   275, false, 0},
  {"MANGA SWORD",    kCut,                                                   375, false, 0},
  {"WAND",           "you just tripped out! You released a ghost!",          0,   false, 2},
  {"SOUL WATER",     "you just tripped out! You released a powerful ghost!", 0,   false, 4},
  {"ANTIDOTE",       kBroke,                                                 0,   false, 0},
  {"ELIXIR",         kBroke,                                                 0,   false, 0},
  {"POTION",         kBroke,                                                 0,   false, 0},
  {"SUPER POTION",   kBroke,                                                 0,   false, 0},
  {"HYPER POTION",   kBroke,                                                 0,   false, 0},
  {"FULL POTION",    kBroke,                                                 0,   false, 0},
  {"MAGIC POTION",   kBroke,                                                 0,   false, 0},
  {"MANGA POTION",   kBroke,                                                 0,   false, 0},
  {"WITCH POTION",   kBroke,                                                 0,   false, 0},
  {"ANTI PSYCHOTIC", "you just tripped out! You lost or stepped on it!",     0,   false, 0},
}};
// clang-format on

}  // namespace

Screen roll_store_accident(Game& g) {
  GameState& s = g.state;
  // Without the incense haze no accident can happen and the purchase completes.
  if (!incense_haze(s)) return finish_purchase(g);
  // draw(2) gives 0 or 1; 0 lets the purchase complete, so an accident strikes one purchase in
  // two.
  s.store.accident_roll = g.rt.draw(2);
  if (s.store.accident_roll == 0) return finish_purchase(g);
  // Rows are matched by the held good's name; a good with no row, such as any armour, falls
  // through to finish_purchase.
  for (const StoreAccident& accident : store_accident_table) {
    if (s.held.item_name != accident.good_name) continue;
    g.rt.print({std::string(accident.message)});
    if (accident.demolishes_store) s.store.store_demolished = 1;
    // The loss is applied for every matched row; it is 0 except for spears and swords, e.g. 375
    // for the MANGA SWORD.
    s.player.hp = s.player.hp - accident.hp_loss;
    if (accident.ghost_layer != 0) {
      // A ghost fight uses enemy kind 0 at layer 2 for the WAND or 4 for the SOUL WATER;
      // enemy_setup_from_accident then rolls the ghost from that catalogue row.
      s.battle.enemy_kind = 0;
      s.battle.fight_layer = accident.ghost_layer;
      g.rt.step();
      return {enemy_setup_from_accident};
    }
    // Returning to the main screen without finish_purchase means the good is lost, while the gold
    // has already been paid.
    g.rt.pause(5);
    return {main_screen};
  }
  return finish_purchase(g);
}

}  // namespace game
