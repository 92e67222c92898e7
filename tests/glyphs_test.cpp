// The code page 437 glyph table: a few pinned glyphs, and the committed table
// is what tools/make_glyphs.py makes from the console font.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "console/glyphs.h"
#include "tests/support/file_bytes.h"

namespace {

using Rows = std::array<std::uint8_t, 16>;

// glyph copies the 16 row bytes of kGlyphs[code] into a std::array, so EXPECT_EQ can compare a
// whole glyph at once and print both sides on a mismatch. code must index an entry of kGlyphs.
Rows glyph(int code) {
  Rows rows{};
  for (int r = 0; r < 16; ++r) rows[r] = console::kGlyphs[code][r];
  return rows;
}

// Each case pins one glyph's 16 row bytes. An empty brace list zero-fills the rows, so blank and
// NUL expect no lit pixels. Every row of the full block is 0xFF, and the lower half block lights
// rows 7 to 15.
TEST(Glyphs, PinnedGlyphs) {
  struct Case {
    const char* name;
    int code;
    Rows rows;
  };
  const Case cases[] = {
      {"blank", 32, {}},
      {"NUL", 0, {}},
      {"full block",
       219,
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF}},
      {"A",
       'A',
       {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00,
        0x00}},
      {"smiley",
       1,
       {0x00, 0x00, 0x7E, 0x81, 0xA5, 0x81, 0x81, 0xBD, 0x99, 0x81, 0x81, 0x7E, 0x00, 0x00, 0x00,
        0x00}},
      {"lower half block",
       220,
       {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF}},
  };
  for (const Case& c : cases) EXPECT_EQ(glyph(c.code), c.rows) << c.name << " (" << c.code << ")";
}

// Codes 33 through 126 are the printable ASCII characters apart from space (32). Each of them must
// have at least one nonzero row byte.
TEST(Glyphs, EveryPrintableCharacterButBlankHasPixels) {
  for (int code = 33; code < 127; ++code) {
    const Rows rows = glyph(code);
    bool any = false;
    for (auto r : rows) any = any || r != 0;
    EXPECT_TRUE(any) << "glyph " << code << " is empty";
  }
}

// The table is made again by tools/make_glyphs.py into a temporary file and compared byte for byte
// with the committed console/glyphs.cpp. The test is skipped, not failed, when the font file or
// python3 is absent.
TEST(Glyphs, CommittedTableIsWhatTheScriptMakes) {
  // root is the parent of the folder that holds this source file, as __FILE__ names it.
  const std::filesystem::path root = std::filesystem::path(__FILE__).parent_path().parent_path();
  const std::filesystem::path font = "/usr/share/consolefonts/default8x16.psf.gz";
  if (!std::filesystem::exists(font)) GTEST_SKIP() << "no console font on this machine";
  // Running python3 -c pass only checks that the interpreter starts; any nonzero status skips the
  // test.
  if (std::system("python3 -c pass > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  // The process id in the name keeps test runs that happen at the same time from writing to the
  // same temporary file.
  const std::filesystem::path out = std::filesystem::temp_directory_path() /
                                    ("glyphs_test_" + std::to_string(::getpid()) + ".cpp");
  // Each path is wrapped in single quotes, so the shell passes a path that contains spaces as one
  // argument.
  const std::string command = "python3 '" + (root / "tools/make_glyphs.py").string() + "' '" +
                              font.string() + "' '" + out.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_EQ(testkit::read_file(out), testkit::read_file(root / "console/glyphs.cpp"));
  std::filesystem::remove(out);
}

}  // namespace
