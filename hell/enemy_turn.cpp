// The enemy's side of a fight and the victory.
#include <array>

#include "game/screens.h"
#include "hell/enemy_generation.h"
#include "hell/fight.h"
#include "hell/status_effects.h"

namespace game {

namespace {

// clang-format off
// Gold won by gold_reward_roll 0..17.
constexpr std::array<float, 18> gold_reward_table{
  500, 500, 500, 500,       // 0..3
  700, 700, 700, 700,       // 4..7
  900, 900,                 // 8, 9
  1400,                     // 10
  3200,                     // 11
  300, 300, 300, 300, 300, 300,  // 12..17
};

struct LayerBlessings {
  float fight_layer;
  float blessings;
};
// Layers 1..4 give as many blessings as the layer number; layer 5 has no row and adds none.
constexpr std::array<LayerBlessings, 4> blessings_by_layer{{{1, 1}, {2, 2}, {3, 3}, {4, 4}}};
// clang-format on

constexpr float kArmorLife = 1400;  // physical attacks a worn armour takes

}  // namespace

Screen enemy_turn(Game& g) {
  EnemyState& e = g.state.enemy;
  // Poison takes the whole counter from health each turn; this screen does not count poison down.
  if (e.enemy_status_effect == "poi") {
    e.enemy_hp -= e.enemy_status_counter;
    g.rt.print({"enemy is hurt by poison!"});
  }
  if (e.enemy_status_effect == "con") {
    // draw(3) gives 0..2, so one turn in three the confused enemy strikes itself with its own
    // attack.
    g.state.battle.confusion_roll = g.rt.draw(3);
    if (g.state.battle.confusion_roll == 2) {
      e.enemy_hp -= e.enemy_attack;
      g.rt.print({"enemy hurt itself in confusion!"});
    }
    count_down_status(e.enemy_status_effect, e.enemy_status_counter);
  }
  // Defeat is checked after poison and confusion damage, so either can end the fight before the
  // enemy acts.
  if (e.enemy_hp <= 0) return {enemy_defeated};
  if (e.enemy_status_effect == "sle") return {enemy_asleep};
  return {enemy_cast};
}

Screen enemy_defeated(Game& g) {
  g.rt.color(15);
  g.rt.pause(3);
  g.rt.cls();
  if (g.state.enemy.enemy_name == "satan") return {ending};
  return {victory_rewards};
}

Screen victory_rewards(Game& g) {
  PlayerState& p = g.state.player;
  BattleState& b = g.state.battle;
  g.rt.print({"enemy is defeated!"});
  // The roll 0..17 indexes the table: roll 11 gives 3200 gold, rolls 12..17 give 300.
  b.gold_reward_roll = g.rt.draw(static_cast<int>(gold_reward_table.size()));
  p.gold += gold_reward_table[static_cast<std::size_t>(b.gold_reward_roll)];
  g.rt.print({"earned some gold!"});
  for (const LayerBlessings& l : blessings_by_layer) {
    if (b.fight_layer == l.fight_layer) p.blessings += l.blessings;
  }
  g.rt.print({"earned some blessings + !!"});
  g.rt.print({"press any key to continue!"});
  // The status is cleared so the next enemy does not begin its fight with it.
  g.state.enemy.enemy_status_effect = "";
  g.rt.pause();
  return {main_screen};
}

Screen enemy_asleep(Game& g) {
  EnemyState& e = g.state.enemy;
  g.rt.print({"enemy is asleep, he can't fight"});
  // A sleeping enemy loses its turn, and each lost turn counts the sleep down by one.
  count_down_status(e.enemy_status_effect, e.enemy_status_counter);
  g.rt.pause(3);
  return {player_turn};
}

Screen enemy_cast(Game& g) {
  EnemyState& e = g.state.enemy;
  PlayerState& p = g.state.player;
  BattleState& b = g.state.battle;
  if (e.enemy_mp <= 0) return {enemy_physical_attack};
  // Casting needs magic above 0 and at least the spell's cost; then only draw(6) giving 5 casts,
  // one chance in six.
  if (e.enemy_mp < e.enemy_spell_cost) return {enemy_physical_attack};
  b.enemy_cast_roll = g.rt.draw(6);
  if (b.enemy_cast_roll != 5) return {enemy_physical_attack};

  e.enemy_mp -= e.enemy_spell_cost;
  g.rt.print({"enemy casts ", e.enemy_spell_name, " spell"});
  const std::string& effect = e.enemy_spell_effect;
  if (effect == "hea") {
    e.enemy_hp += e.enemy_spell_power;
    g.rt.print({"enemy is healed"});
  } else if (effect == "att") {
    p.hp -= e.enemy_spell_power;
    g.rt.print({"player attacked"});
  } else if (effect == "abs") {
    // Absorption is capped at the player's health: power 300 against 120 health takes 120, leaving
    // the player at 0 and adding 120 to the enemy.
    b.absorbed_from_player = e.enemy_spell_power > p.hp ? p.hp : e.enemy_spell_power;
    p.hp -= b.absorbed_from_player;
    e.enemy_hp += b.absorbed_from_player;
    g.rt.print({"your health has been absorbed!"});
  } else if (const StatusEffect* status = find_status_effect(effect)) {
    p.status_effect = status->code;
    // The spell's power becomes the status counter: for poison the health lost each turn, for
    // sleep and confusion the turns it lasts.
    p.status_counter = e.enemy_spell_power;
    g.rt.print({status->on_player});
  }
  g.rt.pause(5);
  return {spell_redraw};
}

Screen spell_redraw(Game& g) {
  BattleState& b = g.state.battle;
  // Flag 1 makes finish_enemy_setup keep the enemy's current low-health mark when it is reached
  // again through draw_enemy_spell.
  b.spell_redraw_flag = 1;
  const float layer = b.fight_layer;
  // Layer 5 has no catalogue row, so enemy_row is only consulted for layers 1..4; a row with a
  // choice of spells draws a new spell after every cast.
  const bool catalogue_layer = layer == 1 || layer == 2 || layer == 3 || layer == 4;
  if (catalogue_layer && enemy_row(g.state).option_count > 1) return {draw_enemy_spell};
  return {player_turn};
}

Screen enemy_physical_attack(Game& g) {
  PlayerState& p = g.state.player;
  BattleState& b = g.state.battle;
  g.rt.print({"enemy attacks"});
  if (!p.armor_name.empty()) {
    p.armor_wear += 1;
    // Every enemy physical attack wears worn armour by one; when the count reaches kArmorLife the
    // armour's health bonus comes off the maximum and health is cut to the new maximum.
    if (p.armor_wear == kArmorLife) {
      p.max_hp -= p.armor_hp_bonus;
      if (p.hp > p.max_hp) p.hp = p.max_hp;
      p.armor_name = "";
      p.armor_hp_bonus = 0;
      p.armor_wear = 0;
      g.rt.print({"Your armor has worn out! armor was tossed!"});
    }
  }
  b.enemy_hit_damage = g.state.enemy.enemy_attack - p.defense_power;
  // Damage is attack minus defence, floored at 0: attack 500 against defence 650 deals nothing.
  if (b.enemy_hit_damage < 0) b.enemy_hit_damage = 0;
  p.hp -= b.enemy_hit_damage;
  g.rt.pause(5);
  return {player_turn};
}

}  // namespace game
