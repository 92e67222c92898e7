// The way out of a start that cannot go on. A save is killed at each of its
// calls in turn; then something upsets what it left: the marker cut short
// or filled with junk, the text backup changed, or every rename and unlink
// of the next start failing as on a full disk, a read-only mount or a
// failing device. The player then answers Yes and does what the README says
// for the box shown. Every such start ends in one whole save: the one last
// announced, or the new one where the killed save had put its marker in
// place; or, where the game cannot vouch for the files, in a new game with
// every file of the save name kept untouched in the folder the README names.
// Never a mixed pair, and never a refusal that outlives its cause.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/file_pair.h"
#include "console/runtime.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/file_bytes.h"
#include "tests/support/game_driver.h"
#include "tests/support/save_runs.h"

namespace {

using testkit::FaultFileSystem;
using testkit::folder_entries;
using testkit::GameDriver;
using testkit::read_file;
using testkit::TempFolder;
using testkit::write_file;
using namespace testkit::save_runs;

const std::string kTextBackup = kPairFiles[0] + ".old";
const std::string kTextKept = kPairFiles[0] + ".kept";
const std::string kChanged = "changed by someone\r\n";

enum class Upset { marker_cut, marker_junk, text_backup_changed, failing_calls };

struct UpsetCase {
  const char* name;
  Upset upset;
  int errno_value;  // failing calls: what every rename and unlink answers
  const char* box;  // the box the condition shows
};

const UpsetCase kUpsets[] = {
    {"the marker cut short", Upset::marker_cut, 0, "Unhandled Error #54"},
    {"the marker filled with junk", Upset::marker_junk, 0, "Unhandled Error #54"},
    {"the text backup changed", Upset::text_backup_changed, 0, ""},
    {"a full disk", Upset::failing_calls, ENOSPC, "Unhandled Error #75"},
    {"a read-only mount", Upset::failing_calls, EROFS, "Unhandled Error #70"},
    {"a failing device", Upset::failing_calls, EIO, "Unhandled Error #75"},
};

// What a start after the upset came to, following the README.
struct WayOut {
  bool upset = false;  // false: nothing there to upset (no marker, no backup)
  std::vector<std::string> boxes;
  bool moved_away = false;                  // the README's step for #54 was taken
  std::map<std::string, std::string> left;  // the files the start found
  std::map<std::string, std::string> away;  // what the README's step moved away
  std::optional<std::string> kept;          // the text file kept aside by the start
  game::GameState loaded;
};

class WayOutWalk : public KilledSaveTest {
 protected:
  // The old pair, a save of the new state killed after its backups were
  // made, then the old text file changed in place (its backup is a hard
  // link to it): the backup is no longer the old content. Its bytes.
  std::string lay_changed_backup() const {
    lay_killed_save(find_call(calls_, "rename " + kPairFiles[0] + ".new > " + kPairFiles[0]));
    std::ofstream(kPairFiles[0], std::ios::binary | std::ios::in) << kChanged;
    EXPECT_TRUE(read_file(kTextBackup).starts_with(kChanged));
    return read_file(kTextBackup);
  }

