#pragma once
// Entry points of the screens that other folders hand control to, under the
// file that defines them.
#include "game/screen_flow.h"

namespace game {

// game/start_game.cpp
Screen start_game(Game& g);
Screen new_game(Game& g);
// game/save_files.cpp
Screen load_game(Game& g);
Screen save_game(Game& g);
// game/main_screen.cpp
Screen main_screen(Game& g);
// game/stats_screen.cpp
Screen stats_screen(Game& g);
// game/level_up.cpp
Screen level_up(Game& g);

// hell/hell_portal.cpp
Screen hell_portal(Game& g);
// hell/enemy_setup.cpp: the store's ghost accidents (enemy_kind and
// fight_layer are set).
Screen enemy_setup_from_accident(Game& g);
// hell/battle.cpp
Screen battle_round(Game& g);
// hell/enemy_turn.cpp
Screen enemy_turn(Game& g);
Screen enemy_defeated(Game& g);
// hell/battle_items.cpp
Screen battle_item_screen(Game& g);

// shop/workshop.cpp
Screen choose_spell_type(Game& g);
Screen check_spell_type(Game& g);
// shop/shop.cpp
Screen shop_gate(Game& g);
// shop/items.cpp
Screen item_screen(Game& g);

}  // namespace game
