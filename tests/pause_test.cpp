// Timed pauses: what ends them, and that they leave the key buffer alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/driver.h"

namespace {

using testkit::Driver;

// done is set only after the timed pause and the following poll; ended_ms is the process time at
// that point.
struct PauseRun {
  bool done = false;
  std::uint32_t ended_ms = 0;
  std::string next_key;
};

// pause(0) until the first key, then the pause under test, then a key poll.
void start_pause(Driver& d, PauseRun& r, int seconds) {
  // The first pause(0) holds the game until the test's first key, so the timed pause starts at
  // process time 0.
  d.start([&r, seconds](console::Runtime& rt) {
    rt.pause(0);
    rt.pause(seconds);
    r.ended_ms = rt.time().process_ms();
    r.next_key = rt.inkey();
    r.done = true;
  });
}

TEST(Pause, FiveSecondsWithoutAKey) {
  Driver d;
  PauseRun r;
  start_pause(d, r, 5);
  // A lone Shift ends the first pause without buffering a key, so the buffer is empty when the
  // timed pause starts.
  d.press_shift();
  d.advance_ms(4999);
  EXPECT_FALSE(r.done);
  d.advance_ms(1);
  EXPECT_TRUE(r.done);
  // Five seconds is 5000 ms. The pause is still running at 4999 and ends exactly at 5000.
  EXPECT_EQ(r.ended_ms, 5000u);
  EXPECT_EQ(r.next_key, "");
}

TEST(Pause, KeyBufferedBeforeThePauseDoesNotEndItAndStaysBuffered) {
  Driver d;
  PauseRun r;
  start_pause(d, r, 5);
  d.press('a');  // ends the first pause; still buffered for the second
  d.advance_ms(4999);
  EXPECT_FALSE(r.done);
  d.advance_ms(1);
  EXPECT_TRUE(r.done);
  EXPECT_EQ(r.next_key, "a");
}

TEST(Pause, EveryKeyDownEndsIt) {
  struct Case {
    const char* name;
    console::KeyEvent event;
    std::string buffered;
  };
  // Modifier keys and Caps Lock end the pause but add nothing to the buffer; an arrow adds its
  // two-byte key.
  const Case cases[] = {
      {"letter", {console::Key::character, 'x'}, "x"},
      {"lone Shift", {console::Key::shift}, ""},
      {"lone Ctrl", {console::Key::ctrl}, ""},
      {"lone Alt", {console::Key::alt}, ""},
      {"Caps Lock", {console::Key::caps_lock}, ""},
      {"arrow key", {console::Key::up}, std::string{'\0', 72}},
  };
  for (const Case& c : cases) {
    Driver d;
    PauseRun r;
    start_pause(d, r, 5);
    d.press_shift();
    d.advance_ms(2000);
    EXPECT_FALSE(r.done) << c.name;
    d.press_event(c.event);
    EXPECT_TRUE(r.done) << c.name;
    // The key comes 2000 ms into the five-second pause, so the pause ends there and not at 5000.
    EXPECT_EQ(r.ended_ms, 2000u) << c.name;
    EXPECT_EQ(r.next_key, c.buffered) << c.name;
  }
}

TEST(Pause, WithoutALimitOnlyAKeyEndsIt) {
  Driver d;
  PauseRun r;
  start_pause(d, r, 0);
  d.press_shift();
  // With 0 seconds no amount of time ends the pause; only the key below does.
  d.advance_ms(600000);
  EXPECT_FALSE(r.done);
  d.press('z');
  EXPECT_TRUE(r.done);
  EXPECT_EQ(r.next_key, "z");
}

TEST(Pause, StopRequestEndsIt) {
  Driver d;
  PauseRun r;
  start_pause(d, r, 0);
  // Closing while the game waits leaves the body parked inside pause, so done stays false.
  d.close();
  EXPECT_TRUE(d.parked());
  EXPECT_FALSE(r.done);
}

}  // namespace
