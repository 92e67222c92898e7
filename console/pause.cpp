// Waiting: a timed pause that a key-down ends, and a sleep that a stop ends.
#include "console/runtime.h"

namespace console {

// Sleeps again for whatever time is still missing, because a sleep may end early; a stop requested
// meanwhile ends it at the next check.
void Runtime::sleep_at_least(std::uint32_t ms) {
  const std::uint32_t start = time_.process_ms();
  for (;;) {
    const std::uint32_t elapsed = time_.process_ms() - start;
    if (elapsed >= ms || control.stop_requested()) return;
    time_.sleep_ms(ms - elapsed);
  }
}

// Seconds of zero or less set no limit, so only a key or a stop ends the wait. Each turn runs
// end_step, then sleeps 9 ms.
void Runtime::wait_key_or_time(int seconds) {
  if (control.error_pending()) return;
  control.clear_key_woke();
  const std::uint32_t start = time_.process_ms();
  const std::uint32_t limit_ms = seconds > 0 ? static_cast<std::uint32_t>(seconds) * 1000u : 0u;
  for (;;) {
    end_step({});
    if (control.key_woke() || control.stop_requested()) return;
    if (seconds > 0) {
      const std::uint32_t now = time_.process_ms();
      if (now < start) return;  // the clock went backwards
      const std::uint32_t elapsed = now - start;
      if (elapsed >= limit_ms) return;
      const std::uint32_t remaining = limit_ms - elapsed;
      // Under 10 ms left: one last sleep of the rest, at least 1 ms, and no further end_step.
      if (remaining < 10) {
        time_.sleep_ms(remaining < 1 ? 1 : remaining);
        return;
      }
    }
    time_.sleep_ms(9);
  }
}

}  // namespace console
