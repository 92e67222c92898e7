// The file table on real files in a temporary folder: error numbers, text
// fields and lines, binary positions, replacement files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/errors.h"
#include "console/file_table.h"
#include "tests/support/driver.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/file_bytes.h"

namespace {

using console::FileMode;
using console::FileTable;
using console::RunControl;

using testkit::read_file;
using testkit::write_file;

// Folder entries other than the given names (leftover new files).
std::vector<std::string> entries_except(const std::vector<std::string>& expected) {
  std::vector<std::string> extra;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (std::find(expected.begin(), expected.end(), name) == expected.end()) extra.push_back(name);
  }
  return extra;
}

// Each case gets its own temporary folder, RunControl and FileTable inside the loop below, so a
// folder or file made by one case, such as "d" or "plain", cannot change the next case's result.
TEST(FileTable, ErrorNumbers) {
  struct Case {
    const char* name;
    std::function<void(FileTable&)> run;  // the last operation is the failing one
    int error;
  };
  const std::vector<Case> cases = {
      {"number 0", [](FileTable& f) { f.open_file("a", FileMode::output, 0); }, 52},
      {"negative number", [](FileTable& f) { f.open_file("a", FileMode::binary, -3); }, 52},
      {"already open",
       [](FileTable& f) {
         // The second open reuses number 1 while "a" is still open on it; the name differs, so the
         // 55 comes from the busy number and not from the file.
         f.open_file("a", FileMode::output, 1);
         f.open_file("b", FileMode::output, 1);
       },
       55},
      {"missing input", [](FileTable& f) { f.open_file("none", FileMode::input, 1); }, 53},
      {"empty name", [](FileTable& f) { f.open_file("", FileMode::output, 1); }, 53},
      {"missing folder, output",
       [](FileTable& f) { f.open_file("no/such/x", FileMode::output, 1); }, 76},
      {"missing folder, input", [](FileTable& f) { f.open_file("no/such/x", FileMode::input, 1); },
       76},
      {"folder is a file",
       [](FileTable& f) {
         // "plain" is an ordinary file, so "plain/x" has a file where a folder should be, and the
         // table reports it with the same 76 as a missing folder.
         write_file("plain", "x");
         f.open_file("plain/x", FileMode::binary, 1);
       },
       76},
      {"directory, input",
       [](FileTable& f) {
         std::filesystem::create_directory("d");
         f.open_file("d", FileMode::input, 1);
       },
       70},
      {"directory, output",
       [](FileTable& f) {
         std::filesystem::create_directory("d");
         f.open_file("d", FileMode::output, 1);
       },
       70},
      {"directory, binary",
       [](FileTable& f) {
         std::filesystem::create_directory("d");
         f.open_file("d", FileMode::binary, 1);
       },
       70},
      {"directory, replacement",
       [](FileTable& f) {
         std::filesystem::create_directory("d");
         // Holding the folder's name does not let a replacement through: the folder is refused
         // with 70 as in the plain open cases above.
         f.hold_files({"d"});
         f.open_replacement("d", FileMode::binary, 1);
       },
       70},
      {"replacement of a file that is not held",
       [](FileTable& f) {
         // The hold covers only "t", so a replacement for "b" is refused with the same 70 as a
         // refused permission.
         f.hold_files({"t"});
         f.open_replacement("b", FileMode::binary, 1);
       },
       70},
      {"write, nothing open", [](FileTable& f) { f.write_text_line(4, "x"); }, 52},
      {"write to an input file",
       [](FileTable& f) {
         write_file("in", "x");
         f.open_file("in", FileMode::input, 1);
         f.write_text_line(1, "x");
       },
       54},
      {"write, device full",
       [](FileTable& f) {
         // Static so the fault file system still exists after this lambda returns, while the table
         // built in the loop below has it in use; only calls whose text starts with "write" fail,
         // so the open goes through and the text write turns ENOSPC into 75.
         static testkit::FaultFileSystem full;
         full.fail_first([](const std::string& call) { return call.starts_with("write"); }, ENOSPC);
         f.use_file_system(full);
         f.open_file("out", FileMode::output, 1);
         f.write_text_line(1, "x");
       },
       75},
      {"open, a device", [](FileTable& f) { f.open_file("/dev/full", FileMode::output, 1); }, 70},
      {"field from an output file",
       [](FileTable& f) {
         std::string v;
         f.open_file("out", FileMode::output, 1);
         f.read_text_field(1, v);
       },
       54},
      {"line from a binary file",
       [](FileTable& f) {
         std::string v;
         f.open_file("bin", FileMode::binary, 1);
         f.read_text_line(1, v);
       },
       54},
      {"field, nothing open",
       [](FileTable& f) {
         std::string v;
         f.read_text_field(2, v);
       },
       52},
      {"field past the end",
       [](FileTable& f) {
         // An empty input file has no first field, so the very first read gives 62.
         std::string v;
         write_file("empty", "");
         f.open_file("empty", FileMode::input, 1);
         f.read_text_field(1, v);
       },
       62},
      {"bytes from a text file",
       [](FileTable& f) {
         float v;
         write_file("in", "x");
         f.open_file("in", FileMode::input, 1);
         f.read_bytes_at(1, 1, v);
       },
       54},
      {"read at position 0",
       [](FileTable& f) {
         float v;
         f.open_file("bin", FileMode::binary, 1);
         // Positions count from 1, so 0 is out of range and gives 63, as -1 does in the next case.
         f.read_bytes_at(1, 0, v);
       },
       63},
      {"write at position -1",
       [](FileTable& f) {
         f.open_file("bin", FileMode::binary, 1);
         f.write_bytes_at(1, -1, 1.0f);
       },
       63},
      {"bytes, nothing open",
       [](FileTable& f) {
         float v;
         // Bytes from a number with nothing open give 52, the same as text reads and writes on a
         // free number.
         f.read_bytes_at(1, 4, v);
       },
       52},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::TempFolder folder;
    RunControl control;
    FileTable files(control);
    c.run(files);
    // Only the error pending after the case's last operation is compared.
    EXPECT_EQ(control.pending_error(), c.error);
  }
}

