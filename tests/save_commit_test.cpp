// How a save puts its new pair in place: the answer it gives follows the pair
// that ends up there, a failure once the marker stands takes the old pair
// back, only a new file with the marked content is ever put in place, and
// neither a file system without hard links nor short writes keep a save from
// being whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/file_pair.h"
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
using testkit::folder_entries;
using testkit::read_file;
using testkit::TempFolder;
using testkit::write_file;
using namespace testkit::save_runs;

const std::string& a = kPairFiles[0];
const std::string& b = kPairFiles[1];

// The old pair by a save with 100 gold, and the calls and pair of a save
// over it with 55 gold; the old pair is laid again. A first save finds a new
// game's binary file alone.
struct TwoSaves {
  Pair old_pair, new_pair;
  std::vector<std::string> old_files;
  std::vector<std::string> calls;
  std::size_t marked = 0;   // the call that puts the marker in place
  std::size_t flushed = 0;  // the folder flush after the renames
};

TwoSaves two_saves(bool first_save = false) {
  TwoSaves out;
  if (first_save) {
    write_file(b, std::string(259, '\x01'));
  } else {
    EXPECT_EQ(save(hero(100, "LEATHER"), nullptr).message, "game saved!");
  }
  out.old_files = folder_entries();
  out.old_pair = {first_save ? "" : read_file(a), read_file(b)};
  FaultFileSystem recorder;
  EXPECT_EQ(save(hero(55, "GOLD PLATE"), &recorder).message, "game saved!");
  out.new_pair = read_pair();
  out.calls = recorder.calls();
  out.marked = find_call(out.calls, "rename " + a + ".pair-new > " + kMarker);
  out.flushed =
      find_call(out.calls, "sync folder .", find_call(out.calls, "rename " + b + ".new > " + b));
  EXPECT_LT(out.flushed + 1, out.calls.size());
  if (first_save) {
    fs::remove(a);
  } else {
    write_file(a, out.old_pair.first);
  }
  write_file(b, out.old_pair.second);
  return out;
}

