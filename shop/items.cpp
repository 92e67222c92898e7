// The item screen, the slot list and the item effects used in and out of fights.
#include "shop/items.h"

#include <array>
#include <string_view>

#include "game/screens.h"

namespace game {

namespace {

// Slots 0..11 go in the left column; slot i from 12 on is printed at row i-11, column 30, so slot
// 12 starts row 1.
constexpr int kLeftColumnSlots = 12;

enum class EffectKind { restore_hp, full_hp, restore_mp, full_mp, cure };

// Matched by item_code; cured_status is read only for the cure kind.
struct ItemEffect {
  std::string_view item_code;
  EffectKind kind;
  std::string_view cured_status;  // for cures
  std::string_view text;
};

// clang-format off
constexpr std::array<ItemEffect, 7> item_effects{{
  // item_code  kind                     cured   text
  {"hp",   EffectKind::restore_hp, "",    "health restored!"},
  {"fhp",  EffectKind::full_hp,    "",    "health fully restored!"},
  {"mp",   EffectKind::restore_mp, "",    "magic power restored!"},
  {"fmp",  EffectKind::full_mp,    "",    "magic power fully restored!"},
  {"dot",  EffectKind::cure,       "poi", "you have been cured!"},
  {"wke",  EffectKind::cure,       "sle", "you wake up!"},
  {"ncon", EffectKind::cure,       "con", "you are relieved!"},
}};
// clang-format on

constexpr std::string_view battle_only_codes[] = {"mw", "lw", "ew", "gw"};

// Runs after use_portal_slot has emptied the slot; the effect's text stays up for the pause before
// the list is drawn again.
Screen apply_item_effect(Game& g) {
  apply_shared_item_effect(g);
  g.rt.pause(5);
  return {item_screen};
}

Screen use_portal_slot(Game& g, PortalSlot& slot) {
  // The good is copied into held first so its code can be tested; a battle-only good leaves the
  // slot as it was.
  take_into_held(g, slot);
  for (std::string_view code : battle_only_codes) {
    if (g.state.held.item_code == code) {
      g.rt.print({"this item can only be used in battle!"});
      g.rt.pause(5);
      return {item_screen};
    }
  }
  // Any other good is used up here, before its effect runs; a code with no row in item_effects,
  // such as armour, empties the slot and apply_shared_item_effect prints nothing.
  empty_slot(slot);
  g.rt.step();
  return {apply_item_effect};
}

}  // namespace

int slot_of_key(const std::string& key) {
  // Only a single-character key can name a slot; its index in kSlotKeys is the slot, -1 otherwise.
  if (key.size() != 1) return -1;
  for (int i = 0; i < kPortalSlots; ++i) {
    if (key[0] == kSlotKeys[i]) return i;
  }
  return -1;
}

int poll_slot_or_space(Game& g) {
  // Other keys are ignored and the poll goes on until space, which gives -1, or a slot key.
  for (;;) {
    g.state.key = g.rt.inkey();
    if (g.state.key == " ") return -1;
    const int slot = slot_of_key(g.state.key);
    if (slot >= 0) return slot;
  }
}

void take_into_held(Game& g, const PortalSlot& slot) {
  g.state.held.item_name = slot.item_name;
  g.state.held.item_code = slot.item_code;
  g.state.held.item_power = slot.item_power;
}

void empty_slot(PortalSlot& slot) {
  slot.item_name.clear();
  slot.item_code.clear();
  slot.item_power = 0;
}

void slot_list(Game& g, SlotListUser user) {
  const bool put = user == SlotListUser::put_screen;
  g.rt.cls();
  g.rt.print({put ? "put where in portal" : "select place in portal"});
  for (int i = 0; i < kPortalSlots; ++i) {
    if (i >= kLeftColumnSlots) g.rt.locate(i - kLeftColumnSlots + 1, 30);
    // The put screen's label has no space after the dash.
    const std::string label = std::string(1, kSlotKeys[i]) + (put ? " -" : " - ");
    g.rt.print({label, g.state.portal[i].item_name});
  }
  if (put) {
    // The put screen stops with the cursor at row 13 and prints no key help.
    g.rt.locate(13, 1);
    return;
  }
  g.rt.locate(14, 1);
  g.rt.print({"======press the corresponding letter to select item====="});
  g.rt.print({user == SlotListUser::item_screen
                  ? "============press space to go to main screen============"
                  : "================press space to go back=================="});
}

// Only the first row whose code matches the held good acts; false means no row matched and nothing
// was printed.
bool apply_shared_item_effect(Game& g) {
  PlayerState& player = g.state.player;
  const HeldItem& held = g.state.held;
  for (const ItemEffect& effect : item_effects) {
    if (held.item_code != effect.item_code) continue;
    std::string_view text = effect.text;
    switch (effect.kind) {
      case EffectKind::restore_hp: raise_to_max(player.hp, held.item_power, player.max_hp); break;
      case EffectKind::full_hp: player.hp = player.max_hp; break;
      case EffectKind::restore_mp: raise_to_max(player.mp, held.item_power, player.max_mp); break;
      case EffectKind::full_mp: player.mp = player.max_mp; break;
      case EffectKind::cure:
        // A cure clears only its own status; any other status is left and "no effect!" is shown
        // instead, and the status counter is untouched in both cases.
        if (player.status_effect == effect.cured_status) {
          player.status_effect.clear();
        } else {
          text = "no effect!";
        }
        break;
    }
    g.rt.print({std::string(text)});
    return true;
  }
  return false;
}

Screen item_screen(Game& g) {
  slot_list(g, SlotListUser::item_screen);
  const int slot = poll_slot_or_space(g);
  if (slot < 0) return {main_screen};
  return use_portal_slot(g, g.state.portal[slot]);
}

}  // namespace game
