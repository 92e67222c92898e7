// How a save puts its new pair in place: the answer it gives follows the pair
// that ends up there, a failure once the marker stands takes the old pair
// back, only a new file with the marked content is ever put in place, and
// neither a file system without hard links nor short writes keep a save from
// being whole.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/file_pair.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/file_bytes.h"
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
// stays. Once the disk works again, the next start finishes that save and
// loads it, whole, as the README says.
TEST(SaveCommit, NotSavedWithTheDiskFailingThroughTheWayBackIsFinishedByTheNextStart) {
  TempFolder folder;
  const TwoSaves saves = two_saves();
  FaultFileSystem fs;
  fs.before_call(find_call(saves.calls, "rename " + b + ".new > " + b), [&fs] {
    fs.fail_every(
        [](const std::string& call) {
          return call.starts_with("rename ") || call.starts_with("unlink ") ||
                 call.starts_with("sync ");
        },
        EIO);
  });
  const SaveRun run = save(hero(55, "GOLD PLATE"), &fs);
  EXPECT_EQ(run.message, "game not saved!");
  EXPECT_FALSE(run.boxes.empty());
  EXPECT_TRUE(fs::exists(kMarker));
  std::vector<std::string> boxes;
  EXPECT_EQ(next_start(&boxes).player.gold, 55);
  EXPECT_EQ(boxes, std::vector<std::string>{});
  EXPECT_EQ(read_pair(), saves.new_pair);
  EXPECT_EQ(folder_entries(), kPairFiles);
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
