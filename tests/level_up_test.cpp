// Level-up: the screen's lines and the values of the levels reached.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/screens.h"
#include "tests/support/game_driver.h"

namespace {

using testkit::GameDriver;

// The player values that set_start copies in before each case.
struct Start {
  float level, blessings, armor_hp_bonus, max_mp;
};
// The player values expected after the level-up screen has run.
struct Result {
  float level, max_hp, max_mp, defense_power, attack_power;
};

// max_hp 123, hp 1, mp 2, defense 5 and attack 6 are marker values. A case that gains no level
// expects them unchanged, which shows the screen did not write them.
void set_start(game::PlayerState& p, const Start& s) {
  p.level = s.level;
  p.blessings = s.blessings;
  p.armor_hp_bonus = s.armor_hp_bonus;
  p.max_hp = 123;
  p.hp = 1;
  p.max_mp = s.max_mp;
  p.mp = 2;
  p.defense_power = 5;
  p.attack_power = 6;
}

TEST(LevelUp, LevelsReachedInOneVisit) {
  struct Case {
    const char* name;
    Start start;
    std::vector<std::string> lines;  // before "press any key to continue"
    Result result;
  };
  // The blessing total decides how many levels are reached: 39 gives none, exactly 40 gives level
  // 1, and 100 gives two levels in one visit. A level that is not a whole number, or one already
  // at 24, gives nothing. The blessing total itself is never spent.
  const Case cases[] = {
      {"39 blessings: nothing", {0, 39, 0, 150}, {}, {0, 123, 150, 5, 6}},
      {"exactly 40: level 1", {0, 40, 0, 150}, {"level up! to level 1!"}, {1, 700, 180, 30, 130}},
      {"100: two levels",
       {0, 100, 0, 150},
       {"level up! to level 1!", "level up! to level 2!"},
       {2, 1000, 200, 60, 220}},
      {"level 7 to 8 lowers max_mp",
       {7, 330, 0, 450},
       {"level up! to level 8!"},
       {8, 3500, 400, 300, 900}},
      {"armour bonus in max_hp",
       {3, 160, 800, 230},
       {"level up! to level 4!"},
       {4, 2500, 260, 170, 360}},
      {"level not whole: no test holds", {0.5f, 1200, 0, 150}, {}, {0.5f, 123, 150, 5, 6}},
      {"level 24 stays", {24, 5000, 0, 3000}, {}, {24, 123, 3000, 5, 6}},
      {"23 to max",
       {23, 1200, 0, 2500},
       {"level up! to level max (24)!"},
       {24, 45000, 3000, 3000, 34000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh driver per case keeps the state of one case out of the next.
    GameDriver d;
    set_start(d.state.player, c.start);
    d.start_at({game::level_up});
    // The screen shows one line per level reached, then the prompt, then a blank row; row_trimmed
    // counts rows from 1.
    std::vector<std::string> expected = c.lines;
    expected.emplace_back("press any key to continue");
    expected.emplace_back("");
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(d.row_trimmed(static_cast<int>(i) + 1), expected[i]) << "row " << i + 1;
    }
    const game::PlayerState& p = d.state.player;
    const bool gained = !c.lines.empty();
    EXPECT_EQ(p.level, c.result.level);
    EXPECT_EQ(p.max_hp, c.result.max_hp);
    // hp and mp are refilled to the new maxima only when a level was gained; otherwise they keep
    // the markers 1 and 2.
    EXPECT_EQ(p.hp, gained ? c.result.max_hp : 1);
    EXPECT_EQ(p.max_mp, c.result.max_mp);
    EXPECT_EQ(p.mp, gained ? c.result.max_mp : 2);
    EXPECT_EQ(p.defense_power, c.result.defense_power);
    EXPECT_EQ(p.attack_power, c.result.attack_power);
    EXPECT_EQ(p.blessings, c.start.blessings);
  }
}

// With 1200 blessings from level 0, all 24 level lines, the prompt and a blank row make 26 rows on
// a 24-row page. Two rows scroll off, so level 3 ends up on row 1.
TEST(LevelUp, AllLevelsScrollTheFirstTwoLinesAway) {
  GameDriver d;
  set_start(d.state.player, {0, 1200, 0, 150});
  d.start_at({game::level_up});
  EXPECT_EQ(d.row_trimmed(1), "level up! to level 3!");
  EXPECT_EQ(d.row_trimmed(21), "level up! to level 23!");
  EXPECT_EQ(d.row_trimmed(22), "level up! to level max (24)!");
  EXPECT_EQ(d.row_trimmed(23), "press any key to continue");
  EXPECT_EQ(d.row_trimmed(24), "");
  EXPECT_EQ(d.state.player.level, 24);
  EXPECT_EQ(d.state.player.max_hp, 45000);
}

TEST(LevelUp, WaitsForAKeyWhichTheMainScreenThenDispatches) {
  GameDriver d;
  set_start(d.state.player, {0, 40, 0, 150});
  d.start_at({game::level_up});
  // Even after ten minutes of driver time, the screen is still waiting for a key.
  d.advance_ms(600000);
  EXPECT_EQ(d.row_trimmed(2), "press any key to continue");
  // After '4', the level-up screen shows only the prompt on row 1, because no new level is
  // reached.
  d.press('4');  // back to the main screen, whose key loop opens level-up again
  EXPECT_EQ(d.row_trimmed(1), "press any key to continue");
  d.press(' ');
  EXPECT_EQ(d.row_trimmed(1), "create 3 spells");
  EXPECT_EQ(d.row_trimmed(10), "4 - level up | total blessings 40");
}

}  // namespace
