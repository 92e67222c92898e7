// Beating satan: the closing lines, the tune, one typed number and the end
// of the program at the next key.
#include <gtest/gtest.h>

#include "tests/battle_fixture.h"

namespace {

// Moves the clock on until the tune has played and the number is asked for.
void play_out_the_tune(testkit::Driver& d) {
  for (int i = 0; i < 60 && d.row_trimmed(3) != "?"; ++i) d.advance_ms(500);
  ASSERT_EQ(d.row_trimmed(3), "?") << d.screen_text();
}

TEST(Ending, FromThePortalToTheEndOfTheProgram) {
  testkit::GameDriver d;
  battletest::prepare_fight(d.state);
  d.state.player.attack_power = 70000;
  d.start_at({game::main_screen});
  d.press('5');
  d.press('5');
  EXPECT_EQ(d.row_trimmed(1), "enemy demon: satan|| hp: 65500 | mp: 1200 | ap: 7000");
  d.press('1');
  EXPECT_EQ(d.state.enemy.enemy_hp, -4500.0f);
  d.advance_ms(3000);  // the attack's pause
  d.advance_ms(2999);  // the pause of the enemy's end
  EXPECT_EQ(d.row_trimmed(9), "enemy attacked!");
  d.advance_ms(1);
  EXPECT_EQ(d.row_trimmed(1), "you have defeated satan! peace is restored on heaven and earth!!");
  EXPECT_EQ(d.row_trimmed(2), "THE END :)");
  EXPECT_EQ(d.foreground(1, 1), 15);
  play_out_the_tune(d);
  d.type("42");
  EXPECT_FALSE(d.finished());
  d.press('\r');
  EXPECT_EQ(d.state.end_input, 42.0f);
  EXPECT_EQ(d.row_trimmed(25), "Press any key to continue");
  for (int r = 4; r <= 24; ++r) EXPECT_EQ(d.row_trimmed(r), "") << "row " << r;
  EXPECT_FALSE(d.finished());
  d.press(' ');
  EXPECT_TRUE(d.finished());
  EXPECT_TRUE(d.parked());
  EXPECT_TRUE(d.runtime().control.close_requested());
  // Nothing of the fight's end was kept for a later one.
  EXPECT_EQ(d.state.player.gold, 1000.0f);
  EXPECT_EQ(d.state.player.blessings, 2.0f);
}

// Keys typed while the tune plays reach the line input: an Enter ends it
// at once, and an empty line is accepted.
TEST(Ending, EnterDuringTheTuneEndsTheInput) {
  testkit::GameDriver d;
  battletest::prepare_fight(d.state);
  d.state.enemy.enemy_name = "satan";
  d.state.enemy.enemy_hp = 0;
  d.state.end_input = 9;
  d.start_at({game::enemy_defeated});
  d.advance_ms(3000);
  EXPECT_EQ(d.row_trimmed(2), "THE END :)");
  d.buffer_keys("\r");
  play_out_the_tune(d);
  EXPECT_EQ(d.state.end_input, 0.0f);
  EXPECT_EQ(d.row_trimmed(25), "Press any key to continue");
  d.press('x');
  EXPECT_TRUE(d.parked());
}

}  // namespace