// Refused permissions give error 70; `run`'s last operation is the failing one.
void expect_permission_refused(const std::function<void(FileTable&)>& run) {
  // Each call gets a fresh folder, control and table, so the chmod calls inside `run` touch only
  // that folder.
  testkit::TempFolder folder;
  RunControl control;
  FileTable files(control);
  run(files);
  EXPECT_EQ(control.pending_error(), 70);
}

TEST(FileTablePermission, UnreadableInput) {
  // Root is not held back by permission bits, so the chmod calls below would not make the open or
  // write fail.
  SKIP_PERMISSION_TEST_AS_ROOT();
  expect_permission_refused([](FileTable& f) {
    write_file("locked", "x");
    ::chmod("locked", 0);
    f.open_file("locked", FileMode::input, 1);
  });
}

TEST(FileTablePermission, BinaryFallsBackToReadOnlyAndAWriteIsRefused) {
  SKIP_PERMISSION_TEST_AS_ROOT();
  expect_permission_refused([](FileTable& f) {
    write_file("ro", "abcd");
    ::chmod("ro", 0444);
    f.open_file("ro", FileMode::binary, 1);
    // The expected 70 belongs to this write, the last operation; the file's 0444 bits leave it
    // readable but not writable.
    f.write_bytes_at(1, 1, 1.0f);
  });
}

TEST(FileTablePermission, NewBinaryFileInAReadOnlyFolder) {
  SKIP_PERMISSION_TEST_AS_ROOT();
  expect_permission_refused([](FileTable& f) {
    // Mode 0555 lets the folder be listed and entered but not written to, so no new file "b" can
    // be made inside it.
    std::filesystem::create_directory("ro");
    ::chmod("ro", 0555);
    f.open_file("ro/b", FileMode::binary, 1);
  });
}

