#pragma once
// The shop's own screens: the shop screen, the road of a purchase (store
// accident, armour, put screen) and the price board.
#include <array>
#include <string>

#include "game/screen.h"

namespace game {

// The shop: price board, the incense offer while it matters, the gold, and
// the key poll (goods keys buy, "1" pays the incense fee, space leaves).
// Sets foreground 15 on background 0, or the haze colours while the player
// is confused and the incense burns; those stay in force after it.
Screen shop_screen(Game& g);

// The 19 lines of the price board, built from the goods catalogue.
std::array<std::string, 19> price_board();

// After a purchase (gold paid, the good in `held`): a confused player in the
// burning incense may lose the good in an accident; otherwise the purchase
// goes on to finish_purchase.
Screen roll_store_accident(Game& g);

// Armour is worn at once; any other good goes to the put screen.
Screen finish_purchase(Game& g);

// Wears the armour in `held` keeping max_hp = base health + armor_hp_bonus,
// prints "you put on ", pauses 3 s, back to the shop.
Screen put_on_armor(Game& g);

// The put screen: the good in `held` goes into the slot whose key is pressed
// (overwriting what was there); "you got ", back to the shop at once.
Screen put_into_portal(Game& g);

}  // namespace game
