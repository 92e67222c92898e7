/*
 * Backs the time source with the standard clocks. Milliseconds are counted on the steady clock
 * from a start taken at load, wall seconds come from time(), and the seconds since local midnight
 * come from localtime_r. Sleeps and yields go to the thread and the scheduler.
 */
#include "console/real_time.h"

#include <sched.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace console {

namespace {
// Taken when the program is loaded, before main.
const auto process_start = std::chrono::steady_clock::now();
}  // namespace

// The 32-bit count wraps after about 49.7 days; callers that subtract unsigned stay right across
// the wrap.
std::uint32_t RealTime::process_ms() {
  const auto elapsed = std::chrono::steady_clock::now() - process_start;
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

std::int64_t RealTime::wall_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::optional<std::uint32_t> RealTime::seconds_of_day(std::int64_t wall_s) {
  const std::time_t t = static_cast<std::time_t>(wall_s);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return std::nullopt;
  return static_cast<std::uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

void RealTime::sleep_ms(std::uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void RealTime::yield_slice(bool) { sched_yield(); }

}  // namespace console
