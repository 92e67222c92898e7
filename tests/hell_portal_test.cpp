// The hell portal: its screen, the level gates, satan's fight and the ghost
// fight of a store accident.
#include <gtest/gtest.h>

#include "tests/battle_fixture.h"

namespace {

using battletest::on_main_screen;
using battletest::prepare_fight;

const std::vector<std::string> kPortalRows = {
    "enter portal to hell and choose fighting layer",
    "1 - layer 1",
    "2 - layer 2",
    "3 - layer 3",
    "4 - layer 4",
    "5 - layer 5: fight satan",
    "space - back to main screen",
};

bool shows_portal(const testkit::Driver& d) {
  for (int r = 0; r < 7; ++r) {
    if (d.row_trimmed(r + 1) != kPortalRows[r]) return false;
  }
  return d.row_trimmed(8).empty();
}

TEST(HellPortal, MainScreenKeyFiveShowsTheLayersAndOtherKeysDoNothing) {
  testkit::GameDriver d;
  prepare_fight(d.state);
  d.start_at({game::main_screen});
  d.press('5');
  EXPECT_TRUE(shows_portal(d)) << d.screen_text();
  EXPECT_EQ(d.foreground(1, 1), 15);
  for (char c : std::string("06Aq\r")) d.press(c);
  d.press_key(console::Key::up);
  EXPECT_TRUE(shows_portal(d)) << d.screen_text();
  d.press(' ');
  EXPECT_TRUE(on_main_screen(d)) << d.screen_text();
}

// Layer 1 closes above level 6 and layer 2 above level 12; a refusal waits
// 5 seconds or for a key, and that key is the main screen's next key.
TEST(HellPortal, LevelGates) {
  struct Case {
    float level;
    char key;
    bool closed;
  };
  const Case cases[] = {{0, '1', false}, {6, '1', false},  {7, '1', true},  {12, '2', false},
                        {13, '2', true}, {24, '3', false}, {24, '4', false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("level ") + std::to_string(c.level) + " key " + c.key);
    testkit::GameDriver d;
    prepare_fight(d.state);
    d.state.player.level = c.level;
    game::GameState probe = d.state;
    probe.battle.fight_layer = static_cast<float>(c.key - '0');
    shoptest::steer_random(
        d, [&](console::Runtime& rt) { return battletest::setup_finishes(rt, probe, true); });
    d.start_at({game::hell_portal});
    d.press(c.key);
    if (c.closed) {
      EXPECT_EQ(d.row_trimmed(8), std::string("layer ") + c.key + " is closed! can't enter!");
      battletest::expect_main_screen_after(d, 5);
      continue;
    }
    EXPECT_EQ(d.state.battle.fight_layer, static_cast<float>(c.key - '0'));
    EXPECT_EQ(d.state.battle.spell_redraw_flag, 0.0f);
    const game::EnemyRow& row = game::enemy_row(d.state);
    EXPECT_GE(d.state.enemy.enemy_hp, row.hp_min);
    EXPECT_LE(d.state.enemy.enemy_hp, row.hp_max);
    EXPECT_EQ(d.state.enemy.enemy_low_hp_mark,
              console::floor_single(d.state.enemy.enemy_hp / 6.0f));
  }
}

TEST(HellPortal, KeyThatCutsTheRefusalShortOpensTheNextScreen) {
  testkit::GameDriver d;
  prepare_fight(d.state);
  d.state.player.level = 7;
  d.start_at({game::hell_portal});
  d.press('1');
  d.press('5');  // ends the pause and is read by the main screen
  EXPECT_TRUE(shows_portal(d)) << d.screen_text();
}

// Layer 5 is open at every level and is always satan's fixed record; the
// player moves first even when the previous enemy was the psychopath.
TEST(HellPortal, LayerFiveIsSatan) {
  testkit::GameDriver d;
  prepare_fight(d.state);
  d.state.player.level = 0;
  d.state.battle.enemy_kind = 11;
  d.state.battle.spell_redraw_flag = 1;
  d.state.enemy.enemy_low_hp_mark = 3;
  d.start_at({game::hell_portal});
  d.press('5');
  const game::EnemyState& e = d.state.enemy;
  EXPECT_EQ(e.enemy_body, "bod");
  EXPECT_EQ(e.enemy_name, "satan");
  EXPECT_EQ(e.enemy_hp, 65500.0f);
  EXPECT_EQ(e.enemy_mp, 1200.0f);
  EXPECT_EQ(e.enemy_attack, 7000.0f);
  EXPECT_EQ(e.enemy_spell_name, "hell");
  EXPECT_EQ(e.enemy_spell_power, 2000.0f);
  EXPECT_EQ(e.enemy_spell_effect, "poi");
  EXPECT_EQ(e.enemy_spell_cost, 200.0f);
  EXPECT_EQ(e.enemy_low_hp_mark, 10916.0f);
  EXPECT_EQ(d.state.battle.enemy_kind, 0.0f);
  EXPECT_EQ(d.state.battle.fight_layer, 5.0f);
  EXPECT_EQ(d.state.battle.spell_redraw_flag, 0.0f);
  EXPECT_EQ(d.row_trimmed(1), "enemy demon: satan|| hp: 65500 | mp: 1200 | ap: 7000");
  EXPECT_EQ(d.row_trimmed(8), "6 - try to take exit portal");
}

// The accident entry sets up a ghost of the given layer with a fresh mark,
// also after a fight that ended with a spell redraw.
TEST(HellPortal, AccidentEntryStartsAGhostFight) {
  for (float layer : {2.0f, 4.0f}) {
    SCOPED_TRACE(layer);
    testkit::GameDriver d;
    prepare_fight(d.state);
    d.state.battle.enemy_kind = 0;
    d.state.battle.fight_layer = layer;
    d.state.battle.spell_redraw_flag = 1;
    d.state.enemy.enemy_low_hp_mark = 7;
    shoptest::steer_random(
        d, [&](console::Runtime& rt) { return battletest::setup_finishes(rt, d.state, false); });
    d.start_at({game::enemy_setup_from_accident});
    const game::EnemyState& e = d.state.enemy;
    const game::EnemyRow& row = game::enemy_catalogue[0].rows[static_cast<int>(layer) - 1];
    EXPECT_EQ(e.enemy_name, "ghost");
    EXPECT_EQ(e.enemy_body, "gho");
    EXPECT_GE(e.enemy_hp, row.hp_min);
    EXPECT_LE(e.enemy_hp, row.hp_max);
    EXPECT_EQ(e.enemy_low_hp_mark, console::floor_single(e.enemy_hp / 6.0f));
    EXPECT_EQ(d.state.battle.spell_redraw_flag, 0.0f);
    EXPECT_EQ(d.row_trimmed(1).rfind("enemy demon: ghost|| hp:", 0), 0u) << d.screen_text();
  }
}

}  // namespace
