#pragma once
// The shop's fixed goods catalogue.
#include <array>
#include <string_view>

namespace game {

struct ShopGood {
  std::string_view shop_key;
  std::string_view item_name;
  float price = 0;
  std::string_view item_code;
  float item_power = 0;
};

// clang-format off
// In the order of the shop's key tests and of the price board: the first 15
// fill the board's left half, the last 12 its right half.
inline constexpr std::array<ShopGood, 27> shop_goods{{
  // shop_key  item_name          price    item_code  item_power
  {"q", "SWORD",           1600,  "mw",  300},
  {"w", "SUPER SWORD",     5000,  "mw",  600},
  {"e", "ULTRA SWORD",     8000,  "mw",  900},
  {"r", "HYPER SWORD",     16000, "mw",  1400},
  {"t", "MANGA SWORD",     20000, "mw",  1600},
  {"y", "ARMOR",           2000,  "amr", 800},
  {"u", "SUPER ARMOR",     8000,  "amr", 1300},
  {"i", "ULTRA ARMOR",     20000, "amr", 2200},
  {"o", "MANGA ARMOR",     30000, "amr", 3800},
  {"p", "BOMB",            600,   "ew",  4300},
  {"a", "SUPER BOMB",      1400,  "ew",  5200},
  {"s", "MEGA BOMB",       2200,  "ew",  6600},
  {"d", "STONE SPEAR",     90,    "lw",  1600},
  {"f", "METAL SPEAR",     130,   "lw",  2700},
  {"g", "VELK SPEAR",      200,   "lw",  3000},
  {"h", "POTION",          300,   "hp",  700},
  {"j", "SUPER POTION",    1200,  "hp",  2300},
  {"k", "HYPER POTION",    3000,  "hp",  4700},
  {"l", "FULL POTION",     12000, "fhp", 0},
  {"z", "ANTIDOTE",        100,   "dot", 0},
  {"x", "ELIXIR",          35,    "wke", 0},
  {"c", "ANTI PSYCHOTIC",  250,   "ncon", 0},
  {"v", "MAGIC POTION",    1300,  "mp",  125},
  {"b", "MANGA POTION",    4000,  "mp",  300},
  {"n", "WITCH POTION",    17000, "fmp", 0},
  {"m", "WAND",            50000, "gw",  0},
  {",", "SOUL WATER",      3250,  "gk",  0},
}};
// clang-format on

inline constexpr float kIncenseFee = 3000;

}  // namespace game
