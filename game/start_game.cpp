// Start-up: the save name, and a new player when there is no save to load.
#include "game/level_table.h"
#include "game/save_layout.h"
#include "game/screens.h"

namespace game {

namespace {
// A save name is used as typed, but must not lead into another folder.
bool leaves_program_folder(const std::string& name) { return name.find('/') != std::string::npos; }
}  // namespace

Screen start_game(Game& g) {
  SaveFiles& files = g.state.save_files;
  g.rt.color(15);
  do {
    g.rt.ask("enter a save player name", files.save_name);
  } while (leaves_program_folder(files.save_name));
  files.text_save_path = files.save_name + " save a.dat";
  files.binary_save_path = files.save_name + " save b.dat";
  // A save that was stopped midway is finished or taken back first.
  g.rt.settle_files({files.text_save_path, files.binary_save_path});
  if (g.rt.files().file_exists(files.text_save_path)) return {load_game};
  return {new_game};
}

Screen new_game(Game& g) {
  namespace at = save_layout;
  PlayerState& p = g.state.player;
  g.rt.open(g.state.save_files.binary_save_path, console::FileMode::binary, at::kBinaryFile);
  p.max_hp = kLevel0BaseHealth;
  p.max_mp = 150;
  p.level = 0;
  p.attack_power = 80;
  p.hp = p.max_hp;
  p.mp = p.max_mp;
  p.defense_power = 0;
  p.gold = 900;
  g.rt.step();
  g.rt.put(at::kBinaryFile, at::kLevel, p.level);
  g.rt.put(at::kBinaryFile, at::kMaxHp, p.max_hp);
  g.rt.put(at::kBinaryFile, at::kHp, p.hp);
  g.rt.put(at::kBinaryFile, at::kMaxMp, p.max_mp);
  g.rt.put(at::kBinaryFile, at::kMp, p.mp);
  g.rt.put(at::kBinaryFile, at::kDefensePower, p.defense_power);
  g.rt.put(at::kBinaryFile, at::kAttackPower, p.attack_power);
  g.rt.put(at::kBinaryFile, at::kGold, p.gold);
  g.rt.close(at::kBinaryFile);
  return {main_screen};
}

}  // namespace game
