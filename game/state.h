/*
 * Holds the game state in plain structs grouped by concern, all reached through one GameState that
 * screens share via Game. Player, store and battle fields are floats that screens read and write
 * directly. The spell and portal arrays are sized by kSpellSlots and kPortalSlots. raise_to_max is
 * the file's only helper, a capped addition.
 */
#pragma once
// The one game state of a run. Numbers are 32-bit floats, texts byte strings;
// everything starts at 0 and empty.
#include <array>
#include <string>

namespace game {

struct SaveFiles {
  std::string save_name;
  std::string text_save_path;
  std::string binary_save_path;
};

struct PlayerState {
  float level = 0;
  float hp = 0;
  float max_hp = 0;
  float mp = 0;
  float max_mp = 0;
  float attack_power = 0;
  float defense_power = 0;
  float gold = 0;
  float blessings = 0;
  std::string armor_name;
  float armor_hp_bonus = 0;
  float armor_wear = 0;
  std::string status_effect;
  float status_counter = 0;
};

// Raises value by amount, or to maximum when the sum passes it.
inline void raise_to_max(float& value, float amount, float maximum) {
  // Compares the sum, not the value, against the cap. Value 90 with amount 20 and maximum 100
  // gives 100, and amount 5 gives 95. A value of 120 with amount 0 is pulled down to 100.
  if (amount + value > maximum) {
    value = maximum;
  } else {
    value = value + amount;
  }
}

struct SpellSlot {
  std::string name;
  std::string type_code;
  std::string type_label;
  float power = 0;
  float mp_cost = 0;
};

struct PortalSlot {
  std::string item_name;
  std::string item_code;
  float item_power = 0;
  float wear_count = 0;
};

struct HeldItem {
  std::string item_name;
  std::string item_code;
  float item_power = 0;
};

struct SpellDraft {
  std::string type_code;
  std::string type_label;
  float base_cost = 0;
  float power = 0;
  float power_cost = 0;
  float random_roll = 0;
  float random_cost = 0;
  float mp_cost = 0;
  std::string name;
  std::string confirm;
};

struct StoreState {
  // Read by store_rebuild_tick as a flag: exactly 1 means the store is demolished and rebuilding.
  float store_demolished = 0;
  float store_rebuild_progress = 0;
  // Counts timer passes within the current rebuild step. The save walk never writes it, so it
  // restarts at 0 on each run.
  float store_rebuild_ticks = 0;
  float store_incense = 0;
  float haze_fg_color = 0;
  float haze_bg_color = 0;
  float accident_roll = 0;
};

struct EnemyState {
  std::string enemy_body;
  std::string enemy_name;
  float enemy_hp = 0;
  float enemy_mp = 0;
  float enemy_attack = 0;
  std::string enemy_spell_name;
  float enemy_spell_power = 0;
  std::string enemy_spell_effect;
  float enemy_spell_cost = 0;
  float enemy_low_hp_mark = 0;
  std::string enemy_status_effect;
  float enemy_status_counter = 0;
};

struct BattleState {
  float fight_layer = 0;
  float enemy_kind = 0;
  float spell_redraw_flag = 0;
  float spell_type_roll = 0;
  float confusion_roll = 0;
  float escape_difficulty = 0;
  float escape_roll = 0;
  float absorb_amount = 0;
  float attack_damage = 0;
  float gold_reward_roll = 0;
  float enemy_cast_roll = 0;
  float absorbed_from_player = 0;
  float enemy_hit_damage = 0;
};

constexpr int kSpellSlots = 3;
constexpr int kPortalSlots = 24;
// The letter of each portal slot, in slot order.
constexpr char kSlotKeys[kPortalSlots + 1] = "qwertyuiopasdfghjklzxcvb";

struct GameState {
  SaveFiles save_files;
  PlayerState player;
  std::array<SpellSlot, kSpellSlots> spells;
  std::array<PortalSlot, kPortalSlots> portal;
  HeldItem held;
  SpellDraft draft;
  StoreState store;
  EnemyState enemy;
  BattleState battle;
  std::string key;
  float end_input = 0;
};

}  // namespace game
