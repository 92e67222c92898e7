#pragma once
// Helpers for the fight tests: a prepared fight, steering the clock-seeded
// draws, and simulating an enemy set-up to pick a generator state under
// which it finishes without the clock moving.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/screens.h"
#include "hell/enemy_generation.h"
#include "hell/fight.h"
#include "tests/shop_support.h"
#include "tests/support/game_driver.h"

namespace battletest {

// A level-5 player in the middle of a layer-1 fight against an orc without
// magic, which attacks at every turn and never casts.
inline void prepare_fight(game::GameState& s) {
  game::PlayerState& p = s.player;
  p.level = 5;
  p.hp = 300;
  p.max_hp = 500;
  p.mp = 40;
  p.max_mp = 100;
  p.attack_power = 80;
  p.defense_power = 10;
  p.gold = 1000;
  p.blessings = 2;
  game::EnemyState& e = s.enemy;
  e.enemy_body = "bod";
  e.enemy_name = "orc";
  e.enemy_hp = 250;
  e.enemy_mp = 0;
  e.enemy_attack = 50;
  e.enemy_low_hp_mark = 41;
  s.battle.enemy_kind = 3;
  s.battle.fight_layer = 1;
}

inline game::SpellSlot spell(const std::string& name, const std::string& type, float power,
                             float mp_cost) {
  return {name, type, "", power, mp_cost};
}

inline bool on_main_screen(const testkit::Driver& d) {
  return d.row_trimmed(1) == "create 3 spells";
}

// The main screen comes exactly `seconds` seconds later, not before.
inline void expect_main_screen_after(testkit::Driver& d, std::uint32_t seconds) {
  d.advance_ms(seconds * 1000 - 1);
  EXPECT_FALSE(on_main_screen(d));
  d.advance_ms(1);
  EXPECT_TRUE(on_main_screen(d)) << d.screen_text();
}

// Runs from `first` in the colours that an earlier screen left.
inline void start_in_colors(testkit::GameDriver& d, int foreground, int background,
                            game::Screen first) {
  d.start([&d, foreground, background, first](console::Runtime& rt) {
    rt.color(foreground, background);
    game::Game g{d.state, rt};
    game::run_game(g, first);
  });
}

// Steers the generator so that the game's next draws, made at the current
// clock, give `draws` (bound, value) in this order.
inline void steer_draws(testkit::Driver& d, std::vector<std::pair<int, float>> draws) {
  shoptest::steer_random(d, [&](console::Runtime& rt) {
    for (const auto& [n, want] : draws) {
      if (rt.random_draw(n) != want) return false;
    }
    return true;
  });
}

// True when an enemy set-up of `s` (the kind drawn first when draw_kind)
// finishes within max_draws draws at the current clock, so that the game
// does not have to wait for the clock to move on.
inline bool setup_finishes(console::Runtime& rt, game::GameState s, bool draw_kind,
                           int max_draws = 3000) {
  struct TooMany {};
  int left = max_draws;
  const game::EnemyDraw draw = [&](int n) {
    if (--left < 0) throw TooMany{};
    return rt.random_draw(n);
  };
  try {
    if (draw_kind) s.battle.enemy_kind = draw(game::kEnemyKinds);
    game::roll_enemy(s, draw);
    if (game::enemy_row(s).option_count > 1) game::roll_enemy_spell(s, draw);
  } catch (const TooMany&) {
    return false;
  }
  return true;
}

// The spells a fight refuses before casting, with the player's 40 magic
// points: the spell in position 3, and the refusal's text.
struct SpellRefusal {
  const char* name;
  const char* type;
  float cost;
  const char* text;
};
inline constexpr SpellRefusal kSpellRefusals[] = {
    {"revive", "rev", 10, "you don't use a revive spell like this"},
    {"too little magic", "att", 41, "you don't have enough magic power to use that spell"},
};

}  // namespace battletest
