// Something that is no plain file (a folder, a link that goes round in a
// loop, a named pipe) under the name of one of the save's files, with or
// without a marker that a killed save left. A save meanwhile is refused with
// #70 and touches nothing; a start asks with #70 after every Yes where it
// cannot go on, and nothing is renamed over the thing. Once the player moves
// it away and answers Yes, the start loads one whole pair, and saves and
// starts go on as usual.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/runtime.h"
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
using namespace testkit::save_runs;

const std::string kBox = "Unhandled Error #70";

enum class Thing { folder, link_loop, named_pipe, device };

struct ThingCase {
  const char* name;
  Thing thing;
  bool stat_sees_it;  // stat answers for it (no loop): under the text file it is "no save"
};

const ThingCase kThings[] = {
    {"a folder", Thing::folder, true},
    {"a link loop", Thing::link_loop, false},
    {"a named pipe", Thing::named_pipe, true},
};

void put_thing(Thing thing, const std::string& name) {
  switch (thing) {
    case Thing::folder: ASSERT_TRUE(fs::create_directory(name)); break;
    case Thing::link_loop: fs::create_symlink(name, name); break;
    case Thing::named_pipe: ASSERT_EQ(::mkfifo(name.c_str(), 0666), 0); break;
    case Thing::device: ASSERT_TRUE(testkit::make_device(name)); break;
  }
}

// The README's "move that thing away": into a folder of its own.
void move_away(const std::string& name) {
  fs::create_directory("away");
  fs::rename(name, fs::path("away") / name);
}

// How the marker came to stand, if it does.
enum class Marker {
  none,
  killed_after_marker,     // a save killed right after its marker was in place
  killed_between_renames,  // after its text file's rename, before its binary file's
  met_at_rename,  // the thing came under the binary file just before the save's rename there
};

// What the start comes to once the thing is gone.
enum class Loads {
  old_pair,
  new_pair,
  new_player,
  statement_by_statement,  // no marker, binary file: load_game goes on past its box
};

struct Placement {
  const char* name;
  Marker marker;
  int file;  // 0: the text file, 1: the binary file
  Loads loads;
};

const Placement kPlacements[] = {
    // The new files are whole: forward.
    {"killed right after its marker, under the text file", Marker::killed_after_marker, 0,
     Loads::new_pair},
    {"killed right after its marker, under the binary file", Marker::killed_after_marker, 1,
     Loads::new_pair},
    // The new text file was renamed in place and is taken away: only the
    // backups make a whole pair, the old one.
    {"killed between its renames, under the text file", Marker::killed_between_renames, 0,
     Loads::old_pair},
    {"killed between its renames, under the binary file", Marker::killed_between_renames, 1,
     Loads::new_pair},
    // The save said "game not saved!" and could not go back: once the thing
    // is gone, the start finishes that save, as the README says.
    {"met by the save at its rename of the binary file", Marker::met_at_rename, 1, Loads::new_pair},
    {"no marker, under the text file", Marker::none, 0, Loads::new_player},
    {"no marker, under the binary file", Marker::none, 1, Loads::statement_by_statement},
};

