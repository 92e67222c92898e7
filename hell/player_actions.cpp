// The player's bare-handed attack and spells in a fight.
#include <string>

#include "game/screens.h"
#include "hell/fight.h"
#include "hell/status_effects.h"

namespace game {

namespace {

constexpr const char* kTooTired = "you can't do this your too tired!";

}  // namespace

// Sleep is tested before the ghost body, so a sleeping player facing a ghost sees only the
// tiredness text.
bool attack_refused(Game& g) {
  if (g.state.player.status_effect == "sle") {
    g.rt.print({kTooTired});
    return true;
  }
  if (g.state.enemy.enemy_body == "gho") {
    g.rt.print({"this kind of enemy can't be attacked!"});
    return true;
  }
  return false;
}

Screen player_attack(Game& g) {
  EnemyState& e = g.state.enemy;
  // A refused blow still passes the turn to the enemy.
  if (attack_refused(g)) return {enemy_turn};
  // Only a "bod" body takes the blow; any other body that was not refused takes no damage, and the
  // turn still passes.
  if (e.enemy_body == "bod") {
    e.enemy_hp -= g.state.player.attack_power;
    g.rt.print({"enemy attacked!"});
    g.rt.pause(3);
  }
  return {enemy_turn};
}

Screen cast_player_spell(Game& g, int position) {
  PlayerState& p = g.state.player;
  EnemyState& e = g.state.enemy;
  const SpellSlot& spell = g.state.spells[static_cast<std::size_t>(position)];
  // Sleep costs the turn, while a revive spell or too little magic goes back to the round without
  // losing it.
  if (p.status_effect == "sle") {
    g.rt.print({kTooTired});
    return {enemy_turn};
  }
  if (spell.type_code == "rev") {
    g.rt.print({"you don't use a revive spell like this"});
    g.rt.pause(3);
    return {battle_round};
  }
  if (p.mp < spell.mp_cost) {
    g.rt.print({"you don't have enough magic power to use that spell"});
    g.rt.pause(3);
    return {battle_round};
  }
  g.rt.print({"player casts ", spell.name});

  const std::string& type = spell.type_code;
  if (type == "att") {
    p.mp -= spell.mp_cost;
    e.enemy_hp -= spell.power;
    g.rt.print({"enemy attacked!"});
  } else if (type == "hea") {
    p.mp -= spell.mp_cost;
    raise_to_max(p.hp, spell.power, p.max_hp);
    g.rt.print({"player healed!"});
  } else if (type == "abs") {
    p.mp -= spell.mp_cost;
    BattleState& b = g.state.battle;
    // Absorption is capped at the enemy's health: power 400 against 150 health takes 150.
    b.absorb_amount = spell.power > e.enemy_hp ? e.enemy_hp : spell.power;
    e.enemy_hp -= b.absorb_amount;
    raise_to_max(p.hp, b.absorb_amount, p.max_hp);
    g.rt.print({"enemy health absorbed!"});
  } else if (const StatusEffect* status = find_status_effect(type)) {
    p.mp -= spell.mp_cost;
    // The magic is already spent, so satan's refusal costs both the magic and the turn.
    if (type == "sle" && e.enemy_name == "satan") {
      g.rt.print({"satan does not sleep!"});
      return {enemy_turn};
    }
    e.enemy_status_effect = status->code;
    // The spell's power becomes the counter: the health poison takes each enemy turn, or the
    // number of enemy turns sleep or confusion lasts.
    e.enemy_status_counter = spell.power;
    g.rt.print({status->on_enemy});
  } else {
    // A free position or an unknown type: nothing happens, the menu polls on.
    return {battle_menu};
  }
  g.rt.pause(3);
  return {enemy_turn};
}

}  // namespace game