TEST(FileTablePermission, ReplacementOfAReadOnlyFile) {
  SKIP_PERMISSION_TEST_AS_ROOT();
  expect_permission_refused([](FileTable& f) {
    write_file("kept", "x");
    ::chmod("kept", 0444);
    f.hold_files({"kept"});
    f.open_replacement("kept", FileMode::output, 1);
  });
}

// A folder put under a save name between its look and its open is refused
// like any folder, in every mode, and nothing is left on the number.
TEST(FileTable, AFolderSwappedInBeforeTheOpenIsRefused) {
  for (const FileMode mode : {FileMode::input, FileMode::output, FileMode::binary}) {
    SCOPED_TRACE(static_cast<int>(mode));
    testkit::TempFolder folder;
    write_file("save", "x");
    testkit::FaultFileSystem fs;
    // Call index 1 is the open: the checks below show the calls run as "stat save", then "open
    // save", so the swap lands between the look and the open.
    fs.before_call(1, [] {  // after the look, before the open
      std::filesystem::remove("save");
      std::filesystem::create_directory("save");
    });
    RunControl control;
    FileTable files(control);
    files.use_file_system(fs);
    files.open_file("save", mode, 1);
    const std::vector<std::string> calls = fs.calls();
    // Stops the loop pass before calls[0] and calls[1] are read if fewer than two calls were made.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "stat save");
    EXPECT_EQ(calls[1], "open save");
    EXPECT_EQ(control.pending_error(), console::kPermissionDenied);
    control.clear_error();
    write_file("other", "y");
    // Number 1 is opened again without a close; this gives 0 rather than the 55 of an already open
    // number only because the failed open above left the number free.
    files.open_file("other", FileMode::input, 1);
    EXPECT_EQ(control.pending_error(), 0);
  }
}

TEST(FileTable, CloseIgnoresUnusedNumbersAndFreesTheNumber) {
  testkit::TempFolder folder;
  RunControl control;
  FileTable files(control);
  // Closing a number that has nothing open, including 0, sets no error.
  files.close_file(7);
  files.close_file(0);
  files.open_file("a", FileMode::output, 7);
  files.close_file(7);
  // Input mode finds "a" because the output open made it; no 55 shows that close_file freed number
  // 7.
  files.open_file("a", FileMode::input, 7);
  EXPECT_EQ(control.pending_error(), 0);
}

// A file that cannot be looked at is neither there nor missing: the error
// is raised instead.
TEST(FileTable, FileExistsOnlyForFiles) {
  testkit::TempFolder folder;
  RunControl control;
  FileTable files(control);
  write_file("f", "");
  std::filesystem::create_directory("d");
  EXPECT_EQ(files.file_exists("f"), true);
  EXPECT_EQ(files.file_exists("d"), false);
  EXPECT_EQ(files.file_exists("missing"), false);
  // A name that treats the file "f" as a folder is reported as missing, not raised as an error.
  EXPECT_EQ(files.file_exists("f/x"), false);
  // The embedded zero byte does not cut the name down to "f", which exists; the answer is false
  // with no error.
  EXPECT_EQ(files.file_exists(std::string("f\0x", 3)), false);
  EXPECT_EQ(control.pending_error(), 0);
  testkit::FaultFileSystem fs;
  // Only the first file system call fails, with EIO; file_exists then answers neither true nor
  // false and raises kAccessError.
  fs.fail_call(0, EIO);
  files.use_file_system(fs);
  EXPECT_EQ(files.file_exists("f"), std::nullopt);
  EXPECT_EQ(control.pending_error(), console::kAccessError);
}

