// The check at the end of each step: Pause halts the game there, a pending
// error is reported only once the game may go on; the step numbers the error
// box shows; and the end of the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/screen_flow.h"
#include "tests/support/driver.h"

namespace {

using console::Key;
using testkit::Driver;

console::KeyEvent key_event(Key key, char c = 0) {
  console::KeyEvent event;
  event.key = key;
  event.character = static_cast<std::uint8_t>(c);
  return event;
}

TEST(StepProtocol, PauseKeyDuringATimedPauseHaltsItAndTheResumingKeyEndsItUnread) {
  Driver d;
  std::string next_key = "unset";
  d.start([&](console::Runtime& rt) {
    rt.pause(5);
    rt.print({"after"});
    next_key = rt.inkey();
  });
  d.advance_ms(1000);
  d.press_key(Key::pause);
  d.advance_ms(10000);  // past the 5 seconds: still halted
  EXPECT_EQ(d.row_trimmed(1), "");
  EXPECT_FALSE(d.finished());
  d.press('x');
  EXPECT_TRUE(d.finished());
  EXPECT_EQ(d.row_trimmed(1), "after");
  EXPECT_EQ(next_key, "");
}

TEST(StepProtocol, PauseKeyWhileTypingAnAnswerOnlyLosesTheResumingKey) {
  Driver d;
  std::string answer;
  d.start([&](console::Runtime& rt) {
    rt.ask("name", answer);
    rt.print({"after"});
  });
  d.press('a');
  d.press_key(Key::pause);
  d.press('b');  // resumes, is not typed
  d.type("c\r");
  EXPECT_TRUE(d.finished());
  EXPECT_EQ(answer, "ac");
  EXPECT_EQ(d.row_trimmed(1), "name? ac");
  EXPECT_EQ(d.row_trimmed(2), "after");
}

TEST(StepProtocol, PauseStillInForceAtTheEndOfAnAnswerHaltsThere) {
  Driver d;
  std::string answer;
  std::string next_key = "unset";
  // Typed ahead, then Pause: the answer is read from the buffer.
  d.runtime().key_down(key_event(Key::character, 'a'));
  d.runtime().key_down(key_event(Key::enter));
  d.runtime().key_down(key_event(Key::pause));
  d.start([&](console::Runtime& rt) {
    rt.ask("name", answer);
    rt.print({"after"});
    next_key = rt.inkey();
  });
  EXPECT_EQ(answer, "a");
  EXPECT_EQ(d.row_trimmed(2), "");
  EXPECT_FALSE(d.finished());
  d.press('x');
  EXPECT_TRUE(d.finished());
  EXPECT_EQ(d.row_trimmed(2), "after");
  EXPECT_EQ(next_key, "");
}

TEST(StepProtocol, ErrorWhilePausedIsReportedAfterTheResumingKey) {
  Driver d;
  bool went_on = false;
  d.runtime().key_down(key_event(Key::pause));
  d.start([&](console::Runtime& rt) {
    rt.color(40);  // illegal
    went_on = true;
  });
  EXPECT_FALSE(d.open_box());
  d.press('x');
  ASSERT_TRUE(d.open_box());
  EXPECT_EQ(d.open_box()->title, "Unhandled Error #5");
  EXPECT_FALSE(went_on);
  d.answer_box(true);
  EXPECT_TRUE(went_on);
  EXPECT_EQ(d.runtime().control.pending_error(), 0);
}

struct StepCase {
  const char* path;
  unsigned line;
  unsigned sub;
  unsigned step;
};

TEST(StepNumbers, FilePlaceLineAndSubStepAndLineAloneOutsideTheGame) {
  const console::SourceFiles game_files = game::kSourceFiles;
  const StepCase cases[] = {
      {"/src/game/level_table.h", 12, 0, 1012000},       // the first file
      {"game/save_files.cpp", 54, 0, 5054000},           // a path as given
      {"game/save_files.cpp", 54, 236, 5054236},         // a loop's statement
      {"/src/shop/workshop.cpp", 169, 0, 34169000},      // the last file
      {"/src/shop/workshop.cpp", 999, 999, 34999999},    // the last step there can be
      {"/src/game/main_screen.h", 3, 0, 4003000},        // a header
      {"/src/xgame/screen_flow.h", 7, 0, 7000},          // only whole path components match
      {"/src/tests/save_files_test.cpp", 40, 5, 40005},  // outside the game
  };
  for (const StepCase& c : cases) {
    EXPECT_EQ(console::step_number(game_files, c.path, c.line, c.sub), c.step) << c.path;
    EXPECT_EQ((console::Runtime::Loc{c.path, c.line, c.sub}.step(game_files)), c.step) << c.path;
  }
  EXPECT_EQ(console::Runtime::Loc{}.step(game_files), 0u);  // a wait inside the runtime
}

struct LoopStepCase {
  unsigned head;  // the line of the Loc heading the loop
  int pass;
  unsigned line;
  unsigned step;
};

TEST(StepNumbers, LoopStatementsNumberUnderTheHeadByPassThenLine) {
  const console::SourceFiles game_files = game::kSourceFiles;
  const LoopStepCase cases[] = {
      {30, 0, 32, 5030002},   // the first pass
      {30, 0, 39, 5030009},   // the last line a loop body may reach
      {30, 1, 32, 5030012},   // the next pass
      {30, 23, 34, 5030234},  // a portal slot's
      {30, 99, 39, 5030999},  // the last pass
  };
  for (const LoopStepCase& c : cases) {
    const console::Runtime::Loc head{"/src/game/save_files.cpp", c.head};
    EXPECT_EQ(head.pass(c.pass, c.line).step(game_files), c.step) << c.pass << " " << c.line;
  }
  // A three-line body run for every pass: each step beyond the last, all
  // above the head's line and below the next line's.
  const console::Runtime::Loc head{"game/save_files.cpp", 30};
  unsigned last = head.step(game_files);
  for (int pass = 0; pass < static_cast<int>(console::kLoopPasses); ++pass) {
    for (unsigned line = 32; line <= 34; ++line) {
      const unsigned step = head.pass(pass, line).step(game_files);
      EXPECT_GT(step, last) << pass << " " << line;
      last = step;
    }
  }
  EXPECT_LT(last, console::step_number(game_files, "game/save_files.cpp", 31));
  // The head and each statement in the body take their own lines.
  const auto loop = console::Runtime::Loc::current();
  const console::Runtime::Loc in_body = loop.pass(2);
  EXPECT_EQ(in_body.step(game_files), loop.line * 1000 + 2 * 10 + 1);
}

// Each source file of the game procedure has its place, the files listed in
// path order, and each is short enough that its steps stay below the next
// file's.
TEST(StepNumbers, EveryGameSourceFileIsListedInPathOrderAndFitsItsRange) {
  namespace fs = std::filesystem;
  const fs::path root = HELLGATE_SOURCE_DIR;
  std::vector<std::string> files;
  for (const char* folder : {"game", "hell", "shop"}) {
    for (const auto& entry : fs::directory_iterator(root / folder)) {
      const fs::path& path = entry.path();
      if (path.extension() == ".cpp" || path.extension() == ".h") {
        files.push_back(std::string(folder) + "/" + path.filename().string());
      }
    }
  }
  ASSERT_FALSE(files.empty()) << root;
  const auto& listed = game::kSourceFiles;
  for (const std::string& file : files) {
    EXPECT_TRUE(std::find(listed.begin(), listed.end(), file) != listed.end())
        << file << " is missing from kSourceFiles";
    std::ifstream in(root / file);
    unsigned lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    EXPECT_LT(lines, console::kLinesPerFile) << file << " reaches the next file's steps";
  }
  for (std::string_view name : listed) {
    EXPECT_TRUE(std::find(files.begin(), files.end(), name) != files.end())
        << name << " is listed but is no game source file";
  }
  EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end())) << "kSourceFiles is out of order";
}

