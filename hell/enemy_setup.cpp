// The hell portal and the set-up of the enemy of a fight.
#include <array>
#include <string>

#include "game/screens.h"
#include "hell/enemy_generation.h"
#include "hell/fight.h"

namespace game {

namespace {

struct PortalLayer {
  const char* key;
  float layer;
  float level_gate;  // the layer is closed above this level; negative: never
  const char* closed_text;
};

// clang-format off
constexpr std::array<PortalLayer, 5> portal_layers{{
  // key, layer, closed above level, refusal
  {"1", 1, 6,  "layer 1 is closed! can't enter!"},
  {"2", 2, 12, "layer 2 is closed! can't enter!"},
  {"3", 3, -1, ""},
  {"4", 4, -1, ""},
  {"5", 5, -1, ""},
}};
// clang-format on

// Takes option o as the enemy's spell; false when its power is rejected.
bool take_spell_option(EnemyState& e, const EnemySpellOption& o, const EnemyDraw& draw) {
  e.enemy_spell_name = o.spell_name;
  e.enemy_spell_power = draw(o.power_max + 1);
  if (e.enemy_spell_power < o.power_min) return false;
  e.enemy_spell_effect = o.spell_effect;
  e.enemy_spell_cost = static_cast<float>(o.spell_cost);
  return true;
}

EnemyDraw runtime_draw(Game& g) {
  return [&g](int n) { return g.rt.draw(n); };
}

}  // namespace

const EnemyRow& enemy_row(const GameState& s) {
  const EnemyKind& kind = enemy_catalogue[static_cast<std::size_t>(s.battle.enemy_kind)];
  return kind.rows[static_cast<std::size_t>(s.battle.fight_layer) - 1];
}

void roll_enemy(GameState& s, const EnemyDraw& draw) {
  const EnemyKind& kind = enemy_catalogue[static_cast<std::size_t>(s.battle.enemy_kind)];
  const EnemyRow& row = enemy_row(s);
  EnemyState& e = s.enemy;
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
    if (row.option_count == 1 && !take_spell_option(e, row.spell_options[0], draw)) continue;
    return;
  }
}

void roll_enemy_spell(GameState& s, const EnemyDraw& draw) {
  const EnemyRow& row = enemy_row(s);
  for (;;) {
    s.battle.spell_type_roll = draw(row.option_count);
    const auto option = static_cast<std::size_t>(s.battle.spell_type_roll);
    if (take_spell_option(s.enemy, row.spell_options[option], draw)) return;
  }
}

Screen hell_portal(Game& g) {
  g.rt.cls();
  g.rt.print({"enter portal to hell and choose fighting layer"});
  g.rt.print({"1 - layer 1"});
  g.rt.print({"2 - layer 2"});
  g.rt.print({"3 - layer 3"});
  g.rt.print({"4 - layer 4"});
  g.rt.print({"5 - layer 5: fight satan"});
  g.rt.print({"space - back to main screen"});
  for (;;) {
    g.state.key = g.rt.inkey();
    if (g.state.key == " ") return {main_screen};
    for (const PortalLayer& p : portal_layers) {
      if (g.state.key != p.key) continue;
      if (p.level_gate >= 0 && g.state.player.level > p.level_gate) {
        g.rt.print({p.closed_text});
        g.rt.pause(5);
        return {main_screen};
      }
      g.state.battle.fight_layer = p.layer;
      return {start_fight};
    }
  }
}

Screen start_fight(Game& g) {
  GameState& s = g.state;
  s.battle.spell_redraw_flag = 0;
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
  g.state.enemy.enemy_low_hp_mark = console::floor_single(g.state.enemy.enemy_hp / 6.0f);
  return {battle_round};
}

}  // namespace game
