#pragma once
// The scripted driver with a game state: runs the whole game procedure, or
// the game from any screen with a prepared state.
#include "game/screen.h"
#include "tests/support/driver.h"

namespace testkit {

class GameDriver : public Driver {
 public:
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
};

}  // namespace testkit
