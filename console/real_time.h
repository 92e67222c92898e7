#pragma once
// The real clock: a steady millisecond counter from process start, the wall
// clock, the local time of day, and real sleeping.
#include "console/seams.h"

namespace console {

class RealTime : public TimeSource {
 public:
  std::uint32_t process_ms() override;
  std::int64_t wall_seconds() override;
  std::optional<std::uint32_t> seconds_of_day(std::int64_t wall_s) override;
  void sleep_ms(std::uint32_t ms) override;
  void yield_slice(bool key_buffer_empty) override;
};

}  // namespace console
