// The check after every step, the error box, parking, and the end of the
// program after the ending.
#include "console/runtime.h"

#include <cstdio>

#include "console/errors.h"

namespace console {

void Runtime::end_step(Loc loc) {
  // The full check runs only when an event is pending, so most steps cost a single query.
  if (control.event_pending()) statement_hook(loc);
}

void Runtime::statement_hook(Loc loc) {
  RunAction action = control.check_step();
  // Polls every 10 ms until the control gives an answer other than wait.
  while (action == RunAction::wait) {
    time_.sleep_ms(10);
    action = control.check_again();
  }
  if (action == RunAction::park) park();
  if (control.error_pending()) report_error(loc);
}

void Runtime::report_error(Loc loc) {
  const int n = control.pending_error();
  char text[512];
  std::snprintf(text, sizeof text, "Line: %u (in %s)\n%s%s", loc.step(step_files_), "main module",
                error_message(n), "\nContinue?");
  const std::string title = "Unhandled Error #" + std::to_string(n);
  // Yes clears the error, and the game goes on past the failing statement; No requests close and
  // parks.
  if (boxes_.ask_yes_no(title, text)) {
    control.clear_error();
    return;
  }
  control.request_close();
  park();
}

void Runtime::park() {
  control.acknowledge();
  throw GameStopped{};
}

void Runtime::end_program() {
  files_.close_all();
  {
    std::lock_guard lock(page_mutex_);
    page_.keep_last_row();
    page_.print_skipping_bells("", true);
    page_.print_skipping_bells("Press any key to continue", false);
  }
  // Drains keys pressed before the prompt, so only a new key ends the program; a stop request
  // parks at any time.
  while (!read_key().empty()) {}
  for (;;) {
    if (control.stop_requested()) park();
    if (!read_key().empty()) break;
    time_.sleep_ms(100);
  }
  control.request_close();
  park();
}

}  // namespace console
