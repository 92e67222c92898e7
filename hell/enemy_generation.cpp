// Drawing an enemy from its catalogue row.
#include "hell/enemy_generation.h"

namespace game {

namespace {

// Takes option o as the enemy's spell; false when its power is rejected.
bool take_spell_option(EnemyState& e, const EnemySpellOption& o, const EnemyDraw& draw) {
  // The name is written before the power is checked, so a rejected option leaves its name in
  // place; every caller retries until true, which overwrites it.
  e.enemy_spell_name = o.spell_name;
  // The draw gives 0..power_max, and anything below power_min rejects: with power_min 10 and
  // power_max 30, draw(31) yields 0..30 and 0..9 fail.
  e.enemy_spell_power = draw(o.power_max + 1);
  if (e.enemy_spell_power < o.power_min) return false;
  e.enemy_spell_effect = o.spell_effect;
  e.enemy_spell_cost = static_cast<float>(o.spell_cost);
  return true;
}

}  // namespace

const EnemyRow& enemy_row(const GameState& s) {
  const EnemyKind& kind = enemy_catalogue[static_cast<std::size_t>(s.battle.enemy_kind)];
  // fight_layer 1..4 maps to rows 0..3; start_fight never calls this for layer 5.
  return kind.rows[static_cast<std::size_t>(s.battle.fight_layer) - 1];
}

void roll_enemy(GameState& s, const EnemyDraw& draw) {
  const EnemyKind& kind = enemy_catalogue[static_cast<std::size_t>(s.battle.enemy_kind)];
  const EnemyRow& row = enemy_row(s);
  EnemyState& e = s.enemy;
  // Any rejection restarts at the name, so health, magic and attack are all drawn again, not just
  // the failed value.
  for (;;) {
    e.enemy_name = kind.kind_name;
    e.enemy_body = kind.body_code;
    e.enemy_hp = draw(row.hp_max + 1);
    if (e.enemy_hp < row.hp_min) continue;
    if (row.has_mp) {
      e.enemy_mp = draw(row.mp_max + 1);
      if (e.enemy_mp < row.mp_min) continue;
    }
    e.enemy_attack = draw(row.attack_max + 1);
    if (e.enemy_attack < row.attack_min) continue;
    if (!row.has_mp) e.enemy_mp = 0;
    // A rejected spell power throws away the whole enemy, not only the spell.
    if (row.option_count == 1 && !take_spell_option(e, row.spell_options[0], draw)) continue;
    return;
  }
}

void roll_enemy_spell(GameState& s, const EnemyDraw& draw) {
  const EnemyRow& row = enemy_row(s);
  for (;;) {
    // The index 0..option_count-1 is kept in spell_type_roll; a rejected power draws the index
    // again too.
    s.battle.spell_type_roll = draw(row.option_count);
    const auto option = static_cast<std::size_t>(s.battle.spell_type_roll);
    if (take_spell_option(s.enemy, row.spell_options[option], draw)) return;
  }
}

}  // namespace game
