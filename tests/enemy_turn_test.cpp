// The enemy's turn: its status, the victory with its rewards, its spells
// with the spell redraw, its physical attack and the armour's wear.
#include <gtest/gtest.h>

#include "tests/battle_fixture.h"

namespace {

using battletest::on_main_screen;
using battletest::prepare_fight;

const std::vector<std::string> kVictoryRows = {
    "enemy is defeated!",
    "earned some gold!",
    "earned some blessings + !!",
    "press any key to continue!",
};

// A poisoned enemy with too little health is beaten at the start of its
// turn; the poison text stays during the pause, then the victory follows in
// colour 15 and the key that ends it is the main screen's next key.
TEST(EnemyTurn, PoisonBeatsTheEnemyAndTheVictoryFollows) {
  testkit::GameDriver d;
  prepare_fight(d.state);
  d.state.battle.fight_layer = 4;
  d.state.enemy.enemy_hp = 30;
  d.state.enemy.enemy_status_effect = "poi";
  d.state.enemy.enemy_status_counter = 40;
  battletest::steer_draws(d, {{18, 11}});
  battletest::start_in_colors(d, 2, 0, {game::enemy_turn});
  EXPECT_EQ(d.row_trimmed(1), "enemy is hurt by poison!");
  EXPECT_EQ(d.state.enemy.enemy_hp, -10.0f);
  d.press(' ');  // cuts the pause; read and dropped by the main screen later
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(d.row_trimmed(r + 1), kVictoryRows[r]);
    EXPECT_EQ(d.foreground(r + 1, 1), 15);
  }
  EXPECT_EQ(d.state.player.gold, 1000 + 3200.0f);
  EXPECT_EQ(d.state.player.blessings, 2 + 4.0f);
  EXPECT_EQ(d.state.enemy.enemy_status_effect, "");
  d.advance_ms(60000);
  EXPECT_EQ(d.row_trimmed(4), "press any key to continue!");  // waits for a key only
  d.press('5');
  EXPECT_EQ(d.row_trimmed(1), "enter portal to hell and choose fighting layer");
}

