// A save replaces its two files as one pair. Under a failure of any one
// file call of a save, a second failure at any later call, a stop at any
// call, or a second copy of the program acting between any two calls, the
// pair that the next start loads is wholly the old one or wholly the new
// one, the message says which, and nothing else is left. Whatever an
// earlier save or another program left beside the files is settled, or
// kept and reported when it cannot be accounted for.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/file_pair.h"
#include "game/screens.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/file_bytes.h"
#include "tests/support/game_driver.h"
#include "tests/support/marker_forms.h"
#include "tests/support/save_runs.h"

namespace {

namespace fs = std::filesystem;
using console::MarkedFile;
using testkit::content_of;
using testkit::FaultFileSystem;
using testkit::first_form_marker;
using testkit::folder_entries;
using testkit::GameDriver;
using testkit::read_file;
using testkit::TempFolder;
using testkit::write_file;
using namespace testkit::save_runs;

// ---- one save, walked call by call ---------------------------------------------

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

  // Right after a save (the lock file aside) ...
  bool holds_old() const {
    return entries_but_lock() == old_files_ &&
           (GetParam().first_save || read_file(kPairFiles[0]) == old_.first) &&
           read_file(kPairFiles[1]) == old_.second;
  }
  bool holds_new() const { return entries_but_lock() == kPairFiles && read_pair() == new_; }
  // ... and after the next start, which leaves nothing but the pair.
  bool is_new() const { return folder_entries() == kPairFiles && read_pair() == new_; }
  // A start that found no text file has written a new game's starting
  // values into the binary file.
  bool is_old_after_start() const {
    return GetParam().first_save ? folder_entries() == old_files_
                                 : folder_entries() == old_files_ && holds_old();
  }
  float old_gold() const { return GetParam().first_save ? 900 : 100; }

  // The message of a save and the pair it left agree, and so does the next
  // start, which leaves nothing else behind.
  void expect_told_truly(const SaveRun& run) const {
    // A tidying up that failed leaves the backups and the marker to the
    // next start.
    if (run.message == "game saved!") {
      EXPECT_EQ(read_pair(), new_);
    } else {
      EXPECT_EQ(run.message, "game not saved!");
      EXPECT_TRUE(holds_old()) << testing::PrintToString(folder_entries());
    }
    std::vector<std::string> boxes;
    const game::GameState loaded = next_start(&boxes);
    EXPECT_EQ(boxes, std::vector<std::string>{});
    if (run.message == "game saved!") {
      EXPECT_TRUE(is_new()) << testing::PrintToString(folder_entries());
      EXPECT_EQ(loaded.player.gold, 55);
    } else {
      EXPECT_TRUE(is_old_after_start()) << testing::PrintToString(folder_entries());
      EXPECT_EQ(loaded.player.gold, old_gold());
    }
  }

  std::size_t marker_call() const {
    const auto it = std::find_if(calls_.begin(), calls_.end(), [](const std::string& call) {
      return call.starts_with("rename") && call.ends_with(".pair");
    });
    return static_cast<std::size_t>(it - calls_.begin());
  }

  const game::GameState new_state_ = hero(55, "GOLD PLATE");
  Pair old_, new_;
  std::vector<std::string> old_files_;
  std::vector<std::string> calls_;
};

// Each call of a save in turn fails: an error box says so, and the message
// tells the truth about the files.
TEST_P(SavePairWalk, EveryCallFailingOnce) {
  for (std::size_t k = 0; k < calls_.size(); ++k) {
    SCOPED_TRACE("call " + std::to_string(k) + ": " + calls_[k]);
    TempFolder folder;
    lay_old_pair();
    FaultFileSystem fs;
    fs.fail_call(k, EIO);
    const SaveRun run = save(new_state_, &fs);
    // Only a lock file that could not be removed, or a lock that was not
    // had at once (the save tries again), goes without a box.
    if (!calls_[k].starts_with("unlink " + kLock) && !calls_[k].starts_with("lock " + kLock)) {
      EXPECT_FALSE(run.boxes.empty());
    }
    expect_told_truly(run);
  }
}

