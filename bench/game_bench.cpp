// The game's hot paths with the real clock: one pass of the main screen's key
// loop, one random draw, setting up the narrowest enemy rows, and one save.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "console/real_time.h"
#include "console/runtime.h"
#include "game/main_screen.h"
#include "game/screens.h"
#include "hell/enemy_generation.h"
#include "tests/support/message_boxes.h"

namespace {

struct World {
  console::RealTime time;
  testkit::BoxesAnswering boxes{true};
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

// Key "8" up to "game saved!" on the page, with real files in a temporary
// folder: the save's pause is cut short by a stop request, which the save
// holds back until its files are in place.
void BM_Save(benchmark::State& bench) {
  char folder[] = "/tmp/hellgate-bench-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return bench.SkipWithError("no temporary folder");
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  console::RealTime time;
  testkit::BoxesAnswering boxes{true};
  game::GameState state;
  state.save_files = {"bench", "bench save a.dat", "bench save b.dat"};
  for (auto _ : bench) {
    bench.PauseTiming();
    auto rt = std::make_unique<console::Runtime>(time, boxes);
    rt->control.request_stop();
    game::Game g{state, *rt};
    bench.ResumeTiming();
    try {
      game::save_game(g);
    } catch (const console::GameStopped&) {}
  }
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
