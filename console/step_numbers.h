#pragma once
// Step numbers: the number an error box gives a failing statement. step = ((its file's place in
// kGameSourceFiles, from 1) * 1000 + line) * 1000 + sub; sub is 0, or in pass k of a loop headed
// by a Loc on line h, k * 10 + (line - h), so a loop's steps rise pass by pass below line h + 1's.
// A file outside the list (a test) has place 0; step 0 is a wait inside the runtime.
#include <array>
#include <limits>
#include <string_view>

namespace console {

inline constexpr unsigned kLinesPerFile = 1000;  // no listed file may have more lines
// A loop numbered by passes (Runtime::Loc::pass) keeps its statements within
// the nine lines below its head and makes at most kLoopPasses passes.
inline constexpr unsigned kLinesPerLoop = 10;
inline constexpr unsigned kLoopPasses = 100;
inline constexpr unsigned kStepsPerLine = kLoopPasses * kLinesPerLoop;

// clang-format off
inline constexpr std::array<std::string_view, 34> kGameSourceFiles{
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
static_assert((kGameSourceFiles.size() + 1) * kLinesPerFile * kStepsPerLine <=
              std::numeric_limits<unsigned>::max());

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

// The sub-step of the statement `offset` lines below a loop's head, in pass `pass`.
constexpr unsigned loop_sub_step(unsigned pass, unsigned offset) {
  return pass * kLinesPerLoop + offset;
}

constexpr unsigned step_number(std::string_view path, unsigned line, unsigned sub = 0) {
  return (game_source_place(path) * kLinesPerFile + line) * kStepsPerLine + sub;
}

}  // namespace console
