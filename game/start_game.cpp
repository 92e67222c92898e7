// Start-up: the save name, and a new player when there is no save to load.
#include <optional>
#include <string_view>

#include "game/level_table.h"
#include "game/save_layout.h"
#include "game/screens.h"

namespace game {

namespace {
constexpr std::string_view kTextSaveSuffix = " save a.dat";
constexpr std::string_view kBinarySaveSuffix = " save b.dat";

// A save name is used as typed, but must not lead into another folder, and
// its save files' names must fit into a file name.
bool usable_save_name(const std::string& name) {
  return name.find('/') == std::string::npos &&
         name.size() + kTextSaveSuffix.size() <= console::kMaxFileNameBytes;
}
}  // namespace

Screen start_game(Game& g) {
  SaveFiles& files = g.state.save_files;
  g.rt.color(15);
  do {
    g.rt.ask("enter a save player name", files.save_name);
  } while (!usable_save_name(files.save_name));
  files.text_save_path = files.save_name + std::string(kTextSaveSuffix);
  files.binary_save_path = files.save_name + std::string(kBinarySaveSuffix);
  // Held until the pair is loaded or the new game written: a save that was
  // stopped midway is finished or taken back first, and no other copy of
  // the program replaces the pair meanwhile. Only a settled pair is loaded:
  // while the pair cannot be held (another copy holds it, or what an
  // earlier save left cannot be settled), each try ends in a box, and Yes
  // tries again.
  for (;;) {
    if (g.rt.hold_files({files.text_save_path, files.binary_save_path}) != console::Hold::ready) {
      continue;
    }
    const std::optional<bool> saved = g.rt.file_exists(files.text_save_path);
    if (saved) return {*saved ? load_game : new_game};
  }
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
  g.rt.release_files();  // held since start_game
  return {main_screen};
}

}  // namespace game
