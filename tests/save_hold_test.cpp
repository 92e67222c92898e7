// How a start or a save holds the save pair: the lock file, what the
// folder's permissions say when the lock file cannot be opened, and save
// files that are links into another folder. Faults come through the file
// system seam, so that every case runs as root too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/errors.h"
#include "console/file_pair.h"
#include "game/screens.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/file_bytes.h"
#include "tests/support/game_driver.h"
#include "tests/support/save_runs.h"

namespace {

namespace fs = std::filesystem;
using testkit::FaultFileSystem;
using testkit::folder_entries;
using testkit::GameDriver;
using testkit::TempFolder;
using testkit::write_file;
using namespace testkit::save_runs;

bool has_call(const std::vector<std::string>& calls, const std::string& call) {
  return find_call(calls, call) < calls.size();
}

// Where nothing can be replaced (a read-only mount, or a folder this user
// may not write to), no other copy replaces the pair either: a start loads
// it without a lock and without a box, and a save is refused.
TEST(HoldWithoutALock, WhereNothingCanBeReplacedAStartLoadsAndASaveIsRefused) {
  for (const int error : {EROFS, EPERM, EACCES}) {
    SCOPED_TRACE(std::strerror(error));
    TempFolder folder;
    ASSERT_EQ(save(hero(100, "LEATHER"), nullptr).message, "game saved!");
    const Pair old_pair = read_pair();
    FaultFileSystem fs;
    fs.fail_every(
        [](const std::string& call) {
          return call.starts_with("access ") || call == "open " + kLock ||
                 (call.starts_with("open ") && call.ends_with(".new"));
        },
        error);
    GameDriver d;
    d.runtime().files().use_file_system(fs);
    d.start_game();
    d.type("hero\r");
    if (d.open_box() || d.row_trimmed(1) != "create 3 spells") {
      ADD_FAILURE() << "the start stops at: "
                    << (d.open_box() ? d.open_box()->title : d.row_trimmed(1));
      continue;
    }
    EXPECT_EQ(d.state.player.gold, 100);
    EXPECT_EQ(d.state.player.armor_name, "LEATHER");
    d.state.player.gold = 5;
    d.press('8');
    const std::vector<std::string> boxes = d.answer_all_boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(), "Unhandled Error #70");
    EXPECT_EQ(d.row_trimmed(17), "game not saved!");
    EXPECT_EQ(read_pair(), old_pair);
    EXPECT_EQ(folder_entries(), kPairFiles);
  }
}