  // In a new folder: the old pair, a save of the new state killed at call
  // k, the upset; then a start that follows the README.
  WayOut way_out(std::size_t k, const UpsetCase& u) const {
    WayOut out;
    TempFolder folder;
    lay_killed_save(k);
    FaultFileSystem fs;
    switch (u.upset) {
      case Upset::marker_cut:
        out.upset = std::filesystem::exists(kMarker);
        if (out.upset) write_file(kMarker, read_file(kMarker).substr(0, 50));
        break;
      case Upset::marker_junk:
        out.upset = std::filesystem::exists(kMarker);
        if (out.upset) write_file(kMarker, "\x01junk\xff\n");
        break;
      case Upset::text_backup_changed:
        // Written in place: a target still linked to its backup changes too.
        out.upset = std::filesystem::exists(kTextBackup);
        if (out.upset) std::ofstream(kTextBackup, std::ios::binary | std::ios::in) << kChanged;
        break;
      case Upset::failing_calls:
        out.upset = true;
        fs.fail_every(
            [](const std::string& call) {
              return call.starts_with("rename ") || call.starts_with("unlink ");
            },
            u.errno_value);
    }
    out.left = files_but_lock();

    GameDriver d;
    d.runtime().files().use_file_system(fs);
    d.start_game();
    d.type("hero\r");
    out.boxes = answer_until_main_screen(d, [&](const std::vector<std::string>& titles) {
      // Shown again after every Yes until its cause is gone; the files stay
      // as they were meanwhile.
      if (titles.size() < 3) {
        EXPECT_TRUE(files_but_lock() == out.left);
      } else if (titles.back() == "Unhandled Error #54") {
        move_save_files_away("away");
        out.moved_away = true;
      } else {
        fs.heal();  // space freed, the mount made writable, the device mended
      }
    });
    EXPECT_EQ(d.row_trimmed(1), "create 3 spells");
    out.loaded = d.state;
    if (std::filesystem::exists(kTextKept)) out.kept = read_file(kTextKept);

    // Once the condition is cleared, saves and starts go on as usual.
    fs.heal();
    save_and_start_as_usual(d);
    if (out.moved_away) out.away = folder_files("away");
    return out;
  }

