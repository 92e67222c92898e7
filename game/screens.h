#pragma once
// Entry points of the screens that other folders hand control to.
#include "game/screen.h"

namespace game {

// game/
Screen start_game(Game& g);
Screen new_game(Game& g);
Screen load_game(Game& g);
Screen main_screen(Game& g);
Screen stats_screen(Game& g);
Screen save_game(Game& g);
Screen level_up(Game& g);

// hell/
Screen hell_portal(Game& g);
// The store's ghost accidents: enemy_kind and fight_layer are set.
Screen enemy_setup_from_accident(Game& g);
Screen battle_round(Game& g);
Screen enemy_turn(Game& g);
Screen enemy_defeated(Game& g);
Screen battle_item_screen(Game& g);

// shop/
Screen choose_spell_type(Game& g);
Screen check_spell_type(Game& g);
Screen shop_gate(Game& g);
Screen item_screen(Game& g);

}  // namespace game
