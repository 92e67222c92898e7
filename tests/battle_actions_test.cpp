// The player's bare-handed attack and spells in a fight.
#include <gtest/gtest.h>

#include "tests/battle_fixture.h"

namespace {

using battletest::kSpellRefusals;
using battletest::prepare_fight;
using battletest::spell;
using battletest::SpellRefusal;

// Rows under the battle screen's menu.
constexpr int kFirstText = 9;

// The enemy's 250 hp drops by 80, which equals prepare_fight's attack_power. The enemy's line
// waits on an empty row until the 3000 ms pause has run.
TEST(PlayerAttack, HitsABodyAndPausesBeforeTheEnemysTurn) {
  testkit::GameDriver d;
  prepare_fight(d.state);
  d.start_at({game::battle_screen});
  d.press('1');
  EXPECT_EQ(d.state.enemy.enemy_hp, 170.0f);
  EXPECT_EQ(d.row_trimmed(kFirstText), "enemy attacked!");
  EXPECT_EQ(d.row_trimmed(kFirstText + 1), "");
  d.advance_ms(3000);
  EXPECT_EQ(d.row_trimmed(kFirstText + 1), "enemy attacks");
}

// Refusals cost the turn and the enemy's turn follows without a pause.
TEST(PlayerAttack, Refusals) {
  struct Case {
    const char* name;
    const char* status;
    const char* body;
    char key;
    const char* text;
  };
  const Case cases[] = {
      {"ghost body", "", "gho", '1', "this kind of enemy can't be attacked!"},
      {"asleep, attack", "sle", "gho", '1', "you can't do this your too tired!"},
      {"asleep, spell 1", "sle", "bod", '3', "you can't do this your too tired!"},
      {"asleep, spell 2", "sle", "bod", '4', "you can't do this your too tired!"},
      {"asleep, spell 3", "sle", "bod", '5', "you can't do this your too tired!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::GameDriver d;
    prepare_fight(d.state);
    d.state.player.status_effect = c.status;
    d.state.player.status_counter = 5;
    d.state.enemy.enemy_body = c.body;
    for (auto& slot : d.state.spells) slot = spell("zap", "att", 100, 10);
    d.start_at({game::battle_screen});
    d.press(c.key);
    const int row = std::string(c.status) == "sle" ? kFirstText + 1 : kFirstText;
    EXPECT_EQ(d.row_trimmed(row), c.text);
    EXPECT_EQ(d.row_trimmed(row + 1), "enemy attacks");
    EXPECT_EQ(d.state.enemy.enemy_hp, 250.0f);
    EXPECT_EQ(d.state.player.mp, 40.0f);
  }
}

// The six effects, from spell positions 1 to 3, with the spell's own power.
TEST(PlayerSpell, Effects) {
  struct Case {
    const char* name;
    int position;
    const char* type;
    float power;
    float cost;
    float hp;
    float enemy_hp;
    const char* enemy_status;
    const char* text;
    float hp_after;
    float enemy_hp_after;
    const char* enemy_status_after;
    float counter_after;
  };
  const Case cases[] = {
      {"attack", 0, "att", 100, 20, 300, 250, "", "enemy attacked!", 300, 150, "", 9},
      {"attack of negative power", 1, "att", -50, 20, 300, 250, "", "enemy attacked!", 300, 300, "",
       9},
      {"heal 100 at 450", 0, "hea", 100, 20, 450, 250, "", "player healed!", 500, 250, "", 9},
      {"heal 50 at 450", 1, "hea", 50, 20, 450, 250, "", "player healed!", 500, 250, "", 9},
      {"heal 30 at 450", 2, "hea", 30, 20, 450, 250, "", "player healed!", 480, 250, "", 9},
      {"poison", 2, "poi", 40, 20, 300, 250, "con", "enemy poisoned!", 300, 250, "poi", 40},
      {"absorb 100 from 60", 0, "abs", 100, 20, 300, 60, "", "enemy health absorbed!", 360, 0, "",
       9},
      {"absorb up to max_hp", 1, "abs", 100, 20, 450, 250, "", "enemy health absorbed!", 500, 150,
       "", 9},
      {"confuse a confused enemy", 1, "con", 3, 20, 300, 250, "con", "enemy confused!", 300, 250,
       "con", 3},
      {"sleep replaces poison", 2, "sle", 4, 20, 300, 250, "poi", "enemy falls asleep!", 300, 250,
       "sle", 4},
      {"cost equal to magic", 0, "att", 10, 40, 300, 250, "", "enemy attacked!", 300, 240, "", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::GameDriver d;
    prepare_fight(d.state);
    d.state.player.hp = c.hp;
    d.state.enemy.enemy_hp = c.enemy_hp;
    d.state.enemy.enemy_status_effect = c.enemy_status;
    d.state.enemy.enemy_status_counter = 9;
    d.state.spells[c.position] = spell("my spell", c.type, c.power, c.cost);
    d.start_at({game::battle_screen});
    d.press(static_cast<char>('3' + c.position));
    EXPECT_EQ(d.row_trimmed(kFirstText), "player casts my spell");
    EXPECT_EQ(d.row_trimmed(kFirstText + 1), c.text);
    EXPECT_EQ(d.state.player.mp, 40 - c.cost);
    EXPECT_EQ(d.state.player.hp, c.hp_after);
    EXPECT_EQ(d.state.enemy.enemy_hp, c.enemy_hp_after);
    EXPECT_EQ(d.state.enemy.enemy_status_effect, c.enemy_status_after);
    EXPECT_EQ(d.state.enemy.enemy_status_counter, c.counter_after);
    // The empty row is the pause before the enemy's turn.
    EXPECT_EQ(d.row_trimmed(kFirstText + 2), "");  // the pause before the enemy's turn
  }
}

// The sleep spell's 15 points are spent though it fails. The poison and its counter of 5 stay, and
// the poison tick and enemy attack follow without a pause.
TEST(PlayerSpell, SatanDoesNotSleep) {
  testkit::GameDriver d;
  prepare_fight(d.state);
  d.state.enemy.enemy_name = "satan";
  d.state.enemy.enemy_status_effect = "poi";
  d.state.enemy.enemy_status_counter = 5;
  d.state.spells[0] = spell("nap", "sle", 4, 15);
  d.start_at({game::battle_screen});
  d.press('3');
  EXPECT_EQ(d.row_trimmed(kFirstText + 1), "satan does not sleep!");
  EXPECT_EQ(d.row_trimmed(kFirstText + 2), "enemy is hurt by poison!");
  EXPECT_EQ(d.row_trimmed(kFirstText + 3), "enemy attacks");
  EXPECT_EQ(d.state.player.mp, 25.0f);
  EXPECT_EQ(d.state.enemy.enemy_status_effect, "poi");
  EXPECT_EQ(d.state.enemy.enemy_status_counter, 5.0f);
}

// A revive spell and a spell the player cannot pay are refused with a pause,
// and the round starts again (a poisoned player is hurt again).
TEST(PlayerSpell, RefusalsStartTheRoundAgain) {
  // Revive spells are refused, and so is a cost of 41 against 40 magic points. No magic is spent.
  // After 3 s poison takes the player from 300 to 280, and 3 s later the battle screen's header is
  // back on row 1.
  for (const SpellRefusal& c : kSpellRefusals) {
    SCOPED_TRACE(c.name);
    testkit::GameDriver d;
    prepare_fight(d.state);
    d.state.player.status_effect = "poi";
    d.state.player.status_counter = 20;
    d.state.spells[1] = spell("my spell", c.type, 300, c.cost);
    d.start_at({game::battle_screen});
    d.press('4');
    EXPECT_EQ(d.row_trimmed(kFirstText), c.text);
    d.advance_ms(3000);
    EXPECT_EQ(d.row_trimmed(kFirstText + 1), "player is hurt by poison!");
    EXPECT_EQ(d.state.player.hp, 280.0f);
    EXPECT_EQ(d.state.player.mp, 40.0f);
    d.advance_ms(3000);
    EXPECT_EQ(d.row_trimmed(1), "enemy demon: orc|| hp: 250 | mp: 0 | ap: 50");
  }
}

// An empty position prints the cast line and the menu polls on.
TEST(PlayerSpell, EmptyPositionPrintsTheCastLineOnly) {
  // An empty position prints "player casts" with no name, spends nothing and starts no enemy turn,
  // even after 10 s. Each further press prints the line again one row lower, and the menu still
  // accepts '1'.
  testkit::GameDriver d;
  prepare_fight(d.state);
  d.start_at({game::battle_screen});
  d.press('5');
  EXPECT_EQ(d.row_trimmed(kFirstText), "player casts");
  d.press('5');
  EXPECT_EQ(d.row_trimmed(kFirstText + 1), "player casts");
  EXPECT_EQ(d.row_trimmed(kFirstText + 2), "");
  d.advance_ms(10000);
  EXPECT_EQ(d.row_trimmed(kFirstText + 2), "");
  EXPECT_EQ(d.state.player.mp, 40.0f);
  EXPECT_EQ(d.state.enemy.enemy_hp, 250.0f);
  d.press('1');
  EXPECT_EQ(d.row_trimmed(kFirstText + 2), "enemy attacked!");
}

}  // namespace