  // The start loaded one whole pair: the new one when the killed save had
  // put its marker in place, else the old one.
  void expect_whole(std::size_t k, const WayOut& out) const {
    const bool new_expected = k > marker_call_;
    const game::GameState& expected = new_expected ? new_state_ : old_state_;
    EXPECT_EQ(out.loaded.player.gold, expected.player.gold);
    EXPECT_EQ(out.loaded.player.armor_name, expected.player.armor_name);
    EXPECT_EQ(out.loaded.portal[4].item_name, expected.portal[4].item_name);
  }
};

TEST_F(WayOutWalk, EveryKillThenEveryUpset) {
  for (const UpsetCase& u : kUpsets) {
    int upset_seen = 0;
    int boxes_seen = 0;
    for (std::size_t k = 0; k < calls_.size(); ++k) {
      SCOPED_TRACE(std::string(u.name) + " after a kill at call " + std::to_string(k) + ": " +
                   calls_[k]);
      const WayOut out = way_out(k, u);
      if (!out.upset) continue;
      ++upset_seen;
      boxes_seen += static_cast<int>(out.boxes.size());
      for (const std::string& box : out.boxes) EXPECT_EQ(box, u.box);
      EXPECT_LE(out.boxes.size(), 3u);  // none once the cause is gone
      if (out.moved_away) {
        // Nothing loaded, nothing lost: a new game, every file kept as it was.
        EXPECT_EQ(out.loaded.player.gold, 900);
        EXPECT_TRUE(out.away == out.left);
        continue;
      }
      expect_whole(k, out);
      if (u.upset == Upset::text_backup_changed) {
        ASSERT_TRUE(out.kept);
        EXPECT_TRUE(out.kept->starts_with(kChanged));
      } else {
        EXPECT_FALSE(out.kept);
      }
    }
    EXPECT_GT(upset_seen, 0);
    // Each upset stops some start until its cause is gone, except the
    // changed backup, which never does.
    EXPECT_EQ(boxes_seen > 0, u.upset != Upset::text_backup_changed);
  }
}

// The three ways a start once could not go on, as a player meets them.
TEST_F(WayOutWalk, TheStartsThatOnceCouldNotGoOn) {
  const std::string& a = kPairFiles[0];
  const std::string& b = kPairFiles[1];
  const std::size_t between_renames = find_call(calls_, "rename " + b + ".new > " + b);
  ASSERT_LT(between_renames, calls_.size());

  // 1. Killed between its renames; every rename of the next start fails.
  // The box names the condition; once it is cleared, Yes loads the new pair.
  for (const UpsetCase& u : kUpsets) {
    if (u.upset != Upset::failing_calls) continue;
    SCOPED_TRACE(u.name);
    const WayOut out = way_out(between_renames, u);
    EXPECT_EQ(out.boxes, std::vector<std::string>(3, u.box));
    EXPECT_EQ(out.loaded.player.gold, 55);
    EXPECT_EQ(out.loaded.player.armor_name, "GOLD PLATE");
  }

  // 2. Killed during its renames, and the marker cut short: #54 after every
  // Yes; the README's step keeps every file, the new ones too, and starts
  // anew.
  {
    const WayOut out = way_out(between_renames, kUpsets[0]);
    EXPECT_EQ(out.boxes, std::vector<std::string>(3, "Unhandled Error #54"));
    EXPECT_TRUE(out.moved_away);
    EXPECT_EQ(out.left.at(a), new_.first);
    EXPECT_EQ(out.left.at(b + ".new"), new_.second);
    EXPECT_EQ(out.loaded.player.gold, 900);
  }

  // 3. Killed after its backups were made, then the old text file changed
  // (the backup is a hard link to it): the new pair loads, and the changed
  // file is kept under a name that nothing waits on.
  {
    TempFolder folder;
    const std::string changed = lay_changed_backup();
    for (int start = 0; start < 2; ++start) {
      std::vector<std::string> boxes;
      EXPECT_EQ(next_start(&boxes).player.gold, 55);
      EXPECT_EQ(boxes, std::vector<std::string>{});
      EXPECT_EQ(folder_entries(), (std::vector<std::string>{a, kTextKept, b}));
      EXPECT_EQ(read_file(kTextKept), changed);
      EXPECT_EQ(read_pair(), new_);
    }
    EXPECT_EQ(save(hero(42, "PLATE"), nullptr).message, "game saved!");
    std::vector<std::string> boxes;
    EXPECT_EQ(next_start(&boxes).player.gold, 42);
    EXPECT_EQ(boxes, std::vector<std::string>{});
  }
}

// A look at a file that fails while the start settles a save killed right
// after its marker shows the box of that failure, never a bare system
// error; once the cause is gone, Yes finishes the save and loads it.
TEST_F(WayOutWalk, AFailingLookWhileSettlingShowsItsOwnBox) {
  const struct {
    int error;
    const char* box;
  } cases[] = {{EIO, "Unhandled Error #75"}, {EACCES, "Unhandled Error #70"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    TempFolder folder;
    lay_killed_save(marker_call_ + 1);
    FaultFileSystem fs;
    fs.fail_every([](const std::string& call) { return call == "lstat " + kPairFiles[0] + ".new"; },
                  c.error);
    GameDriver d;
    d.runtime().files().use_file_system(fs);
    d.start_game();
    d.type("hero\r");
    for (int yes = 0; yes < 2; ++yes) {
      const auto box = d.open_box();
      ASSERT_TRUE(box);
      EXPECT_EQ(box->title, c.box);
      if (yes == 1) fs.heal();
      d.answer_box(true);
    }
    EXPECT_EQ(d.answer_all_boxes(), std::vector<std::string>{});
    ASSERT_EQ(d.row_trimmed(1), "create 3 spells");
    EXPECT_EQ(d.state.player.gold, 55);
    EXPECT_EQ(read_pair(), new_);
    EXPECT_EQ(folder_entries(), kPairFiles);
  }
}

using KeepingABackup = WayOutWalk;

// A backup is kept once: when its removal after the keep fails, every Yes
// finds it under its kept name already and only tries the removal again,
// even where an earlier kept name has come free meanwhile. The box names
// the removal's own failure.
TEST_F(KeepingABackup, KeptOnceThoughItsRemovalFailsAgainAndAgain) {
  const struct {
    const char* name;
    int error;  // what the removal answers until the cause is gone
    const char* box;
    bool kept_taken;  // ".kept" taken, and moved away before the last Yes
  } cases[] = {
      {"a failing device", EIO, "Unhandled Error #75", false},
      {"a read-only mount", EROFS, "Unhandled Error #70", false},
      {"kept as .kept-2, then .kept moved away", EIO, "Unhandled Error #75", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string changed = lay_changed_backup();
    if (c.kept_taken) write_file(kTextKept, "taken");
    const std::string kept_as = c.kept_taken ? kTextKept + "-2" : kTextKept;
    FaultFileSystem fs;
    fs.fail_every([](const std::string& call) { return call == "unlink " + kTextBackup; }, c.error);
    GameDriver d;
    d.runtime().files().use_file_system(fs);
    d.start_game();
    d.type("hero\r");
    std::vector<std::string> left{kPairFiles[0], kept_as,       kTextBackup,
                                  kMarker,       kPairFiles[1], kPairFiles[1] + ".old"};
    if (c.kept_taken) left.push_back(kTextKept);
    std::sort(left.begin(), left.end());
    for (int yes = 0; yes < 4; ++yes) {
      const auto box = d.open_box();
      ASSERT_TRUE(box);
      EXPECT_EQ(box->title, c.box);
      EXPECT_EQ(entries_but_lock(), left);
      EXPECT_EQ(read_file(kept_as), changed);
      if (yes == 3) {
        fs.heal();  // the disk mended, the mount made writable
        if (c.kept_taken) {
          std::filesystem::create_directory("away");
          std::filesystem::rename(kTextKept, "away/kept");
        }
      }
      d.answer_box(true);
    }
    EXPECT_EQ(d.answer_all_boxes(), std::vector<std::string>{});
    ASSERT_EQ(d.row_trimmed(1), "create 3 spells");
    EXPECT_EQ(d.state.player.gold, 55);
    std::vector<std::string> after{kPairFiles[0], kept_as, kPairFiles[1]};
    if (c.kept_taken) after.insert(after.begin(), "away");
    EXPECT_EQ(folder_entries(), after);
    EXPECT_EQ(read_file(kept_as), changed);
    EXPECT_EQ(read_pair(), new_);
  }
}

// A changed backup goes to the first kept name that nothing stands under,
// never over anything, with hard links or without.
TEST_F(KeepingABackup, GoesToTheFirstFreeKeptName) {
  std::vector<std::string> all_but_last{".kept"};
  for (int n = 2; n < console::kMostKept; ++n) all_but_last.push_back(".kept-" + std::to_string(n));
  const struct {
    const char* name;
    std::vector<std::string> taken;
    bool hard_links;
    std::string kept_as;
  } cases[] = {
      {"the first taken", {".kept"}, true, ".kept-2"},
      {"the first taken, no hard links", {".kept"}, false, ".kept-2"},
      {"the first and the third taken", {".kept", ".kept-3"}, true, ".kept-2"},
      {"the first two taken, no hard links", {".kept", ".kept-2"}, false, ".kept-3"},
      {"all but the last taken", all_but_last, true, ".kept-99"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string changed = lay_changed_backup();
    for (const std::string& suffix : c.taken) write_file(kPairFiles[0] + suffix, "kept" + suffix);
    FaultFileSystem fs;
    if (!c.hard_links) {
      fs.fail_every([](const std::string& call) { return call.starts_with("link "); }, EPERM);
    }
    GameDriver d;
    d.runtime().files().use_file_system(fs);
    d.start_game();
    d.type("hero\r");
    EXPECT_EQ(d.answer_all_boxes(), std::vector<std::string>{});
    EXPECT_EQ(d.row_trimmed(1), "create 3 spells");
    EXPECT_EQ(d.state.player.gold, 55);
    EXPECT_EQ(read_file(kPairFiles[0] + c.kept_as), changed);
    for (const std::string& suffix : c.taken) {
      EXPECT_EQ(read_file(kPairFiles[0] + suffix), "kept" + suffix);
    }
    EXPECT_EQ(folder_entries().size(), c.taken.size() + 3);
  }
}

// With every kept name taken, the start cannot keep the backup: #54 after
// every Yes, nothing touched. The README's step, the save's files moved into
// another folder, starts a new player and keeps them as they were.
TEST_F(KeepingABackup, EveryKeptNameTakenAsksUntilTheSaveFilesAreMovedAway) {
  lay_changed_backup();
  for (int n = 1; n <= 99; ++n) {
    write_file(kTextKept + (n == 1 ? "" : "-" + std::to_string(n)), std::to_string(n));
  }
  const std::map<std::string, std::string> laid = files_but_lock();
  GameDriver d;
  start_asks_until(d, "Unhandled Error #54", [] { move_save_files_away("away"); });
  EXPECT_EQ(d.state.player.gold, 900);
  EXPECT_TRUE(folder_files("away") == laid);
}

// The README's step for #54 moves the save's own files and no other save's,
// not even those of saves whose names begin like its files: each of them
// loads afterwards as it was saved.
TEST(MovingASavesFilesAway, LeavesEveryOtherSaveAsItWas) {
  TempFolder folder;
  const std::vector<std::string> others{"hero saved", "hero save a.dat.x", "hero s"};
  for (std::size_t i = 0; i < others.size(); ++i) {
    game::GameState other = hero(10.0f + static_cast<float>(i), "OTHER");
    other.save_files = {others[i], others[i] + " save a.dat", others[i] + " save b.dat"};
    ASSERT_EQ(save(other, nullptr).message, "game saved!");
  }
  const std::map<std::string, std::string> theirs = folder_files();
  ASSERT_EQ(save(hero(100, "LEATHER"), nullptr).message, "game saved!");
  write_file(kMarker, "damaged");
  const std::map<std::string, std::string> own{{kPairFiles[0], read_file(kPairFiles[0])},
                                               {kPairFiles[1], read_file(kPairFiles[1])},
                                               {kMarker, "damaged"}};

  GameDriver d;
  d.start_game();
  d.type("hero\r");
  const auto box = d.open_box();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->title, "Unhandled Error #54");
  move_save_files_away("away");
  d.answer_box(true);
  EXPECT_EQ(d.answer_all_boxes(), std::vector<std::string>{});
  EXPECT_EQ(d.state.player.gold, 900);
  EXPECT_TRUE(folder_files("away") == own);
  for (const auto& [name, bytes] : theirs) EXPECT_EQ(read_file(name), bytes) << name;
  for (std::size_t i = 0; i < others.size(); ++i) {
    std::vector<std::string> boxes;
    EXPECT_EQ(next_start(&boxes, others[i]).player.gold, 10.0f + static_cast<float>(i));
    EXPECT_EQ(boxes, std::vector<std::string>{});
  }
}

// A backup is vouched for by every byte: one changed in the first of its
// chunks, its size kept, is seen, and the backup is kept, not removed.
TEST(KeptBackup, AChangeInTheFirstChunkOfALargeBackupIsSeen) {
  TempFolder folder;
  const std::string& a = kPairFiles[0];
  ASSERT_EQ(save(hero(100, std::string(5000, 'L')), nullptr).message, "game saved!");
  const Pair old_pair = read_pair();
  ASSERT_GT(old_pair.first.size(), 4096u);
  const std::vector<std::string> calls = calls_of_save(hero(55, "GOLD PLATE"));
  FaultFileSystem killed;
  killed.stop_at(find_call(calls, "rename " + a + ".new > " + a));  // after the backups
  save(hero(55, "GOLD PLATE"), &killed);
  ASSERT_TRUE(killed.stopped());
  {
    std::fstream backup(kTextBackup, std::ios::binary | std::ios::in | std::ios::out);
    backup.seekp(10);
    backup.put('X');
  }
  const std::string changed = read_file(kTextBackup);
  ASSERT_EQ(changed.size(), old_pair.first.size());
  std::vector<std::string> boxes;
  EXPECT_EQ(next_start(&boxes).player.gold, 55);
  EXPECT_EQ(boxes, std::vector<std::string>{});
  EXPECT_EQ(read_file(kTextKept), changed);
}

}  // namespace
