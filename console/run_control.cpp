/*
 * Decides lifecycle transitions in a pure function and applies them to one packed atomic word.
 * apply() unpacks the word, lets decide_run compute the next state and action, then packs the
 * result and publishes it with a compare-and-swap, retrying from the freshly seen word when
 * another thread changed it first. The error number lives in a separate atomic that keeps the
 * first error raised.
 */
#include "console/run_control.h"

#include "console/errors.h"

namespace console {

RunDecision decide_run(const RunState& state, RunEvent event) {
  RunState next = state;
  // Where a check stands: a stop parks unless a save defers it; Pause waits.
  auto check = [&] {
    if (next.stop_requested) {
      // A deferred stop lets the game go on; the last release_stop sets event_pending again, so a
      // later check parks.
      return next.stop_deferrals == 0 ? RunAction::park : RunAction::go_on;
    }
    return next.suspended ? RunAction::wait : RunAction::go_on;
  };
  switch (event) {
    case RunEvent::request_close: next.close_requested = true; break;
    case RunEvent::request_stop:
      next.stop_requested = true;
      next.event_pending = true;
      break;
    case RunEvent::suspend:
      next.suspended = true;
      next.event_pending = true;
      break;
    case RunEvent::resume: next.suspended = false; break;
    case RunEvent::defer_stop: ++next.stop_deferrals; break;
    case RunEvent::release_stop:
      if (next.stop_deferrals == 0) break;
      // Only the release that ends the last defer re-arms the step check, and only while a stop
      // waits. With no defer held, a release does nothing, so the count never goes below zero.
      if (--next.stop_deferrals == 0 && next.stop_requested) next.event_pending = true;
      break;
    case RunEvent::error_raised: next.event_pending = true; break;
    case RunEvent::step_check: next.event_pending = false; return {next, check()};
    case RunEvent::wait_over: return {next, check()};
    case RunEvent::answer_typed:
      return {next,
              next.stop_requested && next.stop_deferrals == 0 ? RunAction::park : RunAction::go_on};
    case RunEvent::acknowledge: next.acknowledged = true; break;
  }
  return {next, RunAction::go_on};
}

RunState RunControl::unpack(std::uint32_t word) {
  RunState s;
  s.event_pending = (word & kEventPending) != 0;
  s.stop_requested = (word & kStopRequested) != 0;
  s.close_requested = (word & kCloseRequested) != 0;
  s.suspended = (word & kSuspended) != 0;
  s.acknowledged = (word & kAcknowledged) != 0;
  // Bits 8 and up hold the deferral count; for example, word 0x203 is two defers with a stop
  // requested and an event pending.
  s.stop_deferrals = static_cast<int>(word >> kDeferralShift);
  return s;
}

std::uint32_t RunControl::pack(const RunState& s) {
  return (s.event_pending ? kEventPending : 0) | (s.stop_requested ? kStopRequested : 0) |
         (s.close_requested ? kCloseRequested : 0) | (s.suspended ? kSuspended : 0) |
         (s.acknowledged ? kAcknowledged : 0) |
         (static_cast<std::uint32_t>(s.stop_deferrals) << kDeferralShift);
}

RunAction RunControl::apply(RunEvent event) {
  std::uint32_t seen = word_.load();
  for (;;) {
    const RunDecision decision = decide_run(unpack(seen), event);
    const std::uint32_t next = pack(decision.state);
    // An unchanged word skips the store. A failed weak exchange reloads seen, so the decision is
    // made again from the current state.
    if (next == seen || word_.compare_exchange_weak(seen, next)) return decision.action;
  }
}

void RunControl::raise_error(int n) {
  int expected = 0;
  // Only the first error sticks, because the exchange succeeds only from 0. A non-positive n is
  // stored as the illegal-function-call code, so 0 keeps meaning no error.
  error_.compare_exchange_strong(expected, n <= 0 ? kIllegalFunctionCall : n);
  apply(RunEvent::error_raised);
}

}  // namespace console
