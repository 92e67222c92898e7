/*
 * Holds the hell enemies as constant data. Each EnemyKind has a display name, a body code and four
 * EnemyRow entries, one per layer 1..4, while satan's stats sit apart in SatanRecord. Rows are
 * built through the catalogue_rows helpers, which set has_mp and option_count so each table line
 * stays short: row takes explicit spells, no_magic clears magic, and one, two and four pack that
 * many spells. A row's spells sit at the front of its four-slot array, with the unused slots left
 * default. Nothing here draws a value; the file only holds the ranges the draws use.
 */
#pragma once
// The enemies of hell: 14 kinds, each with one row of ranges per layer 1..4,
// and satan's fixed record for layer 5. Every range MIN..MAX includes both
// ends and is drawn as a whole number 0..MAX, rejecting values below MIN.
#include <array>
#include <string_view>

namespace game {

// One spell an enemy can cast: power is a MIN..MAX range like the others, while the cost is a
// single fixed number.
struct EnemySpellOption {
  std::string_view spell_name;
  std::string_view spell_effect;
  int power_min = 0;
  int power_max = 0;
  int spell_cost = 0;
};

// One layer's ranges for a kind. The row helpers fill it by position in declaration order, so
// reordering these fields would shift every table entry without a compile error.
struct EnemyRow {
  // For example, hp_min 150 and hp_max 399 allow any whole value from 150 through 399, both ends
  // included.
  int hp_min = 0;
  int hp_max = 0;
  bool has_mp = false;  // orc and skeleton draw no magic and keep 0
  int mp_min = 0;
  int mp_max = 0;
  int attack_min = 0;
  int attack_max = 0;
  int option_count = 0;  // 0, 1, or a choice of 2 or 4 (indexed by spell_type_roll)
  // Only the first option_count entries are filled; the rest keep empty names and zero ranges.
  std::array<EnemySpellOption, 4> spell_options{};
};

struct EnemyKind {
  std::string_view kind_name;
  std::string_view body_code;
  // Index 0 is layer 1, so layer L reads rows[L - 1].
  std::array<EnemyRow, 4> rows{};  // layers 1..4
};

// Sizes enemy_catalogue. The table lists exactly 14 kinds; an initializer with fewer would still
// compile and leave the remaining kinds empty.
constexpr int kEnemyKinds = 14;
// Matches the size of EnemyKind::rows; layer 5 has no row here and uses satan_record instead.
constexpr int kEnemyLayers = 4;
// Compared against the float enemy_kind in battle_round; the psychopath sits at index 11 of
// enemy_catalogue, counting from 0.
constexpr float kPsychopathKind = 11;  // moves first at every round start

namespace catalogue_rows {
constexpr EnemySpellOption spell(std::string_view name, std::string_view effect, int min, int max,
                                 int cost) {
  return {name, effect, min, max, cost};
}
// hp, magic (none: no draw), attack, then the spells.
constexpr EnemyRow row(int hp_min, int hp_max, int mp_min, int mp_max, int attack_min,
                       int attack_max, std::array<EnemySpellOption, 4> options = {},
                       int option_count = 0) {
  // Every row built through this helper has magic, so has_mp is true even when the magic range
  // passed is 0..0.
  return {hp_min, hp_max, true, mp_min, mp_max, attack_min, attack_max, option_count, options};
}
constexpr EnemyRow no_magic(int hp_min, int hp_max, int attack_min, int attack_max) {
  // Magic stays 0 and has_mp is false, so no magic draw happens and no spells are listed.
  return {hp_min, hp_max, false, 0, 0, attack_min, attack_max, 0, {}};
}
constexpr EnemyRow one(int hp_min, int hp_max, int mp_min, int mp_max, int attack_min,
                       int attack_max, EnemySpellOption o) {
  // A lone spell lands in slot 0, and the other three slots stay default.
  return row(hp_min, hp_max, mp_min, mp_max, attack_min, attack_max, {o}, 1);
}
constexpr EnemyRow two(int hp_min, int hp_max, int mp_min, int mp_max, int attack_min,
                       int attack_max, EnemySpellOption o0, EnemySpellOption o1) {
  return row(hp_min, hp_max, mp_min, mp_max, attack_min, attack_max, {o0, o1}, 2);
}
constexpr EnemyRow four(int hp_min, int hp_max, int mp_min, int mp_max, int attack_min,
                        int attack_max, EnemySpellOption o0, EnemySpellOption o1,
                        EnemySpellOption o2, EnemySpellOption o3) {
  // Four spells fill the whole array, so option_count 4 covers every slot.
  return row(hp_min, hp_max, mp_min, mp_max, attack_min, attack_max, {o0, o1, o2, o3}, 4);
}
}  // namespace catalogue_rows

// clang-format off
constexpr std::array<EnemyKind, kEnemyKinds> enemy_catalogue = [] {
  using namespace catalogue_rows;
  // Built in an immediately invoked lambda, so the using-directive stays local while the table is
  // still a compile-time constant. The order of kinds here fixes each kind's index, which
  // kPsychopathKind relies on.
  return std::array<EnemyKind, kEnemyKinds>{{
    // kind_name, body_code; per layer: hp, mp, attack, spells (name, effect, power, cost)
    {"ghost", "gho", {
      four(150, 399, 100, 199, 75, 99,
           spell("healing", "hea", 25, 99, 10), spell("attacking", "att", 100, 199, 55),
           spell("confusing", "con", 3, 15, 65), spell("put to sleep", "sle", 3, 9, 50)),
      four(300, 799, 125, 249, 200, 299,
           spell("healing", "hea", 25, 199, 30), spell("attacking", "att", 300, 599, 75),
           spell("confusing", "con", 3, 15, 65), spell("put to sleep", "sle", 3, 9, 50)),
      four(600, 1499, 125, 249, 400, 599,
           spell("healing", "hea", 100, 399, 30), spell("attacking", "att", 700, 1499, 75),
           spell("confusing", "con", 3, 15, 65), spell("put to sleep", "sle", 3, 9, 50)),
      four(1000, 2999, 225, 349, 600, 799,
           spell("healing", "hea", 400, 799, 50), spell("attacking", "att", 900, 2499, 75),
           spell("confusing", "con", 5, 21, 85), spell("put to sleep", "sle", 5, 21, 50))}},
    {"elf", "bod", {
      two(150, 399, 100, 199, 150, 299,
          spell("attacking", "att", 300, 399, 75), spell("confusing", "con", 3, 9, 45)),
      two(700, 799, 125, 249, 300, 599,
          spell("attacking", "att", 500, 799, 75), spell("confusing", "con", 3, 9, 45)),
      two(1400, 2699, 125, 249, 600, 999,
          spell("attacking", "att", 1000, 1499, 75), spell("confusing", "con", 3, 9, 45)),
      two(3000, 5499, 225, 349, 1800, 2499,
          spell("attacking", "att", 2500, 5999, 75), spell("confusing", "con", 5, 17, 45))}},
    {"psyro", "bod", {
      two(300, 799, 200, 299, 200, 299,
          spell("healing", "hea", 25, 99, 60), spell("confusing", "con", 10, 29, 85)),
      two(1500, 2899, 200, 299, 800, 1399,
          spell("healing", "hea", 100, 399, 60), spell("confusing", "con", 10, 29, 85)),
      two(2800, 4799, 200, 399, 2400, 2599,
          spell("healing", "hea", 300, 699, 70), spell("confusing", "con", 10, 29, 85)),
      two(5300, 6699, 350, 399, 2600, 3799,
          spell("healing", "hea", 400, 899, 70), spell("confusing", "con", 15, 49, 105))}},
    {"orc", "bod", {
      no_magic(300, 999, 400, 1199),
      no_magic(1600, 3799, 3600, 4499),
      no_magic(4600, 6499, 6800, 7499),
      no_magic(7500, 9999, 9000, 12999)}},
    {"dragon", "bod", {
      one(550, 799, 100, 199, 225, 399, spell("fire", "att", 500, 899, 30)),
      one(1500, 2799, 125, 249, 1700, 1999, spell("fire", "att", 3500, 3999, 30)),
      one(4000, 5499, 125, 249, 1500, 1699, spell("fire", "att", 5500, 6499, 30)),
      one(3000, 7999, 125, 249, 3700, 4899, spell("fire", "att", 5900, 8999, 30))}},
    {"spirit", "gho", {
      one(150, 399, 200, 399, 75, 99, spell("put to sleep", "sle", 3, 9, 50)),
      one(300, 799, 400, 599, 200, 299, spell("put to sleep", "sle", 3, 9, 50)),
      one(600, 1499, 400, 599, 100, 299, spell("put to sleep", "sle", 3, 9, 50)),
      one(1000, 2999, 500, 699, 200, 499, spell("put to sleep", "sle", 5, 21, 70))}},
    {"serpent", "bod", {
      one(100, 299, 100, 199, 75, 99, spell("poisoning", "poi", 25, 74, 45)),
      one(900, 1499, 100, 199, 250, 399, spell("poisoning", "poi", 50, 149, 45)),
      one(3500, 4499, 100, 199, 1100, 1399, spell("poisoning", "poi", 100, 199, 65)),
      one(5800, 7199, 100, 199, 2500, 3599, spell("poisoning", "poi", 150, 299, 65))}},
    {"leech", "bod", {
      one(100, 199, 200, 299, 150, 374, spell("absorbing", "abs", 75, 99, 30)),
      one(200, 399, 200, 299, 300, 899, spell("absorbing", "abs", 100, 149, 30)),
      one(2300, 4899, 200, 299, 1400, 2299, spell("absorbing", "abs", 150, 199, 50)),
      one(6000, 6999, 200, 299, 3600, 5799, spell("absorbing", "abs", 200, 299, 50))}},
    {"brain", "bod", {
      two(250, 299, 100, 199, 150, 249,
          spell("absorbing", "abs", 100, 299, 45), spell("poisoning", "poi", 50, 99, 65)),
      two(400, 899, 100, 199, 300, 499,
          spell("absorbing", "abs", 200, 399, 45), spell("poisoning", "poi", 100, 199, 65)),
      two(3400, 6799, 100, 199, 2100, 2599,
          spell("absorbing", "abs", 300, 499, 45), spell("poisoning", "poi", 100, 299, 65)),
      two(6000, 8999, 100, 199, 2800, 4499,
          spell("absorbing", "abs", 400, 699, 45), spell("poisoning", "poi", 200, 399, 65))}},
    {"skeleton", "gho", {
      no_magic(200, 499, 200, 299),
      no_magic(500, 799, 300, 399),
      no_magic(800, 1199, 800, 999),
      no_magic(2000, 3599, 1000, 1799)}},
    {"slime", "bod", {
      one(100, 299, 100, 199, 75, 99, spell("healing", "hea", 100, 199, 45)),
      one(400, 899, 100, 199, 200, 299, spell("healing", "hea", 250, 349, 45)),
      one(2500, 3799, 100, 199, 800, 899, spell("healing", "hea", 350, 399, 65)),
      one(4800, 7199, 100, 199, 1900, 2199, spell("healing", "hea", 400, 549, 65))}},
    {"psychopath", "bod", {
      one(300, 599, 30, 89, 175, 199, spell("confusing", "con", 2, 6, 30)),
      one(600, 1199, 30, 89, 200, 299, spell("confusing", "con", 2, 6, 30)),
      one(3500, 6999, 60, 129, 300, 499, spell("confusing", "con", 4, 7, 30)),
      one(8800, 11999, 60, 159, 500, 799, spell("confusing", "con", 5, 7, 30))}},
    {"poison frog", "bod", {
      one(100, 299, 100, 199, 75, 99, spell("poisoning", "poi", 125, 199, 45)),
      one(900, 1099, 100, 199, 250, 399, spell("poisoning", "poi", 350, 449, 45)),
      one(2500, 3499, 100, 199, 1100, 1399, spell("poisoning", "poi", 600, 799, 65)),
      one(3800, 4199, 100, 199, 2500, 3599, spell("poisoning", "poi", 800, 1199, 65))}},
    {"sloth", "bod", {
      one(200, 299, 60, 149, 175, 199, spell("sleeping", "sle", 4, 9, 30)),
      one(500, 699, 60, 149, 200, 299, spell("sleeping", "sle", 4, 10, 30)),
      one(1500, 2999, 90, 209, 300, 499, spell("sleeping", "sle", 6, 19, 30)),
      one(3800, 4999, 90, 209, 500, 799, spell("sleeping", "sle", 7, 23, 30))}},
  }};
}();
// clang-format on

// Satan's record for layer 5, copied whole: nothing is drawn.
struct SatanRecord {
  // The string_view members keep the record a literal type, so satan_record can be constexpr. They
  // view string literals, which last for the whole program.
  std::string_view enemy_body = "bod";
  std::string_view enemy_name = "satan";
  // Above every catalogue hp maximum; the highest row, psychopath layer 4, tops out at 11999.
  float enemy_hp = 65500;
  float enemy_mp = 1200;
  float enemy_attack = 7000;
  std::string_view enemy_spell_name = "hell";
  // One spell with effect poi, power 2000 and cost 200, so the 1200 starting magic pays for six
  // casts.
  float enemy_spell_power = 2000;
  std::string_view enemy_spell_effect = "poi";
  float enemy_spell_cost = 200;
};
// The default member initializers give this object the full record.
constexpr SatanRecord satan_record{};

}  // namespace game