TEST(VictoryRewards, GoldByRollAndBlessingsByLayer) {
  struct Case {
    float roll;
    float layer;
    float gold;
    float blessings;
  };
  const Case cases[] = {{0, 1, 500, 1},  {3, 2, 500, 2}, {4, 3, 700, 3},   {7, 4, 700, 4},
                        {8, 1, 900, 1},  {9, 2, 900, 2}, {10, 3, 1400, 3}, {11, 2, 3200, 2},
                        {12, 4, 300, 4}, {17, 1, 300, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("roll " + std::to_string(c.roll) + " layer " + std::to_string(c.layer));
    testkit::GameDriver d;
    prepare_fight(d.state);
    d.state.battle.fight_layer = c.layer;
    battletest::steer_draws(d, {{18, c.roll}});
    d.start_at({game::victory_rewards});
    EXPECT_EQ(d.state.battle.gold_reward_roll, c.roll);
    EXPECT_EQ(d.state.player.gold, 1000 + c.gold);
    EXPECT_EQ(d.state.player.blessings, 2 + c.blessings);
    EXPECT_EQ(d.state.player.hp, 300.0f);
    d.press('x');
    EXPECT_TRUE(on_main_screen(d)) << d.screen_text();
  }
}

// A confused enemy may hurt itself (roll 2), counts down, and acts in the
// same turn even when its confusion has just ended.
TEST(EnemyTurn, ConfusedEnemy) {
  struct Case {
    float counter;
    float roll;
    float hp_after;
    const char* status_after;
  };
  for (const Case& c : {Case{1, 2, 200, ""}, Case{3, 0, 250, "con"}, Case{0.5f, 1, 250, "con"}}) {
    SCOPED_TRACE("counter " + std::to_string(c.counter));
    testkit::GameDriver d;
    prepare_fight(d.state);
    d.state.enemy.enemy_status_effect = "con";
    d.state.enemy.enemy_status_counter = c.counter;
    battletest::steer_draws(d, {{3, c.roll}});
    d.start_at({game::enemy_turn});
    EXPECT_EQ(d.state.enemy.enemy_hp, c.hp_after);
    EXPECT_EQ(d.state.enemy.enemy_status_effect, c.status_after);
    EXPECT_EQ(d.state.enemy.enemy_status_counter, c.counter - 1);
    const int attack_row = c.roll == 2 ? 2 : 1;
    if (c.roll == 2) {
      EXPECT_EQ(d.row_trimmed(1), "enemy hurt itself in confusion!");
    }
    EXPECT_EQ(d.row_trimmed(attack_row), "enemy attacks");
  }
}

// The six effects of an enemy's spell (cast on a roll of 5 of 6); the
// attacking spell ignores defence and healing has no cap.
TEST(EnemyCast, Effects) {
  struct Case {
    const char* effect;
    float power;
    float hp;
    const char* text;
    float hp_after;
    float enemy_hp_after;
    const char* status_after;
    float counter_after;
  };
  const Case cases[] = {
      {"hea", 100, 300, "enemy is healed", 300, 350, "sle", 3},
      {"att", 200, 300, "player attacked", 100, 250, "sle", 3},
      {"poi", 60, 300, "you have been poisoned!", 300, 250, "poi", 60},
      {"sle", 4, 300, "you have been put to sleep!", 300, 250, "sle", 4},
      {"con", 5, 300, "you have been confused!", 300, 250, "con", 5},
      {"abs", 100, 50, "your health has been absorbed!", 0, 300, "sle", 3},
      {"abs", 100, 300, "your health has been absorbed!", 200, 350, "sle", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.effect) + " " + std::to_string(c.power));
    testkit::GameDriver d;
    prepare_fight(d.state);
    d.state.battle.enemy_kind = 6;  // one spell: no redraw
    d.state.player.hp = c.hp;
    d.state.player.status_effect = "sle";
    d.state.player.status_counter = 3;
    game::EnemyState& e = d.state.enemy;
    e.enemy_mp = 100;
    e.enemy_spell_name = "dark";
    e.enemy_spell_effect = c.effect;
    e.enemy_spell_power = c.power;
    e.enemy_spell_cost = 45;
    battletest::steer_draws(d, {{6, 5}});
    d.start_at({game::enemy_turn});
    EXPECT_EQ(d.row_trimmed(1), "enemy casts dark spell");
    EXPECT_EQ(d.row_trimmed(2), c.text);
    EXPECT_EQ(d.state.enemy.enemy_mp, 55.0f);
    EXPECT_EQ(d.state.player.hp, c.hp_after);
    EXPECT_EQ(d.state.enemy.enemy_hp, c.enemy_hp_after);
    EXPECT_EQ(d.state.player.status_effect, c.status_after);
    EXPECT_EQ(d.state.player.status_counter, c.counter_after);
    d.advance_ms(4999);
    EXPECT_EQ(d.state.battle.spell_redraw_flag, 0.0f);
    d.advance_ms(1);
    EXPECT_EQ(d.state.battle.spell_redraw_flag, 1.0f);
    EXPECT_EQ(d.state.enemy.enemy_spell_name, "dark");
    EXPECT_EQ(d.state.enemy.enemy_spell_power, c.power);
  }
}

