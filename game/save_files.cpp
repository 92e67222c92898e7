// The two save files. Loading and saving walk one sequence of fields: texts
// are lines of the text save file, numbers sit at their positions in the
// binary save file.
#include "game/save_layout.h"
#include "game/screens.h"

namespace game {

namespace {

namespace at = save_layout;
using Loc = console::Runtime::Loc;

// Every saved field in save order; io.text(field) for the next line of the
// text file, io.number(field, position) for the binary file. Each statement
// passes on its place, in a loop with the pass, so each field has its own step.
template <typename Io>
void walk_save_fields(GameState& s, Io& io) {
  static_assert(kPortalSlots <= console::kLoopPasses, "each pass of a loop has its own steps");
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
  const Loc spell_loop = Loc::current();
  for (int i = 0; i < kSpellSlots; ++i) {
    SpellSlot& spell = s.spells[i];
    io.text(spell.name, spell_loop.pass(i));
    io.text(spell.type_code, spell_loop.pass(i));
    io.text(spell.type_label, spell_loop.pass(i));
    io.number(spell.power, at::kSpellPower + at::kSpellStride * i, spell_loop.pass(i));
    io.number(spell.mp_cost, at::kSpellMpCost + at::kSpellStride * i, spell_loop.pass(i));
  }
  const Loc portal_loop = Loc::current();
  for (int k = 0; k < kPortalSlots; ++k) {
    PortalSlot& slot = s.portal[k];
    io.text(slot.item_name, portal_loop.pass(k));
    io.text(slot.item_code, portal_loop.pass(k));
    io.number(slot.item_power, at::kItemPower + 4L * k, portal_loop.pass(k));
  }
  io.number(p.blessings, at::kBlessings);
  io.number(p.attack_power, at::kAttackPower);
  io.number(s.store.store_demolished, at::kStoreDemolished);
  io.number(s.store.store_rebuild_progress, at::kStoreRebuildProgress);
  io.number(p.status_counter, at::kStatusCounter);
  const Loc wear_loop = Loc::current();
  for (int k = 0; k < kPortalSlots; ++k) {
    io.number(s.portal[k].wear_count, at::kWearCount[k], wear_loop.pass(k));
  }
  io.number(p.armor_wear, at::kArmorWear);
  io.text(p.status_effect);
}

// Each field's statement runs at the place the walk passes on. Texts are read
// as whole lines, so any bytes a text holds come back as saved.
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
  g.rt.release_files();  // held since start_game
  return {main_screen};
}

// Both files are written beside the old ones and replace them as one pair,
// only when every write succeeded; the binary file starts as a copy of the
// old one, so bytes the game never writes are kept. One copy of the program
// at a time saves a pair.
Screen save_game(Game& g) {
  const SaveFiles& files = g.state.save_files;
  StopDeferral deferral(g.rt);
  bool saved = false;
  if (g.rt.hold_files({files.text_save_path, files.binary_save_path}) == console::Hold::ready) {
    g.rt.open_replacement(files.text_save_path, console::FileMode::output, at::kTextFile);
    g.rt.open_replacement(files.binary_save_path, console::FileMode::binary, at::kBinaryFile);
    Saver saver{g.rt};
    walk_save_fields(g.state, saver);
    saved = g.rt.commit_pair({at::kTextFile, at::kBinaryFile});
    g.rt.close(at::kTextFile);
    g.rt.close(at::kBinaryFile);
  }
  g.rt.release_files();
  deferral.release();
  g.rt.print({saved ? "game saved!" : "game not saved!"});
  g.rt.pause(3);
  return {main_screen};
}

}  // namespace game
