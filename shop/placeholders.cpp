// Screens not built yet: each returns to the main screen.
#include "game/screens.h"

namespace game {
Screen battle_item_screen(Game&) { return {battle_round}; }
Screen choose_spell_type(Game&) { return {main_screen}; }
Screen check_spell_type(Game&) { return {main_screen}; }
Screen shop_gate(Game&) { return {main_screen}; }
Screen item_screen(Game&) { return {main_screen}; }
}  // namespace game
