#pragma once
// A save, a start and the pair between them, as the game meets them: the
// hero's pair in the current folder, a save from the main screen with a file
// system of the test's choosing, and the next start with every box answered
// Yes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/file_system.h"
#include "game/screens.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/file_bytes.h"
#include "tests/support/game_driver.h"

namespace testkit::save_runs {

inline const std::vector<std::string> kPairFiles{"hero save a.dat", "hero save b.dat"};
inline const std::string kLock = "hero save a.dat.lock";
inline const std::string kMarker = "hero save a.dat.pair";

using Pair = std::pair<std::string, std::string>;  // text file, binary file
inline Pair read_pair() { return {read_file(kPairFiles[0]), read_file(kPairFiles[1])}; }
inline void lay_pair(const Pair& pair) {
  write_file(kPairFiles[0], pair.first);
  write_file(kPairFiles[1], pair.second);
}

// The folder's names but the lock file, which a failed removal may leave
// until the next start.
inline std::vector<std::string> entries_but_lock() {
  std::vector<std::string> names = folder_entries();
  std::erase(names, kLock);
  return names;
}

inline game::GameState hero(float gold, const std::string& armor) {
  game::GameState s;
  s.save_files = {"hero", kPairFiles[0], kPairFiles[1]};
  s.player.level = 3;
  s.player.max_hp = 900;
  s.player.hp = 700;
  s.player.gold = gold;
  s.player.armor_name = armor;
  s.portal[4].item_name = "POTION";
  s.portal[4].item_code = "hp";
  s.portal[4].item_power = 250;
  return s;
}

struct SaveRun {
  std::string message;  // "game saved!", "game not saved!" or nothing
  std::vector<std::string> boxes;
};

// Runs the game until it hands over to the main screen: every error box
// answered Yes, the time moved on whenever the game waits.
inline SaveRun finish_save(GameDriver& d) {
  SaveRun run;
  for (int i = 0; i < 1000 && !d.finished(); ++i) {
    if (auto box = d.open_box()) {
      run.boxes.push_back(box->title);
      d.answer_box(true);
    } else {
      d.advance_ms(3000);
    }
  }
  EXPECT_TRUE(d.finished());
  for (const std::string& row : d.rows_trimmed()) {
    if (row == "game saved!" || row == "game not saved!") run.message = row;
  }
  return run;
}

// Key "8" as the main screen dispatches it, up to the main screen again.
inline SaveRun save(const game::GameState& state, console::FileSystem* fs) {
  GameDriver d;
  if (fs != nullptr) d.runtime().files().use_file_system(*fs);
  d.state = state;
  d.start_until({game::save_game}, {game::main_screen});
  return finish_save(d);
}

// Runs a start until its main screen, moving its clock on while it waits
// for the files; each box is answered Yes once `on_box` has seen the titles
// so far, this box's last. The titles.
using OnBox = std::function<void(const std::vector<std::string>& titles)>;
inline std::vector<std::string> answer_until_main_screen(GameDriver& d, const OnBox& on_box = {}) {
  std::vector<std::string> titles;
  for (int i = 0; i < 1000 && d.row_trimmed(1) != "create 3 spells"; ++i) {
    if (const auto box = d.open_box()) {
      titles.push_back(box->title);
      if (on_box) on_box(titles);
      d.answer_box(true);
    } else {
      d.advance_ms(console::Runtime::kHoldRetryMs);
    }
  }
  return titles;
}

// The next start with the save name: the state it loads, after its boxes.
inline game::GameState next_start(std::vector<std::string>* boxes,
                                  const std::string& name = "hero") {
  GameDriver d;
  d.start_game();
  d.type(name + "\r");
  const std::vector<std::string> seen = answer_until_main_screen(d);
  EXPECT_EQ(d.row_trimmed(1), "create 3 spells");
  if (boxes != nullptr) *boxes = seen;
  return d.state;
}

// Runs a copy of the program until its main screen, answering Yes while it
// waits for the files.
inline void reach_main_screen(GameDriver& d) {
  answer_until_main_screen(d, [](const std::vector<std::string>& titles) {
    EXPECT_EQ(titles.back(), "Unhandled Error #70");
  });
  ASSERT_EQ(d.row_trimmed(1), "create 3 spells");
}

// From the main screen: a save with 42 gold, and the next start loads it;
// neither shows a box.
inline void save_and_start_as_usual(GameDriver& d) {
  d.state.player.gold = 42;
  d.press('8');
  EXPECT_EQ(d.answer_all_boxes(), std::vector<std::string>{});
  EXPECT_EQ(d.row_trimmed(17), "game saved!");
  std::vector<std::string> boxes;
  EXPECT_EQ(next_start(&boxes).player.gold, 42);
  EXPECT_EQ(boxes, std::vector<std::string>{});
}

// The index of the first call from `from` on that `match` picks.
inline std::size_t find_call(const std::vector<std::string>& calls, const std::string& call,
                             std::size_t from = 0) {
  return static_cast<std::size_t>(
      std::find(calls.begin() + static_cast<std::ptrdiff_t>(from), calls.end(), call) -
      calls.begin());
}

// A start with the save name, then a save with `gold`, neither with a box.
inline void start_and_save(const std::string& name, float gold) {
  GameDriver d;
  d.start_game();
  d.type(name + "\r");
  EXPECT_TRUE(d.answer_all_boxes().empty());
  ASSERT_EQ(d.row_trimmed(1), "create 3 spells");
  d.state.player.gold = gold;
  d.press('8');
  EXPECT_TRUE(d.answer_all_boxes().empty());
  EXPECT_EQ(d.row_trimmed(17), "game saved!");
}

// The calls of a save of `state` over the pair here, which is laid again
// afterwards.
inline std::vector<std::string> calls_of_save(const game::GameState& state) {
  const Pair before = read_pair();
  FaultFileSystem recorder;
  EXPECT_EQ(save(state, &recorder).message, "game saved!");
  lay_pair(before);
  return recorder.calls();
}

// The files in the current folder, by name, with their bytes ("" for what
// is no plain file).
inline std::map<std::string, std::string> folder_files(const std::string& folder = ".") {
  std::map<std::string, std::string> files;
  for (const std::string& name : folder_entries(folder)) {
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    files[name] = std::filesystem::is_regular_file(std::filesystem::symlink_status(path))
                      ? read_file(path)
                      : "";
  }
  return files;
}

// A save of the hero's old state, then the pair and the calls of a save of
// its new state over it: a test lays the old pair again and kills or upsets
// the second save where it needs.
class KilledSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(save(old_state_, nullptr).message, "game saved!");
    old_ = read_pair();
    FaultFileSystem recorder;
    ASSERT_EQ(save(new_state_, &recorder).message, "game saved!");
    new_ = read_pair();
    calls_ = recorder.calls();
    marker_call_ = find_call(calls_, "rename " + kMarker + "-new > " + kMarker);
    ASSERT_LT(marker_call_, calls_.size());
  }

  // The old pair, and a save of the new state killed at call k.
  void lay_killed_save(std::size_t k) const {
    lay_pair(old_);
    FaultFileSystem killed;
    killed.stop_at(k);
    save(new_state_, &killed);
    EXPECT_TRUE(killed.stopped());
  }

  TempFolder folder_;
  const game::GameState old_state_ = hero(100, "LEATHER");
  const game::GameState new_state_ = hero(55, "GOLD PLATE");
  Pair old_, new_;
  std::vector<std::string> calls_;  // of the save of the new state
  std::size_t marker_call_ = 0;     // the one that puts its marker in place
};

