#pragma once
// Screens of the portal and the fight that only hell/ hands control to (the
// entries other folders use are in game/screens.h), under the file that
// defines them.
#include "game/screen_flow.h"

namespace game {

// hell/enemy_setup.cpp: the set-up of the enemy.
Screen start_fight(Game& g);
Screen enemy_setup(Game& g);
Screen draw_enemy_spell(Game& g);
Screen finish_enemy_setup(Game& g);

// hell/battle.cpp: the player's side of a round.
Screen player_turn(Game& g);
Screen revive_player(Game& g);
Screen player_defeated(Game& g);
Screen battle_screen(Game& g);
Screen battle_menu(Game& g);
Screen try_escape(Game& g);

// hell/player_actions.cpp: the player's attack and spells.
Screen player_attack(Game& g);
// A blow (bare hands, sword, spear, bomb) needs an awake player and an enemy
// with a body; otherwise prints why and gives true.
bool attack_refused(Game& g);
// position 0..2: spell 1..3 of the menu.
Screen cast_player_spell(Game& g, int position);

// hell/enemy_turn.cpp: the enemy's side and the victory.
Screen enemy_asleep(Game& g);
Screen enemy_cast(Game& g);
Screen spell_redraw(Game& g);
Screen enemy_physical_attack(Game& g);
Screen victory_rewards(Game& g);

// hell/ending.cpp
Screen ending(Game& g);

}  // namespace game
