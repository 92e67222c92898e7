#pragma once
// How the game procedure flows from screen to screen. A screen does its work
// and returns the next screen; run_game runs them one after another, so
// transfers never nest. Also the game's source files, which number its steps.
#include <array>
#include <string_view>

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

// Every source file of the game procedure, in path order: handed to the
// Runtime at start-up, it numbers the steps an error box shows
// (console/step_numbers.h).
// clang-format off
inline constexpr std::array<std::string_view, 34> kSourceFiles{
  "game/level_table.h", "game/level_up.cpp", "game/main_screen.cpp", "game/main_screen.h",
  "game/save_files.cpp", "game/save_layout.h", "game/screen_flow.cpp", "game/screen_flow.h",
  "game/screens.h", "game/start_game.cpp", "game/state.h", "game/stats_screen.cpp",
  "hell/battle.cpp", "hell/battle_items.cpp", "hell/ending.cpp", "hell/enemy_catalogue.h",
  "hell/enemy_generation.cpp", "hell/enemy_generation.h", "hell/enemy_setup.cpp",
  "hell/enemy_turn.cpp", "hell/fight.h", "hell/hell_portal.cpp", "hell/player_actions.cpp",
  "hell/status_effects.h",
  "shop/accidents.cpp", "shop/accidents.h", "shop/goods.h", "shop/items.cpp", "shop/items.h",
  "shop/put.cpp", "shop/put.h", "shop/shop.cpp", "shop/shop.h", "shop/workshop.cpp"};
// clang-format on
static_assert(kSourceFiles.size() <= console::kMaxSourceFiles);

}  // namespace game