TEST(FileTable, OutputWritesLinesWithCrLfAndEmptiesAnOldFile) {
  testkit::TempFolder folder;
  RunControl control;
  FileTable files(control);
  write_file("t", "old content that is longer");
  files.open_file("t", FileMode::output, 1);
  // Commas and quotes are written as given, without quoting; the expected file shows each line
  // ending in CR LF and none of the longer old content, so the output open emptied it.
  files.write_text_line(1, "a, \"b\"");
  files.write_text_line(1, "");
  files.close_file(1);
  EXPECT_EQ(read_file("t"), "a, \"b\"\r\n\r\n");
  EXPECT_EQ(control.pending_error(), 0);
}

// One file's content and what a read method must give for it, in order.
struct ReadCase {
  const char* name;
  std::string content;
  std::vector<std::string> values;  // read in order without error; the next read gives 62
};

// Taking a member pointer lets the same check drive read_text_field and read_text_line. Each read
// starts from "unset", so a read that does not write to the value shows up as a mismatch.
void check_reads(const ReadCase& c, void (FileTable::*read)(int, std::string&)) {
  SCOPED_TRACE(c.name);
  testkit::TempFolder folder;
  RunControl control;
  FileTable files(control);
  write_file("in", c.content);
  files.open_file("in", FileMode::input, 1);
  for (const std::string& expected : c.values) {
    std::string value = "unset";
    (files.*read)(1, value);
    EXPECT_EQ(value, expected);
    ASSERT_EQ(control.pending_error(), 0) << "before field \"" << expected << "\"";
  }
  // Two reads past the end both give an empty value and 62, so the end stays the end and the error
  // is raised again after clear_error.
  for (int again = 0; again < 2; ++again) {
    std::string value = "unset";
    (files.*read)(1, value);
    EXPECT_EQ(value, "");
    EXPECT_EQ(control.pending_error(), 62);
    control.clear_error();
  }
}

