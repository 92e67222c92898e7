// The thread protocol: every transition of decide_run case by case, and the
// state kept in RunControl's shared word.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/run_control.h"

namespace {

// Looks the name up by the action's integer value, so the table lines up with the enumerators only
// while go_on, wait and park are 0, 1 and 2 in that order; any value outside 0..2 would index past
// the three entries.
const char* name_of(console::RunAction a) {
  static const char* names[] = {"GoOn", "Wait", "Park"};
  return names[static_cast<int>(a)];
}

}  // namespace

namespace console {
// Declared in the console namespace so that Google Test finds it by argument-dependent lookup and
// prints a RunAction in failed comparisons, such as the EXPECT_EQ on check_step below, by its name
// instead of its raw bytes.
void PrintTo(RunAction a, std::ostream* out) { *out << name_of(a); }
}  // namespace console

namespace {

using console::RunAction;
using console::RunControl;
using console::RunEvent;
using console::RunState;

// Used in the designated initializers below, where a field that is left out takes its default, so
// each expected state names only the flags that are set.
constexpr bool kOn = true;

// Lists only the flags that are set, in field order, and the deferral count when it is nonzero.
// For example, {stop_requested, stop_deferrals 2} gives "{ stop_requested deferrals=2 }" and an
// empty state gives "{ }". Two states that agree on these fields give equal strings, so comparing
// the strings compares the states and still reads well when a check fails.
std::string describe(const RunState& s) {
  std::string out = "{";
  if (s.event_pending) out += " event_pending";
  if (s.stop_requested) out += " stop_requested";
  if (s.close_requested) out += " close_requested";
  if (s.suspended) out += " suspended";
  if (s.acknowledged) out += " acknowledged";
  if (s.stop_deferrals != 0) out += " deferrals=" + std::to_string(s.stop_deferrals);
  return out + " }";
}

// Gives actions the same describe call as states, so the failure message can print both halves of
// a decision with one overload set.
std::string describe(RunAction a) { return name_of(a); }

// One transition: the state before, the event given to decide_run, and the state and action it
// must return.
struct Case {
  const char* name;
  RunState before;
  RunEvent event;
  RunState after;
  RunAction action;
};

// decide_run takes a state and an event and returns a decision without touching any thread or
// shared word, so each row checks one transition on its own. The table shows these rules: every
// event but close sets event_pending, and a step check clears it; a stop with deferrals above zero
// never parks; a suspended state waits unless a stop is free to park.
TEST(RunControl, Transitions) {
  // clang-format off
  const std::vector<Case> cases = {
      {"close request", {}, RunEvent::request_close, {.close_requested = kOn}, RunAction::go_on},
      {"close request while suspended keeps the pause",
       {.event_pending = kOn, .suspended = kOn}, RunEvent::request_close,
       {.event_pending = kOn, .close_requested = kOn, .suspended = kOn}, RunAction::go_on},
      {"close request during a save keeps its stop and defer",
       {.stop_requested = kOn, .stop_deferrals = 1}, RunEvent::request_close,
       {.stop_requested = kOn, .close_requested = kOn, .stop_deferrals = 1}, RunAction::go_on},
      {"stop request wakes the step check", {}, RunEvent::request_stop,
       {.event_pending = kOn, .stop_requested = kOn}, RunAction::go_on},
      {"stop request during a save keeps its defers", {.stop_deferrals = 2},
       RunEvent::request_stop, {.event_pending = kOn, .stop_requested = kOn, .stop_deferrals = 2},
       RunAction::go_on},
      {"stop request while suspended keeps the pause", {.suspended = kOn}, RunEvent::request_stop,
       {.event_pending = kOn, .stop_requested = kOn, .suspended = kOn}, RunAction::go_on},
      {"Pause wakes the step check", {}, RunEvent::suspend,
       {.event_pending = kOn, .suspended = kOn}, RunAction::go_on},
      {"Pause during a save", {.stop_deferrals = 1}, RunEvent::suspend,
       {.event_pending = kOn, .suspended = kOn, .stop_deferrals = 1}, RunAction::go_on},
      {"Pause again while suspended", {.suspended = kOn}, RunEvent::suspend,
       {.event_pending = kOn, .suspended = kOn}, RunAction::go_on},
      {"resume clears only suspended", {.event_pending = kOn, .suspended = kOn},
       RunEvent::resume, {.event_pending = kOn}, RunAction::go_on},
      {"resume during a save keeps the stop and defer",
       {.stop_requested = kOn, .suspended = kOn, .stop_deferrals = 1}, RunEvent::resume,
       {.stop_requested = kOn, .stop_deferrals = 1}, RunAction::go_on},
      {"defers are counted", {.stop_deferrals = 1}, RunEvent::defer_stop, {.stop_deferrals = 2},
       RunAction::go_on},
      {"a defer after a stop while suspended",
       {.event_pending = kOn, .stop_requested = kOn, .suspended = kOn}, RunEvent::defer_stop,
       {.event_pending = kOn, .stop_requested = kOn, .suspended = kOn, .stop_deferrals = 1},
       RunAction::go_on},
      {"release of one of two defers keeps the stop waiting",
       {.stop_requested = kOn, .stop_deferrals = 2}, RunEvent::release_stop,
       {.stop_requested = kOn, .stop_deferrals = 1}, RunAction::go_on},
      {"release of the last defer wakes the step check for a stop",
       {.stop_requested = kOn, .stop_deferrals = 1}, RunEvent::release_stop,
       {.event_pending = kOn, .stop_requested = kOn}, RunAction::go_on},
      {"release of the last defer without a stop", {.stop_deferrals = 1}, RunEvent::release_stop,
       {}, RunAction::go_on},
      {"release of the last defer while suspended wakes the step check for a stop",
       {.stop_requested = kOn, .suspended = kOn, .stop_deferrals = 1}, RunEvent::release_stop,
       {.event_pending = kOn, .stop_requested = kOn, .suspended = kOn}, RunAction::go_on},
      {"release without a defer does nothing", {.stop_requested = kOn}, RunEvent::release_stop,
       {.stop_requested = kOn}, RunAction::go_on},
      {"an error wakes the step check", {}, RunEvent::error_raised, {.event_pending = kOn},
       RunAction::go_on},
      {"an error while suspended during a save", {.suspended = kOn, .stop_deferrals = 1},
       RunEvent::error_raised, {.event_pending = kOn, .suspended = kOn, .stop_deferrals = 1},
       RunAction::go_on},
      {"step check takes the event and goes on", {.event_pending = kOn}, RunEvent::step_check, {},
       RunAction::go_on},
      {"step check parks on a stop", {.event_pending = kOn, .stop_requested = kOn},
       RunEvent::step_check, {.stop_requested = kOn}, RunAction::park},
      {"step check goes on past a deferred stop",
       {.event_pending = kOn, .stop_requested = kOn, .stop_deferrals = 1}, RunEvent::step_check,
       {.stop_requested = kOn, .stop_deferrals = 1}, RunAction::go_on},
      {"step check waits while suspended", {.event_pending = kOn, .suspended = kOn},
       RunEvent::step_check, {.suspended = kOn}, RunAction::wait},
      {"step check parks on a stop while suspended",
       {.event_pending = kOn, .stop_requested = kOn, .suspended = kOn}, RunEvent::step_check,
       {.stop_requested = kOn, .suspended = kOn}, RunAction::park},
      {"step check goes on past a deferred stop while suspended",
       {.stop_requested = kOn, .suspended = kOn, .stop_deferrals = 1}, RunEvent::step_check,
       {.stop_requested = kOn, .suspended = kOn, .stop_deferrals = 1}, RunAction::go_on},
      {"step check during a save goes on", {.event_pending = kOn, .stop_deferrals = 1},
       RunEvent::step_check, {.stop_deferrals = 1}, RunAction::go_on},
      {"step check during a save waits while suspended",
       {.event_pending = kOn, .suspended = kOn, .stop_deferrals = 1}, RunEvent::step_check,
       {.suspended = kOn, .stop_deferrals = 1}, RunAction::wait},
      {"look again leaves a new event for the next step", {.event_pending = kOn, .suspended = kOn},
       RunEvent::wait_over, {.event_pending = kOn, .suspended = kOn}, RunAction::wait},
      {"look again after the resume goes on", {}, RunEvent::wait_over, {}, RunAction::go_on},
      {"look again parks on a stop", {.stop_requested = kOn, .suspended = kOn},
       RunEvent::wait_over, {.stop_requested = kOn, .suspended = kOn}, RunAction::park},
      {"look again parks on a stop after the resume", {.stop_requested = kOn},
       RunEvent::wait_over, {.stop_requested = kOn}, RunAction::park},
      {"look again goes on past a deferred stop while suspended",
       {.event_pending = kOn, .stop_requested = kOn, .suspended = kOn, .stop_deferrals = 1},
       RunEvent::wait_over,
       {.event_pending = kOn, .stop_requested = kOn, .suspended = kOn, .stop_deferrals = 1},
       RunAction::go_on},
      {"look again goes on past a deferred stop after the resume",
       {.stop_requested = kOn, .stop_deferrals = 1}, RunEvent::wait_over,
       {.stop_requested = kOn, .stop_deferrals = 1}, RunAction::go_on},
      {"look again during a save waits while suspended", {.suspended = kOn, .stop_deferrals = 1},
       RunEvent::wait_over, {.suspended = kOn, .stop_deferrals = 1}, RunAction::wait},
      {"an answer cut short by a stop parks", {.stop_requested = kOn}, RunEvent::answer_typed,
       {.stop_requested = kOn}, RunAction::park},
      {"an answer during a save goes on", {.stop_requested = kOn, .stop_deferrals = 1},
       RunEvent::answer_typed, {.stop_requested = kOn, .stop_deferrals = 1}, RunAction::go_on},
      {"an answer leaves Pause to the step check", {.event_pending = kOn, .suspended = kOn},
       RunEvent::answer_typed, {.event_pending = kOn, .suspended = kOn}, RunAction::go_on},
      {"an answer cut short by a stop while suspended parks",
       {.event_pending = kOn, .stop_requested = kOn, .suspended = kOn}, RunEvent::answer_typed,
       {.event_pending = kOn, .stop_requested = kOn, .suspended = kOn}, RunAction::park},
      {"an answer during a save goes on while suspended",
       {.stop_requested = kOn, .suspended = kOn, .stop_deferrals = 1}, RunEvent::answer_typed,
       {.stop_requested = kOn, .suspended = kOn, .stop_deferrals = 1}, RunAction::go_on},
      {"acknowledge", {.stop_requested = kOn}, RunEvent::acknowledge,
       {.stop_requested = kOn, .acknowledged = kOn}, RunAction::go_on},
      {"acknowledge while suspended after a close",
       {.stop_requested = kOn, .close_requested = kOn, .suspended = kOn}, RunEvent::acknowledge,
       {.stop_requested = kOn, .close_requested = kOn, .suspended = kOn, .acknowledged = kOn},
       RunAction::go_on},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The state and the action are checked in one EXPECT_TRUE, so a failure prints the case name
    // with both the got and the expected halves through describe, and does not stop the loop.
    const console::RunDecision got = console::decide_run(c.before, c.event);
    EXPECT_TRUE(got.state == c.after && got.action == c.action)
        << c.name << ": got " << describe(got.state) << " " << describe(got.action) << ", expected "
        << describe(c.after) << " " << describe(c.action);
  }
}

// Many defers, every flag beside them: nothing spills between the fields of
// the shared word.
TEST(RunControl, DefersAndFlagsShareTheWordIntact) {
  // The same protocol driven through RunControl's methods, which keep the state in one shared word
  // rather than passing it in and out.
  RunControl control;
  // 300 is above 255, so the deferral count needs a field wider than 8 bits for the state checked
  // below to match.
  constexpr int kDefers = 300;
  // Each defer_stop(true) adds one deferral, and each defer_stop(false) below releases one.
  for (int i = 0; i < kDefers; ++i) control.defer_stop(true);
  control.suspend();
  control.request_close();
  control.request_stop();
  control.acknowledge();
  EXPECT_EQ(describe(control.state()), describe({.event_pending = kOn,
                                                 .stop_requested = kOn,
                                                 .close_requested = kOn,
                                                 .suspended = kOn,
                                                 .acknowledged = kOn,
                                                 .stop_deferrals = kDefers}));
  // The step check goes on despite the stop, because 300 deferrals are still held, and it takes
  // the pending event, as the next line checks.
  EXPECT_EQ(control.check_step(), RunAction::go_on);
  EXPECT_FALSE(control.event_pending());
  // Releasing 299 of the deferrals leaves 1, which still holds the stop, so no event is raised
  // yet.
  for (int i = 0; i < kDefers - 1; ++i) control.defer_stop(false);
  EXPECT_EQ(control.state().stop_deferrals, 1);
  EXPECT_FALSE(control.event_pending());
  // Releasing the last deferral while the stop waits sets event_pending, and only then does the
  // next step check park.
  control.defer_stop(false);
  EXPECT_EQ(control.state().stop_deferrals, 0);
  EXPECT_TRUE(control.event_pending());
  EXPECT_EQ(control.check_step(), RunAction::park);
}

// After raise_error(0), a second raise_error(62) does not replace the pending error, which reads
// 5. Once clear_error runs, 62 is kept as it was given.
TEST(RunControl, TheFirstErrorIsKeptUntilCleared) {
  RunControl control;
  control.raise_error(0);
  EXPECT_TRUE(control.event_pending());
  control.raise_error(62);
  EXPECT_EQ(control.pending_error(), 5);
  control.clear_error();
  control.raise_error(62);
  EXPECT_EQ(control.pending_error(), 62);
}

}  // namespace
