#pragma once
// The statuses a spell sets on either side of a fight, and how they wear off.
#include <array>
#include <string>

namespace game {

struct StatusEffect {
  const char* code;
  int color;              // of that side's line on the battle screen
  const char* on_player;  // printed when the enemy's spell sets it
  const char* on_enemy;   // printed when the player's spell sets it
};

// clang-format off
inline constexpr std::array<StatusEffect, 3> status_effects{{
  // code  colour  on the player                  on the enemy
  {"poi",  2,      "you have been poisoned!",     "enemy poisoned!"},
  {"sle",  3,      "you have been put to sleep!", "enemy falls asleep!"},
  {"con",  5,      "you have been confused!",     "enemy confused!"},
}};
// clang-format on

// The status of a code; nullptr for any other code, the empty one too.
inline const StatusEffect* find_status_effect(const std::string& code) {
  for (const StatusEffect& s : status_effects) {
    if (code == s.code) return &s;
  }
  return nullptr;
}

// One pass under a status: its counter goes down by one and the status ends
// at 0. True when it has ended.
inline bool count_down_status(std::string& status, float& counter) {
  counter -= 1;
  if (counter != 0) return false;
  status = "";
  return true;
}

}  // namespace game
