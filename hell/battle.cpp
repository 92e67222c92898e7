// The player's side of a fight: round start, status effects, revive and
// defeat, the battle screen with its menu, and the escape.
#include <array>

#include "game/screens.h"
#include "hell/enemy_catalogue.h"
#include "hell/fight.h"
#include "hell/status_effects.h"

namespace game {

namespace {

// Colour of a side's line by its status code.
int status_color(const std::string& status) {
  const StatusEffect* effect = find_status_effect(status);
  return effect != nullptr ? effect->color : 15;
}

constexpr int kLowHealthColor = 4;

// clang-format off
// One escape in d: d by level band (rows) and layer 1..5 (columns).
constexpr std::array<std::array<int, 5>, 5> escape_table{{
  {1, 3, 6, 9, 12},  // level 0..3
  {1, 2, 4, 6, 9},   // level 4..7
  {1, 2, 3, 5, 7},   // level 8..11
  {1, 1, 2, 4, 6},   // level 12..17
  {1, 1, 1, 3, 5},   // level above 17
}};
// clang-format on

// The row of escape_table for a level; -1 for none (a negative level).
int escape_band(float level) {
  if (level >= 0 && level < 4) return 0;
  if (level >= 4 && level < 8) return 1;
  if (level >= 8 && level < 12) return 2;
  if (level >= 12 && level <= 17) return 3;
  if (level > 17) return 4;
  return -1;
}

}  // namespace

Screen battle_round(Game& g) {
  if (g.state.battle.enemy_kind == kPsychopathKind) return {enemy_turn};
  return {player_turn};
}

Screen player_turn(Game& g) {
  PlayerState& p = g.state.player;
  if (p.status_effect == "con") {
    g.state.battle.confusion_roll = g.rt.draw(3);
    if (g.state.battle.confusion_roll == 2) {
      p.hp -= p.attack_power;
      g.rt.print({"player hurt itself in confusion!"});
      g.rt.pause(3);
    }
    if (count_down_status(p.status_effect, p.status_counter)) return {battle_round};
  }
  if (p.status_effect == "poi") {
    p.hp -= p.status_counter;
    g.rt.print({"player is hurt by poison!"});
    g.rt.pause(3);
  }
  // Only health at or below 0 ends the turn here; a health that is not a
  // number (an edited save) goes on to the battle screen.
  if (!(p.hp <= 0)) return {battle_screen};
  g.rt.color(15);
  return {revive_player};
}

// The first revive spell brings the player back when there is magic enough
// for it; without one the player is defeated.
Screen revive_player(Game& g) {
  PlayerState& p = g.state.player;
  const SpellSlot* revive = nullptr;
  for (const SpellSlot& spell : g.state.spells) {
    if (spell.type_code == "rev") {
      revive = &spell;
      break;
    }
  }
  if (revive == nullptr || p.mp < revive->mp_cost) return {player_defeated};
  p.mp -= revive->mp_cost;
  p.hp = revive->power > p.max_hp ? p.max_hp : revive->power;
  if (p.hp <= 0) return {player_defeated};
  g.rt.print({"player was near defeat then revived by revive spell!!"});
  g.rt.pause(5);
  return {battle_screen};
}

Screen player_defeated(Game& g) {
  PlayerState& p = g.state.player;
  g.rt.print({"player was defeated..."});
  p.hp = p.max_hp;
  p.mp = p.max_mp;
  g.state.enemy.enemy_status_effect = "";
  g.rt.pause(5);
  return {main_screen};
}

Screen battle_screen(Game& g) {
  PlayerState& p = g.state.player;
  EnemyState& e = g.state.enemy;
  if (p.mp < 0) p.mp = 0;
  if (e.enemy_mp < 0) e.enemy_mp = 0;
  g.rt.cls();
  g.rt.color(15);

  int enemy_color = status_color(e.enemy_status_effect);
  if (e.enemy_hp <= e.enemy_low_hp_mark) enemy_color = kLowHealthColor;
  g.rt.color(enemy_color);
  g.rt.print({"enemy demon: ", e.enemy_name, "|| hp:", e.enemy_hp, "| mp:", e.enemy_mp,
              "| ap:", e.enemy_attack});

  int player_color = status_color(p.status_effect);
  if (p.hp <= console::floor_single(p.max_hp / 6.0f)) player_color = kLowHealthColor;
  g.rt.color(player_color);
  g.rt.print({"player-level:", p.level, "|| hp: (", p.hp, "/", p.max_hp, ") | mp: (", p.mp, "/",
              p.max_mp, ") | ap:", p.attack_power, "|| dp:", p.defense_power});

  if (p.status_effect == "sle") {
    g.rt.print({"player is asleep, can't fight"});
    if (count_down_status(p.status_effect, p.status_counter)) return {battle_round};
  }

  g.rt.print({"1 - attack"});
  g.rt.print({"2 - use an item"});
  const char* spell_keys[kSpellSlots] = {"3 - use spell: ", "4 - use spell: ", "5 - use spell: "};
  for (int k = 0; k < kSpellSlots; ++k) {
    const SpellSlot& spell = g.state.spells[k];
    g.rt.print({spell_keys[k], spell.name, " needs:", spell.mp_cost, "MP"});
  }
  g.rt.print({"6 - try to take exit portal"});
  return {battle_menu};
}

Screen battle_menu(Game& g) {
  // Keys buffered earlier in the round (to cut a pause short) count too.
  for (;;) {
    const std::string key = g.rt.inkey();
    g.state.key = key;
    if (key == "6") return {try_escape};
    if (key == "1") return {player_attack};
    if (key == "2") return {battle_item_screen};
    if (key == "3") return cast_player_spell(g, 0);
    if (key == "4") return cast_player_spell(g, 1);
    if (key == "5") return cast_player_spell(g, 2);
  }
}

Screen try_escape(Game& g) {
  BattleState& b = g.state.battle;
  const int band = escape_band(g.state.player.level);
  if (band >= 0) {
    b.escape_difficulty = static_cast<float>(
        escape_table[static_cast<std::size_t>(band)][static_cast<std::size_t>(b.fight_layer) - 1]);
  }
  b.escape_roll = g.rt.draw(static_cast<int>(b.escape_difficulty));
  if (b.escape_roll == 0) {
    g.rt.print({"got away safely!"});
    g.state.enemy.enemy_status_effect = "";
    g.rt.pause(5);
    return {main_screen};
  }
  g.rt.print({"can't escape!!"});
  g.rt.pause(3);
  return {enemy_turn};
}

}  // namespace game
