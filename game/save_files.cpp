// The two save files. Loading and saving walk one sequence of fields: texts
// are lines of the text save file, numbers sit at their positions in the
// binary save file.
#include "game/save_layout.h"
#include "game/screens.h"

namespace game {

namespace {

namespace at = save_layout;
using Loc = console::Runtime::Loc;

// Every saved field in save order, one statement each, so a failing field
// names its own step: io.text(field) for the next line of the text file,
// io.number(field, position) for the binary file.
template <typename Io>
void walk_save_fields(GameState& s, Io& io) {
  static_assert(kSpellSlots == 3 && kPortalSlots == 24, "the walk names every slot");
  PlayerState& p = s.player;
  io.number(p.level, at::kLevel);
  io.number(p.max_hp, at::kMaxHp);
  io.number(p.hp, at::kHp);
  io.number(p.max_mp, at::kMaxMp);
  io.number(p.mp, at::kMp);
  io.number(p.defense_power, at::kDefensePower);
  io.number(p.gold, at::kGold);
  io.text(p.armor_name);
  io.number(p.armor_hp_bonus, at::kArmorHpBonus);
  auto& spell = s.spells;
  io.text(spell[0].name);
  io.text(spell[0].type_code);
  io.text(spell[0].type_label);
  io.number(spell[0].power, at::kSpellPower);
  io.number(spell[0].mp_cost, at::kSpellMpCost);
  io.text(spell[1].name);
  io.text(spell[1].type_code);
  io.text(spell[1].type_label);
  io.number(spell[1].power, at::kSpellPower + at::kSpellStride * 1);
  io.number(spell[1].mp_cost, at::kSpellMpCost + at::kSpellStride * 1);
  io.text(spell[2].name);
  io.text(spell[2].type_code);
  io.text(spell[2].type_label);
  io.number(spell[2].power, at::kSpellPower + at::kSpellStride * 2);
  io.number(spell[2].mp_cost, at::kSpellMpCost + at::kSpellStride * 2);
  auto& slot = s.portal;
  io.text(slot[0].item_name);
  io.text(slot[0].item_code);
  io.number(slot[0].item_power, at::kItemPower);
  io.text(slot[1].item_name);
  io.text(slot[1].item_code);
  io.number(slot[1].item_power, at::kItemPower + 4 * 1);
  io.text(slot[2].item_name);
  io.text(slot[2].item_code);
  io.number(slot[2].item_power, at::kItemPower + 4 * 2);
  io.text(slot[3].item_name);
  io.text(slot[3].item_code);
  io.number(slot[3].item_power, at::kItemPower + 4 * 3);
  io.text(slot[4].item_name);
  io.text(slot[4].item_code);
  io.number(slot[4].item_power, at::kItemPower + 4 * 4);
  io.text(slot[5].item_name);
  io.text(slot[5].item_code);
  io.number(slot[5].item_power, at::kItemPower + 4 * 5);
  io.text(slot[6].item_name);
  io.text(slot[6].item_code);
  io.number(slot[6].item_power, at::kItemPower + 4 * 6);
  io.text(slot[7].item_name);
  io.text(slot[7].item_code);
  io.number(slot[7].item_power, at::kItemPower + 4 * 7);
  io.text(slot[8].item_name);
  io.text(slot[8].item_code);
  io.number(slot[8].item_power, at::kItemPower + 4 * 8);
  io.text(slot[9].item_name);
  io.text(slot[9].item_code);
  io.number(slot[9].item_power, at::kItemPower + 4 * 9);
  io.text(slot[10].item_name);
  io.text(slot[10].item_code);
  io.number(slot[10].item_power, at::kItemPower + 4 * 10);
  io.text(slot[11].item_name);
  io.text(slot[11].item_code);
  io.number(slot[11].item_power, at::kItemPower + 4 * 11);
  io.text(slot[12].item_name);
  io.text(slot[12].item_code);
  io.number(slot[12].item_power, at::kItemPower + 4 * 12);
  io.text(slot[13].item_name);
  io.text(slot[13].item_code);
  io.number(slot[13].item_power, at::kItemPower + 4 * 13);
  io.text(slot[14].item_name);
  io.text(slot[14].item_code);
  io.number(slot[14].item_power, at::kItemPower + 4 * 14);
  io.text(slot[15].item_name);
  io.text(slot[15].item_code);
  io.number(slot[15].item_power, at::kItemPower + 4 * 15);
  io.text(slot[16].item_name);
  io.text(slot[16].item_code);
  io.number(slot[16].item_power, at::kItemPower + 4 * 16);
  io.text(slot[17].item_name);
  io.text(slot[17].item_code);
  io.number(slot[17].item_power, at::kItemPower + 4 * 17);
  io.text(slot[18].item_name);
  io.text(slot[18].item_code);
  io.number(slot[18].item_power, at::kItemPower + 4 * 18);
  io.text(slot[19].item_name);
  io.text(slot[19].item_code);
  io.number(slot[19].item_power, at::kItemPower + 4 * 19);
  io.text(slot[20].item_name);
  io.text(slot[20].item_code);
  io.number(slot[20].item_power, at::kItemPower + 4 * 20);
  io.text(slot[21].item_name);
  io.text(slot[21].item_code);
  io.number(slot[21].item_power, at::kItemPower + 4 * 21);
  io.text(slot[22].item_name);
  io.text(slot[22].item_code);
  io.number(slot[22].item_power, at::kItemPower + 4 * 22);
  io.text(slot[23].item_name);
  io.text(slot[23].item_code);
  io.number(slot[23].item_power, at::kItemPower + 4 * 23);
  io.number(p.blessings, at::kBlessings);
  io.number(p.attack_power, at::kAttackPower);
  io.number(s.store.store_demolished, at::kStoreDemolished);
  io.number(s.store.store_rebuild_progress, at::kStoreRebuildProgress);
  io.number(p.status_counter, at::kStatusCounter);
  io.number(slot[0].wear_count, at::kWearCount[0]);
  io.number(slot[1].wear_count, at::kWearCount[1]);
  io.number(slot[2].wear_count, at::kWearCount[2]);
  io.number(slot[3].wear_count, at::kWearCount[3]);
  io.number(slot[4].wear_count, at::kWearCount[4]);
  io.number(slot[5].wear_count, at::kWearCount[5]);
  io.number(slot[6].wear_count, at::kWearCount[6]);
  io.number(slot[7].wear_count, at::kWearCount[7]);
  io.number(slot[8].wear_count, at::kWearCount[8]);
  io.number(slot[9].wear_count, at::kWearCount[9]);
  io.number(slot[10].wear_count, at::kWearCount[10]);
  io.number(slot[11].wear_count, at::kWearCount[11]);
  io.number(slot[12].wear_count, at::kWearCount[12]);
  io.number(slot[13].wear_count, at::kWearCount[13]);
  io.number(slot[14].wear_count, at::kWearCount[14]);
  io.number(slot[15].wear_count, at::kWearCount[15]);
  io.number(slot[16].wear_count, at::kWearCount[16]);
  io.number(slot[17].wear_count, at::kWearCount[17]);
  io.number(slot[18].wear_count, at::kWearCount[18]);
  io.number(slot[19].wear_count, at::kWearCount[19]);
  io.number(slot[20].wear_count, at::kWearCount[20]);
  io.number(slot[21].wear_count, at::kWearCount[21]);
  io.number(slot[22].wear_count, at::kWearCount[22]);
  io.number(slot[23].wear_count, at::kWearCount[23]);
  io.number(p.armor_wear, at::kArmorWear);
  io.text(p.status_effect);
}

// Each field's statement forwards the step of its line in the walk. Texts are
// read as whole lines, so any bytes a text holds come back as saved.
struct Loader {
  console::Runtime& rt;
  void text(std::string& field, Loc loc = Loc::current()) {
    rt.read_line(at::kTextFile, field, loc);
  }
  void number(float& field, long position, Loc loc = Loc::current()) {
    rt.get(at::kBinaryFile, position, field, loc);
  }
};

struct Saver {
  console::Runtime& rt;
  void text(const std::string& field, Loc loc = Loc::current()) {
    rt.write_line(at::kTextFile, field, loc);
  }
  void number(float field, long position, Loc loc = Loc::current()) {
    rt.put(at::kBinaryFile, position, field, loc);
  }
};

// A stop request waits while held, so a save is never cut between its files.
class StopDeferral {
 public:
  explicit StopDeferral(console::Runtime& rt) : rt_(rt) { rt_.defer_stop(true); }
  StopDeferral(const StopDeferral&) = delete;
  StopDeferral& operator=(const StopDeferral&) = delete;
  ~StopDeferral() { release(); }
  void release() {
    if (held_) rt_.defer_stop(false);
    held_ = false;
  }

