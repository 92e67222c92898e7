// The round start, the player's status effects, revive and defeat, and keys
// pressed during pauses.
#include <gtest/gtest.h>

#include "tests/battle_fixture.h"

namespace {

using battletest::on_main_screen;
using battletest::prepare_fight;
using battletest::spell;

const std::string kOrcLine = "enemy demon: orc|| hp: 250 | mp: 0 | ap: 50";

TEST(BattleRound, ThePsychopathMovesFirst) {
  for (float kind : {3.0f, 11.0f}) {
    SCOPED_TRACE(kind);
    testkit::GameDriver d;
    prepare_fight(d.state);
    d.state.battle.enemy_kind = kind;
    d.start_at({game::battle_round});
    if (kind == 11) {
      EXPECT_EQ(d.row_trimmed(1), "enemy attacks");
      EXPECT_EQ(d.state.player.hp, 260.0f);
      d.advance_ms(5000);
    }
    // After the enemy's turn the player moves, also against the psychopath.
    EXPECT_EQ(d.row_trimmed(1).substr(0, 17), "enemy demon: orc|");
    EXPECT_EQ(d.row_trimmed(8), "6 - try to take exit portal");
  }
}

// Confusion with counter 1: the self-hit of roll 2 with its pause, then the
// status ends and the round starts again: the player's turn against most
// enemies, the enemy's against the psychopath.
TEST(PlayerTurn, ConfusionEndsAndTheRoundStartsAgain) {
  for (float kind : {3.0f, 11.0f}) {
    SCOPED_TRACE(kind);
    testkit::GameDriver d;
    prepare_fight(d.state);
    d.state.battle.enemy_kind = kind;
    d.state.player.status_effect = "con";
    d.state.player.status_counter = 1;
    battletest::steer_draws(d, {{3, 2}});
    d.start_at({game::player_turn});
    EXPECT_EQ(d.row_trimmed(1), "player hurt itself in confusion!");
    EXPECT_EQ(d.state.player.hp, 220.0f);
    EXPECT_EQ(d.state.player.status_effect, "con");
    d.advance_ms(3000);
    EXPECT_EQ(d.state.player.status_effect, "");
    EXPECT_EQ(d.state.player.status_counter, 0.0f);
    if (kind == 11) {
      EXPECT_EQ(d.row_trimmed(2), "enemy attacks");
      d.advance_ms(5000);
    }
    EXPECT_EQ(d.row_trimmed(1).substr(0, 17), "enemy demon: orc|");
    EXPECT_EQ(d.foreground(2, 1), 15);
  }
}

TEST(PlayerTurn, ConfusionThatGoesOnLetsThePlayerAct) {
  testkit::GameDriver d;
  prepare_fight(d.state);
  d.state.player.status_effect = "con";
  d.state.player.status_counter = 3;
  battletest::steer_draws(d, {{3, 1}});
  d.start_at({game::player_turn});
  EXPECT_EQ(d.row_trimmed(1), kOrcLine);
  EXPECT_EQ(d.state.player.hp, 300.0f);
  EXPECT_EQ(d.state.player.status_counter, 2.0f);
  EXPECT_EQ(d.foreground(2, 1), 5);
}

// Poison hurts at every start of the player's turn and never counts down.
TEST(PlayerTurn, PoisonHurtsEveryTurn) {
  testkit::GameDriver d;
  prepare_fight(d.state);
  d.state.player.hp = 500;
  d.state.player.status_effect = "poi";
  d.state.player.status_counter = 120;
  d.start_at({game::battle_round});
  EXPECT_EQ(d.row_trimmed(1), "player is hurt by poison!");
  EXPECT_EQ(d.state.player.hp, 380.0f);
  d.advance_ms(3000);
  EXPECT_EQ(d.row_trimmed(1), kOrcLine);
  d.press('1');
  d.advance_ms(3000);
  d.advance_ms(5000);  // the orc's attack
  EXPECT_EQ(d.state.player.hp, 380 - 40 - 120.0f);
  EXPECT_EQ(d.state.player.status_counter, 120.0f);
}

// Health at or below 0 after the status steps: defeat, with full health and
// magic, the enemy's status cleared, and everything else kept.
TEST(PlayerDefeat, KeepsStatusGoldAndBlessings) {
  testkit::GameDriver d;
  prepare_fight(d.state);
  d.state.player.hp = 100;
  d.state.player.status_effect = "poi";
  d.state.player.status_counter = 100;
  d.state.enemy.enemy_status_effect = "sle";
  d.state.enemy.enemy_status_counter = 3;
  battletest::start_in_colors(d, 2, 0, {game::battle_round});
  EXPECT_EQ(d.state.player.hp, 0.0f);
  d.advance_ms(3000);
  EXPECT_EQ(d.row_trimmed(2), "player was defeated...");
  EXPECT_EQ(d.foreground(2, 1), 15);
  EXPECT_EQ(d.state.player.hp, 500.0f);
  EXPECT_EQ(d.state.player.mp, 100.0f);
  EXPECT_EQ(d.state.enemy.enemy_status_effect, "");
  battletest::expect_main_screen_after(d, 5);
  EXPECT_EQ(d.state.player.status_effect, "poi");
  EXPECT_EQ(d.state.player.status_counter, 100.0f);
  EXPECT_EQ(d.state.player.gold, 1000.0f);
  EXPECT_EQ(d.state.player.blessings, 2.0f);
}

// Only the first revive spell is tried; its cost is taken and health set to
// its power (at most max_hp); power 0 or less still ends in defeat.
TEST(PlayerRevive, OrderAndCosts) {
  struct Case {
    const char* name;
    std::array<game::SpellSlot, 3> spells;
    float mp;
    bool revived;
    float hp_after;
    float mp_after;
  };
  const auto rev = [](float power, float cost) { return spell("life", "rev", power, cost); };
  const game::SpellSlot none;
  const Case cases[] = {
      {"first revive unaffordable",
       {spell("heal", "hea", 50, 5), rev(300, 50), rev(300, 10)},
       30,
       false,
       1400,
       100},
      {"power above max_hp", {none, none, rev(5000, 20)}, 30, true, 1400, 10},
      {"power 300", {rev(300, 30), none, none}, 30, true, 300, 0},
      {"power 0", {rev(0, 20), none, none}, 30, false, 1400, 100},
      {"no revive spell", {spell("heal", "hea", 50, 5), none, none}, 30, false, 1400, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::GameDriver d;
    prepare_fight(d.state);
    d.state.player.hp = -20;
    d.state.player.max_hp = 1400;
    d.state.player.mp = c.mp;
    d.state.spells = c.spells;
    d.start_at({game::battle_round});
    if (c.revived) {
      EXPECT_EQ(d.row_trimmed(1), "player was near defeat then revived by revive spell!!");
      EXPECT_EQ(d.state.player.hp, c.hp_after);
      EXPECT_EQ(d.state.player.mp, c.mp_after);
      d.advance_ms(5000);
      EXPECT_EQ(d.row_trimmed(1), kOrcLine);
    } else {
      EXPECT_EQ(d.row_trimmed(1), "player was defeated...");
      d.advance_ms(5000);
      EXPECT_TRUE(on_main_screen(d)) << d.screen_text();
      EXPECT_EQ(d.state.player.hp, c.hp_after);
      EXPECT_EQ(d.state.player.mp, c.mp_after);
    }
  }
}

// A choice key pressed to cut a pause short stays buffered and is the next
// menu's choice; a space pressed for the same purpose is dropped.
TEST(BattleMenu, KeysThatCutPausesAreTheNextChoice) {
  struct Case {
    char cut_key;
    float enemy_hp_after;
  };
  for (const Case& c : {Case{'1', 90}, Case{' ', 170}}) {
    SCOPED_TRACE(std::string("cut with '") + c.cut_key + "'");
    testkit::GameDriver d;
    prepare_fight(d.state);
    d.start_at({game::battle_screen});
    d.press('1');
    EXPECT_EQ(d.row_trimmed(9), "enemy attacked!");
    d.press(c.cut_key);
    EXPECT_EQ(d.row_trimmed(10), "enemy attacks");
    d.advance_ms(5000);
    EXPECT_EQ(d.state.enemy.enemy_hp, c.enemy_hp_after);
    EXPECT_EQ(d.row_trimmed(9), c.cut_key == '1' ? "enemy attacked!" : "");
  }
}

}  // namespace
