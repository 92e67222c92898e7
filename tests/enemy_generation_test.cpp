// Enemy generation: every catalogue row drawn with scripted draws (bounds,
// restart points), the real clock-seeded set-up over all rows, and the
// catalogue's fixed facts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/screens.h"
#include "hell/enemy_generation.h"
#include "hell/fight.h"
#include "tests/battle_fixture.h"
#include "tests/support/clocks.h"
#include "tests/support/message_boxes.h"

namespace {

using game::enemy_catalogue;
using game::EnemyRow;
using game::EnemySpellOption;

// Hands out scripted values and records the bound of every draw.
struct ScriptedDraws {
  std::vector<float> values;
  std::vector<int> bounds;
  std::size_t next = 0;
  game::EnemyDraw draw() {
    return [this](int n) {
      bounds.push_back(n);
      if (next >= values.size()) throw std::runtime_error("more draws than scripted");
      return values[next++];
    };
  }
};

std::string row_name(int kind, int layer) {
  return std::string(enemy_catalogue[kind].kind_name) + " on layer " + std::to_string(layer);
}

struct RowDraw {
  float value;
  int bound;
};

// The draws of one attempt of the row part, at the low or the high end of
// every range.
std::vector<RowDraw> row_attempt(const EnemyRow& row, bool high) {
  auto end = [high](int lo, int hi) { return static_cast<float>(high ? hi : lo); };
  std::vector<RowDraw> d{{end(row.hp_min, row.hp_max), row.hp_max + 1}};
  if (row.has_mp) d.push_back({end(row.mp_min, row.mp_max), row.mp_max + 1});
  d.push_back({end(row.attack_min, row.attack_max), row.attack_max + 1});
  if (row.option_count == 1) {
    const EnemySpellOption& o = row.spell_options[0];
    d.push_back({end(o.power_min, o.power_max), o.power_max + 1});
  }
  return d;
}

game::GameState state_for(int kind, int layer) {
  game::GameState s;
  s.battle.enemy_kind = static_cast<float>(kind);
  s.battle.fight_layer = static_cast<float>(layer);
  s.enemy.enemy_mp = 77;  // rows without magic must set 0
  return s;
}

void expect_spell(const game::EnemyState& e, const EnemySpellOption& o, float power) {
  EXPECT_EQ(e.enemy_spell_name, o.spell_name);
  EXPECT_EQ(e.enemy_spell_effect, o.spell_effect);
  EXPECT_EQ(e.enemy_spell_power, power);
  EXPECT_EQ(e.enemy_spell_cost, static_cast<float>(o.spell_cost));
}

// Both ends of every range are accepted, each draw asks for MAX + 1 (values
// 0..MAX), and a value one below a minimum restarts at the right point:
// health, magic, attack and a single spell all start again; a spell chosen
// from several is drawn again alone.
TEST(EnemyGeneration, EveryRowReachesBothEndsAndRestartsBelowItsMinimums) {
  for (int kind = 0; kind < game::kEnemyKinds; ++kind) {
    for (int layer = 1; layer <= game::kEnemyLayers; ++layer) {
      SCOPED_TRACE(row_name(kind, layer));
      const EnemyRow& row = enemy_catalogue[kind].rows[layer - 1];
      for (bool high : {false, true}) {
        const std::vector<RowDraw> attempt = row_attempt(row, high);
        // Reject at each draw in turn: the attempt up to it, one below its
        // minimum there, then a whole good attempt.
        for (std::size_t reject = 0; reject <= attempt.size(); ++reject) {
          ScriptedDraws script;
          std::vector<int> bounds;
          if (reject < attempt.size()) {
            const std::vector<RowDraw> low = row_attempt(row, false);
            for (std::size_t i = 0; i < reject; ++i) {
              script.values.push_back(attempt[i].value);
              bounds.push_back(attempt[i].bound);
            }
            script.values.push_back(low[reject].value - 1);
            bounds.push_back(attempt[reject].bound);
          }
          for (const RowDraw& d : attempt) {
            script.values.push_back(d.value);
            bounds.push_back(d.bound);
          }
          game::GameState s = state_for(kind, layer);
          game::roll_enemy(s, script.draw());
          EXPECT_EQ(script.bounds, bounds) << "reject at draw " << reject;
          EXPECT_EQ(script.next, script.values.size());
          const game::EnemyState& e = s.enemy;
          EXPECT_EQ(e.enemy_name, enemy_catalogue[kind].kind_name);
          EXPECT_EQ(e.enemy_body, enemy_catalogue[kind].body_code);
          EXPECT_EQ(e.enemy_hp, attempt[0].value);
          EXPECT_EQ(e.enemy_mp, row.has_mp ? attempt[1].value : 0.0f);
          EXPECT_EQ(e.enemy_attack, attempt[row.has_mp ? 2 : 1].value);
          if (row.option_count == 1) expect_spell(e, row.spell_options[0], attempt.back().value);
        }
      }
      // A choice of spells: every option at both ends of its power, and a
      // rejected power draws the choice again.
      for (int option = 0; option < row.option_count && row.option_count > 1; ++option) {
        const EnemySpellOption& o = row.spell_options[option];
        for (int power : {o.power_min, o.power_max}) {
          ScriptedDraws script;
          script.values = {static_cast<float>(option), static_cast<float>(o.power_min - 1),
                           static_cast<float>(option), static_cast<float>(power)};
          game::GameState s = state_for(kind, layer);
          s.enemy.enemy_hp = 123;
          game::roll_enemy_spell(s, script.draw());
          const std::vector<int> bounds{row.option_count, o.power_max + 1, row.option_count,
                                        o.power_max + 1};
          EXPECT_EQ(script.bounds, bounds) << "option " << option;
          EXPECT_EQ(s.battle.spell_type_roll, static_cast<float>(option));
          expect_spell(s.enemy, o, static_cast<float>(power));
          EXPECT_EQ(s.enemy.enemy_hp, 123.0f);
        }
      }
    }
  }
}

TEST(EnemyGeneration, OrcAndSkeletonKeepThePreviousEnemysSpell) {
  for (int kind : {3, 9}) {
    SCOPED_TRACE(row_name(kind, 2));
    game::GameState s = state_for(kind, 2);
    s.enemy.enemy_spell_name = "poisoning";
    s.enemy.enemy_spell_effect = "poi";
    s.enemy.enemy_spell_power = 60;
    s.enemy.enemy_spell_cost = 45;
    s.battle.spell_type_roll = 1;
    const EnemyRow& row = enemy_catalogue[kind].rows[1];
    ScriptedDraws script;
    script.values = {static_cast<float>(row.hp_min), static_cast<float>(row.attack_max)};
    game::roll_enemy(s, script.draw());
    // Health first, attack second, no magic drawn.
    EXPECT_EQ(script.bounds, (std::vector<int>{row.hp_max + 1, row.attack_max + 1}));
    EXPECT_EQ(s.enemy.enemy_mp, 0.0f);
    EXPECT_EQ(s.enemy.enemy_spell_name, "poisoning");
    EXPECT_EQ(s.enemy.enemy_spell_effect, "poi");
    EXPECT_EQ(s.enemy.enemy_spell_power, 60.0f);
    EXPECT_EQ(s.enemy.enemy_spell_cost, 45.0f);
    EXPECT_EQ(s.battle.spell_type_roll, 1.0f);
  }
}

bool within(float v, int lo, int hi) { return v >= lo && v <= hi; }

// The set-up screens with the runtime's clock-seeded draws: every value in
// its range, the spell one of the row's options, and the low-health mark.
TEST(EnemyGeneration, ClockSeededSetUpsStayInTheirRows) {
  testkit::ClockSteppingOnEachRead clock;
  testkit::BoxesAnswering boxes(true);
  console::Runtime rt(clock, boxes);
  rt.set_clock_origin({12 * 3600 * 1000, 0});
  for (int kind = 0; kind < game::kEnemyKinds; ++kind) {
    for (int layer = 1; layer <= game::kEnemyLayers; ++layer) {
      SCOPED_TRACE(row_name(kind, layer));
      const EnemyRow& row = enemy_catalogue[kind].rows[layer - 1];
      for (int run = 0; run < 25; ++run) {
        game::GameState s = state_for(kind, layer);
        game::Game g{s, rt};
        game::Screen next = game::enemy_setup_from_accident(g);
        while (next.run != &game::battle_round) next = next.run(g);
        const game::EnemyState& e = s.enemy;
        EXPECT_TRUE(within(e.enemy_hp, row.hp_min, row.hp_max)) << e.enemy_hp;
        EXPECT_TRUE(row.has_mp ? within(e.enemy_mp, row.mp_min, row.mp_max) : e.enemy_mp == 0)
            << e.enemy_mp;
        EXPECT_TRUE(within(e.enemy_attack, row.attack_min, row.attack_max)) << e.enemy_attack;
        EXPECT_EQ(e.enemy_low_hp_mark, console::floor_single(e.enemy_hp / 6.0f));
        if (row.option_count == 0) continue;
        bool matched = false;
        for (int i = 0; i < row.option_count; ++i) {
          const EnemySpellOption& o = row.spell_options[i];
          if (e.enemy_spell_name != o.spell_name || e.enemy_spell_effect != o.spell_effect)
            continue;
          matched = within(e.enemy_spell_power, o.power_min, o.power_max) &&
                    e.enemy_spell_cost == o.spell_cost;
        }
        EXPECT_TRUE(matched) << e.enemy_spell_name << " " << e.enemy_spell_power;
      }
    }
  }
  EXPECT_EQ(boxes.titles(), std::vector<std::string>{});
}

// The kinds in their order with names and bodies, the spell structure the
// battle relies on, and rows the catalogue must hold as given.
TEST(EnemyCatalogue, KindsAndSampleRows) {
  struct KindFacts {
    const char* name;
    const char* body;
    int options;
  };
  const KindFacts kinds[game::kEnemyKinds] = {
      {"ghost", "gho", 4},       {"elf", "bod", 2},    {"psyro", "bod", 2},
      {"orc", "bod", 0},         {"dragon", "bod", 1}, {"spirit", "gho", 1},
      {"serpent", "bod", 1},     {"leech", "bod", 1},  {"brain", "bod", 2},
      {"skeleton", "gho", 0},    {"slime", "bod", 1},  {"psychopath", "bod", 1},
      {"poison frog", "bod", 1}, {"sloth", "bod", 1}};
  for (int k = 0; k < game::kEnemyKinds; ++k) {
    SCOPED_TRACE(kinds[k].name);
    EXPECT_EQ(enemy_catalogue[k].kind_name, kinds[k].name);
    EXPECT_EQ(enemy_catalogue[k].body_code, kinds[k].body);
    for (const EnemyRow& row : enemy_catalogue[k].rows) {
      EXPECT_EQ(row.option_count, kinds[k].options);
      EXPECT_EQ(row.has_mp, kinds[k].options > 0);
    }
  }
  EXPECT_EQ(game::kPsychopathKind, 11.0f);
  EXPECT_EQ(enemy_catalogue[11].kind_name, "psychopath");

  const EnemyRow& psyro4 = enemy_catalogue[2].rows[3];
  EXPECT_EQ(psyro4.mp_min, 350);
  EXPECT_EQ(psyro4.mp_max, 399);
  const EnemyRow& elf2 = enemy_catalogue[1].rows[1];
  EXPECT_EQ(elf2.hp_min, 700);
  EXPECT_EQ(elf2.hp_max, 799);
  const EnemySpellOption& sloth2 = enemy_catalogue[13].rows[1].spell_options[0];
  EXPECT_EQ(sloth2.spell_name, "sleeping");
  EXPECT_EQ(sloth2.spell_effect, "sle");
  EXPECT_EQ(sloth2.power_min, 4);
  EXPECT_EQ(sloth2.power_max, 10);
  const EnemySpellOption& fire4 = enemy_catalogue[4].rows[3].spell_options[0];
  EXPECT_EQ(fire4.spell_name, "fire");
  EXPECT_EQ(fire4.spell_effect, "att");
  EXPECT_EQ(fire4.power_min, 5900);
  EXPECT_EQ(fire4.power_max, 8999);
  const EnemyRow& ghost1 = enemy_catalogue[0].rows[0];
  EXPECT_EQ(ghost1.hp_min, 150);
  EXPECT_EQ(ghost1.hp_max, 399);
  const char* ghost_spells[4] = {"healing", "attacking", "confusing", "put to sleep"};
  const char* ghost_effects[4] = {"hea", "att", "con", "sle"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ghost1.spell_options[i].spell_name, ghost_spells[i]);
    EXPECT_EQ(ghost1.spell_options[i].spell_effect, ghost_effects[i]);
  }
  EXPECT_EQ(enemy_catalogue[0].rows[3].spell_options[2].spell_cost, 85);
  EXPECT_EQ(enemy_catalogue[3].rows[3].attack_max, 12999);
}

}  // namespace
