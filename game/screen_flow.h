#pragma once
// How the game procedure flows from screen to screen. A screen does its work
// and returns the next screen; run_game runs them one after another, so
// transfers never nest.
#include "console/runtime.h"
#include "game/state.h"

namespace game {

struct Game {
  GameState& state;
  console::Runtime& rt;
};

struct Screen {
  using Fn = Screen (*)(Game&);
  Fn run = nullptr;  // nullptr: the procedure has ended
};

// Runs screens from `first` until one returns the empty screen.
void run_game(Game& g, Screen first);

// The whole game procedure, from the save-name prompt on.
void game_procedure(GameState& state, console::Runtime& rt);

}  // namespace game
