// The game's hot paths with the real clock: one pass of the main screen's key
// loop, one random draw, and setting up the narrowest enemy rows.
#include <benchmark/benchmark.h>

#include "app/real_time.h"
#include "console/runtime.h"
#include "game/main_screen.h"
#include "game/screens.h"
#include "hell/enemy_generation.h"

namespace {

struct NoBoxes : console::MessageBoxes {
  bool ask_yes_no(const std::string&, const std::string&) override { return true; }
};

struct World {
  app::RealTime time;
  NoBoxes boxes;
  console::Runtime rt{time, boxes};
  game::GameState state;
  World() { rt.take_clock_origin(); }
};

// One pass: the rebuild tick, an empty key poll (which yields the processor)
// and the eight key comparisons.
void BM_KeyLoopPass(benchmark::State& bench) {
  World w;
  w.state.store.store_demolished = 1;
  static const char* const kKeys[] = {"8", "7", "6", "1", "2", "3", "4", "5"};
  for (auto _ : bench) {
    game::store_rebuild_tick(w.state.store);
    w.state.key = w.rt.inkey();
    for (const char* k : kKeys) benchmark::DoNotOptimize(w.state.key == k);
  }
}
BENCHMARK(BM_KeyLoopPass);

void BM_RandomDraw(benchmark::State& bench) {
  World w;
  for (auto _ : bench) benchmark::DoNotOptimize(w.rt.random_draw(14));
}
BENCHMARK(BM_RandomDraw);

// A whole set-up of one kind on layer 3 with clock-seeded draws: rejected
// attempts repeat until the clock's next step brings new seeds.
void enemy_setup(benchmark::State& bench, float kind) {
  World w;
  const game::EnemyDraw draw = [&](int n) { return w.rt.random_draw(n); };
  for (auto _ : bench) {
    w.state.battle.enemy_kind = kind;
    w.state.battle.fight_layer = 3;
    game::roll_enemy(w.state, draw);
    benchmark::DoNotOptimize(w.state.enemy.enemy_hp);
  }
}
BENCHMARK_CAPTURE(enemy_setup, slime_layer_3, 10.0f)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK_CAPTURE(enemy_setup, dragon_layer_3, 4.0f)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

BENCHMARK_MAIN();
