#pragma once
// The text-screen runtime that the game procedure stands on. One instance per
// run. The game thread calls the operations below; the window thread calls
// key_down and close; the display thread reads the page through snapshot().
//
// Steps: every game statement that reaches the runtime is one step. The
// statement helpers (print, color, cls, locate, inkey, pause, ask, draw, the
// file statements, play) perform the step and then the end-of-step check,
// which runs statement_hook when control.event_pending() is set. While a
// runtime error is pending every operation returns at once and does nothing.
// Each section below names the file that implements it; number_to_text is
// number_text.cpp, the file operations the file table's (file_table.h), the
// page itself (printing, clearing, colours, the cursor) the Page's (page.h).
//
// Parking: when the game thread must stop (a stop request, No in the error
// box, end_program) it acknowledges and throws GameStopped, which unwinds the
// game procedure to the thread's top. The protocol is RunControl's.
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>

#include "console/clock.h"
#include "console/file_table.h"
#include "console/key_buffer.h"
#include "console/keyboard.h"
#include "console/page.h"
#include "console/random.h"
#include "console/run_control.h"
#include "console/seams.h"
#include "console/sound_stream.h"
#include "console/step_numbers.h"
#include "console/text_screen.h"
#include "console/tune.h"

namespace console {

struct GameStopped {};
class LineEntry;

// One item of a print statement: a text, or a number shown as its number
// text followed by one blank.
struct PrintItem {
  std::string text;
  PrintItem(const char* t) : text(t) {}
  PrintItem(std::string t) : text(std::move(t)) {}
  PrintItem(float number);
  PrintItem(int number) : PrintItem(static_cast<float>(number)) {}
};

std::string number_to_text(float x);

class Runtime {
 public:
  // step_files: the game's source files, which number the steps an error
  // box shows (step_numbers.h).
  Runtime(TimeSource& time, MessageBoxes& boxes, SourceFiles step_files = {});
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // ---- shared with the other threads (runtime.cpp) --------------------------
  RunControl control;
  KeyBuffer keys;
  TextScreen snapshot() const;  // a consistent copy of the page
  // Window thread: one key-down. Returns true when the view must step (Alt+Enter).
  bool key_down(const KeyEvent& event);
  TimeSource& time() { return time_; }
  SoundStream& sound() { return sound_; }
  FileTable& files() { return files_; }

  // ---- the clock (clock.cpp) -------------------------------------------------
  void set_clock_origin(ClockOrigin origin) { origin_ = origin; }
  const ClockOrigin& clock_origin() const { return origin_; }
  // Waits for the wall clock's second to turn, then fixes the origin.
  void take_clock_origin();
  // Seconds since local midnight in 1/18.2 s steps; 0 while an error is
  // pending.
  float timer_seconds();

  // ---- random (random.cpp) ----------------------------------------------------
  // While an error is pending the generator gives 0 and seeding does nothing.
  void seed_random(double d);
  float next_random();
  // Re-seeds from the clock, then the whole part of a fraction times n,
  // rounded to a float first: 0 to n - 1.
  float random_draw(int n);
  RandomGenerator& generator() { return random_; }

  // ---- operations without the end-of-step check --------------------------------
  // The key poll and the page under its lock (runtime.cpp). A value the page
  // refuses raises error 5; a bell in printed text waits 250 ms with the page
  // unlocked (a stop ends the wait).
  std::string read_key();
  void set_color(int foreground);
  void set_color(int foreground, int background);
  void set_background(int background);
  void clear_screen();
  void set_cursor(int row, int column);
  void print_text(const std::string& text, bool line_end);
  void fit_on_line(const std::string& item);
  // Waiting (pause.cpp).
  void wait_key_or_time(int seconds);  // 0: no limit
  // Typed lines (line_input.cpp).
  void input_line(std::string& variable, bool line_end);
  void input_line(float& variable, bool line_end);
  // The tune (tune.cpp). Plays note letters A to G (blanks skipped, either
  // case) with the tune settings; any other character raises error 5.
  // Returns when most of the tune has sounded unless it plays in the background.
  void play_tune(const std::string& music);
  // Appends frames to the sound stream; with wait, returns when most of them
  // (and of the sound already waiting) have sounded. A stop parks meanwhile.
  void sound_queue(const std::vector<StereoFrame>& frames, bool wait);
  TuneSettings& tune_settings() { return tune_; }