// Another writer changes the first file after the renames, so that neither
// it nor its backup holds what the marker records: the save's own settle can
// go neither way, touches nothing and says so.
TEST(SaveCommit, SaysNotSavedWhenItsOwnSettleIsStuck) {
  const std::string theirs = "someone else's\r\n";
  const struct {
    const char* name;
    std::function<void()> write;
  } cases[] = {
      {"the target changed in place while its backup is a hard link to it",
       [&] {
         fs::remove(a + ".old");
         fs::create_hard_link(a, a + ".old");
         write_file(a, theirs);
       }},
      {"the target changed and its backup gone",
       [&] {
         fs::remove(a + ".old");
         write_file(a, theirs);
       }},
      {"the target and its backup both changed",
       [&] {
         write_file(a + ".old", "theirs too\r\n");
         write_file(a, theirs);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const TwoSaves saves = two_saves();
    FaultFileSystem fs;
    fs.before_call(saves.flushed + 1, c.write);
    const SaveRun run = save(hero(55, "GOLD PLATE"), &fs);
    EXPECT_EQ(run.message, "game not saved!");
    EXPECT_FALSE(run.boxes.empty());
    EXPECT_EQ(read_file(a), theirs);
  }
}

// Each call from the marker in place to the flush after the renames fails
// once: the save takes the old pair back, whole, and says it did not save.
TEST(SaveCommit, AFailureAfterTheMarkerTakesTheOldPairBack) {
  for (const bool first_save : {false, true}) {
    SCOPED_TRACE(first_save ? "first save" : "later save");
    TwoSaves recorded;
    {
      TempFolder folder;
      recorded = two_saves(first_save);
    }
    for (std::size_t k = recorded.marked + 1; k <= recorded.flushed; ++k) {
      SCOPED_TRACE("call " + std::to_string(k) + ": " + recorded.calls[k]);
      TempFolder folder;
      const TwoSaves saves = two_saves(first_save);
      FaultFileSystem fs;
      fs.fail_call(k, EIO);
      const SaveRun run = save(hero(55, "GOLD PLATE"), &fs);
      EXPECT_EQ(run.message, "game not saved!");
      EXPECT_FALSE(run.boxes.empty());
      EXPECT_EQ(entries_but_lock(), saves.old_files);
      EXPECT_EQ(read_pair(), saves.old_pair);
    }
  }
}

// The disk fails while the new files are put in place, and keeps failing
// through the way back: the save says "game not saved!" and its marker
// stays. Once the disk works again, the next start finishes that save or
// takes it back, whichever its files still allow, and loads one whole save,
// as the README says.
TEST(SaveCommit, NotSavedWithTheDiskFailingThroughTheWayBackIsSettledByTheNextStart) {
  const struct {
    const char* name;
    std::function<bool(const std::string&)> failing;  // from the binary file's rename on
    bool new_binary_file_left;
    float loads;
  } cases[] = {
      {"every rename, removal and flush failing: the new files stay, and it is finished",
       [](const std::string& call) {
         return call.starts_with("rename ") || call.starts_with("unlink ") ||
                call.starts_with("sync ");
       },
       true, 55},
      {"every rename failing: the way back removed the new binary file, and it is taken back",
       [](const std::string& call) { return call.starts_with("rename "); }, false, 100},
  };
  const std::string binary_renamed = "rename " + b + ".new > " + b;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const TwoSaves saves = two_saves();
    FaultFileSystem fs;
    fs.before_call(find_call(saves.calls, binary_renamed),
                   [&fs, &c] { fs.fail_every(c.failing, EIO); });
    const SaveRun run = save(hero(55, "GOLD PLATE"), &fs);
    EXPECT_EQ(run.message, "game not saved!");
    EXPECT_FALSE(run.boxes.empty());
    EXPECT_TRUE(fs::exists(kMarker));
    EXPECT_EQ(fs::exists(b + ".new"), c.new_binary_file_left);
    std::vector<std::string> boxes;
    EXPECT_EQ(next_start(&boxes).player.gold, c.loads);
    EXPECT_EQ(boxes, std::vector<std::string>{});
    EXPECT_EQ(read_pair(), c.loads == 55 ? saves.new_pair : saves.old_pair);
    EXPECT_EQ(folder_entries(), kPairFiles);
  }
}

// A save on a full disk or a read-only one: its first failing step shows
// #75 on a full disk (#53 where no file can be made), #70 on a read-only
// disk, and Yes goes on with the next step, which shows its own box, until
// the save ends with "game not saved!"; where nothing can be written, that
// is over a hundred boxes. No in any box ends the game. Either way the
// previous save stays as it was, and the next start loads it.
TEST(SaveCommit, OnAFullOrReadOnlyDiskEachFailingStepAsksAndThePreviousSaveStays) {
  const auto writes = [](const std::string& call) { return call.starts_with("write "); };
  const auto text_writes = [](const std::string& call) { return call == "write " + a + ".new"; };
  const auto writes_and_new_files = [](const std::string& call) {
    return call.starts_with("write ") || (call.starts_with("open ") && call.ends_with(".new"));
  };
  const std::string e75 = "Unhandled Error #75", e53 = "Unhandled Error #53",
                    e70 = "Unhandled Error #70", e52 = "Unhandled Error #52";
  const struct {
    const char* name;
    std::function<bool(const std::string&)> refused;  // the calls the disk refuses
    int error;
    std::vector<std::string> boxes;  // the box titles that show, the first one first
    bool in_that_order;              // all boxes of each title before the next title's
    bool nothing_written;            // then over a hundred boxes
    int no_at;                       // the box answered No, counted from 1; 0: every box Yes
  } cases[] = {
      {"full, no write, every box Yes", writes, ENOSPC, {e75, e52}, false, true, 0},
      {"full once the binary file is made, every box Yes",
       text_writes,
       ENOSPC,
       {e75},
       true,
       false,
       0},
      {"full, no write, no new file, every box Yes",
       writes_and_new_files,
       ENOSPC,
       {e53, e52},
       true,
       true,
       0},
      {"read-only, every box Yes", writes_and_new_files, EROFS, {e70, e52}, true, true, 0},
      {"full, no write, No at the first box", writes, ENOSPC, {e75}, true, true, 1},
      {"full, no write, No at the twentieth box", writes, ENOSPC, {e75, e52}, false, true, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const TwoSaves saves = two_saves();
    FaultFileSystem fs;
    fs.fail_every(c.refused, c.error);
    testkit::GameDriver d;
    d.runtime().files().use_file_system(fs);
    d.state = hero(55, "GOLD PLATE");
    d.start_until({game::save_game}, {game::main_screen});
    std::vector<std::string> boxes;
    for (int i = 0; i < 1000 && d.open_box(); ++i) {
      boxes.push_back(d.open_box()->title);
      d.answer_box(static_cast<int>(boxes.size()) != c.no_at);
    }
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(), c.boxes.front());
    std::vector<std::string> titles = boxes;
    if (!c.in_that_order) std::sort(titles.begin(), titles.end());
    titles.erase(std::unique(titles.begin(), titles.end()), titles.end());
    std::vector<std::string> expected = c.boxes;
    if (!c.in_that_order) std::sort(expected.begin(), expected.end());
    EXPECT_EQ(titles, expected);
    if (c.no_at == 0) {
      if (c.nothing_written) {
        EXPECT_GT(boxes.size(), 100u);
      }
      EXPECT_EQ(d.row_trimmed(1), "game not saved!");
    } else {
      EXPECT_EQ(boxes.size(), static_cast<std::size_t>(c.no_at));
      EXPECT_TRUE(d.parked());
      // The shutdown, as the display thread runs it, closes every file.
      d.close();
      d.runtime().files().close_all();
    }
    EXPECT_EQ(entries_but_lock(), saves.old_files);
    EXPECT_EQ(read_pair(), saves.old_pair);
    std::vector<std::string> after;
    EXPECT_EQ(next_start(&after).player.gold, 100);
    EXPECT_EQ(after, std::vector<std::string>{});
  }
}

// A marker that records the new contents, and a new file that holds other
// bytes: the start never puts that file in place, settles back and loads
// the old pair, whole.
TEST(SaveCommit, ANewFileOtherThanMarkedIsNeverPutInPlace) {
  const auto link = [](const std::string& from, const std::string& to) {
    fs::create_hard_link(from, to);
  };
  const auto same_size_other = [](std::string bytes) {
    bytes[bytes.size() / 2] ^= 0x5a;
    return bytes;
  };
  const struct {
    const char* name;
    std::function<void(const Pair& old_pair, const Pair& new_pair)> lay;
  } cases[] = {
      {"the first new file of other bytes and size, before the renames",
       [&](const Pair&, const Pair& n) {
         link(a, a + ".old");
         link(b, b + ".old");
         write_file(a + ".new", "someone else's\r\n");
         write_file(b + ".new", n.second);
       }},
      {"the second new file of other bytes of the same size, before the renames",
       [&](const Pair&, const Pair& n) {
         link(a, a + ".old");
         link(b, b + ".old");
         write_file(a + ".new", n.first);
         write_file(b + ".new", same_size_other(n.second));
       }},
      {"the second new file of other bytes of the same size, after the first rename",
       [&](const Pair& o, const Pair& n) {
         write_file(a + ".old", o.first);
         write_file(a, n.first);
         link(b, b + ".old");
         write_file(b + ".new", same_size_other(n.second));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const TwoSaves saves = two_saves();
    const Pair &o = saves.old_pair, &n = saves.new_pair;
    std::vector<MarkedFile> marked;
    marked.push_back({a, a + ".new", a + ".old", true, content_of(n.first), content_of(o.first)});
    marked.push_back({b, b + ".new", b + ".old", true, content_of(n.second), content_of(o.second)});
    c.lay(o, n);
    write_file(kMarker, console::encode_marker(marked));

    std::vector<std::string> boxes;
    EXPECT_EQ(next_start(&boxes).player.gold, 100);
    EXPECT_EQ(boxes, std::vector<std::string>{});
    EXPECT_EQ(folder_entries(), kPairFiles);
    EXPECT_EQ(read_pair(), o);
  }
}

// Where `link` is refused, each old file is moved aside by a rename instead,
// and the save completes: the next start loads the new pair and nothing
// else is left.
TEST(SaveCommit, WithoutHardLinksTheOldFileIsMovedAside) {
  const std::string first_link = "link " + a + " > " + a + ".old";
  for (const auto& [name, error] :
       {std::pair{"EOPNOTSUPP", EOPNOTSUPP}, std::pair{"EPERM", EPERM}}) {
    SCOPED_TRACE(name);
    TempFolder folder;
    const TwoSaves saves = two_saves();
    FaultFileSystem fs;
    fs.fail_every([](const std::string& call) { return call.starts_with("link "); }, error);
    const SaveRun run = save(hero(55, "GOLD PLATE"), &fs);
    EXPECT_EQ(run.message, "game saved!");
    EXPECT_EQ(run.boxes, std::vector<std::string>{});
    const std::vector<std::string> calls = fs.calls();
    EXPECT_LT(find_call(calls, first_link), calls.size());
    EXPECT_EQ(entries_but_lock(), kPairFiles);
    EXPECT_EQ(read_pair(), saves.new_pair);
    std::vector<std::string> boxes;
    EXPECT_EQ(next_start(&boxes).player.gold, 55);
    EXPECT_EQ(boxes, std::vector<std::string>{});
    EXPECT_EQ(folder_entries(), kPairFiles);
  }
}

// Another program makes a file under the text file's backup name just
// before the save gives the old text file that name: the save never lands
// on that file (with hard links or, without them, by its rename). It takes
// the old pair back, says "game not saved!" with #70 as its first box, and
// keeps that file as ".kept"; the next start loads the old pair whole.
TEST(SaveCommit, AFileMadeUnderTheBackupNameJustBeforeTheSaveTakesItIsKept) {
  const std::string theirs = "another program's\r\n";
  const std::string text_linked = "link " + a + " > " + a + ".old";
  for (const bool hard_links : {true, false}) {
    SCOPED_TRACE(hard_links ? "with hard links" : "without hard links");
    TempFolder folder;
    const TwoSaves saves = two_saves();
    FaultFileSystem fs;
    if (!hard_links) {
      fs.fail_every([](const std::string& call) { return call.starts_with("link "); }, EPERM);
    }
    fs.before_call(find_call(saves.calls, text_linked), [&] { write_file(a + ".old", theirs); });
    const SaveRun run = save(hero(55, "GOLD PLATE"), &fs);
    EXPECT_EQ(run.message, "game not saved!");
    ASSERT_FALSE(run.boxes.empty());
    EXPECT_EQ(run.boxes.front(), "Unhandled Error #70");
    EXPECT_EQ(read_pair(), saves.old_pair);
    EXPECT_EQ(read_file(a + ".kept"), theirs);
    std::vector<std::string> boxes;
    EXPECT_EQ(next_start(&boxes).player.gold, 100);
    EXPECT_EQ(boxes, std::vector<std::string>{});
    EXPECT_EQ(folder_entries(), (std::vector<std::string>{a, a + ".kept", b}));
    EXPECT_EQ(read_pair(), saves.old_pair);
    EXPECT_EQ(read_file(a + ".kept"), theirs);
  }
}

// Writes that take one byte at a time: each rest is written after what was
// written, so the pair holds the very bytes of a save on the real file
// system and loads every field back.
TEST(SaveCommit, ShortWritesWriteEveryByteInPlace) {
  TempFolder folder;
  game::GameState state = hero(55, "GOLD PLATE");
  state.player.mp = 31;
  state.player.status_effect = "POISON";
  state.portal[0].item_name = "SWORD";
  const TwoSaves saves = two_saves();
  ASSERT_EQ(save(state, nullptr).message, "game saved!");
  const Pair whole = read_pair();
  lay_pair(saves.old_pair);

  FaultFileSystem fs;
  fs.short_writes();
  EXPECT_EQ(save(state, &fs).message, "game saved!");
  EXPECT_EQ(read_pair(), whole);
  std::vector<std::string> boxes;
  const game::GameState loaded = next_start(&boxes);
  EXPECT_EQ(boxes, std::vector<std::string>{});
  EXPECT_EQ(loaded.player.gold, 55);
  EXPECT_EQ(loaded.player.mp, 31);
  EXPECT_EQ(loaded.player.armor_name, "GOLD PLATE");
  EXPECT_EQ(loaded.player.status_effect, "POISON");
  EXPECT_EQ(loaded.portal[0].item_name, "SWORD");
  EXPECT_EQ(loaded.portal[4].item_power, 250);
}

}  // namespace
