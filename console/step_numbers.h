#pragma once
// Step numbers: the number an error box gives a failing statement. The game
// procedure's source files are read in the order of kGameSourceFiles; a
// statement's step is its file's place there (from 1) times kStepsPerFile
// plus its line, so steps rise through the game as a reader walks it and no
// two statements share one. A file outside the list (a test) numbers its
// steps by line alone; step 0 is a wait inside the runtime.
#include <array>
#include <string_view>

namespace console {

inline constexpr unsigned kStepsPerFile = 1000;  // no listed file may have more lines

// clang-format off
inline constexpr std::array<std::string_view, 27> kGameSourceFiles{
  "game/level_table.h", "game/level_up.cpp", "game/main_screen.cpp", "game/main_screen.h",
  "game/save_files.cpp", "game/save_layout.h", "game/screen.cpp", "game/screen.h",
  "game/screens.h", "game/start_game.cpp", "game/state.h",
  "hell/battle.cpp", "hell/battle_items.cpp", "hell/enemy_catalogue.h",
  "hell/enemy_generation.h", "hell/enemy_setup.cpp", "hell/enemy_turn.cpp", "hell/fight.h",
  "hell/player_actions.cpp",
  "shop/accidents.cpp", "shop/goods.h", "shop/items.cpp", "shop/items.h", "shop/put.cpp",
  "shop/shop.cpp", "shop/shop.h", "shop/workshop.cpp"};
// clang-format on

// The place (from 1) of the listed file a compiler's path names, matched on
// whole path components at its end; 0 when it names none.
constexpr unsigned game_source_place(std::string_view path) {
  for (std::size_t i = 0; i < kGameSourceFiles.size(); ++i) {
    const std::string_view name = kGameSourceFiles[i];
    if (path.size() < name.size() || path.substr(path.size() - name.size()) != name) continue;
    if (path.size() == name.size() || path[path.size() - name.size() - 1] == '/') {
      return static_cast<unsigned>(i + 1);
    }
  }
  return 0;
}

constexpr unsigned step_number(std::string_view path, unsigned line) {
  return game_source_place(path) * kStepsPerFile + line;
}

}  // namespace console