// The files here but the lock file, which a start holds while it asks and
// a killed save leaves.
inline std::map<std::string, std::string> files_but_lock() {
  std::map<std::string, std::string> files = folder_files();
  files.erase(kLock);
  return files;
}

// A start of the hero's save that shows `box` after every Yes and touches
// none of the files here meanwhile (the lock file aside); `way_out`, the
// README's step, is taken at the third box, and that Yes leads to the main
// screen through the boxes `after` (none by default), each answered Yes.
inline void start_asks_until(GameDriver& d, const std::string& box,
                             const std::function<void()>& way_out,
                             const std::vector<std::string>& after = {}) {
  const std::map<std::string, std::string> laid = files_but_lock();
  d.start_game();
  d.type("hero\r");
  for (int yes = 0; yes < 3; ++yes) {
    const auto shown = d.open_box();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title, box);
    EXPECT_TRUE(files_but_lock() == laid);
    if (yes == 2) way_out();
    d.answer_box(true);
  }
  EXPECT_EQ(d.answer_all_boxes(), after);
  ASSERT_EQ(d.row_trimmed(1), "create 3 spells");
}

// The save's files as the README names them: "<name> save a.dat" and
// "<name> save b.dat"; each of the two with ".new", ".old", ".kept", or
// ".kept-2" up to ".kept-99" added; "<name> save a.dat" with ".pair",
// ".pair-new" or ".lock" added; and "<name> save a.dat.pair" with ".new"
// added. Where adding an ending would pass 255 bytes, the name it is added
// to is cut at its end to make room.
inline std::set<std::string> save_file_names(const std::string& name) {
  const auto added = [](const std::string& to, const std::string& ending) {
    const std::size_t room = 255 - ending.size();
    return (to.size() > room ? to.substr(0, room) : to) + ending;
  };
  const std::string a = name + " save a.dat";
  const std::string b = name + " save b.dat";
  std::set<std::string> names{a, b};
  for (const std::string& file : {a, b}) {
    for (const std::string ending : {".new", ".old", ".kept"}) names.insert(added(file, ending));
    for (int n = 2; n <= 99; ++n) names.insert(added(file, ".kept-" + std::to_string(n)));
  }
  for (const std::string ending : {".pair", ".pair-new", ".lock"}) names.insert(added(a, ending));
  names.insert(added(added(a, ".pair"), ".new"));
  return names;
}

// The README's way out of a start that cannot vouch for what lies beside a
// save, taken literally: the save's files go into another folder, `away`.
inline void move_save_files_away(const std::string& away, const std::string& name = "hero") {
  std::filesystem::create_directory(away);
  const std::set<std::string> own = save_file_names(name);
  for (const std::string& entry : folder_entries()) {
    if (own.count(entry) != 0) std::filesystem::rename(entry, std::filesystem::path(away) / entry);
  }
}

}  // namespace testkit::save_runs
