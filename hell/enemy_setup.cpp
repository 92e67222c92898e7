// The set-up of the enemy of a fight.
#include "game/screens.h"
#include "hell/enemy_generation.h"
#include "hell/fight.h"

namespace game {

namespace {

// The lambda holds g by reference, so the returned draw is only used within the screen call that
// made it.
EnemyDraw runtime_draw(Game& g) {
  return [&g](int n) { return g.rt.draw(n); };
}

}  // namespace

Screen start_fight(Game& g) {
  GameState& s = g.state;
  // Clearing the flag lets finish_enemy_setup set the low-health mark for this new enemy;
  // spell_redraw sets it to 1.
  s.battle.spell_redraw_flag = 0;
  // Layer 5 copies the fixed satan record with no draws and skips enemy_setup, since the catalogue
  // has rows for layers 1..4 only.
  if (s.battle.fight_layer == 5) {
    EnemyState& e = s.enemy;
    e.enemy_body = satan_record.enemy_body;
    e.enemy_name = satan_record.enemy_name;
    e.enemy_hp = satan_record.enemy_hp;
    e.enemy_mp = satan_record.enemy_mp;
    e.enemy_attack = satan_record.enemy_attack;
    e.enemy_spell_name = satan_record.enemy_spell_name;
    e.enemy_spell_power = satan_record.enemy_spell_power;
    e.enemy_spell_effect = satan_record.enemy_spell_effect;
    e.enemy_spell_cost = satan_record.enemy_spell_cost;
    s.battle.enemy_kind = 0;
    return {finish_enemy_setup};
  }
  s.battle.enemy_kind = g.rt.draw(kEnemyKinds);
  return {enemy_setup};
}

Screen enemy_setup_from_accident(Game& g) {
  // The accident has already set enemy_kind 0 and the ghost's layer.
  g.state.battle.spell_redraw_flag = 0;
  return {enemy_setup};
}

Screen enemy_setup(Game& g) {
  roll_enemy(g.state, runtime_draw(g));
  if (enemy_row(g.state).option_count > 1) return {draw_enemy_spell};
  return {finish_enemy_setup};
}

Screen draw_enemy_spell(Game& g) {
  roll_enemy_spell(g.state, runtime_draw(g));
  return {finish_enemy_setup};
}

Screen finish_enemy_setup(Game& g) {
  // A redraw keeps the mark of the enemy as it was set up.
  if (g.state.battle.spell_redraw_flag == 1) return {battle_round};
  // The mark is a sixth of the starting health, rounded down: 125 gives 20.83, so 20.
  g.state.enemy.enemy_low_hp_mark = console::floor_single(g.state.enemy.enemy_hp / 6.0f);
  return {battle_round};
}

}  // namespace game
