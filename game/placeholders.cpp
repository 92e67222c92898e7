// Screens not built yet: each returns to the main screen.
#include "game/screens.h"

namespace game {
// Asks for the save name once and goes straight to the main screen, without building save paths or
// touching any file.
Screen start_game(Game& g) {
  g.rt.color(15);
  g.rt.ask("enter a save player name", g.state.save_files.save_name);
  return {main_screen};
}
Screen new_game(Game&) { return {main_screen}; }
Screen load_game(Game&) { return {main_screen}; }
// Draws only the heading and answers only key 7; every other key is read and dropped.
Screen main_screen(Game& g) {
  g.rt.color(15, 0);
  g.rt.cls();
  g.rt.print({"create 3 spells"});
  for (;;) {
    g.state.key = g.rt.inkey();
    if (g.state.key == "7") return {stats_screen};
  }
}
Screen stats_screen(Game&) { return {main_screen}; }
Screen save_game(Game&) { return {main_screen}; }
Screen level_up(Game&) { return {main_screen}; }
}  // namespace game