 private:
  console::Runtime& rt_;
  bool held_ = true;
};

}  // namespace

Screen load_game(Game& g) {
  const SaveFiles& files = g.state.save_files;
  g.rt.open(files.text_save_path, console::FileMode::input, at::kTextFile);
  g.rt.open(files.binary_save_path, console::FileMode::binary, at::kBinaryFile);
  Loader loader{g.rt};
  walk_save_fields(g.state, loader);
  g.rt.close(at::kTextFile);
  g.rt.close(at::kBinaryFile);
  return {main_screen};
}

// Both files are written beside the old ones and replace them only when
// every write succeeded; the binary file starts as a copy of the old one, so
// bytes the game never writes are kept.
Screen save_game(Game& g) {
  const SaveFiles& files = g.state.save_files;
  console::FileTable& table = g.rt.files();
  StopDeferral deferral(g.rt);
  const unsigned long failures_before = table.failures();
  g.rt.open_replacement(files.text_save_path, console::FileMode::output, at::kTextFile);
  g.rt.open_replacement(files.binary_save_path, console::FileMode::binary, at::kBinaryFile);
  Saver saver{g.rt};
  walk_save_fields(g.state, saver);
  if (table.failures() == failures_before) {
    g.rt.commit(at::kTextFile);
    g.rt.commit(at::kBinaryFile);
  }
  g.rt.close(at::kTextFile);
  g.rt.close(at::kBinaryFile);
  const bool saved = table.failures() == failures_before;
  deferral.release();
  g.rt.print({saved ? "game saved!" : "game not saved!"});
  g.rt.pause(3);
  return {main_screen};
}

}  // namespace game
