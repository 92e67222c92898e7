// A save replaces its two files as one pair: under a failure of any one
// file-system call of the save, or a stop at any one of them, the pair that
// the next start loads is wholly the old one or wholly the new one, the
// message says which, and nothing is left over.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "console/save_pair.h"
#include "game/screens.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/file_bytes.h"
#include "tests/support/game_driver.h"

namespace {

using console::EntryFacts;
using console::PairAction;
using console::PairEntry;
using console::PairStep;
using testkit::FaultFileSystem;
using testkit::GameDriver;
using testkit::read_file;
using testkit::TempFolder;
using testkit::write_file;

std::vector<std::string> folder_entries(const std::string& folder = ".") {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

const std::vector<std::string> kPairFiles{"hero save a.dat", "hero save b.dat"};

using Pair = std::pair<std::string, std::string>;  // text file, binary file
Pair read_pair() { return {read_file(kPairFiles[0]), read_file(kPairFiles[1])}; }

game::GameState hero(float gold, const std::string& armor) {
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

// Key "8" as the main screen dispatches it: the save, every error box
// answered Yes, up to the hand-over to the main screen.
SaveRun save(const game::GameState& state, console::FileSystem* fs) {
  GameDriver d;
  if (fs != nullptr) d.runtime().files().use_file_system(*fs);
  d.state = state;
  d.start_until({game::save_game}, {game::main_screen});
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

// The next start with the save name: the state it loads, after its boxes.
game::GameState next_start(std::vector<std::string>* boxes) {
  GameDriver d;
  d.start_game();
  d.type("hero\r");
  *boxes = d.answer_all_boxes();
  EXPECT_EQ(d.row_trimmed(1), "create 3 spells");
  return d.state;
}

// The old pair of a scenario, made by a real save (or a new game's binary
// file alone, before the first save).
struct Scenario {
  const char* name;
  bool first_save;
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class SavePairWalk : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    const game::GameState old_state = hero(100, "LEATHER");
    TempFolder folder;
    if (GetParam().first_save) {
      write_file(kPairFiles[1], std::string(259, '\x01'));
    } else {
      ASSERT_EQ(save(old_state, nullptr).message, "game saved!");
    }
    old_files_ = folder_entries();
    old_ = {GetParam().first_save ? "" : read_file(kPairFiles[0]), read_file(kPairFiles[1])};
    FaultFileSystem recorder;
    ASSERT_EQ(save(new_state_, &recorder).message, "game saved!");
    new_ = read_pair();
    calls_ = recorder.calls();
    ASSERT_GT(calls_.size(), 10u);
  }

  // Lays the old pair down in the current folder.
  void lay_old_pair() const {
    if (!GetParam().first_save) write_file(kPairFiles[0], old_.first);
    write_file(kPairFiles[1], old_.second);
  }

  bool is_old() const {
    return folder_entries() == old_files_ &&
           (GetParam().first_save || read_file(kPairFiles[0]) == old_.first) &&
           read_file(kPairFiles[1]) == old_.second;
  }
  bool is_new() const { return folder_entries() == kPairFiles && read_pair() == new_; }
  // After a start that found no text file, the new game has written its
  // starting values into the binary file.
  bool is_old_after_start() const {
    return GetParam().first_save ? folder_entries() == old_files_ : is_old();
  }

  const game::GameState new_state_ = hero(55, "GOLD PLATE");
  Pair old_, new_;
  std::vector<std::string> old_files_;
  std::vector<std::string> calls_;
};

// Each call of a save in turn fails: the message tells the truth about the
// files right after the save, an error box says what failed, and the next
// start loads that pair and leaves nothing else behind.
TEST_P(SavePairWalk, EveryCallFailingOnce) {
  for (std::size_t k = 0; k < calls_.size(); ++k) {
    SCOPED_TRACE("call " + std::to_string(k) + ": " + calls_[k]);
    TempFolder folder;
    lay_old_pair();
    FaultFileSystem fs;
    fs.fail_call(k, EIO);
    const SaveRun run = save(new_state_, &fs);
    EXPECT_FALSE(run.boxes.empty());
    if (run.message == "game saved!") {
      EXPECT_EQ(read_pair(), new_);
    } else {
      EXPECT_EQ(run.message, "game not saved!");
      EXPECT_TRUE(is_old()) << testing::PrintToString(folder_entries());
    }
    std::vector<std::string> boxes;
    const game::GameState loaded = next_start(&boxes);
    EXPECT_EQ(boxes, std::vector<std::string>{});
    if (run.message == "game saved!") {
      EXPECT_TRUE(is_new()) << testing::PrintToString(folder_entries());
      EXPECT_EQ(loaded.player.gold, 55);
    } else {
      EXPECT_TRUE(is_old_after_start()) << testing::PrintToString(folder_entries());
      EXPECT_EQ(loaded.player.gold, GetParam().first_save ? 900 : 100);
    }
  }
}

// Once the marker is in place, a failure and then another one while the
// save takes its files back: the message still tells the truth.
TEST_P(SavePairWalk, TwoFailuresAfterTheMarker) {
  const auto marker = std::find_if(calls_.begin(), calls_.end(), [](const std::string& call) {
    return call.starts_with("rename") && call.ends_with(".pair");
  });
  ASSERT_NE(marker, calls_.end());
  for (std::size_t k = static_cast<std::size_t>(marker - calls_.begin()); k < calls_.size(); ++k) {
    std::size_t calls_after_k = 0;
    {
      TempFolder folder;
      lay_old_pair();
      FaultFileSystem fs;
      fs.fail_call(k, EIO);
      save(new_state_, &fs);
      calls_after_k = fs.calls().size();
    }
    for (std::size_t j = k + 1; j < std::min(calls_after_k, k + 8); ++j) {
      SCOPED_TRACE("calls " + std::to_string(k) + " and " + std::to_string(j));
      TempFolder folder;
      lay_old_pair();
      FaultFileSystem fs;
      fs.fail_call(k, EIO);
      fs.fail_call(j, EIO);
      const SaveRun run = save(new_state_, &fs);
      // Leftovers of a failed clean-up may wait for the next start here.
      if (run.message == "game saved!") {
        EXPECT_EQ(read_pair(), new_);
      } else {
        EXPECT_EQ(run.message, "game not saved!");
        EXPECT_EQ(std::filesystem::exists(kPairFiles[0]), !GetParam().first_save);
        EXPECT_EQ(read_pair(), old_);
      }
      std::vector<std::string> boxes;
      next_start(&boxes);
      EXPECT_TRUE(run.message == "game saved!" ? is_new() : is_old_after_start())
          << testing::PrintToString(folder_entries());
    }
  }
}

// The program dies at each call of a save in turn: the next start loads the
// old pair or the new one, whole, and leaves nothing else behind.
TEST_P(SavePairWalk, StoppedAtEveryCall) {
  int old_seen = 0, new_seen = 0;
  for (std::size_t k = 0; k < calls_.size(); ++k) {
    SCOPED_TRACE("call " + std::to_string(k) + ": " + calls_[k]);
    TempFolder folder;
    lay_old_pair();
    FaultFileSystem fs;
    fs.stop_at(k);
    save(new_state_, &fs);
    ASSERT_TRUE(fs.stopped());
    std::vector<std::string> boxes;
    const game::GameState loaded = next_start(&boxes);
    EXPECT_EQ(boxes, std::vector<std::string>{});
    if (is_new()) {
      ++new_seen;
      EXPECT_EQ(loaded.player.gold, 55);
      EXPECT_EQ(loaded.player.armor_name, "GOLD PLATE");
    } else {
      ++old_seen;
      EXPECT_TRUE(is_old_after_start()) << testing::PrintToString(folder_entries());
      EXPECT_EQ(loaded.player.gold, GetParam().first_save ? 900 : 100);
    }
  }
  // The stops fall on both sides of the commit.
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, SavePairWalk,
                         ::testing::Values(Scenario{"first_save", true},
                                           Scenario{"later_save", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Save files that are symbolic links stay links: the files they point to
// are replaced, with their new files beside them, and nothing is left over
// in either folder.
TEST(SaveFileKinds, LinksStayLinksAndTheirFilesAreReplaced) {
  TempFolder folder;
  std::filesystem::create_directory("store");
  std::filesystem::create_symlink("store/a.dat", kPairFiles[0]);  // points at nothing yet
  write_file("store/b.dat", std::string(259, '\0'));
  std::filesystem::create_symlink(std::filesystem::absolute("store/b.dat"), kPairFiles[1]);
  for (const float gold : {100.0f, 55.0f}) {
    SCOPED_TRACE(gold);
    EXPECT_EQ(save(hero(gold, "LEATHER"), nullptr).message, "game saved!");
    EXPECT_TRUE(std::filesystem::is_symlink(kPairFiles[0]));
    EXPECT_TRUE(std::filesystem::is_symlink(kPairFiles[1]));
    EXPECT_EQ(folder_entries(),
              (std::vector<std::string>{"hero save a.dat", "hero save b.dat", "store"}));
    EXPECT_EQ(folder_entries("store"), (std::vector<std::string>{"a.dat", "b.dat"}));
    std::vector<std::string> boxes;
    EXPECT_EQ(next_start(&boxes).player.gold, gold);
    EXPECT_EQ(boxes, std::vector<std::string>{});
  }
}

// A save file that is a named pipe is no save file: nothing waits on it, it
// is never replaced, and the player is told that nothing was saved.
TEST(SaveFileKinds, NamedPipesAreRefusedWithoutWaiting) {
  const struct {
    const char* name;
    std::string pipe;
    std::vector<std::string> start_boxes;  // the first of them, if any
  } cases[] = {
      {"text file", kPairFiles[0], {}},
      {"binary file", kPairFiles[1], {"Unhandled Error #70"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    ASSERT_EQ(::mkfifo(c.pipe.c_str(), 0666), 0);
    GameDriver d;
    d.start_game();
    d.type("hero\r");
    std::vector<std::string> boxes = d.answer_all_boxes();
    boxes.resize(std::min(boxes.size(), c.start_boxes.size()));
    EXPECT_EQ(boxes, c.start_boxes);
    EXPECT_EQ(d.row_trimmed(1), "create 3 spells");
    d.press('8');
    boxes = d.answer_all_boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(), "Unhandled Error #70");
    EXPECT_EQ(d.row_trimmed(17), "game not saved!");
    struct stat st {};
    ASSERT_EQ(::stat(c.pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    const std::vector<std::string> expected =
        c.pipe == kPairFiles[0] ? kPairFiles : std::vector<std::string>{kPairFiles[1]};
    EXPECT_EQ(folder_entries(), expected);
  }
}

TEST(CommitMarker, RoundTripKeepsEveryByteAndRejectsAnythingNotWhole) {
  const std::vector<PairEntry> entries{
      {"a save a.dat", "a save a.dat.new", "a save a.dat.old", true, 1234, 0xfedcba9876543210ull},
      {"../x\n:7:\r\n save b.dat", "y.new", "y.old", false, 0, 0}};
  const std::string bytes = console::encode_marker(entries);
  EXPECT_EQ(console::decode_marker(bytes), entries);
  const struct {
    const char* name;
    std::string bytes;
  } bad[] = {
      {"empty", ""},
      {"cut before the end line", bytes.substr(0, bytes.size() - 4)},
      {"cut inside a name", bytes.substr(0, 40)},
      {"a byte more", bytes + "x"},
      {"another header", "x" + bytes.substr(1)},
      {"no entries", "hellgate file pair 1\n1:0\nend\n"},
  };
  for (const auto& c : bad) EXPECT_EQ(console::decode_marker(c.bytes), std::nullopt) << c.name;
}

// What settling does, by what it finds of each of two files.
TEST(CommitMarker, SettlingPlans) {
  // had_old, staging: exists/new, target: exists/new, backup: exists/is the target
  const EntryFacts staged{true, true, true, true, false, true, true};     // backup linked
  const EntryFacts renamed{true, false, false, true, true, true, false};  // old kept as backup
  const EntryFacts fresh_renamed{false, false, false, true, true, false, false};
  const EntryFacts untouched{true, false, false, true, false, false, false};  // staging gone
  const EntryFacts moved_aside{true, true, true, false, false, true, false};
  const PairAction sync{PairStep::sync_targets}, marker{PairStep::remove_marker};
  const struct {
    const char* name;
    std::vector<EntryFacts> facts;
    bool back;
    bool forward;
    std::vector<PairAction> actions;
  } cases[] = {
      {"stopped before the renames: forward",
       {staged, staged},
       false,
       true,
       {{PairStep::staging_to_target, 0},
        {PairStep::staging_to_target, 1},
        sync,
        {PairStep::drop_backup, 0},
        {PairStep::drop_backup, 1},
        marker}},
      {"stopped between the renames: forward",
       {renamed, staged},
       false,
       true,
       {{PairStep::staging_to_target, 1},
        sync,
        {PairStep::drop_backup, 0},
        {PairStep::drop_backup, 1},
        marker}},
      {"stopped after the renames: only tidying",
       {renamed, fresh_renamed},
       false,
       true,
       {{PairStep::drop_backup, 0}, marker}},
      {"one new file lost: back",
       {renamed, untouched},
       false,
       false,
       {{PairStep::restore_backup, 0}, sync, marker}},
      {"a failed save between the renames: back",
       {renamed, staged},
       true,
       false,
       {{PairStep::remove_staging, 1},
        {PairStep::restore_backup, 0},
        {PairStep::drop_backup, 1},
        sync,
        marker}},
      {"back over a file that was new",
       {fresh_renamed, staged},
       true,
       false,
       {{PairStep::remove_staging, 1},
        {PairStep::remove_target, 0},
        {PairStep::drop_backup, 1},
        sync,
        marker}},
      {"old file moved aside instead of linked: back",
       {moved_aside, staged},
       true,
       false,
       {{PairStep::remove_staging, 0},
        {PairStep::remove_staging, 1},
        {PairStep::restore_backup, 0},
        {PairStep::drop_backup, 1},
        sync,
        marker}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const console::PairPlan plan = console::plan_settle(c.facts, c.back);
    EXPECT_EQ(plan.forward, c.forward);
    EXPECT_EQ(plan.actions, c.actions);
  }
}

}  // namespace
