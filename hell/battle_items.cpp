// Goods used in a fight: the battle's item list, swords struck from their
// slot, and the effects of every other good.
#include "game/screens.h"
#include "hell/fight.h"
#include "shop/items.h"

namespace game {

namespace {

// A sword is tossed on the use that brings its wear count to exactly 350.
constexpr float kSwordWearLimit = 350;
constexpr float kWandCost = 2;

// Runs once the held item is taken from a slot: shared effects first, then the code-specific ones.
// Every path hands the turn to the enemy, except code gk against a body of gho, which goes
// straight to enemy_defeated.
Screen battle_item_effect(Game& g) {
  GameState& s = g.state;
  const HeldItem& held = s.held;
  if (apply_shared_item_effect(g)) return {enemy_turn};
  if (held.item_code == "lw" || held.item_code == "ew") {
    if (attack_refused(g)) return {enemy_turn};
    if (held.item_code == "lw") {
      // lw adds the item's power to the player's attack, while ew hits with the item's power
      // alone. With attack 80 and power 50, lw deals 130 and ew deals 50.
      s.battle.attack_damage = s.player.attack_power + held.item_power;
      s.enemy.enemy_hp = s.enemy.enemy_hp - s.battle.attack_damage;
    } else {
      s.enemy.enemy_hp = s.enemy.enemy_hp - held.item_power;
    }
    g.rt.print({"emeny attacked!"});
  } else if (held.item_code == "gw") {
    // The wand costs 2 magic; with less, the turn passes to the enemy and no attack is made.
    if (s.player.mp < kWandCost) {
      g.rt.print({"not enough magic left to use wand!"});
      return {enemy_turn};
    }
    s.player.mp = s.player.mp - kWandCost;
    s.enemy.enemy_hp = s.enemy.enemy_hp - s.player.attack_power;
    g.rt.print({"emeny attacked!"});
  } else if (held.item_code == "gk") {
    if (s.enemy.enemy_body != "gho") {
      g.rt.print({"no effect!"});
      return {enemy_turn};
    }
    g.rt.print({"ghost vanquished!"});
    g.rt.pause(3);
    s.enemy.enemy_hp = 0;
    g.rt.step();
    return {enemy_defeated};
  }
  g.rt.step();
  return {enemy_turn};
}

Screen battle_use_slot(Game& g, PortalSlot& slot) {
  GameState& s = g.state;
  g.rt.cls();
  // Code mw is handled in place: it stays in its slot and wears. Every other code is copied into
  // held first.
  if (slot.item_code != "mw") {
    take_into_held(g, slot);
    // The wand stays; every other good leaves its slot, whatever it then does.
    if (slot.item_code != "gw") empty_slot(slot);
    g.rt.step();
    return {battle_item_effect};
  }
  if (attack_refused(g)) return {enemy_turn};
  slot.wear_count = slot.wear_count + 1;
  if (slot.wear_count == kSwordWearLimit) {
    empty_slot(slot);
    slot.wear_count = 0;
    g.rt.print({"the sword has gotten dull! it was tossed!"});
    return {enemy_turn};
  }
  s.battle.attack_damage = s.player.attack_power + slot.item_power;
  s.enemy.enemy_hp = s.enemy.enemy_hp - s.battle.attack_damage;
  g.rt.print({"enemy attacked!"});
  return {enemy_turn};
}

}  // namespace

Screen battle_item_screen(Game& g) {
  slot_list(g, SlotListUser::battle_items);
  const int slot = poll_slot_or_space(g);
  // A negative result returns to the round start with no item used.
  if (slot < 0) return {battle_round};
  return battle_use_slot(g, g.state.portal[slot]);
}

}  // namespace game
