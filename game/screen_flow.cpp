/*
 * Runs the screen chain from start_game, calling each returned screen until one is null.
 */
#include "game/screen_flow.h"

#include "game/screens.h"

namespace game {

void run_game(Game& g, Screen first) {
  for (Screen s = first; s.run != nullptr;) s = s.run(g);
}

void game_procedure(GameState& state, console::Runtime& rt) {
  Game g{state, rt};
  run_game(g, {start_game});
}

}  // namespace game
