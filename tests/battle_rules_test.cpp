// Battle rules that are easy to misread: the whole enemy catalogue, the
// health test, the revive, the turn order against the psychopath, and which
// kinds draw their next spell after a cast.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/battle_fixture.h"
#include "tests/support/clocks.h"
#include "tests/support/message_boxes.h"

namespace {

using battletest::kSpellRefusals;
using battletest::prepare_fight;
using battletest::spell;
using battletest::SpellRefusal;

// ---- every number of the 56 rows and satan's record -------------------------

struct ListedSpell {
  // One spell option of a listed row: its name, the bounds its power is drawn between, and its mp
  // cost. Each is compared with the catalogue's EnemySpellOption.
  const char* name;
  int power_min;
  int power_max;
  int cost;
};

// kind indexes enemy_catalogue and layer runs from 1 to 4, read as rows[layer - 1]. An mp range of
// -1 stands for a row whose has_mp is false.
struct ListedRow {
  int kind;
  int layer;
  int hp_min, hp_max;
  int mp_min, mp_max;  // -1: no magic range (orc, skeleton)
  int attack_min, attack_max;
  std::vector<ListedSpell> spells;
};

// The rows as the game's design lists them, in that order.
// clang-format off
const std::vector<ListedRow> kListedRows = {
    {0, 1, 150, 399, 100, 199, 75, 99, {{"healing", 25, 99, 10}, {"attacking", 100, 199, 55}, {"confusing", 3, 15, 65}, {"put to sleep", 3, 9, 50}}},
    {0, 2, 300, 799, 125, 249, 200, 299, {{"healing", 25, 199, 30}, {"attacking", 300, 599, 75}, {"confusing", 3, 15, 65}, {"put to sleep", 3, 9, 50}}},
    {0, 3, 600, 1499, 125, 249, 400, 599, {{"healing", 100, 399, 30}, {"attacking", 700, 1499, 75}, {"confusing", 3, 15, 65}, {"put to sleep", 3, 9, 50}}},
    {0, 4, 1000, 2999, 225, 349, 600, 799, {{"healing", 400, 799, 50}, {"attacking", 900, 2499, 75}, {"confusing", 5, 21, 85}, {"put to sleep", 5, 21, 50}}},
    {1, 1, 150, 399, 100, 199, 150, 299, {{"attacking", 300, 399, 75}, {"confusing", 3, 9, 45}}},
    {1, 2, 700, 799, 125, 249, 300, 599, {{"attacking", 500, 799, 75}, {"confusing", 3, 9, 45}}},
    {1, 3, 1400, 2699, 125, 249, 600, 999, {{"attacking", 1000, 1499, 75}, {"confusing", 3, 9, 45}}},
    {1, 4, 3000, 5499, 225, 349, 1800, 2499, {{"attacking", 2500, 5999, 75}, {"confusing", 5, 17, 45}}},
    {2, 1, 300, 799, 200, 299, 200, 299, {{"healing", 25, 99, 60}, {"confusing", 10, 29, 85}}},
    {2, 2, 1500, 2899, 200, 299, 800, 1399, {{"healing", 100, 399, 60}, {"confusing", 10, 29, 85}}},
    {2, 3, 2800, 4799, 200, 399, 2400, 2599, {{"healing", 300, 699, 70}, {"confusing", 10, 29, 85}}},
    {2, 4, 5300, 6699, 350, 399, 2600, 3799, {{"healing", 400, 899, 70}, {"confusing", 15, 49, 105}}},
    {3, 1, 300, 999, -1, -1, 400, 1199, {}},
    {3, 2, 1600, 3799, -1, -1, 3600, 4499, {}},
    {3, 3, 4600, 6499, -1, -1, 6800, 7499, {}},
    {3, 4, 7500, 9999, -1, -1, 9000, 12999, {}},
    {4, 1, 550, 799, 100, 199, 225, 399, {{"fire", 500, 899, 30}}},
    {4, 2, 1500, 2799, 125, 249, 1700, 1999, {{"fire", 3500, 3999, 30}}},
    {4, 3, 4000, 5499, 125, 249, 1500, 1699, {{"fire", 5500, 6499, 30}}},
    {4, 4, 3000, 7999, 125, 249, 3700, 4899, {{"fire", 5900, 8999, 30}}},
    {5, 1, 150, 399, 200, 399, 75, 99, {{"put to sleep", 3, 9, 50}}},
    {5, 2, 300, 799, 400, 599, 200, 299, {{"put to sleep", 3, 9, 50}}},
    {5, 3, 600, 1499, 400, 599, 100, 299, {{"put to sleep", 3, 9, 50}}},
    {5, 4, 1000, 2999, 500, 699, 200, 499, {{"put to sleep", 5, 21, 70}}},
    {6, 1, 100, 299, 100, 199, 75, 99, {{"poisoning", 25, 74, 45}}},
    {6, 2, 900, 1499, 100, 199, 250, 399, {{"poisoning", 50, 149, 45}}},
    {6, 3, 3500, 4499, 100, 199, 1100, 1399, {{"poisoning", 100, 199, 65}}},
    {6, 4, 5800, 7199, 100, 199, 2500, 3599, {{"poisoning", 150, 299, 65}}},
    {7, 1, 100, 199, 200, 299, 150, 374, {{"absorbing", 75, 99, 30}}},
    {7, 2, 200, 399, 200, 299, 300, 899, {{"absorbing", 100, 149, 30}}},
    {7, 3, 2300, 4899, 200, 299, 1400, 2299, {{"absorbing", 150, 199, 50}}},
    {7, 4, 6000, 6999, 200, 299, 3600, 5799, {{"absorbing", 200, 299, 50}}},
    {8, 1, 250, 299, 100, 199, 150, 249, {{"absorbing", 100, 299, 45}, {"poisoning", 50, 99, 65}}},
    {8, 2, 400, 899, 100, 199, 300, 499, {{"absorbing", 200, 399, 45}, {"poisoning", 100, 199, 65}}},
    {8, 3, 3400, 6799, 100, 199, 2100, 2599, {{"absorbing", 300, 499, 45}, {"poisoning", 100, 299, 65}}},
    {8, 4, 6000, 8999, 100, 199, 2800, 4499, {{"absorbing", 400, 699, 45}, {"poisoning", 200, 399, 65}}},
    {9, 1, 200, 499, -1, -1, 200, 299, {}},
    {9, 2, 500, 799, -1, -1, 300, 399, {}},
    {9, 3, 800, 1199, -1, -1, 800, 999, {}},
    {9, 4, 2000, 3599, -1, -1, 1000, 1799, {}},
    {10, 1, 100, 299, 100, 199, 75, 99, {{"healing", 100, 199, 45}}},
    {10, 2, 400, 899, 100, 199, 200, 299, {{"healing", 250, 349, 45}}},
    {10, 3, 2500, 3799, 100, 199, 800, 899, {{"healing", 350, 399, 65}}},
    {10, 4, 4800, 7199, 100, 199, 1900, 2199, {{"healing", 400, 549, 65}}},
    {11, 1, 300, 599, 30, 89, 175, 199, {{"confusing", 2, 6, 30}}},
    {11, 2, 600, 1199, 30, 89, 200, 299, {{"confusing", 2, 6, 30}}},
    {11, 3, 3500, 6999, 60, 129, 300, 499, {{"confusing", 4, 7, 30}}},
    {11, 4, 8800, 11999, 60, 159, 500, 799, {{"confusing", 5, 7, 30}}},
    {12, 1, 100, 299, 100, 199, 75, 99, {{"poisoning", 125, 199, 45}}},
    {12, 2, 900, 1099, 100, 199, 250, 399, {{"poisoning", 350, 449, 45}}},
    {12, 3, 2500, 3499, 100, 199, 1100, 1399, {{"poisoning", 600, 799, 65}}},
    {12, 4, 3800, 4199, 100, 199, 2500, 3599, {{"poisoning", 800, 1199, 65}}},
    {13, 1, 200, 299, 60, 149, 175, 199, {{"sleeping", 4, 9, 30}}},
    {13, 2, 500, 699, 60, 149, 200, 299, {{"sleeping", 4, 10, 30}}},
    {13, 3, 1500, 2999, 90, 209, 300, 499, {{"sleeping", 6, 19, 30}}},
    {13, 4, 3800, 4999, 90, 209, 500, 799, {{"sleeping", 7, 23, 30}}},
};
// clang-format on

// The effect code of each spell name, per kind.
std::string listed_effect(int kind, const std::string& name) {
  // Two effects have two listed names each: "attacking" and "fire" both give "att", and "put to
  // sleep" and "sleeping" both give "sle".
  if (name == "healing") return "hea";
  if (name == "attacking" || name == "fire") return "att";
  if (name == "confusing") return "con";
  if (name == "put to sleep" || name == "sleeping") return "sle";
  if (name == "poisoning") return "poi";
  if (name == "absorbing") return "abs";
  // An unlisted name fails the test here. The empty result then also fails the effect comparison,
  // so a typo in the table cannot pass unnoticed.
  ADD_FAILURE() << "kind " << kind << ": unknown spell " << name;
  return "";
}

TEST(EnemyCatalogueRules, EveryRowHoldsItsListedValues) {
  // 56 rows are 14 kinds times 4 layers. A wrong count stops the test before any row is read.
  ASSERT_EQ(kListedRows.size(), 56u);
  for (const ListedRow& r : kListedRows) {
    SCOPED_TRACE(std::string(game::enemy_catalogue[r.kind].kind_name) + " on layer " +
                 std::to_string(r.layer));
    const game::EnemyRow& row = game::enemy_catalogue[r.kind].rows[r.layer - 1];
    EXPECT_EQ(row.hp_min, r.hp_min);
    EXPECT_EQ(row.hp_max, r.hp_max);
    // A row has magic exactly when its listed mp_min is not negative. Its mp bounds are only
    // compared in that case.
    EXPECT_EQ(row.has_mp, r.mp_min >= 0);
    if (r.mp_min >= 0) {
      EXPECT_EQ(row.mp_min, r.mp_min);
      EXPECT_EQ(row.mp_max, r.mp_max);
    }
    EXPECT_EQ(row.attack_min, r.attack_min);
    EXPECT_EQ(row.attack_max, r.attack_max);
    // ASSERT rather than EXPECT: a count mismatch ends the test before spell_options is read past
    // the listed entries.
    ASSERT_EQ(row.option_count, static_cast<int>(r.spells.size()));
    for (std::size_t i = 0; i < r.spells.size(); ++i) {
      SCOPED_TRACE("spell " + std::to_string(i));
      const game::EnemySpellOption& o = row.spell_options[i];
      EXPECT_EQ(o.spell_name, r.spells[i].name);
      EXPECT_EQ(o.spell_effect, listed_effect(r.kind, r.spells[i].name));
      EXPECT_EQ(o.power_min, r.spells[i].power_min);
      EXPECT_EQ(o.power_max, r.spells[i].power_max);
      EXPECT_EQ(o.spell_cost, r.spells[i].cost);
    }
  }
}

// Satan's record is fixed rather than drawn from a range. Its spell has a name of its own with the
// poison effect.
TEST(EnemyCatalogueRules, SatansRecord) {
  EXPECT_EQ(game::satan_record.enemy_body, "bod");
  EXPECT_EQ(game::satan_record.enemy_name, "satan");
  EXPECT_EQ(game::satan_record.enemy_hp, 65500.0f);
  EXPECT_EQ(game::satan_record.enemy_mp, 1200.0f);
  EXPECT_EQ(game::satan_record.enemy_attack, 7000.0f);
  EXPECT_EQ(game::satan_record.enemy_spell_name, "hell");
  EXPECT_EQ(game::satan_record.enemy_spell_power, 2000.0f);
  EXPECT_EQ(game::satan_record.enemy_spell_effect, "poi");
  EXPECT_EQ(game::satan_record.enemy_spell_cost, 200.0f);
}

// ---- the health test is hp <= 0, exactly --------------------------------------

// A health that is not a number is not at or below 0: the battle screen
// follows, not the revive or the defeat.
TEST(PlayerTurnRules, HealthThatIsNotANumberIsNotAtOrBelowZero) {
  testkit::GameDriver d;
  prepare_fight(d.state);
  // NaN fails every comparison, so hp <= 0 is false. No defeat or revive happens, even with a
  // revive spell ready in slot 0.
  d.state.player.hp = std::numeric_limits<float>::quiet_NaN();
  d.state.spells[0] = spell("life", "rev", 300, 10);
  d.start_at({game::player_turn});
  EXPECT_EQ(d.row_trimmed(1), "enemy demon: orc|| hp: 250 | mp: 0 | ap: 50");
  EXPECT_EQ(d.row_trimmed(8), "6 - try to take exit portal");
  EXPECT_TRUE(std::isnan(d.state.player.hp));
  // mp is still 40, so the revive spell's cost of 10 was never taken.
  EXPECT_EQ(d.state.player.mp, 40.0f);
}

// ---- the revive goes straight to the battle screen ---------------------------

// A poisoned player brought to 0 by the poison is revived in colour 15; the
// status stays and the poison does not strike again before the screen.
TEST(PlayerReviveRules, KeepsTheStatusAndSkipsTheStatusSteps) {
  testkit::GameDriver d;
  prepare_fight(d.state);
  d.state.player.hp = 100;
  d.state.player.status_effect = "poi";
  d.state.player.status_counter = 100;
  d.state.spells[1] = spell("life", "rev", 300, 10);
  // The screen starts in foreground colour 2. The revive message is drawn in 15, and the battle
  // screen below returns to 2.
  battletest::start_in_colors(d, 2, 0, {game::battle_round});
  EXPECT_EQ(d.row_trimmed(1), "player is hurt by poison!");
  // The poison message pauses 3000 ms before the health test finds the player at 0.
  d.advance_ms(3000);
  // The revive spell sits in slot 1, with slot 0 empty. Health is set to its power 300, and mp
  // drops by its cost from 40 to 30.
  EXPECT_EQ(d.row_trimmed(2), "player was near defeat then revived by revive spell!!");
  EXPECT_EQ(d.foreground(2, 1), 15);
  EXPECT_EQ(d.state.player.hp, 300.0f);
  EXPECT_EQ(d.state.player.mp, 30.0f);
  // The revive message holds for exactly 5000 ms: still shown at 4999, replaced by the battle
  // screen at 5000.
  d.advance_ms(4999);
  EXPECT_EQ(d.row_trimmed(2), "player was near defeat then revived by revive spell!!");
  d.advance_ms(1);
  EXPECT_EQ(d.row_trimmed(1), "enemy demon: orc|| hp: 250 | mp: 0 | ap: 50");
  EXPECT_EQ(d.row_trimmed(3), "1 - attack");
  EXPECT_EQ(d.state.player.hp, 300.0f);
  // Status and counter are both untouched, so the poison did not strike or count again between the
  // revive and the menu.
  EXPECT_EQ(d.state.player.status_effect, "poi");
  EXPECT_EQ(d.state.player.status_counter, 100.0f);
  EXPECT_EQ(d.foreground(2, 1), 2);
}

// ---- turn order against the psychopath ---------------------------------------

void make_psychopath(game::GameState& s) {
  // Kind 11 sets the turn order. The name only changes the enemy line, as the header checked
  // further down shows.
  s.battle.enemy_kind = 11;
  s.enemy.enemy_name = "psychopath";
}

// After the psychopath's spell the player's turn follows directly, not the
// round start (which would give the psychopath a second move).
TEST(PsychopathRules, ThePlayerMovesAfterItsSpell) {
  testkit::GameDriver d;
  prepare_fight(d.state);
  make_psychopath(d.state);
  game::EnemyState& e = d.state.enemy;
  // 60 mp pays for the 30-cost spell once. After the cast 30 is left, and the spell's name and
  // power stay as set, because kind 11 does not draw a new spell.
  e.enemy_mp = 60;
  e.enemy_spell_name = "confusing";
  e.enemy_spell_effect = "con";
  e.enemy_spell_power = 3;
  e.enemy_spell_cost = 30;
  battletest::steer_draws(d, {{6, 5}});
  // Stopping at either player_turn or battle_round lets the test see which one the cast leads to.
  d.start_until({game::enemy_turn}, {game::player_turn, game::battle_round});
  EXPECT_EQ(d.row_trimmed(1), "enemy casts confusing spell");
  EXPECT_EQ(d.row_trimmed(2), "you have been confused!");
  d.advance_ms(5000);
  ASSERT_TRUE(d.finished());
  // player_turn, not battle_round: a round start here would let the psychopath act twice in a row.
  EXPECT_EQ(d.stopped_at(), &game::player_turn);
  EXPECT_EQ(d.state.battle.spell_redraw_flag, 1.0f);
  EXPECT_EQ(e.enemy_spell_name, "confusing");
  EXPECT_EQ(e.enemy_spell_power, 3.0f);
  EXPECT_EQ(e.enemy_mp, 30.0f);
}

// A refused spell starts the round again, and against the psychopath that
// is the enemy's move.
TEST(PsychopathRules, ARefusedSpellGivesItTheMove) {
  // Each refusal from kSpellRefusals is cast from spells[2] with key 5. Its message must sit alone
  // on row 9.
  for (const SpellRefusal& c : kSpellRefusals) {
    SCOPED_TRACE(c.name);
    testkit::GameDriver d;
    prepare_fight(d.state);
    make_psychopath(d.state);
    d.state.spells[2] = spell("my spell", c.type, 300, c.cost);
    d.start_at({game::battle_screen});
    d.press('5');
    EXPECT_EQ(d.row_trimmed(9), c.text);
    EXPECT_EQ(d.row_trimmed(10), "");
    // After the refusal's 3000 ms pause the psychopath attacks at once. The player loses 40 hp and
    // keeps all 40 mp, because a refused spell costs nothing.
    d.advance_ms(3000);
    EXPECT_EQ(d.row_trimmed(10), "enemy attacks");
    EXPECT_EQ(d.state.player.hp, 260.0f);
    EXPECT_EQ(d.state.player.mp, 40.0f);
    d.advance_ms(5000);
    EXPECT_EQ(d.row_trimmed(1), "enemy demon: psychopath|| hp: 250 | mp: 0 | ap: 50");
  }
}

// The end of the player's sleep on the battle screen starts the round
// again: the psychopath moves before the next menu.
TEST(PsychopathRules, TheEndOfThePlayersSleepGivesItTheMove) {
  testkit::GameDriver d;
  prepare_fight(d.state);
  make_psychopath(d.state);
  d.state.player.status_effect = "sle";
  // Counter 1 means this is the sleep's last turn. The status is cleared on the battle screen
  // itself, and the psychopath's attack comes before any menu.
  d.state.player.status_counter = 1;
  d.start_at({game::battle_screen});
  EXPECT_EQ(d.row_trimmed(3), "player is asleep, can't fight");
  EXPECT_EQ(d.row_trimmed(4), "enemy attacks");
  EXPECT_EQ(d.state.player.status_effect, "");
  EXPECT_EQ(d.state.player.hp, 260.0f);
  d.advance_ms(5000);
  EXPECT_EQ(d.row_trimmed(3), "1 - attack");
  EXPECT_EQ(d.foreground(2, 1), 15);
}

// ---- which kinds draw their next spell after a cast --------------------------

// Ghost, elf, psyro and brain on layers 1 to 4 draw a new spell of their row
// and reach the round start; every other kind, and satan on layer 5, keeps
// its spell and hands the move to the player's turn. Nothing else changes.
TEST(SpellRedrawRules, OnlyTheKindsWithAChoiceDrawAgain) {
  testkit::ClockSteppingOnEachRead clock;
  // The message boxes are counted so the test can show, at its end, that none opened across all
  // the runs.
  testkit::BoxesAnswering boxes(true);
  console::Runtime rt(clock, boxes);
  rt.set_clock_origin({12 * 3600 * 1000, 0});
  for (int layer = 1; layer <= 5; ++layer) {
    for (int kind = 0; kind < game::kEnemyKinds; ++kind) {
      // Layer 5 is run for kind 0 only.
      if (layer == 5 && kind != 0) continue;
      SCOPED_TRACE("kind " + std::to_string(kind) + " layer " + std::to_string(layer));
      game::GameState s;
      s.battle.enemy_kind = static_cast<float>(kind);
      s.battle.fight_layer = static_cast<float>(layer);
      // Roll 7 lies beyond every row's option count, which is at most 4. A kind that draws must
      // overwrite it, as the ASSERT_LT below requires, and a kind that keeps its spell must leave
      // it at 7.
      s.battle.spell_type_roll = 7;
      game::EnemyState& e = s.enemy;
      e.enemy_name = "old";
      e.enemy_body = "bod";
      e.enemy_hp = 1234;
      e.enemy_mp = 56;
      e.enemy_attack = 78;
      e.enemy_low_hp_mark = 9;
      e.enemy_spell_name = "old spell";
      e.enemy_spell_effect = "xyz";
      // A power of -1 and a cost of -2 fall outside every listed range, so a kept spell is told
      // apart from a redrawn one.
      e.enemy_spell_power = -1;
      e.enemy_spell_cost = -2;
      e.enemy_status_effect = "con";
      e.enemy_status_counter = 2;
      game::Game g{s, rt};
      game::Screen next = game::spell_redraw(g);
      int steps = 0;
      // The screens after spell_redraw are run by hand, up to nine more steps. The cap stops a
      // chain that never reaches either screen; the check on next.run then fails.
      while (next.run != &game::battle_round && next.run != &game::player_turn && ++steps < 10) {
        next = next.run(g);
      }
      // Kinds 0, 1, 2 and 8 are exactly the kinds whose rows list two or more spells: four, two,
      // two and two. The others list one spell or none.
      const bool chooses = layer <= 4 && (kind == 0 || kind == 1 || kind == 2 || kind == 8);
      // The flag reads 1 after every cast, whichever way the kind goes.
      EXPECT_EQ(s.battle.spell_redraw_flag, 1.0f);
      EXPECT_EQ(next.run, chooses ? &game::battle_round : &game::player_turn);
      EXPECT_EQ(e.enemy_name, "old");
      EXPECT_EQ(e.enemy_body, "bod");
      EXPECT_EQ(e.enemy_hp, 1234.0f);
      EXPECT_EQ(e.enemy_mp, 56.0f);
      EXPECT_EQ(e.enemy_attack, 78.0f);
      EXPECT_EQ(e.enemy_low_hp_mark, 9.0f);
      EXPECT_EQ(e.enemy_status_effect, "con");
      EXPECT_EQ(e.enemy_status_counter, 2.0f);
      if (!chooses) {
        EXPECT_EQ(e.enemy_spell_name, "old spell");
        EXPECT_EQ(e.enemy_spell_effect, "xyz");
        EXPECT_EQ(e.enemy_spell_power, -1.0f);
        EXPECT_EQ(e.enemy_spell_cost, -2.0f);
        EXPECT_EQ(s.battle.spell_type_roll, 7.0f);
        continue;
      }
      const game::EnemyRow& row = game::enemy_catalogue[kind].rows[layer - 1];
      // The drawn roll picks the option. Its power lies within the inclusive bounds and its cost
      // is copied exactly.
      ASSERT_LT(s.battle.spell_type_roll, static_cast<float>(row.option_count));
      const game::EnemySpellOption& o =
          row.spell_options[static_cast<std::size_t>(s.battle.spell_type_roll)];
      EXPECT_EQ(e.enemy_spell_name, o.spell_name);
      EXPECT_EQ(e.enemy_spell_effect, o.spell_effect);
      EXPECT_GE(e.enemy_spell_power, static_cast<float>(o.power_min));
      EXPECT_LE(e.enemy_spell_power, static_cast<float>(o.power_max));
      EXPECT_EQ(e.enemy_spell_cost, static_cast<float>(o.spell_cost));
    }
  }
  // No run opened a message box.
  EXPECT_EQ(boxes.titles(), std::vector<std::string>{});
}

}  // namespace
