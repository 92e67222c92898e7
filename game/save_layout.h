#pragma once
// Where the numbers of a save live in the binary save file: positions counted
// from 1, each the first of a value's 4 bytes (little-endian float). Texts go
// to the text save file, one per line, in the order of the save walk.
#include <array>

namespace game::save_layout {

inline constexpr int kTextFile = 1;    // file number of the text save file
inline constexpr int kBinaryFile = 2;  // file number of the binary save file

inline constexpr long kLevel = 4;
inline constexpr long kMaxHp = 8;
inline constexpr long kHp = 12;
inline constexpr long kMaxMp = 16;
inline constexpr long kMp = 20;
inline constexpr long kDefensePower = 24;
inline constexpr long kArmorHpBonus = 28;
inline constexpr long kSpellPower = 32;   // spell position i: + 8 i
inline constexpr long kSpellMpCost = 36;  // spell position i: + 8 i
inline constexpr long kSpellStride = 8;
inline constexpr long kItemPower = 56;  // portal slot k: + 4 k
inline constexpr long kBlessings = 152;
inline constexpr long kAttackPower = 156;
inline constexpr long kStoreDemolished = 160;
inline constexpr long kStoreRebuildProgress = 164;
inline constexpr long kStatusCounter = 168;
inline constexpr long kGold = 256;
inline constexpr long kArmorWear = 284;

// clang-format off
// wear_count of portal slots q .. b; 244, 260 and 264 are never used
inline constexpr std::array<long, 24> kWearCount{
  172, 176, 180, 184, 188, 192, 196, 200, 204, 208, 212, 216,
  220, 224, 228, 232, 236, 240, 248, 252, 268, 272, 276, 280};
// clang-format on

}  // namespace game::save_layout