class InTheWay : public KilledSaveTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(KilledSaveTest::SetUp());
    const std::size_t text_renamed = find_call(calls_, "rename " + a_ + ".new > " + a_);
    binary_renamed_ = find_call(calls_, "rename " + b_ + ".new > " + b_);
    ASSERT_LT(marker_call_, text_renamed);
    ASSERT_LT(text_renamed, binary_renamed_);
    ASSERT_LT(binary_renamed_, calls_.size());
  }

  // In a new folder: the old pair, the killed save, the thing; then a save
  // and a start with the thing there, and the start answered as the README
  // says: Yes while the thing is there, then the thing moved away and Yes.
  void walk(const Placement& p, const ThingCase& t) const {
    TempFolder folder;
    lay_pair(old_);
    const std::string& name = kPairFiles[static_cast<std::size_t>(p.file)];
    // Whatever plain file stands under the name gives way to the thing.
    const auto lay_thing = [&] {
      ASSERT_TRUE(fs::remove(name));
      put_thing(t.thing, name);
    };
    if (p.marker == Marker::met_at_rename) {
      FaultFileSystem meets;
      meets.before_call(binary_renamed_, lay_thing);
      const SaveRun run = save(new_state_, &meets);
      EXPECT_EQ(run.message, "game not saved!");
      EXPECT_EQ(run.boxes, std::vector<std::string>{kBox});
    } else if (p.marker != Marker::none) {
      lay_killed_save(p.marker == Marker::killed_after_marker ? marker_call_ + 1 : binary_renamed_);
    }
    ASSERT_EQ(fs::is_regular_file(kMarker), p.marker != Marker::none);
    if (p.marker != Marker::met_at_rename) {
      ASSERT_NO_FATAL_FAILURE(lay_thing());
    }
    const std::map<std::string, std::string> kept = files_but_lock();

    // A save meanwhile is refused at the thing and touches nothing.
    const SaveRun refused = save(hero(42, "PLATE"), nullptr);
    EXPECT_EQ(refused.message, "game not saved!");
    ASSERT_FALSE(refused.boxes.empty());
    EXPECT_EQ(refused.boxes.front(), kBox);
    if (p.marker != Marker::none) {
      EXPECT_EQ(refused.boxes, std::vector<std::string>{kBox});
    }
    EXPECT_EQ(files_but_lock(), kept);

    const bool stuck = p.marker != Marker::none || (p.file == 0 && !t.stat_sees_it);
    GameDriver d;
    d.start_game();
    d.type("hero\r");
    bool moved = false;
    const std::vector<std::string> boxes =
        answer_until_main_screen(d, [&](const std::vector<std::string>& titles) {
          if (moved) return;
          EXPECT_EQ(files_but_lock(), kept);
          if (!stuck || titles.size() == 3) {
            move_away(name);
            moved = true;
          }
        });
    ASSERT_EQ(d.row_trimmed(1), "create 3 spells");
    if (stuck) {
      EXPECT_EQ(boxes, std::vector<std::string>(3, kBox));
    } else if (p.loads == Loads::statement_by_statement) {
      ASSERT_FALSE(boxes.empty());
      EXPECT_EQ(boxes.front(), kBox);
    } else {
      EXPECT_EQ(boxes, std::vector<std::string>{});
    }
    if (!moved) move_away(name);

    switch (p.loads) {
      case Loads::old_pair:
      case Loads::new_pair: {
        const bool is_new = p.loads == Loads::new_pair;
        const game::GameState& expected = is_new ? new_state_ : old_state_;
        EXPECT_EQ(d.state.player.gold, expected.player.gold);
        EXPECT_EQ(d.state.player.armor_name, expected.player.armor_name);
        EXPECT_EQ(d.state.portal[4].item_name, "POTION");
        EXPECT_EQ(read_pair(), is_new ? new_ : old_);
        break;
      }
      case Loads::new_player: EXPECT_EQ(d.state.player.gold, 900); break;
      case Loads::statement_by_statement:
        // #70 once, then #52 for each number the load cannot read: all 0.
        EXPECT_EQ(std::count(boxes.begin(), boxes.end(), kBox), 1);
        EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "Unhandled Error #52") + 1,
                  static_cast<std::ptrdiff_t>(boxes.size()));
        EXPECT_EQ(d.state.player.gold, 0);
        EXPECT_EQ(d.state.player.max_hp, 0);
        EXPECT_EQ(d.state.portal[4].item_power, 0);
        EXPECT_EQ(d.state.portal[4].item_name, "POTION");
        break;
    }
    // Nothing of a settled save is left; without a marker the name stays
    // empty until the next save. The thing is where it was put.
    std::vector<std::string> left{"away", a_, b_};
    if (p.marker == Marker::none) std::erase(left, name);
    EXPECT_EQ(folder_entries(), left);
    EXPECT_EQ(folder_entries("away"), std::vector<std::string>{name});

    save_and_start_as_usual(d);
  }

  const std::string& a_ = kPairFiles[0];
  const std::string& b_ = kPairFiles[1];
  std::size_t binary_renamed_ = 0;  // the kill between the renames
};

TEST_F(InTheWay, NoPlainFileUnderASaveNameStopsUntilMovedAwayThenOneWholePairLoads) {
  for (const Placement& p : kPlacements) {
    for (const ThingCase& t : kThings) {
      // A rename replaces a link or a pipe as it replaces a file.
      if (p.marker == Marker::met_at_rename && t.thing != Thing::folder) continue;
      SCOPED_TRACE(std::string(t.name) + ", " + p.name);
      walk(p, t);
    }
  }
}

// Making a device takes a privilege; it stands in the way as a pipe does.
TEST_F(InTheWay, ADeviceUnderASaveNameStopsUntilMovedAwayThenOneWholePairLoads) {
  if (!testkit::devices_can_be_made()) GTEST_SKIP() << "this user may not make a device";
  for (const Placement& p : kPlacements) {
    if (p.marker == Marker::met_at_rename) continue;
    SCOPED_TRACE(std::string("a device, ") + p.name);
    walk(p, {"a device", Thing::device, true});
  }
}

