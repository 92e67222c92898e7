#include "console/run_control.h"

#include "console/errors.h"

namespace console {

RunDecision decide_run(const RunState& state, RunEvent event) {
  RunState next = state;
  // Where a check stands: a stop parks unless a save defers it; Pause waits.
  auto check = [&] {
    if (next.stop_requested) {
      return next.stop_deferrals == 0 ? RunAction::Park : RunAction::GoOn;
    }
    return next.suspended ? RunAction::Wait : RunAction::GoOn;
  };
  switch (event) {
    case RunEvent::RequestClose: next.close_requested = true; break;
    case RunEvent::RequestStop:
      next.stop_requested = true;
      next.event_pending = true;
      break;
    case RunEvent::Suspend:
      next.suspended = true;
      next.event_pending = true;
      break;
    case RunEvent::Resume: next.suspended = false; break;
    case RunEvent::DeferStop: ++next.stop_deferrals; break;
    case RunEvent::ReleaseStop:
      if (next.stop_deferrals == 0) break;
      if (--next.stop_deferrals == 0 && next.stop_requested) next.event_pending = true;
      break;
    case RunEvent::ErrorRaised: next.event_pending = true; break;
    case RunEvent::StepCheck: next.event_pending = false; return {next, check()};
    case RunEvent::WaitOver: return {next, check()};
    case RunEvent::AnswerTyped:
      return {next,
              next.stop_requested && next.stop_deferrals == 0 ? RunAction::Park : RunAction::GoOn};
    case RunEvent::Acknowledge: next.acknowledged = true; break;
  }
  return {next, RunAction::GoOn};
}

RunState RunControl::unpack(std::uint32_t word) {
  RunState s;
  s.event_pending = (word & kEventPending) != 0;
  s.stop_requested = (word & kStopRequested) != 0;
  s.close_requested = (word & kCloseRequested) != 0;
  s.suspended = (word & kSuspended) != 0;
  s.acknowledged = (word & kAcknowledged) != 0;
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
    if (next == seen || word_.compare_exchange_weak(seen, next)) return decision.action;
  }
}

void RunControl::raise_error(int n) {
  int expected = 0;
  error_.compare_exchange_strong(expected, n <= 0 ? kIllegalFunctionCall : n);
  apply(RunEvent::ErrorRaised);
}

}  // namespace console