TEST(FileTable, ReadTextFieldRules) {
  // Fields are trimmed of blanks and tabs at both ends but keep inner ones, as " \t x y \t," gives
  // "x y"; LF CR counts as one line end here, so "d\n\re" gives d, e with no empty field, while
  // "\r\n\r\n" gives two empty fields. A field with only blanks before the end gives no field at
  // all.
  const std::vector<ReadCase> cases = {
      {"empty file", "", {}},
      {"commas and CR LF", "a,b\r\nc\r\n", {"a", "b", "c"}},
      {"blanks and tabs around a field", " \t x y \t,\tz  \r\n", {"x y", "z"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"a trailing comma gives an empty field", "a,\r\nb", {"a", "", "b"}},
      {"every kind of line end", "a\nb\rc\r\nd\n\re", {"a", "b", "c", "d", "e"}},
      {"last line without a line end", "x", {"x"}},
      {"quoted field keeps commas and line ends", "\"a,b\r\nc\",d", {"a,b\r\nc", "d"}},
      {"bytes after the closing quote are skipped", "\"q\" tail,z\r\nw", {"q", "z", "w"}},
      {"quote without an end runs to the end", "\"open, still", {"open, still"}},
      {"a quote inside a field is kept", "ab\"c,d", {"ab\"c", "d"}},
      {"byte 26 ends the file",
       "a\x1a"
       "b,c\r\n",
       {"a"}},
      {"byte 26 inside quotes ends the file",
       "\"a\x1a"
       "b\"",
       {"a"}},
      {"only blanks before the end", "   ", {}},
  };
  // In the byte 26 cases the string is split after "\x1a" because a hex escape would otherwise
  // take the following "b" as one more digit.
  for (const ReadCase& c : cases) check_reads(c, &FileTable::read_text_field);
}

TEST(FileTable, ReadTextLineKeepsEveryByte) {
  // Unlike fields, a line keeps leading and trailing blanks, commas and quotes, treats LF CR as
  // two line ends (so "a\n\rb" has an empty middle line) and passes byte 26 through as data.
  const std::vector<ReadCase> cases = {
      {"empty file", "", {}},
      {"commas, quotes and blanks stay", " a, \"b\" \t\r\nc", {" a, \"b\" \t", "c"}},
      {"lone CR and lone LF", "a\rb\nc\r\n", {"a", "b", "c"}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"byte 26 is an ordinary byte",
       "a\x1a"
       "b\r\n",
       {"a\x1a"
        "b"}},
  };
  for (const ReadCase& c : cases) check_reads(c, &FileTable::read_text_line);
}

TEST(FileTable, BinaryPositions) {
  testkit::TempFolder folder;
  RunControl control;
  FileTable files(control);
  // Number 2 opens a file "b" that does not exist yet, and the 12 bytes compared at the end show
  // it was made.
  files.open_file("b", FileMode::binary, 2);
  files.write_bytes_at(2, 9, 1.5f);  // bytes 8..11; 0..7 become zero
  // Position 1 covers bytes 0..3, so -2.0f, bits 0xc0000000, lands as 00 00 00 c0 at the start of
  // the file.
  files.write_bytes_at(2, 1, -2.0f);
  float value = 7;
  files.read_bytes_at(2, 9, value);
  EXPECT_EQ(value, 1.5f);
  // Position 5 covers bytes 4..7, the gap filled with zeros by the write at position 9.
  files.read_bytes_at(2, 5, value);
  EXPECT_EQ(value, 0.0f);
  files.read_bytes_at(2, 11, value);  // half past the end: zero bytes for the rest
  // Position 11 covers bytes 10..13; the 12-byte file has only 10 and 11, which hold c0 3f, the
  // top half of 1.5f's bits 0x3fc00000, and the two missing bytes read as zero.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(value), 0x00003fc0u);  // bytes c0 3f 00 00
  // Reading wholly past the end gives 0.0f and no error, and the final length of 12 shows reads do
  // not grow the file.
  files.read_bytes_at(2, 100, value);
  EXPECT_EQ(value, 0.0f);
  files.close_file(2);
  EXPECT_EQ(control.pending_error(), 0);
  const std::string bytes = read_file("b");
  EXPECT_EQ(bytes, std::string("\x00\x00\x00\xc0\x00\x00\x00\x00\x00\x00\xc0\x3f", 12));
}

TEST(FileTable, BinaryOpenKeepsLengthAndBytes) {
  testkit::TempFolder folder;
  RunControl control;
  FileTable files(control);
  write_file("b", std::string(20, 'x'));
  files.open_file("b", FileMode::binary, 1);
  // Position 5 overwrites bytes 4..7 only; the other 16 bytes and the length of 20 stay as they
  // were.
  files.write_bytes_at(1, 5, 0.0f);
  files.close_file(1);
  EXPECT_EQ(read_file("b"), "xxxx" + std::string(4, '\0') + std::string(12, 'x'));
}

TEST(FileTable, ReplacementTakesEffectOnlyOnCommit) {
  testkit::TempFolder folder;
  RunControl control;
  FileTable files(control);
  write_file("t", "old\r\n");
  write_file("b", "0123456789");
  ::chmod("b", 0640);
  // "t" and "b" both exist here; Hold::ready is the result every later step relies on.
  ASSERT_EQ(files.hold_files({"t", "b"}), console::Hold::ready);
  files.open_replacement("t", FileMode::output, 1);
  files.open_replacement("b", FileMode::binary, 2);
  files.write_text_line(1, "new");
  files.write_bytes_at(2, 1, 0.0f);
  // Writes so far go to new files, so both originals still read as before.
  EXPECT_EQ(read_file("t"), "old\r\n");
  EXPECT_EQ(read_file("b"), "0123456789");
  EXPECT_TRUE(files.commit_pair({1, 2}));
  EXPECT_EQ(control.pending_error(), 0);
  EXPECT_EQ(read_file("t"), "new\r\n");
  // The text replacement started empty, while the binary one starts from the old bytes: position 1
  // replaced bytes 0..3 and "456789" remains.
  EXPECT_EQ(read_file("b"), std::string(4, '\0') + "456789");
  struct stat st {};
  ASSERT_EQ(::stat("b", &st), 0);
  // The committed "b" keeps the 0640 bits set on the old file.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  files.release_files();
  // Once the hold is let go no extra entry is left in the folder, such as a new file or a lock.
  EXPECT_EQ(entries_except({"t", "b"}), std::vector<std::string>{});
  files.close_file(1);  // the number is free again: nothing happens
  EXPECT_EQ(control.pending_error(), 0);
}

TEST(FileTable, ReplacementThrownAwayByCloseAndCloseAll) {
  testkit::TempFolder folder;
  RunControl control;
  {
    FileTable files(control);
    write_file("t", "old\r\n");
    // "fresh" does not exist, yet it can be held and given a binary replacement.
    files.hold_files({"t", "fresh"});
    files.open_replacement("t", FileMode::output, 1);
    files.open_replacement("fresh", FileMode::binary, 2);
    files.write_text_line(1, "new");
    files.write_bytes_at(2, 4, 1.0f);
    files.close_file(1);
    EXPECT_EQ(entries_except({"t", "t.lock"}).size(), 1u);  // the open new file of "fresh"
    // A set with a file that is not open is not committed: no further error.
    EXPECT_FALSE(files.commit_pair({1, 2}));
    EXPECT_EQ(entries_except({"t", "t.lock"}), std::vector<std::string>{});
    files.open_replacement("t", FileMode::output, 1);
    // Only "t" remains afterwards, so the lock file is removed and the old content kept.
    files.close_all();  // and lets the set go
    EXPECT_EQ(read_file("t"), "old\r\n");
    EXPECT_EQ(entries_except({"t"}), std::vector<std::string>{});
    files.hold_files({"t", "fresh"});
    files.open_replacement("t", FileMode::output, 1);
  }  // the table's end closes everything and lets the set go
  EXPECT_EQ(entries_except({"t"}), std::vector<std::string>{});
  EXPECT_EQ(control.pending_error(), 0);
}

// A replacement's number belongs to the hold that opened it: once that hold
// is let go (or a new hold taken), the number is free, and nothing written
// through it reaches a later hold's commit.
TEST(FileTable, ReplacementNumbersEndWithTheirHold) {
  for (const bool release_first : {true, false}) {
    SCOPED_TRACE(release_first ? "released, then held again" : "held again");
    testkit::TempFolder folder;
    RunControl control;
    // Number 1 is opened through the first hold and then used after that hold has ended.
    FileTable files(control);
    write_file("t", "old\r\n");
    ASSERT_EQ(files.hold_files({"t", "b"}), console::Hold::ready);
    files.open_replacement("t", FileMode::output, 1);
    if (release_first) {
      files.release_files();
      files.write_text_line(1, "after the release");
      // After the release, number 1 counts as free, so the write gives kBadFileNumber.
      EXPECT_EQ(control.pending_error(), console::kBadFileNumber);
      control.clear_error();
    }
    // Taking a new hold also ends number 1 when it is still open from the first hold.
    ASSERT_EQ(files.hold_files({"t", "b"}), console::Hold::ready);
    files.open_replacement("t", FileMode::output, 2);
    files.open_replacement("b", FileMode::binary, 3);
    files.write_text_line(1, "through the earlier hold");
    // The write through the earlier hold's number is refused, so "t" ends with only the "new" line
    // written on number 2.
    EXPECT_EQ(control.pending_error(), console::kBadFileNumber);
    control.clear_error();
    files.write_text_line(2, "new");
    EXPECT_TRUE(files.commit_pair({2, 3}));
    EXPECT_EQ(control.pending_error(), 0);
    EXPECT_EQ(read_file("t"), "new\r\n");
    files.release_files();
    EXPECT_EQ(entries_except({"t", "b"}), std::vector<std::string>{});
  }
}

}  // namespace
