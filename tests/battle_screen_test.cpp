// The battle screen, its colours and sleep countdown, the action menu and
// the escape.
#include <gtest/gtest.h>

#include "tests/battle_fixture.h"

namespace {

using battletest::prepare_fight;
using battletest::spell;

// Only spell slots 0 and 2 are filled, so the middle spell line shows an empty name and 0 MP.
// Every non-blank row must start in colour 15, the colour a healthy player and enemy without
// status get in the colour cases below.
TEST(BattleScreen, LinesAndMenu) {
  testkit::GameDriver d;
  prepare_fight(d.state);
  d.state.spells[0] = spell("fire", "att", 100, 20);
  d.state.spells[2] = spell("heal", "hea", 50, 15);
  d.start_at({game::battle_screen});
  const std::vector<std::string> expected = {
      "enemy demon: orc|| hp: 250 | mp: 0 | ap: 50",
      "player-level: 5 || hp: ( 300 / 500 ) | mp: ( 40 / 100 ) | ap: 80 || dp: 10",
      "1 - attack",
      "2 - use an item",
      "3 - use spell: fire needs: 20 MP",
      "4 - use spell:  needs: 0 MP",
      "5 - use spell: heal needs: 15 MP",
      "6 - try to take exit portal",
      "",
  };
  // Screen rows count from 1, so expected[r] is row r + 1; the final empty entry checks that the
  // row after the menu stays blank.
  for (int r = 0; r < static_cast<int>(expected.size()); ++r) {
    EXPECT_EQ(d.row_trimmed(r + 1), expected[r]) << "row " << r + 1;
    if (!expected[r].empty()) {
      EXPECT_EQ(d.foreground(r + 1, 1), 15) << "row " << r + 1;
    }
  }
}

// Each side's line takes the colour of its status, and red (4) at or below
// its low-health mark whatever the status; the menu keeps the player's.
TEST(BattleScreen, ColoursByStatusAndLowHealth) {
  struct Case {
    const char* name;
    const char* player_status;
    float hp;
    float max_hp;
    const char* enemy_status;
    float enemy_hp;
    int player_color;
    int enemy_color;
  };
  // The player's mark is the truncated sixth of max_hp: 500 / 6 = 83.33 gives 83, so hp 83 is red
  // and 84 is not; 503 / 6 = 83.83 also gives 83, so 83.5 stays white even though it is below
  // 83.83. With this fight's enemy the mark is 41: hp 41 is red and 42 is not. Low health
  // overrides the status colour on both lines.
  const Case cases[] = {
      {"healthy", "", 84, 500, "", 42, 15, 15},
      {"player at INT(500 / 6)", "", 83, 500, "", 42, 4, 15},
      {"player at INT(503 / 6)", "", 83, 503, "", 42, 4, 15},
      {"player above INT(503 / 6), below 503 / 6", "", 83.5f, 503, "", 42, 15, 15},
      {"enemy at its mark", "", 300, 500, "", 41, 15, 4},
      {"poisoned", "poi", 300, 500, "poi", 250, 2, 2},
      {"asleep", "sle", 300, 500, "sle", 250, 3, 3},
      {"confused", "con", 300, 500, "con", 250, 5, 5},
      {"poisoned and low", "poi", 83, 500, "sle", 41, 4, 4},
      {"confused and low", "con", 1, 500, "con", -5, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::GameDriver d;
    prepare_fight(d.state);
    d.state.player.status_effect = c.player_status;
    // A counter of 5 keeps the status through the first screen, which counts sleep down by one.
    d.state.player.status_counter = 5;
    d.state.player.hp = c.hp;
    d.state.player.max_hp = c.max_hp;
    d.state.enemy.enemy_status_effect = c.enemy_status;
    d.state.enemy.enemy_status_counter = 5;
    d.state.enemy.enemy_hp = c.enemy_hp;
    d.start_at({game::battle_screen});
    EXPECT_EQ(d.foreground(1, 1), c.enemy_color);
    EXPECT_EQ(d.foreground(2, 1), c.player_color);
    // Sleep inserts the "player is asleep" row above the menu, moving the menu down one row.
    const int menu_row = std::string(c.player_status) == "sle" ? 4 : 3;
    EXPECT_EQ(d.row_trimmed(menu_row), "1 - attack");
    EXPECT_EQ(d.foreground(menu_row, 1), c.player_color);
    // menu_row + 5 is the last menu line, the exit portal.
    EXPECT_EQ(d.foreground(menu_row + 5, 1), c.player_color);
  }
}

// The battle sets foreground colours only: a fight on the shop's haze
// background keeps it.
TEST(BattleScreen, KeepsTheBackground) {
  testkit::GameDriver d;
  prepare_fight(d.state);
  battletest::start_in_colors(d, 9, 3, {game::battle_screen});
  // Both the top-left cell and a cell far down the screen keep background 3, so the battle does
  // not repaint the background of rows it never writes.
  EXPECT_EQ(d.background(1, 1), 3);
  EXPECT_EQ(d.background(20, 70), 3);
  EXPECT_EQ(d.foreground(1, 1), 15);
}

// Negative magic is clamped to 0 in the state, not only in the text, and the same holds for both
// sides.
TEST(BattleScreen, NegativeMagicIsShownAndKeptAsZero) {
  testkit::GameDriver d;
  prepare_fight(d.state);
  d.state.player.mp = -5;
  d.state.enemy.enemy_mp = -3;
  d.start_at({game::battle_screen});
  EXPECT_EQ(d.state.player.mp, 0.0f);
  EXPECT_EQ(d.state.enemy.enemy_mp, 0.0f);
  EXPECT_EQ(d.row_trimmed(1), "enemy demon: orc|| hp: 250 | mp: 0 | ap: 50");
  EXPECT_NE(d.row_trimmed(2).find("| mp: ( 0 / 100 )"), std::string::npos);
}

// The player line is built from these values and runs too long for one row, so its "|| dp" part
// moves to row 3 and the menu starts on row 4.
TEST(BattleScreen, LongPlayerLineGoesOnOnTheNextRow) {
  testkit::GameDriver d;
  prepare_fight(d.state);
  d.state.player.level = 24;
  d.state.player.hp = 1234567;
  d.state.player.max_hp = 1234567;
  d.state.player.mp = 99999;
  d.state.player.max_mp = 99999;
  d.state.player.attack_power = 9;
  d.state.player.defense_power = 5;
  d.start_at({game::battle_screen});
  EXPECT_EQ(d.row_trimmed(2),
            "player-level: 24 || hp: ( 1234567 / 1234567 ) | mp: ( 99999 / 99999 ) | ap: 9");
  EXPECT_EQ(d.row_trimmed(3), "|| dp: 5");
  EXPECT_EQ(d.row_trimmed(4), "1 - attack");
}

// Sleep counts down once per screen: with counter 2 the first screen shows
// the menu (attack refused), the second ends the sleep and the round starts
// again with a screen without it.
TEST(BattleScreen, SleepCountdown) {
  testkit::GameDriver d;
  prepare_fight(d.state);
  d.state.player.status_effect = "sle";
  d.state.player.status_counter = 2;
  d.start_at({game::battle_screen});
  EXPECT_EQ(d.row_trimmed(3), "player is asleep, can't fight");
  EXPECT_EQ(d.row_trimmed(4), "1 - attack");
  // The first screen has already counted 2 down to 1.
  EXPECT_EQ(d.state.player.status_counter, 1.0f);
  d.press('1');
  // Attacking while asleep is refused and the enemy still takes its turn; enemy hp stays 250.
  EXPECT_EQ(d.row_trimmed(10), "you can't do this your too tired!");
  EXPECT_EQ(d.row_trimmed(11), "enemy attacks");
  EXPECT_EQ(d.state.enemy.enemy_hp, 250.0f);
  // The next screen counts 1 down to 0, clears the status, and redraws without the sleep row and
  // in the healthy colour.
  d.advance_ms(5000);
  EXPECT_EQ(d.state.player.status_effect, "");
  EXPECT_EQ(d.state.player.status_counter, 0.0f);
  EXPECT_EQ(d.row_trimmed(3), "1 - attack");
  EXPECT_EQ(d.foreground(2, 1), 15);
}

// Keys other than the six choices are read and dropped; the menu waits on.
TEST(BattleMenu, OtherKeysDoNothing) {
  testkit::GameDriver d;
  prepare_fight(d.state);
  d.start_at({game::battle_screen});
  const std::string before = d.screen_text();
  // These are digits outside 1 to 6, letters, space and Enter. An empty key buffer afterwards
  // shows each key was read, not left waiting.
  for (char c : std::string("70qQ \r")) d.press(c);
  d.press_key(console::Key::left);
  EXPECT_EQ(d.screen_text(), before);
  EXPECT_TRUE(d.runtime().keys.empty());
  d.press('6');
  EXPECT_EQ(d.row_trimmed(9), "got away safely!");
}

// escape_table by level band and layer, at the edges of the bands; the
// fourth band includes 17.
TEST(BattleEscape, DifficultyByLevelAndLayer) {
  struct Case {
    float level;
    float layer;
    float difficulty;
  };
  // Each pair of cases sits on a band edge: level 17 layer 3 gives 2, like level 12, while level
  // 18 gives 1.
  const Case cases[] = {
      {0, 1, 1},  {3, 2, 3},  {3, 5, 12}, {4, 2, 2},  {7, 4, 6},  {8, 3, 3},  {11, 5, 7},
      {12, 2, 1}, {12, 3, 2}, {17, 3, 2}, {17, 5, 6}, {18, 3, 1}, {18, 4, 3}, {24, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " layer " + std::to_string(c.layer));
    testkit::GameDriver d;
    prepare_fight(d.state);
    d.state.player.level = c.level;
    d.state.battle.fight_layer = c.layer;
    d.start_at({game::try_escape});
    EXPECT_EQ(d.state.battle.escape_difficulty, c.difficulty);
    // A roll of 0 is the only escape; at difficulty 1 the test requires the escape to succeed.
    const bool away = d.state.battle.escape_roll == 0;
    EXPECT_EQ(d.row_trimmed(1), away ? "got away safely!" : "can't escape!!");
    if (c.difficulty == 1) {
      EXPECT_TRUE(away);
    }
  }
}

// A successful escape clears the enemy's status, keeps the player's, and
// reaches the main screen after 5 seconds.
TEST(BattleEscape, GettingAwayKeepsThePlayersStatus) {
  testkit::GameDriver d;
  prepare_fight(d.state);
  d.state.player.status_effect = "poi";
  d.state.player.status_counter = 7;
  d.state.enemy.enemy_status_effect = "con";
  d.state.enemy.enemy_status_counter = 4;
  d.start_at({game::battle_screen});
  // The player's hp is checked before the escape so that the check after it shows the escape cost
  // nothing.
  EXPECT_EQ(d.state.player.hp, 300.0f);
  d.press('6');
  EXPECT_EQ(d.row_trimmed(9), "got away safely!");
  // The enemy's status is cleared at once, before the 5-second wait.
  EXPECT_EQ(d.state.enemy.enemy_status_effect, "");
  battletest::expect_main_screen_after(d, 5);
  EXPECT_EQ(d.state.player.status_effect, "poi");
  EXPECT_EQ(d.state.player.status_counter, 7.0f);
  EXPECT_EQ(d.state.player.hp, 300.0f);
  EXPECT_EQ(d.state.player.gold, 1000.0f);
  EXPECT_EQ(d.state.player.blessings, 2.0f);
}

TEST(BattleEscape, FailingUsesTheTurn) {
  testkit::GameDriver d;
  prepare_fight(d.state);
  d.state.player.level = 3;
  d.state.battle.fight_layer = 5;
  // Level 3 on layer 5 has difficulty 12; the steered draw makes escape_roll 7, so the escape
  // fails.
  battletest::steer_draws(d, {{12, 7}});
  d.start_at({game::battle_menu});
  d.press('6');
  EXPECT_EQ(d.state.battle.escape_roll, 7.0f);
  EXPECT_EQ(d.row_trimmed(1), "can't escape!!");
  EXPECT_EQ(d.row_trimmed(2), "");
  // The failed escape uses the turn: after the 3-second pause the enemy attacks, taking hp from
  // 300 to 260.
  d.advance_ms(3000);
  EXPECT_EQ(d.row_trimmed(2), "enemy attacks");
  EXPECT_EQ(d.state.player.hp, 260.0f);
}

}  // namespace
