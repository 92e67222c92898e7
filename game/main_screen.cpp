// The hub: the main menu and its key loop with the store rebuild timer.
#include "game/main_screen.h"

#include <string>
#include <string_view>

#include "game/screens.h"

namespace game {

namespace {

constexpr const char* kDoubleRule = "=======================================";
constexpr const char* kSingleRule = "---------------------------------------";

// One menu key and the screen it leads to; main_key_loop returns the first match.
struct KeyJump {
  std::string_view key;
  Screen::Fn next;
};

// clang-format off
// key, next screen; compared in this order
constexpr KeyJump main_keys[] = {
  {"8", save_game},
  {"7", stats_screen},
  {"6", item_screen},
  {"1", choose_spell_type},
  {"2", check_spell_type},
  {"3", shop_gate},
  {"4", level_up},
  {"5", hell_portal},
};
// clang-format on

constexpr float kTicksPerRebuildStep = 2000;
// With 2000 ticks per step, a rebuild from progress 0 takes 100 × 2000 = 200000 passes of
// store_rebuild_tick.
constexpr float kRebuildSteps = 100;

}  // namespace

Screen main_screen(Game& g) {
  console::Runtime& rt = g.rt;
  rt.color(15, 0);
  rt.cls();
  rt.print({"create 3 spells"});
  rt.print({"1 - choose type"});
  rt.print({"2 - choose power and build spell"});
  rt.print({kDoubleRule});
  for (int i = 0; i < kSpellSlots; ++i) {
    const SpellSlot& spell = g.state.spells[i];
    rt.print({"spell " + std::to_string(i + 1) + ":", spell.name, "|type:", spell.type_label,
              " needs:", spell.mp_cost, "MP"});
  }
  rt.print({kDoubleRule});
  rt.print({"3 - go to shop"});
  rt.print({"4 - level up | total blessings", g.state.player.blessings});
  rt.print({kDoubleRule});
  rt.print({kSingleRule});
  rt.print({"5 - start battle"});
  rt.print({"========6 - check or use items========="});
  rt.print({"========7 - check other stats=========="});
  rt.print({"8 - save game"});
  // Control stays in the key loop until a menu key arrives; any other key is read and ignored.
  return main_key_loop(g);
}

Screen main_key_loop(Game& g) {
  for (;;) {
    // The timer advances once per poll, before each key read, so it keeps running while the menu
    // waits.
    store_rebuild_tick(g.state.store);
    g.state.key = g.rt.inkey();
    for (const KeyJump& jump : main_keys) {
      if (g.state.key == jump.key) return {jump.next};
    }
  }
}

void store_rebuild_tick(StoreState& store) {
  // Only a value of exactly 1 counts as demolished; any other value leaves the timer untouched.
  if (store.store_demolished != 1) return;
  store.store_rebuild_ticks += 1;
  // This is an equality test, so a tick count already above 2000 keeps growing and never triggers
  // a step.
  if (store.store_rebuild_ticks == kTicksPerRebuildStep) {
    store.store_rebuild_progress += 1;
    store.store_rebuild_ticks = 0;
  }
  // Only exact equality ends the rebuild, so a stored progress past 100 never does.
  if (store.store_rebuild_progress == kRebuildSteps) {
    // Clearing progress lets a later demolition rebuild from zero.
    store.store_demolished = 0;
    store.store_rebuild_progress = 0;
  }
}

}  // namespace game
