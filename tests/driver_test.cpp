// The scripted driver runs a procedure that prints, pauses and reads a line,
// deterministically and without real waiting.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/driver.h"

namespace {

// The 5-second pause runs on virtual time: 4999 ms is not enough and 1 ms more ends it. The
// elapsed-time check at the end shows that no real waiting took place.
TEST(Driver, PrintsPausesAndReadsATypedLine) {
  testkit::Driver d;
  std::string name;
  bool done = false;
  const auto started = std::chrono::steady_clock::now();
  d.start([&](console::Runtime& rt) {
    rt.print({"hello"});
    rt.pause(5);
    rt.print({"after"});
    rt.ask("name", name);
    rt.print({"bye"});
    done = true;
  });
  EXPECT_EQ(d.row_trimmed(1), "hello");
  EXPECT_EQ(d.row_trimmed(2), "");
  d.advance_ms(4999);
  EXPECT_EQ(d.row_trimmed(2), "");
  d.advance_ms(1);
  EXPECT_EQ(d.row_trimmed(2), "after");
  // The prompt is drawn as "name? " and the typed line appears after it.
  EXPECT_EQ(d.row(3).substr(0, 7), "name?  ");
  d.type("bob\r");
  EXPECT_TRUE(d.finished());
  EXPECT_TRUE(done);
  EXPECT_EQ(name, "bob");
  EXPECT_EQ(d.row_trimmed(3), "name? bob");
  EXPECT_EQ(d.row_trimmed(4), "bye");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

// Closing while the game loops on inkey parks it in that poll and lets shutdown finish.
TEST(Driver, WindowCloseParksTheGameInAKeyPoll) {
  testkit::Driver d;
  d.start([](console::Runtime& rt) {
    for (;;) rt.inkey();
  });
  d.close();
  EXPECT_TRUE(d.parked());
  EXPECT_TRUE(d.runtime().control.shutdown_may_finish());
}

// An illegal colour raises error box 5. Yes resumes at the next statement; No parks the game
// instead.
TEST(Driver, ErrorBoxYesGoesOnNoParks) {
  for (bool yes : {true, false}) {
    testkit::Driver d;
    bool went_on = false;
    d.start([&](console::Runtime& rt) {
      rt.color(40);  // illegal
      went_on = true;
      for (;;) rt.inkey();
    });
    auto box = d.open_box();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->title, "Unhandled Error #5");
    EXPECT_NE(box->text.find("(in main module)\nIllegal function call\nContinue?"),
              std::string::npos);
    d.answer_box(yes);
    EXPECT_EQ(went_on, yes);
    EXPECT_EQ(d.parked(), !yes);
  }
}

}  // namespace