// What the lock call's answer means. Only a lock held elsewhere is another
// copy: the start waits the whole three seconds for it. Where the file
// system takes no locks at all, the pair is held without one: a start loads
// and a save goes through, with no box. Any other failure, of the lock call
// or of the folder's check after the lock file was refused, is its own
// error at once; once it is cleared, Yes loads.
TEST(HoldLock, EachAnswerOfTheLockCall) {
  const auto lock_fails = [](int error) {
    return [error](FaultFileSystem& fs) {
      fs.fail_every([](const std::string& call) { return call == "lock " + kLock; }, error);
    };
  };
  struct Case {
    const char* name;
    std::function<void(FaultFileSystem&)> fault;  // until heal()
    const char* box;                              // "": none at all
    bool waits;  // the box comes only after the wait for another copy
  };
  const Case cases[] = {
      {"held by another copy", lock_fails(EWOULDBLOCK), "Unhandled Error #70", true},
      {"no lock service (a network share)", lock_fails(ENOLCK), "", false},
      {"locks not supported", lock_fails(EOPNOTSUPP), "", false},
      {"no lock call", lock_fails(ENOSYS), "", false},
      {"no lock for this kind of file", lock_fails(EINVAL), "", false},
      {"a failing device", lock_fails(EIO), "Unhandled Error #75", false},
      {"the folder's check failing after the lock file was refused",
       [](FaultFileSystem& fs) {
         fs.fail_first([](const std::string& call) { return call == "open " + kLock; }, EACCES);
         fs.fail_every([](const std::string& call) { return call == "access . w"; }, EIO);
       },
       "Unhandled Error #75", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    ASSERT_EQ(save(hero(100, "LEATHER"), nullptr).message, "game saved!");
    FaultFileSystem fs;
    c.fault(fs);
    GameDriver d;
    d.runtime().files().use_file_system(fs);
    d.start_game();
    d.type("hero\r");
    if (*c.box != '\0') {
      if (c.waits) {
        d.advance_ms(console::Runtime::kHoldWaitMs - 1);
        EXPECT_FALSE(d.open_box());
        d.advance_ms(1);
      }
      const auto box = d.open_box();
      ASSERT_TRUE(box);
      EXPECT_EQ(box->title, c.box);
      EXPECT_EQ(entries_but_lock(), kPairFiles);
      fs.heal();
      d.answer_box(true);
    }
    EXPECT_EQ(d.answer_all_boxes(), std::vector<std::string>{});
    ASSERT_EQ(d.row_trimmed(1), "create 3 spells");
    EXPECT_EQ(d.state.player.gold, 100);
    d.state.player.gold = 42;
    d.press('8');
    EXPECT_EQ(d.answer_all_boxes(), std::vector<std::string>{});
    EXPECT_EQ(d.row_trimmed(17), "game saved!");
    EXPECT_EQ(folder_entries(), kPairFiles);
    EXPECT_TRUE(has_call(fs.calls(), "lock " + kLock));
    std::vector<std::string> boxes;
    EXPECT_EQ(next_start(&boxes).player.gold, 42);
    EXPECT_EQ(boxes, std::vector<std::string>{});
  }
}

// A lock file that cannot be opened in a folder where files can be
// replaced is another copy's: the hold is busy, so a save and a start wait
// the whole three seconds before their box, and touch nothing.
TEST(HoldWithoutALock, AnUnopenableLockFileInAWritableFolderIsWaitedFor) {
  struct Case {
    const char* name;
    std::function<void(GameDriver&)> begin;
    std::function<void(GameDriver&)> after_yes;
  };
  const std::vector<Case> cases{
      {"a save",
       [](GameDriver& d) {
         d.state = hero(55, "GOLD PLATE");
         d.start_until({game::save_game}, {game::main_screen});
       },
       [](GameDriver& d) { EXPECT_EQ(finish_save(d).message, "game not saved!"); }},
      {"a start",
       [](GameDriver& d) {
         d.start_game();
         d.type("hero\r");
       },
       [](GameDriver& d) {  // and waits again
         d.advance_ms(console::Runtime::kHoldWaitMs - 1);
         EXPECT_FALSE(d.open_box());
         d.advance_ms(1);
         EXPECT_TRUE(d.open_box());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    ASSERT_EQ(save(hero(100, "LEATHER"), nullptr).message, "game saved!");
    const Pair old_pair = read_pair();
    FaultFileSystem fs;
    fs.fail_every([](const std::string& call) { return call == "open " + kLock; }, EACCES);
    GameDriver d;
    d.runtime().files().use_file_system(fs);
    c.begin(d);
    d.advance_ms(console::Runtime::kHoldWaitMs - 1);
    EXPECT_FALSE(d.open_box());
    d.advance_ms(1);
    const auto box = d.open_box();
    EXPECT_EQ(box ? box->title : "no box", "Unhandled Error #70");
    EXPECT_TRUE(has_call(fs.calls(), "access . w"));
    if (box) {
      d.answer_box(true);
      c.after_yes(d);
    }
    EXPECT_EQ(read_pair(), old_pair);
    EXPECT_EQ(folder_entries(), kPairFiles);
  }
}

// The two questions a hold and a new file ask before anything is replaced:
// may the lock file's folder be written to (when the lock file cannot be
// opened), and may the old file be written to. A no to either is heard.
TEST(HoldWithoutALock, TheFolderAndTheOldFileAreAskedForWriting) {
  struct Case {
    const char* name;
    std::string folder;                // the pair's folder ("" the current one)
    std::vector<std::string> refused;  // calls that fail with EACCES
    console::Hold hold;
    int refused_file;  // whose new file is refused (-1 none)
  };
  const std::string lock_open = "open " + kLock;
  const std::vector<Case> cases{
      {"a folder that may not be written to",
       "",
       {lock_open, "access . w"},
       console::Hold::ready,
       -1},
      {"another folder that may not be written to",
       "saves",
       {"open saves/" + kLock, "access saves w"},
       console::Hold::ready,
       -1},
      {"a text file that may not be written to",
       "",
       {"access " + kPairFiles[0] + " w"},
       console::Hold::ready,
       0},
      {"a binary file that may not be written to",
       "",
       {"access " + kPairFiles[1] + " w"},
       console::Hold::ready,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string at = c.folder.empty() ? "" : c.folder + "/";
    if (!c.folder.empty()) fs::create_directory(c.folder);
    const std::vector<std::string> names{at + kPairFiles[0], at + kPairFiles[1]};
    for (const std::string& name : names) write_file(name, name);
    FaultFileSystem fs;
    fs.fail_every(
        [&](const std::string& call) {
          return std::find(c.refused.begin(), c.refused.end(), call) != c.refused.end();
        },
        EACCES);
    console::FilePair pair(fs, console::pair_names(fs, names).value);
    EXPECT_EQ(pair.hold().hold, c.hold);
    if (c.refused_file < 0) {
      EXPECT_FALSE(fs::exists(at + kLock));
      continue;
    }
    const auto i = static_cast<std::size_t>(c.refused_file);
    EXPECT_EQ(pair.create_new_file(i, true), console::kPermissionDenied);
    EXPECT_EQ(pair.new_file(i), -1);
    EXPECT_FALSE(fs::exists(names[i] + ".new"));
    EXPECT_EQ(pair.create_new_file(1 - i, true), 0);  // the other file may be
  }
}

// Save files that are links into another folder, with relative targets: a
// target is found from the link's own folder, link after link, and each
// new file is made beside its target. The links stay; the targets hold the
// pair.
TEST(HoldLinks, RelativeLinksIntoAnotherFolderAreSavedBesideTheirTargets) {
  TempFolder folder;
  fs::create_directories("elsewhere/real");
  fs::create_symlink("elsewhere/a", kPairFiles[0]);
  fs::create_symlink("elsewhere/b", kPairFiles[1]);
  fs::create_symlink("real/b", "elsewhere/b");  // relative to elsewhere
  for (const auto& [gold, armor] : {std::pair{100.0f, "LEATHER"}, std::pair{55.0f, "GOLD PLATE"}}) {
    SCOPED_TRACE(armor);
    FaultFileSystem fs;
    ASSERT_EQ(save(hero(gold, armor), &fs).message, "game saved!");
    const std::vector<std::string> calls = fs.calls();
    EXPECT_TRUE(has_call(calls, "open elsewhere/a.new"));
    EXPECT_TRUE(has_call(calls, "open elsewhere/real/b.new"));
  }
  std::vector<std::string> boxes;
  const game::GameState loaded = next_start(&boxes);
  EXPECT_EQ(boxes, std::vector<std::string>{});
  EXPECT_EQ(loaded.player.gold, 55);
  EXPECT_EQ(loaded.player.armor_name, "GOLD PLATE");
  EXPECT_EQ(fs::read_symlink(kPairFiles[0]), "elsewhere/a");
  EXPECT_EQ(fs::read_symlink(kPairFiles[1]), "elsewhere/b");
  EXPECT_EQ(fs::read_symlink("elsewhere/b"), "real/b");
  EXPECT_EQ(folder_entries(),
            (std::vector<std::string>{"elsewhere", kPairFiles[0], kPairFiles[1]}));
  EXPECT_EQ(folder_entries("elsewhere"), (std::vector<std::string>{"a", "b", "real"}));
  EXPECT_EQ(folder_entries("elsewhere/real"), std::vector<std::string>{"b"});
  for (const char* target : {"elsewhere/a", "elsewhere/real/b"}) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target))) << target;
  }
}

