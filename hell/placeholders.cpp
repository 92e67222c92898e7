// Screens not built yet: each returns to the main screen.
#include "game/screens.h"

namespace game {
Screen hell_portal(Game&) { return {main_screen}; }
Screen enemy_setup_from_accident(Game&) { return {main_screen}; }
Screen battle_round(Game&) { return {main_screen}; }
Screen enemy_turn(Game&) { return {main_screen}; }
Screen enemy_defeated(Game&) { return {main_screen}; }
}  // namespace game
