#pragma once
// Flags shared by the game, window, display and timer threads.
#include <atomic>

#include "console/errors.h"

namespace console {

struct RuntimeFlags {
  std::atomic<bool> event_pending{false};
  std::atomic<int> pending_error{0};
  std::atomic<bool> stop_requested{false};
  std::atomic<bool> close_requested{false};
  std::atomic<bool> suspended{false};
  std::atomic<bool> key_woke{false};
  std::atomic<bool> game_acknowledged{false};
  std::atomic<bool> timer_acknowledged{false};

  // Keeps the first error until it is reported; n <= 0 becomes 5.
  void raise_error(int n) {
    int expected = 0;
    pending_error.compare_exchange_strong(expected, n <= 0 ? kIllegalFunctionCall : n);
    event_pending.store(true);
  }
  bool error_pending() const { return pending_error.load() != 0; }
};

}  // namespace console