  // ---- the step protocol (step_protocol.cpp) -----------------------------------
  // Where a statement stands in the source. Its step number (step_numbers.h)
  // is looked up in the game's source files only when an error box shows it;
  // no file: a runtime wait.
  struct Loc {
    const char* file = nullptr;
    unsigned line = 0;
    unsigned sub = 0;
    static constexpr Loc current(const char* file = __builtin_FILE(),
                                 unsigned line = __builtin_LINE()) {
      return Loc{file, line};
    }
    // The statement on `line` in pass k of a loop this Loc heads, just above it.
    constexpr Loc pass(int k, unsigned statement_line = __builtin_LINE()) const {
      return Loc{file, line, loop_sub_step(static_cast<unsigned>(k), statement_line - line)};
    }
    constexpr unsigned step(SourceFiles files) const {
      return file ? step_number(files, file, line, sub) : 0;
    }
  };
  void end_step(Loc loc);
  void statement_hook(Loc loc);
  void raise_error(int n) { control.raise_error(n); }
  void report_error(Loc loc);
  [[noreturn]] void park();
  [[noreturn]] void end_program();
  // While a defer is held, a stop request is not honoured at the end of a
  // step (a save completes first); statement_hook still reports errors.
  // Counted; a stop that came meanwhile parks at the step after the last release.
  void defer_stop(bool on) { control.defer_stop(on); }

  // ---- statements (statements.cpp): one step each, then the end-of-step check
  void print(std::initializer_list<PrintItem> items = {}, Loc loc = Loc::current());
  void color(int foreground, Loc loc = Loc::current());
  void color(int foreground, int background, Loc loc = Loc::current());
  void cls(Loc loc = Loc::current());
  void locate(int row, int column, Loc loc = Loc::current());
  std::string inkey(Loc loc = Loc::current());
  void pause(int seconds = 0, Loc loc = Loc::current());
  void ask(const std::string& prompt, std::string& variable, Loc loc = Loc::current());
  void ask(const std::string& prompt, float& variable, Loc loc = Loc::current());
  float draw(int n, Loc loc = Loc::current());
  void play(const std::string& music, Loc loc = Loc::current());
  void open(const std::string& name, FileMode mode, int number, Loc loc = Loc::current());
  void close(int number, Loc loc = Loc::current());
  void write_line(int number, const std::string& text, Loc loc = Loc::current());
  // The whole next line of a text input file, bytes as they stand.
  void read_line(int number, std::string& variable, Loc loc = Loc::current());
  // Whether `name` is a plain file; nothing, with the error raised, when
  // that cannot be told (FileTable::file_exists).
  std::optional<bool> file_exists(const std::string& name, Loc loc = Loc::current());
  // Holds the set of files `names` for this copy of the program and settles
  // what an earlier commit of it left (FileTable::hold_files). Waits up to
  // kHoldWaitMs for another copy to let it go, then answers busy with error
  // 70; a stop ends the wait at once (busy, no error). Kept until
  // release_files(); a refused hold holds nothing.
  Hold hold_files(std::initializer_list<std::string> names, Loc loc = Loc::current());
  void release_files(Loc loc = Loc::current());
  static constexpr std::uint32_t kHoldWaitMs = 3000;
  static constexpr std::uint32_t kHoldRetryMs = 10;
  // A file of the held set that replaces `name` only when commit_pair() puts
  // it in place; close() throws it away (FileTable::open_replacement).
  void open_replacement(const std::string& name, FileMode mode, int number,
                        Loc loc = Loc::current());
  // True when the replacements open on `numbers` are all in place; false when
  // every old file is as it was (FileTable::commit_pair).
  bool commit_pair(std::initializer_list<int> numbers, Loc loc = Loc::current());
  void get(int number, long position, float& variable, Loc loc = Loc::current());
  void put(int number, long position, float value, Loc loc = Loc::current());
  // A statement that reaches no runtime operation (an assignment, a test).
  void step(Loc loc = Loc::current()) { end_step(loc); }

 private:
  void sleep_at_least(std::uint32_t ms);
  void read_entry(LineEntry& entry, bool line_end);

  TimeSource& time_;
  MessageBoxes& boxes_;
  SourceFiles step_files_;
  mutable std::mutex page_mutex_;
  Page page_;  // guarded by page_mutex_
  FileTable files_{control};
  ClockOrigin origin_{};
  RandomGenerator random_{};
  TuneSettings tune_{};
  SoundStream sound_{};
};

}  // namespace console
