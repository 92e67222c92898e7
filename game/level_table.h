#pragma once
// The 24 levels above level 0: what a player needs to reach each one and what
// it gives.
#include <array>
#include <string_view>

namespace game {

struct LevelRow {
  float blessings = 0;    // reached when the blessings are at least this
  float base_health = 0;  // max_hp without the armour's bonus
  float max_mp = 0;
  float defense_power = 0;
  float attack_power = 0;
  std::string_view line;  // printed when the level is reached
};

// Base health of level 0, a new player's max_hp.
inline constexpr float kLevel0BaseHealth = 500;

// clang-format off
// row n is level n + 1
inline constexpr std::array<LevelRow, 24> level_table{{
  //  blessings  health   max_mp  defense  attack  line
  {     40,        700,    180,      30,     130,  "level up! to level 1!"},
  {     90,       1000,    200,      60,     220,  "level up! to level 2!"},
  {    130,       1400,    230,     130,     310,  "level up! to level 3!"},
  {    160,       1700,    260,     170,     360,  "level up! to level 4!"},
  {    180,       2100,    280,     200,     410,  "level up! to level 5!"},
  {    210,       2400,    310,     230,     500,  "level up! to level 6!"},
  {    250,       2900,    450,     270,     600,  "level up! to level 7!"},
  {    330,       3500,    400,     300,     900,  "level up! to level 8!"},
  {    360,       4200,    430,     340,    1100,  "level up! to level 9!"},
  {    410,       5000,    470,     380,    1300,  "level up! to level 10!"},
  {    440,       5600,    500,     400,    2000,  "level up! to level 11!"},
  {    480,       6000,    530,     450,    2000,  "level up! to level 12!"},
  {    550,       7000,    560,     500,    2300,  "level up! to level 13!"},
  {    580,       8600,    600,     530,    4000,  "level up! to level 14!"},
  {    600,       9000,    750,     580,    4400,  "level up! to level 15!"},
  {    650,      10000,    900,     600,    5100,  "level up! to level 16!"},
  {    700,      14000,   1000,     650,    7000,  "level up! to level 17!"},
  {    770,      16000,   1000,     750,    9000,  "level up! to level 18!"},
  {    810,      18000,   1500,     900,   11000,  "level up! to level 19!"},
  {    880,      20000,   1700,    1200,   15000,  "level up! to level 20!"},
  {    960,      25000,   2000,    1200,   20000,  "level up! to level 21!"},
  {   1050,      32000,   2200,    2300,   25000,  "level up! to level 22!"},
  {   1120,      40000,   2500,    2600,   28000,  "level up! to level 23!"},
  {   1200,      45000,   3000,    3000,   34000,  "level up! to level max (24)!"},
}};
// clang-format on

}  // namespace game
