#pragma once
// The shop screen and its price board.
#include <array>
#include <string>

#include "game/screen_flow.h"

namespace game {

// The shop: price board, the incense offer while it matters, the gold, and
// the key poll (goods keys buy, "1" pays the incense fee, space leaves).
// Sets foreground 15 on background 0, or the haze colours while the player
// is confused and the incense burns; those stay in force after it.
Screen shop_screen(Game& g);

// The incense burns and the player is confused: the shop is in a haze and a
// purchase may end in an accident.
bool incense_haze(const GameState& s);

// The 19 lines of the price board, built from the goods catalogue.
std::array<std::string, 19> price_board();

}  // namespace game
