#pragma once
// How the game, window and display threads stop, close, suspend and park the
// game, and the pending runtime error. Every change goes through a named verb;
// the decisions are decide_run(), a pure function of (state, event).
//
// The lifecycle state is one atomic word: a verb loads it, decides, and stores
// the new state with a compare-and-swap, so each transition is atomic and
// lock-free. The game thread's end-of-step check, event_pending(), is one load.
//
//   window thread:  request_close, suspend, resume, note_key_down
//   display thread: close_requested, request_stop, shutdown_may_finish
//   game thread:    event_pending, check_step / check_again, check_answer,
//                   acknowledge, defer_stop, stop_requested, the key wake
//   any thread:     raise_error and the error queries
#include <atomic>
#include <cstdint>

namespace console {

// The lifecycle as plain data.
struct RunState {
  bool event_pending = false;    // the game runs its end-of-step check
  bool stop_requested = false;   // the game parks at its next check
  bool close_requested = false;  // the display thread shuts the program down
  bool suspended = false;        // Pause: the game waits at its next check
  bool acknowledged = false;     // the game thread parked or finished
  int stop_deferrals = 0;        // defers held: a stop waits until none is left
  bool operator==(const RunState&) const = default;
};

enum class RunEvent : std::uint8_t {
  request_close,  // the window was closed, a closing key, the game's end
  request_stop,   // the shutdown begins: the game must park
  suspend,        // Pause
  resume,         // any key while suspended
  defer_stop,     // a save begins
  release_stop,   // a save ends
  error_raised,   // a runtime error waits to be reported
  step_check,     // the end-of-step check begins (takes event_pending)
  wait_over,      // a suspended check slept: look again
  answer_typed,   // a typed answer ended (a stop may have cut it short)
  acknowledge,    // the game thread parks or has finished
};

enum class RunAction : std::uint8_t {
  go_on,  // the game carries on
  wait,   // sleep a little, then wait_over
  park,   // acknowledge and unwind the game procedure
};

struct RunDecision {
  RunState state;
  RunAction action = RunAction::go_on;
  bool operator==(const RunDecision&) const = default;
};

// The transitions:
// - request_close, suspend (also event_pending), resume, acknowledge set or
//   clear their flag; request_stop sets stop_requested and event_pending;
//   error_raised sets event_pending.
// - defer_stop counts a defer; release_stop takes one off (none held: nothing),
//   and when the last goes while a stop is requested, sets event_pending so
//   that the next step parks.
// - step_check clears event_pending, then like wait_over: a stop parks unless
//   deferred (then the game goes on); otherwise suspended waits.
// - answer_typed: a stop that is not deferred parks.
RunDecision decide_run(const RunState& state, RunEvent event);

class RunControl {
 public:
  // ---- window thread -------------------------------------------------------
  void request_close() { apply(RunEvent::request_close); }
  void suspend() { apply(RunEvent::suspend); }
  void resume() { apply(RunEvent::resume); }
  // Every key-down, after its key is buffered: wakes a waiting pause.
  void note_key_down() { key_woke_.store(true); }

  // ---- display thread ------------------------------------------------------
  bool close_requested() const { return state().close_requested; }
  void request_stop() { apply(RunEvent::request_stop); }
  // The game thread has acknowledged: it parked or its procedure ended.
  bool shutdown_may_finish() const { return state().acknowledged; }

  // ---- game thread ---------------------------------------------------------
  // The check after every step: only while this is set is there more to do.
  bool event_pending() const { return (word_.load() & kEventPending) != 0; }
  RunAction check_step() { return apply(RunEvent::step_check); }
  RunAction check_again() { return apply(RunEvent::wait_over); }
  RunAction check_answer() { return apply(RunEvent::answer_typed); }
  void acknowledge() { apply(RunEvent::acknowledge); }
  // Counted: every defer_stop(true) is matched by one defer_stop(false).
  void defer_stop(bool on) { apply(on ? RunEvent::defer_stop : RunEvent::release_stop); }
  // Waits end early while a stop is requested, deferred or not.
  bool stop_requested() const { return state().stop_requested; }
  bool suspended() const { return state().suspended; }
  // A pause clears the wake when it starts and ends when a key sets it.
  void clear_key_woke() { key_woke_.store(false); }
  bool key_woke() const { return key_woke_.load(); }

  // ---- the pending runtime error -------------------------------------------
  // Keeps the first error until it is reported; n <= 0 becomes 5.
  void raise_error(int n);
  bool error_pending() const { return error_.load() != 0; }
  int pending_error() const { return error_.load(); }
  void clear_error() { error_.store(0); }

  RunState state() const { return unpack(word_.load()); }

 private:
  static constexpr std::uint32_t kEventPending = 1u << 0;
  static constexpr std::uint32_t kStopRequested = 1u << 1;
  static constexpr std::uint32_t kCloseRequested = 1u << 2;
  static constexpr std::uint32_t kSuspended = 1u << 3;
  static constexpr std::uint32_t kAcknowledged = 1u << 4;
  static constexpr int kDeferralShift = 8;  // the count in the upper 24 bits

  static RunState unpack(std::uint32_t word);
  static std::uint32_t pack(const RunState& state);
  RunAction apply(RunEvent event);

  std::atomic<std::uint32_t> word_{0};
  std::atomic<int> error_{0};
  std::atomic<bool> key_woke_{false};
  static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
  static_assert(std::atomic<int>::is_always_lock_free);
};

}  // namespace console
