// The check at the end of each step: Pause halts the game there, a pending
// error is reported only once the game may go on; and the end of the program.
#include <gtest/gtest.h>

#include <string>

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
  d.press_key(Key::Pause);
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
  d.press_key(Key::Pause);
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
  d.runtime().key_down(key_event(Key::Character, 'a'));
  d.runtime().key_down(key_event(Key::Enter));
  d.runtime().key_down(key_event(Key::Pause));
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
  d.runtime().key_down(key_event(Key::Pause));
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

TEST(EndProgram, BottomRowPromptKeysTypedBeforeAreThrownAwayAndShiftDoesNothing) {
  testkit::TempFolder folder;
  Driver d;
  d.runtime().key_down(key_event(Key::Character, 'a'));
  d.runtime().key_down(key_event(Key::Enter));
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
