// The spell workshop: a spell type, then power, cost, name and position.
#include <array>
#include <string_view>

#include "game/screens.h"

namespace game {

namespace {

// A spell power strictly above `threshold` costs `power_cost` extra magic points.
struct PowerTier {
  float threshold = 0;
  float power_cost = 0;
};

// One entry of the type menu. Only the first tier_count entries of power_tiers are read; the rest
// stay zero.
struct SpellType {
  std::string_view type_key;
  std::string_view type_code;
  std::string_view type_label;
  float base_cost = 0;
  std::string_view power_prompt;
  float max_power = 0;
  std::array<PowerTier, 8> power_tiers{};  // increasing thresholds
  int tier_count = 0;
};

// clang-format off
constexpr std::array<SpellType, 7> spell_type_table{{
  // type_key code   label           base  power_prompt                     max    power_tiers (threshold, power_cost)
  {"1", "hea", "healing",      10, "enter power level (1 - 10000)", 10000,
   {{{500, 5}, {750, 10}, {1000, 20}, {1500, 40}, {2500, 50}, {4000, 60}, {5000, 65}, {7000, 70}}}, 8},
  {"2", "rev", "reviving",     75, "enter powel level (1 - 1000)",  1000,
   {{{100, 5}, {300, 25}, {500, 35}, {700, 50}}}, 4},
  {"3", "att", "attacking",    25, "enter power level (1 - 10000)", 10000,
   {{{500, 5}, {750, 10}, {1000, 20}, {1500, 40}, {2500, 50}, {4000, 60}, {5000, 65}, {7000, 70}}}, 8},
  {"4", "poi", "poisoning",    35, "enter power level (1 - 500)",   500,
   {{{80, 5}, {110, 15}, {170, 20}, {300, 35}}}, 4},
  {"5", "abs", "absorbing",    35, "enter power level (1 - 800)",   800,
   {{{80, 5}, {110, 15}, {170, 20}, {300, 35}, {650, 40}}}, 5},
  {"6", "sle", "put to sleep", 25, "enter power level (1 - 22)",    22,
   {{{3, 25}, {7, 30}, {9, 45}, {13, 55}, {17, 75}}}, 5},
  {"7", "con", "confusing",    50, "enter power level (1 - 22)",    22,
   {{{3, 5}, {7, 10}, {9, 15}, {13, 25}, {17, 35}}}, 5},
}};
// clang-format on

// The random add-on for a roll of 0, 1, 2 or 3.
constexpr std::array<float, 4> random_costs = {0, 5, 5, 10};

// Finds the table row by the draft's type_code. It returns null for an empty code or a code not in
// the table, which enter_spell_power turns into a return to the main screen.
const SpellType* draft_type(const SpellDraft& draft) {
  for (const SpellType& type : spell_type_table) {
    if (draft.type_code == type.type_code) return &type;
  }
  return nullptr;
}

// Declared ahead because enter_spell_power sends a power above the type's maximum back to it.
Screen spell_build_gate(Game& g);

// Prints each position with its current spell name, then polls until a single character from '1'
// up to '0' + kSpellSlots arrives. An occupied position pauses 3 s, clears and starts this screen
// again. The draft is copied field by field and left as it is, so its type stays chosen for the
// next check_spell_type.
Screen place_spell(Game& g) {
  g.rt.print({"choose position"});
  for (int i = 0; i < kSpellSlots; ++i) {
    g.rt.print({std::to_string(i + 1) + " - ", g.state.spells[i].name});
  }
  int position = -1;
  while (position < 0) {
    g.state.key = g.rt.inkey();
    const std::string& key = g.state.key;
    if (key.size() == 1 && key[0] >= '1' && key[0] < '1' + kSpellSlots) position = key[0] - '1';
  }
  SpellSlot& spell = g.state.spells[position];
  if (!spell.name.empty()) {
    g.rt.print({"a spell is already in that position choose another"});
    g.rt.pause(3);
    g.rt.cls();
    return {place_spell};
  }
  const SpellDraft& draft = g.state.draft;
  spell.name = draft.name;
  spell.power = draft.power;
  spell.type_code = draft.type_code;
  spell.type_label = draft.type_label;
  spell.mp_cost = draft.mp_cost;
  g.rt.print({"congrats! spell created!"});
  g.rt.pause(3);
  return {main_screen};
}

// Any answer other than exactly "y" clears the screen and asks for the name again, overwriting
// draft.name.
Screen name_spell(Game& g) {
  SpellDraft& draft = g.state.draft;
  g.rt.cls();
  g.rt.print({"the magic power cost for this spell is", draft.mp_cost, ":MP ."});
  g.rt.ask("enter name for spell", draft.name);
  g.rt.ask("are you sure you want to name it this (y=yes)", draft.confirm);
  if (draft.confirm == "y") return {place_spell};
  return {name_spell};
}

// The roll indexes random_costs. Example: attacking has base 25, and power 800 passes the 500 and
// 750 thresholds, giving a power cost of 10. A roll of 3 adds 10, so mp_cost is 45.
Screen compute_spell_cost(Game& g) {
  SpellDraft& draft = g.state.draft;
  draft.random_roll = g.rt.draw(4);
  draft.random_cost = random_costs[static_cast<std::size_t>(draft.random_roll)];
  draft.mp_cost = draft.base_cost + draft.power_cost + draft.random_cost;
  g.rt.step();
  return {name_spell};
}

// A power above max_power goes back through spell_build_gate, which clears the screen and asks
// again.
Screen enter_spell_power(Game& g) {
  SpellDraft& draft = g.state.draft;
  const SpellType* type = draft_type(draft);
  if (type == nullptr) return {main_screen};
  g.rt.ask(std::string(type->power_prompt), draft.power);
  if (draft.power > type->max_power) return {spell_build_gate};
  // A power equal to a threshold stays in the tier below it.
  draft.power_cost = 0;
  // The thresholds increase, so the last one passed wins. For reviving, power 300 is not above 300
  // and stays at cost 5, while 301 costs 25.
  for (int i = 0; i < type->tier_count; ++i) {
    if (type->power_tiers[i].threshold < draft.power)
      draft.power_cost = type->power_tiers[i].power_cost;
  }
  g.rt.step();
  return {compute_spell_cost};
}

// The workshop is refused only when every spell slot has a name; otherwise the power prompt
// follows on a cleared screen.
Screen spell_build_gate(Game& g) {
  bool all_full = true;
  for (const SpellSlot& spell : g.state.spells) all_full = all_full && !spell.name.empty();
  if (all_full) {
    g.rt.print({"all spell positions are full can't create a new spell"});
    g.rt.pause(3);
    return {main_screen};
  }
  g.rt.cls();
  return {enter_spell_power};
}

}  // namespace

// Keys not in the table are ignored. A type key stores the code, label and base cost, then reopens
// this same screen, which shows the new label in its "===" line. Only "8" leaves.
Screen choose_spell_type(Game& g) {
  SpellDraft& draft = g.state.draft;
  g.rt.cls();
  g.rt.print({"====choose type============="});
  for (const SpellType& type : spell_type_table) {
    g.rt.print({std::string(type.type_key) + " - " + std::string(type.type_label)});
  }
  g.rt.print({"===", draft.type_label, "============="});
  g.rt.print({"----------------------------"});
  g.rt.print({"8 - back to main screen"});
  for (;;) {
    g.state.key = g.rt.inkey();
    if (g.state.key == "8") return {main_screen};
    for (const SpellType& type : spell_type_table) {
      if (g.state.key != type.type_key) continue;
      draft.type_code = std::string(type.type_code);
      draft.type_label = std::string(type.type_label);
      draft.base_cost = type.base_cost;
      g.rt.step();
      return {choose_spell_type};
    }
  }
}

// An empty type_code means no type was picked on the type screen.
Screen check_spell_type(Game& g) {
  if (g.state.draft.type_code.empty()) {
    g.rt.print({"enter a spell type first!"});
    g.rt.pause(3);
    return {main_screen};
  }
  return {spell_build_gate};
}

}  // namespace game