// A save file that is a link into "saves/", where "saves" is a plain file:
// the link's way is blocked, so #70 after every Yes with nothing touched,
// with or without a save. Once the link is moved away, the start goes on as
// where the file is missing; once the plain file is moved away instead, the
// link leads to nothing in a missing folder: #53, then #52 for each value.
TEST(InTheWayOfALink, APlainFileWhereTheLinkNeedsAFolder) {
  const std::string &a = kPairFiles[0], &b = kPairFiles[1];
  const std::vector<std::string> no_binary_file = [] {
    std::vector<std::string> boxes(69, "Unhandled Error #52");
    boxes.front() = "Unhandled Error #53";
    return boxes;
  }();
  const struct {
    const char* name;
    bool saved;  // a whole save stands, but for the link
    const std::string& link;
    const std::string way_out;  // what is moved away
    std::vector<std::string> after;
    float gold;
  } cases[] = {
      {"the text file, no save, the plain file moved", false, a, "saves", {}, 900},
      {"the binary file, the plain file moved", true, b, "saves", no_binary_file, 0},
      {"the binary file, the link moved", true, b, b, {}, 0},
      {"the binary file, no save, the link moved", false, b, b, {}, 900},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    if (c.saved) {
      ASSERT_EQ(save(hero(100, "LEATHER"), nullptr).message, "game saved!");
    }
    fs::remove(c.link);
    testkit::write_file("saves", "a plain file");
    fs::create_symlink("saves/hero", c.link);
    GameDriver d;
    start_asks_until(
        d, kBox, [&c] { move_away(c.way_out); }, c.after);
    EXPECT_EQ(d.state.player.gold, c.gold);
    EXPECT_EQ(d.state.player.max_hp, c.saved ? 0 : 500);
    EXPECT_EQ(d.state.player.armor_name, c.saved ? "LEATHER" : "");
    if (c.link == b && c.way_out == b) {
      // Made as a missing file is: empty under a save, a new player's values.
      ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(b)));
      EXPECT_EQ(fs::file_size(b), c.saved ? 0u : 259u);
    }
    EXPECT_EQ(fs::symlink_status(c.link).type(),
              c.way_out == c.link ? fs::file_type::regular : fs::file_type::symlink);
  }
}

// A folder, a pipe or a device under any other name of the save but the
// kept ones, with no save unfinished: a save is refused with #70, and a
// start asks with #70 after every Yes; nothing is touched. Once the thing
// is moved away, Yes loads the save.
void expect_asks_until_moved_away(const std::string& name,
                                  const std::function<void(const std::string&)>& put) {
  SCOPED_TRACE(name);
  TempFolder folder;
  ASSERT_EQ(save(hero(100, "LEATHER"), nullptr).message, "game saved!");
  put(name);
  const std::map<std::string, std::string> laid = folder_files();
  const SaveRun refused = save(hero(42, "PLATE"), nullptr);
  EXPECT_EQ(refused.message, "game not saved!");
  EXPECT_EQ(refused.boxes, std::vector<std::string>{kBox});
  EXPECT_EQ(folder_files(), laid);
  GameDriver d;
  start_asks_until(d, kBox, [&name] { move_away(name); });
  EXPECT_EQ(d.state.player.gold, 100);
  EXPECT_EQ(folder_entries(), (std::vector<std::string>{"away", kPairFiles[0], kPairFiles[1]}));
}

std::vector<std::string> other_names() {
  const std::string &a = kPairFiles[0], &b = kPairFiles[1];
  return {a + ".new", b + ".new",      a + ".old",       b + ".old",
          kMarker,    a + ".pair-new", kMarker + ".new", kLock};
}

TEST(InTheWayOfAnotherName, AFolderOrAPipeAsksUntilMovedAway) {
  for (const Thing thing : {Thing::folder, Thing::named_pipe}) {
    for (const std::string& name : other_names()) {
      expect_asks_until_moved_away(name, [thing](const std::string& n) { put_thing(thing, n); });
    }
  }
}

TEST(InTheWayOfAnotherName, ADeviceAsksUntilMovedAway) {
  if (!testkit::devices_can_be_made()) GTEST_SKIP() << "this user may not make a device";
  for (const std::string& name : other_names()) {
    expect_asks_until_moved_away(name, [](const std::string& n) { put_thing(Thing::device, n); });
  }
}

}  // namespace
