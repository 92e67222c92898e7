#pragma once
// Drawing the current enemy from its catalogue row by rejection: a value
// below its minimum throws the attempt away and draws again from a fixed
// restart point.
#include <functional>

#include "game/state.h"
#include "hell/enemy_catalogue.h"

namespace game {

// A whole number 0..n-1; the game passes the runtime's clock-seeded draw.
using EnemyDraw = std::function<float(int n)>;

// The catalogue row of (enemy_kind, fight_layer), fight_layer 1..4.
const EnemyRow& enemy_row(const GameState& s);

// Name, body, health, magic and attack of the row, and the spell of a row
// with one spell; any rejection draws all of them again. A row without
// spells sets magic 0 and leaves the spell fields as they were; a row with
// a choice leaves the spell to roll_enemy_spell.
void roll_enemy(GameState& s, const EnemyDraw& draw);

// For a row with a choice of spells: spell_type_roll and the four spell
// fields; a rejected power draws the choice again. Nothing else changes.
void roll_enemy_spell(GameState& s, const EnemyDraw& draw);

}  // namespace game
