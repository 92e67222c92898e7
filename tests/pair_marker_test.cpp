// The commit marker keeps every byte of its names and contents, reads the
// first form too, and rejects anything that is not one whole marker.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/pair_marker.h"
#include "tests/support/marker_forms.h"

namespace {

using console::Content;
using console::MarkedFile;
using testkit::first_form_marker;

TEST(CommitMarker, RoundTripKeepsEveryByteAndRejectsAnythingNotWhole) {
  const std::vector<MarkedFile> files{
      {"a save a.dat",
       "a save a.dat.new",
       "a save a.dat.old",
       true,
       {1234, 0xfedcba9876543210ull},
       Content{17, 99}},
      {"../x\n:7:\r\n save b.dat", "y.new", "y.old", false, {0, 0}, Content{}}};
  const std::string bytes = console::encode_marker(files);
  EXPECT_EQ(console::decode_marker(bytes), files);
  // As many files as a marker holds.
  const std::vector<MarkedFile> most(console::kMaxMarkedFiles, files[1]);
  EXPECT_EQ(console::decode_marker(console::encode_marker(most)), most);
  // The first file's had-old flag ("1:1\n" after its backup's name) replaced.
  const auto with_had_old = [&](const std::string& flag) {
    std::string changed = bytes;
    const std::string field = "1:1\n";
    changed.replace(changed.find(field, changed.find("a save a.dat.old")), field.size(),
                    std::to_string(flag.size()) + ":" + flag + "\n");
    return changed;
  };
  // The first form has no old contents.
  std::vector<MarkedFile> first = files;
  for (MarkedFile& f : first) f.old_content.reset();
  EXPECT_EQ(console::decode_marker(first_form_marker(files)), first);
  const struct {
    const char* name;
    std::string bytes;
  } bad[] = {
      {"empty", ""},
      {"cut before the end line", bytes.substr(0, bytes.size() - 4)},
      {"cut inside a name", bytes.substr(0, 40)},
      {"a byte more", bytes + "x"},
      {"another header", "x" + bytes.substr(1)},
      {"no entries", "hellgate file pair 2\n1:0\nend\n"},
      {"first form with old contents", "hellgate file pair 1" + bytes.substr(20)},
      {"a had-old flag of 2", with_had_old("2")},
      {"an empty had-old flag", with_had_old("")},
      {"17 files", console::encode_marker(std::vector<MarkedFile>(17, files[0]))},
  };
  for (const auto& c : bad) EXPECT_EQ(console::decode_marker(c.bytes), std::nullopt) << c.name;
}

// What settling does, by what it finds of each of two files.
}  // namespace