TEST(EndProgram, BottomRowPromptKeysTypedBeforeAreThrownAwayAndShiftDoesNothing) {
  testkit::TempFolder folder;
  Driver d;
  d.runtime().key_down(key_event(Key::character, 'a'));
  d.runtime().key_down(key_event(Key::enter));
  d.start([](console::Runtime& rt) {
    rt.color(14, 1);
    rt.print({"kept"});
    rt.open("open file", console::FileMode::output, 1);
    rt.end_program();
  });
  EXPECT_EQ(d.row_trimmed(1), "kept");
  EXPECT_EQ(d.row_trimmed(25), "Press any key to continue");
  EXPECT_EQ(d.foreground(25, 1), 14);
  EXPECT_EQ(d.background(25, 80), 1);
  d.advance_ms(1000);
  EXPECT_FALSE(d.finished());
  d.press_shift();
  d.advance_ms(1000);
  EXPECT_FALSE(d.finished());
  EXPECT_FALSE(d.runtime().control.close_requested());
  d.press('q');
  EXPECT_TRUE(d.finished());
  EXPECT_TRUE(d.parked());
  EXPECT_TRUE(d.runtime().control.close_requested());
  // Every file was closed: the number is free again.
  d.runtime().files().open_file("other", console::FileMode::output, 1);
  EXPECT_EQ(d.runtime().control.pending_error(), 0);
}

}  // namespace
