#pragma once
// The scripted driver with a game state: runs the whole game procedure, or
// the game from any screen with a prepared state; error boxes number steps in
// the game's source files.
#include <utility>
#include <vector>

#include "game/screen_flow.h"
#include "tests/support/driver.h"

namespace testkit {

class GameDriver : public Driver {
 public:
  GameDriver() : Driver(game::kSourceFiles) {}
  game::GameState state;

  // The whole procedure from the save-name prompt.
  void start_game() {
    start([this](console::Runtime& rt) { game::game_procedure(state, rt); });
  }
  // The procedure from `first` with `state` as the test prepared it.
  void start_at(game::Screen first) {
    start([this, first](console::Runtime& rt) {
      game::Game g{state, rt};
      game::run_game(g, first);
    });
  }
  // As start_at, but the procedure ends when a screen hands control to one
  // of `stops`, which is not run; stopped_at() then names it.
  void start_until(game::Screen first, std::vector<game::Screen::Fn> stops) {
    start([this, first, stops = std::move(stops)](console::Runtime& rt) {
      game::Game g{state, rt};
      for (game::Screen s = first; s.run != nullptr; s = s.run(g)) {
        for (game::Screen::Fn stop : stops) {
          if (s.run == stop) {
            stopped_at_ = stop;
            return;
          }
        }
      }
    });
  }
  // The screen that start_until stopped before; nullptr while it runs.
  game::Screen::Fn stopped_at() { return finished() ? stopped_at_ : nullptr; }

 private:
  game::Screen::Fn stopped_at_ = nullptr;
};

}  // namespace testkit