// An enemy casts only with magic above 0 and at least the cost, and then
// only on a roll of 5; otherwise it attacks.
TEST(EnemyCast, NeedsMagicAndTheRoll) {
  struct Case {
    float mp;
    float roll;
    bool casts;
  };
  for (const Case& c :
       {Case{40, 5, false}, Case{45, 5, true}, Case{100, 4, false}, Case{0, 5, false}}) {
    SCOPED_TRACE("mp " + std::to_string(c.mp) + " roll " + std::to_string(c.roll));
    testkit::GameDriver d;
    prepare_fight(d.state);
    d.state.battle.enemy_kind = 6;
    game::EnemyState& e = d.state.enemy;
    e.enemy_mp = c.mp;
    e.enemy_spell_name = "poisoning";
    e.enemy_spell_effect = "poi";
    e.enemy_spell_power = 50;
    e.enemy_spell_cost = 45;
    battletest::steer_draws(d, {{6, c.roll}});
    d.start_at({game::enemy_turn});
    EXPECT_EQ(d.row_trimmed(1), c.casts ? "enemy casts poisoning spell" : "enemy attacks");
    EXPECT_EQ(d.state.enemy.enemy_mp, c.casts ? c.mp - 45 : c.mp);
  }
}

// After a ghost's spell its next spell is drawn from its layer's options;
// health, magic, attack, name, body and low-health mark stay.
TEST(EnemyCast, GhostRedrawsItsSpellAndKeepsItsMark) {
  testkit::GameDriver d;
  prepare_fight(d.state);
  d.state.battle.enemy_kind = 0;
  d.state.battle.fight_layer = 3;
  game::EnemyState& e = d.state.enemy;
  e.enemy_name = "ghost";
  e.enemy_body = "gho";
  e.enemy_hp = 140;
  e.enemy_mp = 200;
  e.enemy_attack = 500;
  e.enemy_low_hp_mark = 150;
  e.enemy_spell_name = "healing";
  e.enemy_spell_effect = "hea";
  e.enemy_spell_power = 10;
  e.enemy_spell_cost = 30;
  d.state.player.hp = 3000;
  d.state.player.max_hp = 3000;
  battletest::steer_draws(d, {{6, 5}});
  d.start_at({game::enemy_turn});
  EXPECT_EQ(d.row_trimmed(2), "enemy is healed");
  d.press(' ');  // cuts the pause; the redraw draws at the same clock
  EXPECT_EQ(d.state.battle.spell_redraw_flag, 1.0f);
  EXPECT_EQ(e.enemy_name, "ghost");
  EXPECT_EQ(e.enemy_body, "gho");
  EXPECT_EQ(e.enemy_hp, 150.0f);
  EXPECT_EQ(e.enemy_mp, 170.0f);
  EXPECT_EQ(e.enemy_attack, 500.0f);
  EXPECT_EQ(e.enemy_low_hp_mark, 150.0f);
  const game::EnemyRow& row = game::enemy_catalogue[0].rows[2];
  const game::EnemySpellOption& o =
      row.spell_options[static_cast<int>(d.state.battle.spell_type_roll)];
  EXPECT_EQ(e.enemy_spell_name, o.spell_name);
  EXPECT_EQ(e.enemy_spell_effect, o.spell_effect);
  EXPECT_GE(e.enemy_spell_power, o.power_min);
  EXPECT_LE(e.enemy_spell_power, o.power_max);
  EXPECT_EQ(e.enemy_spell_cost, static_cast<float>(o.spell_cost));
  // The player's turn follows, with the enemy's line red by the old mark.
  EXPECT_EQ(d.row_trimmed(1), "enemy demon: ghost|| hp: 150 | mp: 170 | ap: 500");
  EXPECT_EQ(d.foreground(1, 1), 4);
}

TEST(EnemyCast, SatanKeepsHisSpell) {
  testkit::GameDriver d;
  prepare_fight(d.state);
  d.state.battle.enemy_kind = 0;
  d.state.battle.fight_layer = 5;
  d.state.player.hp = 5000;
  d.state.player.max_hp = 5000;
  game::EnemyState& e = d.state.enemy;
  e.enemy_name = "satan";
  e.enemy_mp = 1200;
  e.enemy_spell_name = "hell";
  e.enemy_spell_effect = "poi";
  e.enemy_spell_power = 2000;
  e.enemy_spell_cost = 200;
  battletest::steer_draws(d, {{6, 5}});
  d.start_at({game::enemy_turn});
  EXPECT_EQ(d.row_trimmed(1), "enemy casts hell spell");
  EXPECT_EQ(d.row_trimmed(2), "you have been poisoned!");
  d.advance_ms(5000);
  EXPECT_EQ(d.row_trimmed(3), "player is hurt by poison!");
  EXPECT_EQ(d.state.player.hp, 3000.0f);
  EXPECT_EQ(e.enemy_spell_name, "hell");
  EXPECT_EQ(e.enemy_spell_power, 2000.0f);
  EXPECT_EQ(e.enemy_mp, 1000.0f);
}