// From the marker on, one call fails and then any one later call fails too,
// while the save takes its files back or tidies up: the message still
// tells the truth.
TEST_P(SavePairWalk, TwoFailuresFromTheMarkerOn) {
  ASSERT_LT(marker_call(), calls_.size());
  for (std::size_t k = marker_call(); k < calls_.size(); ++k) {
    std::size_t calls_after_k = 0;
    {
      TempFolder folder;
      lay_old_pair();
      FaultFileSystem fs;
      fs.fail_call(k, EIO);
      save(new_state_, &fs);
      calls_after_k = fs.calls().size();
    }
    for (std::size_t j = k + 1; j < calls_after_k; ++j) {
      SCOPED_TRACE("calls " + std::to_string(k) + " and " + std::to_string(j));
      TempFolder folder;
      lay_old_pair();
      FaultFileSystem fs;
      fs.fail_call(k, EIO);
      fs.fail_call(j, EIO);
      const SaveRun run = save(new_state_, &fs);
      // Leftovers of a failed clean-up wait for the next start here.
      if (run.message == "game saved!") {
        EXPECT_EQ(read_pair(), new_);
      } else {
        EXPECT_EQ(run.message, "game not saved!");
        EXPECT_EQ(fs::exists(kPairFiles[0]), !GetParam().first_save);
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
      EXPECT_EQ(loaded.player.gold, old_gold());
    }
  }
  // The stops fall on both sides of the commit.
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
}

// Between any two calls of a save, a second copy of the program starts with
// the same save name: it waits until the save is over, touching nothing,
// then loads the pair the save announced (or it went first and loaded the
// old pair before the save held the files).
TEST_P(SavePairWalk, ASecondCopyStartsBetweenAnyTwoCalls) {
  for (std::size_t k = 0; k < calls_.size(); ++k) {
    SCOPED_TRACE("before call " + std::to_string(k) + ": " + calls_[k]);
    TempFolder folder;
    lay_old_pair();
    FaultFileSystem fs;
    GameDriver other;
    bool other_first = false;
    fs.before_call(k, [&] {
      other.start_game();
      other.type("hero\r");  // idle once it waits for the files, or loaded them
      other_first = other.row_trimmed(1) == "create 3 spells";
    });
    const SaveRun run = save(new_state_, &fs);
    EXPECT_EQ(run.boxes, std::vector<std::string>{});
    ASSERT_EQ(run.message, "game saved!");
    EXPECT_TRUE(holds_new()) << testing::PrintToString(folder_entries());
    reach_main_screen(other);
    EXPECT_EQ(other.state.player.gold, other_first ? old_gold() : 55);
    EXPECT_TRUE(is_new()) << testing::PrintToString(folder_entries());
  }
}

// A copy that loaded the old pair saves between any two calls of another
// copy's save: the later save waits for the earlier one and then replaces
// its pair whole; nothing else is left.
TEST_P(SavePairWalk, ASecondCopySavesBetweenAnyTwoCalls) {
  for (std::size_t k = 0; k < calls_.size(); ++k) {
    SCOPED_TRACE("before call " + std::to_string(k) + ": " + calls_[k]);
    TempFolder folder;
    lay_old_pair();
    GameDriver other;
    other.start_game();
    other.type("hero\r");
    reach_main_screen(other);
    other.state.player.gold = 42;
    FaultFileSystem fs;
    bool other_first = false;
    fs.before_call(k, [&] {
      other.press('8');  // idle once it waits for the files, or saved
      other_first = other.row_trimmed(17) == "game saved!";
    });
    const SaveRun run = save(new_state_, &fs);
    EXPECT_EQ(run.boxes, std::vector<std::string>{});
    ASSERT_EQ(run.message, "game saved!");
    EXPECT_TRUE(holds_new()) << testing::PrintToString(folder_entries());
    for (int i = 0; i < 1000 && other.row_trimmed(17).empty(); ++i) {
      other.advance_ms(console::Runtime::kHoldRetryMs);
    }
    EXPECT_EQ(other.row_trimmed(17), "game saved!");
    std::vector<std::string> boxes;
    EXPECT_EQ(next_start(&boxes).player.gold, other_first ? 55 : 42);
    EXPECT_EQ(boxes, std::vector<std::string>{});
    EXPECT_EQ(folder_entries(), kPairFiles);
  }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, SavePairWalk,
                         ::testing::Values(Scenario{"first_save", true},
                                           Scenario{"later_save", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// What a later save does to the disk, in order: the new files are flushed,
// the marker is written, flushed and put in place and the folder flushed;
// then the backups, the renames and the folder flushed again; then the
// backups go, the folder is flushed, and the marker and the lock go.
TEST(SaveCalls, FlushMarkRenameFlushTidy) {
  TempFolder folder;
  ASSERT_EQ(save(hero(100, "LEATHER"), nullptr).message, "game saved!");
  FaultFileSystem recorder;
  ASSERT_EQ(save(hero(55, "GOLD PLATE"), &recorder).message, "game saved!");
  const std::string &a = kPairFiles[0], &b = kPairFiles[1];
  std::vector<std::string> order;
  for (const std::string& call : recorder.calls()) {
    if (call.starts_with("sync") || call.starts_with("rename") || call.starts_with("link") ||
        call.starts_with("unlink") || call.starts_with("lock") ||
        call == "open " + a + ".pair-new") {
      order.push_back(call);
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{
                       "lock " + kLock,
                       "sync " + a + ".new",
                       "sync " + b + ".new",
                       "open " + a + ".pair-new",
                       "sync " + a + ".pair-new",
                       "rename " + a + ".pair-new > " + kMarker,
                       "sync folder .",
                       "link " + a + " > " + a + ".old",
                       "link " + b + " > " + b + ".old",
                       "rename " + a + ".new > " + a,
                       "rename " + b + ".new > " + b,
                       "sync folder .",
                       "unlink " + a + ".old",
                       "unlink " + b + ".old",
                       "sync folder .",
                       "unlink " + kMarker,
                       "unlink " + kLock,
                   }));
}

// The answer follows the files: when the pair that ends up in place is not
// the new one, the save says "game not saved!".
TEST(SaveAnswer, SaysNotSavedWheneverTheOldPairEndsInPlace) {
  const std::string& b = kPairFiles[1];
  const std::string second_rename = "rename " + b + ".new > " + b;
  const struct {
    const char* name;
    std::function<void(FaultFileSystem&, const std::vector<std::string>& calls)> arrange;
  } cases[] = {
      {"a rename fails, and so does the first call taking the pair back",
       [&](FaultFileSystem& fs, const std::vector<std::string>& calls) {
         const std::size_t k = find_call(calls, second_rename);
         fs.fail_call(k, EIO);
         fs.fail_call(k + 1, EIO);
       }},
      {"another writer changes a file between the renames and the clean-up",
       [&](FaultFileSystem& fs, const std::vector<std::string>& calls) {
         const std::size_t k = find_call(calls, "sync folder .", find_call(calls, second_rename));
         fs.before_call(k + 1, [] { write_file(kPairFiles[0], "someone else's\r\n"); });
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    ASSERT_EQ(save(hero(100, "LEATHER"), nullptr).message, "game saved!");
    const Pair old_pair = read_pair();
    const std::vector<std::string> calls = calls_of_save(hero(55, "GOLD PLATE"));
    FaultFileSystem fs;
    c.arrange(fs, calls);
    const SaveRun run = save(hero(55, "GOLD PLATE"), &fs);
    EXPECT_EQ(run.message, "game not saved!");
    EXPECT_EQ(read_pair(), old_pair);
    EXPECT_EQ(entries_but_lock(), kPairFiles);
  }
}

// ---- one copy of the program at a time ---------------------------------------------

// The lock as another copy of the program holds it.
class OtherCopy {
 public:
  OtherCopy() : fd_(::open(kLock.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666)) {
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
  }
  ~OtherCopy() { let_go(); }
  void let_go() {
    if (fd_ >= 0) ::unlink(kLock.c_str());
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

TEST(OneCopyAtATime, ASaveWaitsForTheOtherCopyThenGivesUp) {
  for (const bool lets_go : {true, false}) {
    SCOPED_TRACE(lets_go ? "the other copy lets go in time" : "it does not");
    TempFolder folder;
    ASSERT_EQ(save(hero(100, "LEATHER"), nullptr).message, "game saved!");
    const Pair old_pair = read_pair();
    OtherCopy other;
    GameDriver d;
    d.state = hero(55, "GOLD PLATE");
    d.start_until({game::save_game}, {game::main_screen});
    d.advance_ms(2999);  // a save waits three seconds for the other copy
    EXPECT_FALSE(d.open_box());
    EXPECT_FALSE(d.finished());
    if (lets_go) other.let_go();
    if (!lets_go) {
      d.advance_ms(1);
      ASSERT_TRUE(d.open_box());
    }
    const SaveRun run = finish_save(d);
    if (lets_go) {
      EXPECT_EQ(run.message, "game saved!");
      EXPECT_EQ(run.boxes, std::vector<std::string>{});
      EXPECT_NE(read_pair(), old_pair);
    } else {
      EXPECT_EQ(run.message, "game not saved!");
      EXPECT_EQ(run.boxes, std::vector<std::string>{"Unhandled Error #70"});
      EXPECT_EQ(read_pair(), old_pair);
      EXPECT_EQ(folder_entries(), (std::vector<std::string>{kPairFiles[0], kLock, kPairFiles[1]}));
    }
  }
}

// A start touches nothing while another copy holds the files: a box after
// each wait, and Yes waits again; then it settles and loads.
TEST(OneCopyAtATime, AStartWaitsForTheOtherCopyWithABoxAfterEachWait) {
  TempFolder folder;
  ASSERT_EQ(save(hero(100, "LEATHER"), nullptr).message, "game saved!");
  // The other copy's save is under way.
  write_file(kPairFiles[0] + ".new", "new text\r\n");
  auto other = std::make_unique<OtherCopy>();
  const std::vector<std::string> laid = folder_entries();
  GameDriver d;
  d.start_game();
  d.type("hero\r");
  for (int wait = 0; wait < 2; ++wait) {
    d.advance_ms(console::Runtime::kHoldWaitMs);
    ASSERT_TRUE(d.open_box());
    EXPECT_EQ(d.open_box()->title, "Unhandled Error #70");
    d.answer_box(true);
    EXPECT_EQ(folder_entries(), laid);
  }
  other.reset();
  reach_main_screen(d);
  EXPECT_EQ(d.state.player.gold, 100);
  EXPECT_EQ(folder_entries(), kPairFiles);
}

// A window closed while a start or a save waits for the other copy ends the
// wait at once: the game parks with no box, and the pair stays as it was.
TEST(OneCopyAtATime, ACloseEndsTheWaitForTheOtherCopy) {
  for (const bool saving : {false, true}) {
    SCOPED_TRACE(saving ? "a save waits" : "a start waits");
    TempFolder folder;
    ASSERT_EQ(save(hero(100, "LEATHER"), nullptr).message, "game saved!");
    const Pair old_pair = read_pair();
    OtherCopy other;
    GameDriver d;
    if (saving) {
      d.state = hero(55, "GOLD PLATE");
      d.start_until({game::save_game}, {game::main_screen});
    } else {
      d.start_game();
      d.type("hero\r");
    }
    d.advance_ms(1000);
    ASSERT_FALSE(d.finished());
    d.request_close();
    EXPECT_FALSE(d.open_box());
    EXPECT_TRUE(d.finished());
    EXPECT_TRUE(d.parked());
    EXPECT_EQ(read_pair(), old_pair);
  }
}

// A copy that opened the lock file just before its holder removed it, and
// takes the lock just after, holds nothing: a third copy may already hold
// the lock file that is under the name now.
TEST(OneCopyAtATime, ALockOnARemovedLockFileCountsForNothing) {
  TempFolder folder;
  console::FileSystem& real = console::posix_file_system();
  const auto pair_of = [&](console::FileSystem& fs) {
    return std::make_unique<console::FilePair>(fs, console::pair_names(fs, kPairFiles).value);
  };
  // Where a copy's hold takes the lock.
  std::size_t lock_call = 0;
  {
    FaultFileSystem recorder;
    ASSERT_EQ(pair_of(recorder)->hold().hold, console::Hold::ready);
    const std::vector<std::string> calls = recorder.calls();
    lock_call = static_cast<std::size_t>(std::find(calls.begin(), calls.end(), "lock " + kLock) -
                                         calls.begin());
    ASSERT_LT(lock_call, calls.size());
  }
  auto first = pair_of(real);
  ASSERT_EQ(first->hold().hold, console::Hold::ready);
  std::unique_ptr<console::FilePair> third;
  FaultFileSystem fs;
  fs.before_call(lock_call, [&] {  // between the second copy's open and its lock
    first.reset();
    third = pair_of(real);
    ASSERT_EQ(third->hold().hold, console::Hold::ready);
  });
  const auto second = pair_of(fs);
  EXPECT_EQ(second->hold().hold, console::Hold::busy);
  ASSERT_TRUE(third);
}

// ---- every name the prompt accepts ----------------------------------------------------

TEST(SaveNames, EveryDerivedNameDiffersForEveryNameLength) {
  for (std::size_t length = 0; length + 11 <= console::kMaxFileNameBytes; ++length) {
    SCOPED_TRACE(length);
    const std::string name(length, 'n');
    const console::PairNames names =
        console::pair_names(console::posix_file_system(),
                            {name + " save a.dat", name + " save b.dat"})
            .value;
    std::vector<std::string> all{names.marker, names.marker_new, names.lock};
    for (const auto& f : names.files) {
      all.insert(all.end(), {f.name, f.new_file, f.backup});
    }
    for (const std::string& n : all) EXPECT_LE(n.size(), console::kMaxFileNameBytes) << n;
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  }
}

// Every name the game makes for a save, kept names too.
std::set<std::string> names_made_for(const std::string& save_name) {
  const console::PairNames names =
      console::pair_names(console::posix_file_system(),
                          {save_name + " save a.dat", save_name + " save b.dat"})
          .value;
  std::set<std::string> all{names.marker, names.marker_new, names.first_form_marker_new,
                            names.lock};
  for (const auto& f : names.files) {
    all.insert({f.name, f.new_file, f.backup});
    for (int n = 1; n <= console::kMostKept; ++n) all.insert(console::kept_name(f.target, n));
  }
  return all;
}

// The README's list of a save's files is exact: it names every file the game
// makes for that save and nothing else, for every name the prompt takes,
// and no file of one save is ever a file of another. The names tried are
// every length, and names made to look like the start of another save's
// files, cut short or not (the longest names have their endings cut in).
TEST(SaveNames, TheReadmeNamesExactlyTheSavesOwnFiles) {
  TempFolder folder;  // nothing here is a link
  std::set<std::string> save_names{"hero", "hero saved", "hero save a.dat.x",
                                   "hero save a.dat.pair"};
  for (std::size_t length = 0; length + 11 <= console::kMaxFileNameBytes; ++length) {
    save_names.insert(std::string(length, 'n'));
  }
  for (const std::size_t length : {230u, 235u, 236u, 237u, 240u, 242u, 244u}) {
    for (const std::string& made : names_made_for(std::string(length, 'x'))) {
      for (std::size_t cut = length - 3; cut <= made.size(); ++cut) {
        for (const std::string tail : {"", " s", " sav", " save a", ".x"}) {
          const std::string name = made.substr(0, cut) + tail;
          if (name.size() + 11 <= console::kMaxFileNameBytes) save_names.insert(name);
        }
      }
    }
  }
  std::map<std::string, std::string> owner;  // a file's name: its save's name
  for (const std::string& save_name : save_names) {
    const std::set<std::string> made = names_made_for(save_name);
    EXPECT_EQ(made, save_file_names(save_name)) << save_name.size() << " bytes: " << save_name;
    for (const std::string& file : made) {
      const auto [at, added] = owner.emplace(file, save_name);
      EXPECT_TRUE(added) << file << " is a file of \"" << at->second << "\" and of \"" << save_name
                         << "\"";
    }
  }
}

// From long names to the longest the prompt takes: a new game, a save, a
// save over it and a load, with nothing else left in the folder.
TEST(SaveNames, LongNamesStartSaveAndLoad) {
  for (std::size_t length = 200; length + 11 <= console::kMaxFileNameBytes; ++length) {
    SCOPED_TRACE(length);
    TempFolder folder;
    const std::string name(length, 'n');
    const std::vector<std::string> pair{name + " save a.dat", name + " save b.dat"};
    for (const float gold : {100.0f, 55.0f}) {
      start_and_save(name, gold);
      EXPECT_EQ(folder_entries(), pair);
    }
    std::vector<std::string> boxes;
    EXPECT_EQ(next_start(&boxes, name).player.gold, 55);
    EXPECT_EQ(boxes, std::vector<std::string>{});
    EXPECT_EQ(folder_entries(), pair);
  }
}

// A name whose save files' names would not fit into a file name is asked
// for again, like a name that leads into another folder.
TEST(SaveNames, ANameTooLongForItsFilesIsAskedAgain) {
  TempFolder folder;
  GameDriver d;
  d.start_game();
  d.type(std::string(245, 'n') + "\r");  // the prompt and the name fill four rows
  EXPECT_EQ(d.row_trimmed(5), "enter a save player name?");
  d.type(std::string(244, 'n') + "\r");
  EXPECT_TRUE(d.answer_all_boxes().empty());
  EXPECT_EQ(d.row_trimmed(1), "create 3 spells");
  EXPECT_EQ(d.state.save_files.binary_save_path, std::string(244, 'n') + " save b.dat");
}

// The longest name's two files share their kept names: two changed backups
// settled at once go to two of them.
TEST(SaveNames, BothChangedBackupsOfTheLongestNameAreKept) {
  TempFolder folder;
  const std::string name(244, 'n');
  const std::vector<std::string> files{name + " save a.dat", name + " save b.dat"};
  const console::PairNames names = console::pair_names(console::posix_file_system(), files).value;
  std::vector<MarkedFile> marked;
  for (int i = 0; i < 2; ++i) {
    const console::PairNames::File& f = names.files[static_cast<std::size_t>(i)];
    const std::string mine = "new " + std::to_string(i);
    write_file(f.target, mine);
    write_file(f.backup, "changed " + std::to_string(i));
    marked.push_back({f.target, f.new_file, f.backup, true, content_of(mine), content_of("old")});
  }
  write_file(names.marker, console::encode_marker(marked));
  EXPECT_EQ(console::FilePair(console::posix_file_system(), names).hold().hold,
            console::Hold::ready);
  const std::string first = name + " save .kept";  // of either file
  const std::string second = name + " sav.kept-2";
  EXPECT_EQ(folder_entries(), (std::vector<std::string>{second, first, files[0], files[1]}));
  EXPECT_EQ(read_file(first), "changed 0");
  EXPECT_EQ(read_file(second), "changed 1");
}

// Save files that are links into another folder: the derived names are
// cut on the target's own name, never on its folder. The longest targets
// differ only near their end, so a cut counted from the start of the path
// would give both files one new file and one backup.
TEST(SaveNames, LinksIntoAnotherFolderWithLongTargetNames) {
  const std::string longest(244, 'x');
  const struct {
    const char* name;
    std::string targets[2];
  } cases[] = {
      {"250 bytes, differing at the first", {std::string(250, 'a'), std::string(250, 'b')}},
      {"255 bytes, differing at the first", {std::string(255, 'a'), std::string(255, 'b')}},
      {"255 bytes, differing near the end", {longest + " save a.dat", longest + " save b.dat"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    fs::create_directory("elsewhere");
    const fs::path there = fs::absolute("elsewhere");
    for (int i = 0; i < 2; ++i) fs::create_symlink(there / c.targets[i], kPairFiles[i]);
    const console::PairNames names =
        console::pair_names(console::posix_file_system(), kPairFiles).value;
    std::set<std::string> derived;
    for (const console::PairNames::File& f : names.files) {
      for (const std::string& name : {f.new_file, f.backup, console::kept_name(f.target, 1),
                                      console::kept_name(f.target, console::kMostKept)}) {
        EXPECT_EQ(fs::path(name).parent_path(), there) << name;
        EXPECT_LE(fs::path(name).filename().string().size(), console::kMaxFileNameBytes);
      }
      derived.insert({f.new_file, f.backup});
    }
    EXPECT_EQ(derived.size(), 4u);  // each file's own new file and backup

    for (const float gold : {100.0f, 55.0f}) start_and_save("hero", gold);
    std::vector<std::string> boxes;
    EXPECT_EQ(next_start(&boxes).player.gold, 55);
    EXPECT_EQ(boxes, std::vector<std::string>{});
    EXPECT_EQ(folder_entries(),
              (std::vector<std::string>{"elsewhere", kPairFiles[0], kPairFiles[1]}));
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(fs::is_symlink(kPairFiles[i]));
    EXPECT_EQ(folder_entries("elsewhere"), (std::vector<std::string>{c.targets[0], c.targets[1]}));
  }
}

// A save killed between its renames leaves the new text file beside the old
// binary file. At the next start each file call in turn fails once: the
// start never loads past a hold it could not settle; after Yes it tries
// again, loads the whole new pair, and a save from there is whole too.
TEST(StartWalk, EveryCallFailingOnceAfterASaveKilledBetweenItsRenames) {
  TempFolder folder;
  ASSERT_EQ(save(hero(100, "LEATHER"), nullptr).message, "game saved!");
  std::vector<std::string> save_calls;
  {
    FaultFileSystem recorder;
    ASSERT_EQ(save(hero(55, "GOLD PLATE"), &recorder).message, "game saved!");
    save_calls = recorder.calls();
  }
  const Pair new_pair = read_pair();
  ASSERT_EQ(save(hero(100, "LEATHER"), nullptr).message, "game saved!");
  {
    FaultFileSystem killed;
    killed.stop_at(find_call(save_calls, "rename " + kPairFiles[1] + ".new > " + kPairFiles[1]));
    save(hero(55, "GOLD PLATE"), &killed);
    ASSERT_TRUE(killed.stopped());
  }
  std::map<std::string, std::string> left;
  for (const std::string& name : folder_entries()) left[name] = read_file(name);
  ASSERT_EQ(left[kPairFiles[0]], new_pair.first);
  const auto lay_left = [&] {
    for (const auto& [name, bytes] : left) write_file(name, bytes);
  };

  // The start's calls up to its look at the text file; the load comes after.
  std::vector<std::string> start_calls;
  {
    TempFolder clean;
    lay_left();
    FaultFileSystem recorder;
    GameDriver d;
    d.runtime().files().use_file_system(recorder);
    d.start_game();
    d.type("hero\r");
    reach_main_screen(d);
    start_calls = recorder.calls();
  }
  const std::size_t load = find_call(start_calls, "stat " + kPairFiles[0]);
  ASSERT_LT(load, start_calls.size());
  for (std::size_t k = 0; k <= load; ++k) {
    SCOPED_TRACE("call " + std::to_string(k) + ": " + start_calls[k]);
    TempFolder each;
    lay_left();
    FaultFileSystem fs;
    fs.fail_call(k, EIO);
    GameDriver d;
    d.runtime().files().use_file_system(fs);
    d.start_game();
    d.type("hero\r");
    std::vector<std::string> boxes = answer_until_main_screen(d);
    ASSERT_EQ(d.row_trimmed(1), "create 3 spells");
    EXPECT_EQ(d.state.player.gold, 55);
    EXPECT_EQ(d.state.player.armor_name, "GOLD PLATE");
    EXPECT_EQ(read_pair(), new_pair);
    EXPECT_EQ(folder_entries(), kPairFiles);
    d.state.player.gold = 42;
    d.press('8');
    EXPECT_TRUE(d.answer_all_boxes().empty());
    EXPECT_EQ(d.row_trimmed(17), "game saved!");
    const game::GameState loaded = next_start(&boxes);
    EXPECT_EQ(loaded.player.gold, 42);
    EXPECT_EQ(loaded.player.armor_name, "GOLD PLATE");
  }
}

// ---- what was left beside the files --------------------------------------------------

// The marker of a save from `old_pair` to `new_pair`, in either form.
std::string marker_for(const Pair& old_pair, const Pair& new_pair, bool first_form) {
  std::vector<MarkedFile> files;
  files.reserve(2);
  const std::string* olds[] = {&old_pair.first, &old_pair.second};
  const std::string* news[] = {&new_pair.first, &new_pair.second};
  for (int i = 0; i < 2; ++i) {
    files.push_back({kPairFiles[i], kPairFiles[i] + ".new", kPairFiles[i] + ".old", true,
                     content_of(*news[i]), content_of(*olds[i])});
  }
  return first_form ? first_form_marker(files) : console::encode_marker(files);
}

struct LeftBehind {
  const char* name;
  // Lays what a save from `old_pair` to `new_pair` left, in a folder that
  // holds `old_pair`.
  std::function<void(const Pair& old_pair, const Pair& new_pair)> lay;
  bool loads_new;  // the next start loads the new pair
};

// A save that stopped or failed part way, and leftovers of ours: the next
// start settles them, loads one whole pair and leaves nothing else; a save
// then replaces that pair as usual.
TEST(LeftBehind, SettledAtTheNextStartAndBeforeTheNextSave) {
  const auto link = [](const std::string& from, const std::string& to) {
    ASSERT_EQ(::link(from.c_str(), to.c_str()), 0);
  };
  const std::string &a = kPairFiles[0], &b = kPairFiles[1];
  const LeftBehind cases[] = {
      {"a backup whose removal failed, with its marker",
       [&](const Pair& o, const Pair& n) {
         lay_pair(n);
         write_file(a + ".old", o.first);
         write_file(kMarker, marker_for(o, n, false));
       },
       true},
      {"both backups and the marker, after both renames",
       [&](const Pair& o, const Pair& n) {
         lay_pair(n);
         write_file(a + ".old", o.first);
         write_file(b + ".old", o.second);
         write_file(kMarker, marker_for(o, n, false));
       },
       true},
      {"a first-form marker after one rename",
       [&](const Pair& o, const Pair& n) {
         write_file(a, n.first);
         write_file(a + ".old", o.first);
         write_file(b + ".new", n.second);
         link(b, b + ".old");
         write_file(kMarker, marker_for(o, n, true));
       },
       true},
      {"a first-form marker whose new file is gone: back",
       [&](const Pair& o, const Pair& n) {
         write_file(a, n.first);
         write_file(a + ".old", o.first);
         link(b, b + ".old");
         write_file(kMarker, marker_for(o, n, true));
       },
       false},
      {"a marker, before the renames",
       [&](const Pair& o, const Pair& n) {
         write_file(a + ".new", n.first);
         write_file(b + ".new", n.second);
         link(a, a + ".old");
         write_file(kMarker, marker_for(o, n, false));
       },
       true},
      {"new files and a marker being written, no marker yet",
       [&](const Pair&, const Pair& n) {
         write_file(a + ".new", n.first);
         write_file(b + ".new", n.second);
         write_file(a + ".pair-new", "hellgate file");
       },
       false},
      {"a first-form marker's new file",
       [&](const Pair&, const Pair&) { write_file(kMarker + ".new", "hellgate file pair 1\n"); },
       false},
      {"links at derived names: removed, never what they point to",
       [&](const Pair&, const Pair&) {
         fs::create_directory("kept");
         write_file("kept/x", "x");
         for (const std::string& name : {a + ".new", b + ".old", kLock, kMarker}) {
           fs::create_symlink("kept/x", name);
         }
         fs::create_symlink("kept/none", a + ".old");
       },
       false},
  };
  for (const LeftBehind& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    ASSERT_EQ(save(hero(100, "LEATHER"), nullptr).message, "game saved!");
    const Pair old_pair = read_pair();
    ASSERT_EQ(save(hero(55, "GOLD PLATE"), nullptr).message, "game saved!");
    const Pair new_pair = read_pair();
    lay_pair(old_pair);
    c.lay(old_pair, new_pair);
    const std::vector<std::string> extra =
        fs::exists("kept") ? std::vector<std::string>{"kept"} : std::vector<std::string>{};
    std::vector<std::string> expected = kPairFiles;
    expected.insert(expected.end(), extra.begin(), extra.end());

    std::vector<std::string> boxes;
    EXPECT_EQ(next_start(&boxes).player.gold, c.loads_new ? 55 : 100);
    EXPECT_EQ(boxes, std::vector<std::string>{});
    EXPECT_EQ(folder_entries(), expected);
    EXPECT_EQ(read_pair(), c.loads_new ? new_pair : old_pair);
    if (!extra.empty()) {
      EXPECT_EQ(read_file("kept/x"), "x");
    }

    // Laid again, settled this time by the save itself.
    lay_pair(old_pair);
    c.lay(old_pair, new_pair);
    const SaveRun run = save(hero(42, "PLATE"), nullptr);
    EXPECT_EQ(run.message, "game saved!");
    EXPECT_EQ(run.boxes, std::vector<std::string>{});
    EXPECT_EQ(folder_entries(), expected);
    EXPECT_EQ(next_start(&boxes).player.gold, 42);
  }
}

// The case that once undid a save the player was told was made: a backup
// whose removal failed once, then a second save.
TEST(LeftBehind, ABackupThatCouldNotBeRemovedNeverUndoesALaterSave) {
  TempFolder folder;
  ASSERT_EQ(save(hero(100, "LEATHER"), nullptr).message, "game saved!");
  FaultFileSystem fs;
  fs.fail_first([](const std::string& call) { return call == "unlink hero save a.dat.old"; }, EIO);
  const SaveRun run = save(hero(55, "GOLD PLATE"), &fs);
  EXPECT_EQ(run.message, "game saved!");
  EXPECT_EQ(run.boxes, std::vector<std::string>{"Unhandled Error #75"});
  EXPECT_TRUE(fs::exists(kMarker));
  EXPECT_EQ(save(hero(42, "PLATE"), nullptr).message, "game saved!");
  EXPECT_EQ(folder_entries(), kPairFiles);
  std::vector<std::string> boxes;
  EXPECT_EQ(next_start(&boxes).player.gold, 42);
}

// What cannot be accounted for is kept. A start never loads past it: it
// shows its box again after each Yes, and touches nothing; a save of that
// name is refused with the same box. The README's way out ends in one whole
// save: what is no file under a save's name is moved away, and the start
// loads the pair; where the game cannot vouch for the files, every file of
// the save name goes into another folder, untouched, and a new game starts.
TEST(LeftBehind, WhatCannotBeAccountedForIsKeptAndStopsStartsAndSaves) {
  const std::string &a = kPairFiles[0], &b = kPairFiles[1];
  const Pair elsewhere{"another text\r\n", "another binary"};
  const auto marked_file = [](int i, const Pair& o, const Pair& n) {
    return MarkedFile{.target = kPairFiles[i],
                      .new_file = kPairFiles[i] + ".new",
                      .backup = kPairFiles[i] + ".old",
                      .had_old = true,
                      .new_content = content_of(i == 0 ? n.first : n.second),
                      .old_content = content_of(i == 0 ? o.first : o.second)};
  };
  const std::string unvouched = "Unhandled Error #54";
  // The marker of a save that changes nothing, with one field changed.
  const auto marker_changed = [](const Pair& o, const std::string& from, const std::string& to) {
    std::string bytes = marker_for(o, o, false);
    bytes.replace(bytes.find(from), from.size(), to);
    return bytes;
  };
  const struct {
    const char* name;
    std::function<void(const Pair& old_pair)> lay;
    std::string box;
    std::string in_the_way;  // moving it away lets the start go on; none: the save's files
  } cases[] = {
      {"an empty marker", [](const Pair&) { write_file(kMarker, ""); }, unvouched, ""},
      {"a marker cut short",
       [](const Pair& o) { write_file(kMarker, marker_for(o, o, false).substr(0, 60)); }, unvouched,
       ""},
      {"a marker of random bytes",
       [](const Pair&) { write_file(kMarker, std::string("\x8f\x01zq\xff\0\x13 random", 14)); },
       unvouched, ""},
      {"a marker naming another folder's files",
       [&](const Pair& o) {
         write_file(kMarker, marker_changed(o, "15:hero save a.dat\n", "18:../hero save a.dat\n"));
       },
       unvouched, ""},
      {"a marker naming another save's files",
       [](const Pair& o) {
         std::string bytes = marker_for(o, o, true);
         for (std::size_t at; (at = bytes.find("hero save b")) != std::string::npos;) {
           bytes.replace(at, 4, "zero");
         }
         write_file(kMarker, bytes);
       },
       unvouched, ""},
      {"a whole marker of this text file and another save's binary file, which stands beside it",
       [&](const Pair& o) {
         std::string bytes = marker_for(o, o, false);
         for (std::size_t at; (at = bytes.find("hero save b")) != std::string::npos;) {
           bytes.replace(at, 4, "zero");
         }
         write_file(kMarker, bytes);
         write_file("zero save b.dat", o.second);  // acted on, its backup would go
         write_file("zero save b.dat.old", o.second);
       },
       unvouched, ""},
      {"a marker naming the other file's backup as the first file's",
       [&](const Pair& o) {
         write_file(kMarker,
                    marker_changed(o, "19:hero save a.dat.old\n", "19:hero save b.dat.old\n"));
         write_file(kPairFiles[1] + ".old", o.first);  // acted on, it would go
       },
       unvouched, ""},
      {"a marker of the first file alone",
       [&](const Pair& o) {
         write_file(kMarker, console::encode_marker({marked_file(0, o, elsewhere)}));
       },
       unvouched, ""},
      {"a marker of the pair and one file more",
       [&](const Pair& o) {
         write_file(kMarker, console::encode_marker({marked_file(0, o, elsewhere),
                                                     marked_file(1, o, elsewhere),
                                                     marked_file(1, o, elsewhere)}));
       },
       unvouched, ""},
      {"a marker whose files hold neither content",
       [&](const Pair&) {
         write_file(kMarker, marker_for({"x", "y"}, {"z", "w"}, false));
         write_file(a + ".new", "not the new text");
       },
       unvouched, ""},
      {"a backup without a marker", [&](const Pair&) { write_file(b + ".old", "someone's"); },
       unvouched, ""},
      {"a backup without a marker, beside new files",
       [&](const Pair&) {
         write_file(a + ".new", "new text\r\n");
         write_file(b + ".old", "someone's");
       },
       unvouched, ""},
      {"a folder under a new file's name", [&](const Pair&) { fs::create_directory(a + ".new"); },
       "Unhandled Error #70", a + ".new"},
      {"a named pipe under the marker's name",
       [](const Pair&) { ASSERT_EQ(::mkfifo(kMarker.c_str(), 0666), 0); }, "Unhandled Error #70",
       kMarker},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    ASSERT_EQ(save(hero(100, "LEATHER"), nullptr).message, "game saved!");
    const Pair old_pair = read_pair();
    c.lay(old_pair);
    const std::map<std::string, std::string> kept = folder_files();

    GameDriver start;
    start.start_game();
    start.type("hero\r");
    for (int box = 0; box < 3; ++box) {
      ASSERT_TRUE(start.open_box());
      EXPECT_EQ(start.open_box()->title, c.box);
      EXPECT_EQ(folder_files(), kept);
      start.answer_box(true);
    }
    EXPECT_NE(start.row_trimmed(1), "create 3 spells");

    const SaveRun run = save(hero(55, "GOLD PLATE"), nullptr);
    EXPECT_EQ(run.message, "game not saved!");
    EXPECT_EQ(run.boxes, std::vector<std::string>{c.box});
    EXPECT_EQ(folder_files(), kept);

    if (c.in_the_way.empty()) {
      move_save_files_away("away");
    } else {
      fs::rename(c.in_the_way, "away");
    }
    ASSERT_TRUE(start.open_box());
    start.answer_box(true);
    reach_main_screen(start);
    if (c.in_the_way.empty()) {
      EXPECT_EQ(start.state.player.gold, 900);  // a new game
      // The save's own files moved, any other left where it was.
      std::map<std::string, std::string> own, others;
      const std::set<std::string> names = save_file_names("hero");
      for (const auto& file : kept) (names.count(file.first) != 0 ? own : others).insert(file);
      EXPECT_EQ(folder_files("away"), own);
      for (const auto& [name, bytes] : others) EXPECT_EQ(read_file(name), bytes) << name;
    } else {
      EXPECT_EQ(start.state.player.gold, 100);
      EXPECT_EQ(folder_entries(), (std::vector<std::string>{"away", a, b}));
    }
    EXPECT_EQ(save(hero(55, "GOLD PLATE"), nullptr).message, "game saved!");
    std::vector<std::string> boxes;
    EXPECT_EQ(next_start(&boxes).player.gold, 55);
    EXPECT_EQ(boxes, std::vector<std::string>{});
  }
}

}  // namespace
