// The clock origin and the clock in 1/18.2 s steps.
#include <gtest/gtest.h>

#include "console/runtime.h"
#include "tests/support/clocks.h"
#include "tests/support/message_boxes.h"

namespace {

using console::ClockOrigin;

// One row of the clock table: an origin, the process clock reading, and the expected count of
// 1/18.2 s steps since midnight.
struct ClockCase {
  const char* name;
  ClockOrigin origin;
  // This is a raw millisecond reading that may have wrapped past the 32-bit range since the origin
  // was taken.
  std::uint32_t process_ms;
  double ticks;  // expected clock steps since midnight
};

// The steps are ms × 18.2 / 1000, rounded to even: 27 ms gives 0.49, so 0; 28 gives 0.51, so 1;
// 2500 gives 45.5, so 46; 7500 gives 136.5, so 136. In the wrap case, 200 − 4294967000 mod 2^32 is
// 496 ms; added to 1000 ms this gives 27.2, so 27. At 86400000 ms the count returns to 0.
TEST(Clock, TimerSecondsMovesInRoundedStepsAndWrapsAtMidnight) {
  // clang-format off
  const ClockCase cases[] = {
      // name                          {start_day_ms, start_clock_ms}  process  ticks
      {"midnight",                     {0, 0},                         0,       0},
      {"below half a step",            {0, 0},                         27,      0},
      {"above half a step",            {0, 0},                         28,      1},
      {"one step",                     {0, 0},                         55,      1},
      {"half step rounds to even up",  {0, 0},                         2500,    46},
      {"half step rounds to even down",{0, 0},                         7500,    136},
      {"noon",                         {43200000, 0},                  0,       786240},
      {"process clock offset",         {43200000, 5000},               5000,    786240},
      {"process clock wraps",          {1000, 4294967000u},            200,     27},
      {"last half step before midnight",{86399000, 0},                 999,     1572480},
      {"midnight starts again at 0",   {86399000, 0},                  1000,    0},
      {"first step after midnight",    {86399000, 0},                  1055,    1},
  };
  // clang-format on
  for (const ClockCase& c : cases) {
    // Both sides are the step count divided by 18.2 and narrowed to float, so an exact match is
    // expected.
    EXPECT_EQ(console::timer_seconds_at(c.process_ms, c.origin), static_cast<float>(c.ticks / 18.2))
        << c.name;
  }
}

// Taking the origin waits the 750 ms to the next whole second. The process clock is then 790, the
// day time is 17:00:06 (61206000 ms), and 61206000 × 0.0182 = 1113949.2 rounds to 1113949 steps.
TEST(Clock, OriginFallsOnTheTurnOfTheSecond) {
  const std::int64_t day_ms = 19000LL * 86400000;  // some midnight
  // Start-up at 17:00:05.250 with the process clock at 40 ms.
  testkit::ClockMovedBySleeps clock(day_ms + (17 * 3600 + 5) * 1000LL + 250, 40, true);
  testkit::BoxesAnswering boxes(true);
  console::Runtime rt(clock, boxes);
  rt.take_clock_origin();
  EXPECT_EQ(rt.clock_origin().start_clock_ms, 40u + 750u);
  EXPECT_EQ(rt.clock_origin().start_day_ms, (17u * 3600 + 6) * 1000);
  EXPECT_EQ(rt.timer_seconds(), static_cast<float>(1113949 / 18.2));
}

// Without a time of day, the origin still waits for the turn of the second (500 ms here), but the
// day count starts at 0.
TEST(Clock, OriginWithoutTimeOfDayStartsAtZero) {
  testkit::ClockMovedBySleeps clock(5000500, 0, false);
  testkit::BoxesAnswering boxes(true);
  console::Runtime rt(clock, boxes);
  rt.take_clock_origin();
  EXPECT_EQ(rt.clock_origin().start_clock_ms, 500u);
  EXPECT_EQ(rt.clock_origin().start_day_ms, 0u);
}

}  // namespace