// Every physical attack wears worn armour; the 1400th tosses it (its bonus
// leaves max_hp, health is cut to the new maximum) before the hit lands.
TEST(EnemyAttack, WearsArmourOut) {
  struct Case {
    const char* name;
    const char* armor;
    float wear;
    float wear_after;
    float max_hp_after;
    float hp_after;
    bool tossed;
  };
  const Case cases[] = {
      {"1399th attack", "chain mail", 1398, 1399, 700, 640, false},
      {"1400th attack", "chain mail", 1399, 0, 500, 450, true},
      {"no armour", "", 0, 0, 700, 640, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::GameDriver d;
    prepare_fight(d.state);
    game::PlayerState& p = d.state.player;
    p.armor_name = c.armor;
    p.armor_hp_bonus = std::string(c.armor).empty() ? 0 : 200;
    p.armor_wear = c.wear;
    p.max_hp = 700;
    p.hp = 690;
    d.state.enemy.enemy_attack = 60;
    d.start_at({game::enemy_turn});
    EXPECT_EQ(d.row_trimmed(1), "enemy attacks");
    EXPECT_EQ(d.row_trimmed(2), c.tossed ? "Your armor has worn out! armor was tossed!" : "");
    EXPECT_EQ(p.armor_wear, c.wear_after);
    EXPECT_EQ(p.max_hp, c.max_hp_after);
    EXPECT_EQ(p.hp, c.hp_after);
    EXPECT_EQ(p.armor_name, c.tossed ? "" : c.armor);
    EXPECT_EQ(p.armor_hp_bonus, c.tossed || std::string(c.armor).empty() ? 0.0f : 200.0f);
  }
}

TEST(EnemyAttack, DefenceAboveTheAttackStopsTheDamage) {
  testkit::GameDriver d;
  prepare_fight(d.state);
  d.state.player.defense_power = 80;
  d.start_at({game::enemy_turn});
  EXPECT_EQ(d.row_trimmed(1), "enemy attacks");
  EXPECT_EQ(d.state.battle.enemy_hit_damage, 0.0f);
  EXPECT_EQ(d.state.player.hp, 300.0f);
  d.advance_ms(4999);
  EXPECT_EQ(d.row_trimmed(2), "");
  d.advance_ms(1);
  EXPECT_EQ(d.row_trimmed(1).substr(0, 17), "enemy demon: orc|");
}

// A sleeping enemy loses its turn, also the one in which its sleep ends, and
// the player moves next, also against the psychopath.
TEST(EnemyAsleep, LosesTheTurn) {
  for (float kind : {3.0f, 11.0f}) {
    SCOPED_TRACE(kind);
    testkit::GameDriver d;
    prepare_fight(d.state);
    d.state.battle.enemy_kind = kind;
    d.state.enemy.enemy_status_effect = "sle";
    d.state.enemy.enemy_status_counter = 1;
    d.start_at({game::enemy_turn});
    EXPECT_EQ(d.row_trimmed(1), "enemy is asleep, he can't fight");
    EXPECT_EQ(d.state.enemy.enemy_status_effect, "");
    EXPECT_EQ(d.state.enemy.enemy_status_counter, 0.0f);
    EXPECT_EQ(d.state.player.hp, 300.0f);
    d.advance_ms(3000);
    EXPECT_EQ(d.row_trimmed(1).substr(0, 17), "enemy demon: orc|");
    EXPECT_EQ(d.row_trimmed(8), "6 - try to take exit portal");
  }
}

}  // namespace
