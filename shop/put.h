#pragma once
// The end of a purchase: the armour and the put screen.
#include "game/screen_flow.h"

namespace game {

// Armour is worn at once; any other good goes to the put screen.
Screen finish_purchase(Game& g);

// Wears the armour in `held` keeping max_hp = base health + armor_hp_bonus,
// prints "you put on ", pauses 3 s, back to the shop.
Screen put_on_armor(Game& g);

// The put screen: the good in `held` goes into the slot whose key is pressed
// (overwriting what was there); "you got ", back to the shop at once.
Screen put_into_portal(Game& g);

}  // namespace game