// Where the file system takes no locks, two copies are not kept apart:
// copy B saves a whole game between any two calls of copy A's save. The
// next start then loads one whole save, the one put in place last, or asks
// with #54 after every Yes, and the README's step (the save's files moved
// away, then Yes) starts a new player and keeps every file as it was. B
// settling A's marker forward while A is between its backups and its
// renames leaves backups without their marker.
TEST(NoLocks, TwoCopiesSavingAtOnceLeaveOneWholeSaveOrAskWith54) {
  const auto no_locks = [](FaultFileSystem& fs) {
    fs.fail_every([](const std::string& call) { return call == "lock " + kLock; }, ENOLCK);
  };
  struct Saved {
    game::GameState state;
    Pair pair;  // as a save over the old pair writes it
  };
  // Each with its own numbers and texts in both files.
  const auto saved = [](float gold, const std::string& armor, const std::string& item,
                        float power) {
    Saved s{hero(gold, armor), {}};
    s.state.portal[4].item_name = item;
    s.state.portal[4].item_power = power;
    return s;
  };
  Saved old_save = saved(100, "LEATHER", "POTION", 250);
  Saved a = saved(55, "GOLD PLATE", "ELIXIR", 120);
  Saved b = saved(42, "PLATE", "ETHER", 80);
  std::vector<std::string> calls;  // of A's save
  {
    TempFolder folder;
    ASSERT_EQ(save(old_save.state, nullptr).message, "game saved!");
    old_save.pair = read_pair();
    FaultFileSystem recorder;
    no_locks(recorder);
    ASSERT_EQ(save(a.state, &recorder).message, "game saved!");
    a.pair = read_pair();
    calls = recorder.calls();
    lay_pair(old_save.pair);
    ASSERT_EQ(save(b.state, nullptr).message, "game saved!");
    b.pair = read_pair();
  }
  // A's pair is in place once its last rename is done.
  const std::size_t a_in_place =
      find_call(calls, "rename " + kPairFiles[1] + ".new > " + kPairFiles[1]);
  ASSERT_LT(a_in_place, calls.size());

  std::vector<std::size_t> lone_backups;  // the k whose start found a backup and no marker
  for (std::size_t k = 0; k < calls.size(); ++k) {
    SCOPED_TRACE("B saves before call " + std::to_string(k) + " of A's save: " + calls[k]);
    TempFolder folder;
    lay_pair(old_save.pair);
    FaultFileSystem a_fs, b_fs;
    no_locks(a_fs);
    no_locks(b_fs);
    SaveRun b_run;
    a_fs.before_call(k, [&] { b_run = save(b.state, &b_fs); });
    const SaveRun a_run = save(a.state, &a_fs);
    EXPECT_EQ(b_run.boxes, std::vector<std::string>{});
    EXPECT_EQ(b_run.message, "game saved!");
    const std::map<std::string, std::string> found = files_but_lock();

    FaultFileSystem start_fs;
    no_locks(start_fs);
    GameDriver d;
    d.runtime().files().use_file_system(start_fs);
    d.start_game();
    d.type("hero\r");
    const std::vector<std::string> boxes =
        answer_until_main_screen(d, [](const std::vector<std::string>& titles) {
          if (titles.size() == 2) move_save_files_away("away");  // the same box again
        });
    ASSERT_EQ(d.row_trimmed(1), "create 3 spells");
    const game::PlayerState& loaded = d.state.player;

    if (!boxes.empty()) {
      EXPECT_EQ(boxes, std::vector<std::string>(2, "Unhandled Error #54"));
      EXPECT_EQ(loaded.gold, 900);
      EXPECT_TRUE(folder_files("away") == found) << testing::PrintToString(found);
      if (found.count(kMarker) == 0 &&
          (found.count(kPairFiles[0] + ".old") != 0 || found.count(kPairFiles[1] + ".old") != 0)) {
        lone_backups.push_back(k);
      }
      continue;
    }
    // The save put in place last: A's when it says so and its renames came
    // after B's save, else B's.
    const bool a_later = a_run.message == "game saved!" && k <= a_in_place;
    const Saved& expected = a_later ? a : b;
    EXPECT_EQ(loaded.gold, expected.state.player.gold);
    EXPECT_EQ(loaded.armor_name, expected.state.player.armor_name);
    EXPECT_EQ(d.state.portal[4].item_name, expected.state.portal[4].item_name);
    EXPECT_EQ(d.state.portal[4].item_power, expected.state.portal[4].item_power);
    EXPECT_TRUE(read_pair() == expected.pair) << "A: " << a_run.message;
    EXPECT_EQ(folder_entries(), kPairFiles);
  }
  EXPECT_FALSE(lone_backups.empty());
}

}  // namespace
