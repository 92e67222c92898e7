// The statements: each runtime operation as one step of the game, followed by
// the end-of-step check.
#include "console/runtime.h"

#include "console/errors.h"

namespace console {

// A number prints as its text followed by one blank.
PrintItem::PrintItem(float number) : text(number_to_text(number) + " ") {}

void Runtime::print(std::initializer_list<PrintItem> items, Loc loc) {
  for (const PrintItem& item : items) {
    // Each item is fitted to the line before it is printed; the final empty print ends the line.
    fit_on_line(item.text);
    print_text(item.text, false);
  }
  print_text("", true);
  end_step(loc);
}

void Runtime::color(int foreground, Loc loc) {
  set_color(foreground);
  end_step(loc);
}

void Runtime::color(int foreground, int background, Loc loc) {
  set_color(foreground, background);
  end_step(loc);
}

void Runtime::cls(Loc loc) {
  clear_screen();
  end_step(loc);
}

void Runtime::locate(int row, int column, Loc loc) {
  set_cursor(row, column);
  end_step(loc);
}

std::string Runtime::inkey(Loc loc) {
  // The key is read before the step's check. That check may park by throwing, and the key is then
  // lost.
  std::string key = read_key();
  end_step(loc);
  return key;
}

void Runtime::pause(int seconds, Loc loc) {
  wait_key_or_time(seconds);
  end_step(loc);
}

void Runtime::ask(const std::string& prompt, std::string& variable, Loc loc) {
  print_text(prompt, false);
  print_text("? ", false);
  input_line(variable, true);
  // When the answer check says to park, park throws before end_step runs.
  if (control.check_answer() == RunAction::park) park();
  end_step(loc);
}

void Runtime::ask(const std::string& prompt, float& variable, Loc loc) {
  print_text(prompt, false);
  print_text("? ", false);
  input_line(variable, true);
  if (control.check_answer() == RunAction::park) park();
  end_step(loc);
}

float Runtime::draw(int n, Loc loc) {
  const float value = random_draw(n);
  end_step(loc);
  return value;
}

void Runtime::play(const std::string& music, Loc loc) {
  play_tune(music);
  end_step(loc);
}

void Runtime::open(const std::string& name, FileMode mode, int number, Loc loc) {
  // While an error is pending, the file call is skipped and only the step's end runs.
  if (!control.error_pending()) files_.open_file(name, mode, number);
  end_step(loc);
}

void Runtime::close(int number, Loc loc) {
  if (!control.error_pending()) files_.close_file(number);
  end_step(loc);
}

void Runtime::write_line(int number, const std::string& text, Loc loc) {
  if (!control.error_pending()) files_.write_text_line(number, text);
  end_step(loc);
}

void Runtime::read_line(int number, std::string& variable, Loc loc) {
  if (!control.error_pending()) files_.read_text_line(number, variable);
  end_step(loc);
}

void Runtime::open_replacement(const std::string& name, FileMode mode, int number, Loc loc) {
  if (!control.error_pending()) files_.open_replacement(name, mode, number);
  end_step(loc);
}

bool Runtime::commit_pair(std::initializer_list<int> numbers, Loc loc) {
  // This is false both when an error is pending and when the commit itself reports failure.
  const bool committed = !control.error_pending() && files_.commit_pair(numbers);
  end_step(loc);
  return committed;
}

std::optional<bool> Runtime::file_exists(const std::string& name, Loc loc) {
  std::optional<bool> exists;
  // An empty result means the question was not asked because an error is pending, which is
  // different from a false answer.
  if (!control.error_pending()) exists = files_.file_exists(name);
  end_step(loc);
  return exists;
}

Hold Runtime::hold_files(std::initializer_list<std::string> names, Loc loc) {
  Hold hold = Hold::refused;
  if (!control.error_pending()) {
    // Another copy of the program holds the files for the few milliseconds
    // of a commit (or while it asks about a failure): wait a little for it.
    const std::uint32_t start_ms = time_.process_ms();
    // Retries every kHoldRetryMs while the files are busy. A stop request, or kHoldWaitMs passing,
    // ends the loop with hold still busy; the timeout also raises permission denied. The unsigned
    // subtraction survives a wrap of the clock.
    while ((hold = files_.hold_files(names)) == Hold::busy) {
      if (control.stop_requested()) break;  // the step's end parks
      if (time_.process_ms() - start_ms >= kHoldWaitMs) {
        raise_error(kPermissionDenied);
        break;
      }
      time_.sleep_ms(kHoldRetryMs);
    }
  }
  end_step(loc);
  return hold;
}

void Runtime::release_files(Loc loc) {
  // Unlike the other file statements, this runs even while an error is pending.
  files_.release_files();
  end_step(loc);
}

void Runtime::get(int number, long position, float& variable, Loc loc) {
  if (!control.error_pending()) files_.read_bytes_at(number, position, variable);
  end_step(loc);
}

void Runtime::put(int number, long position, float value, Loc loc) {
  if (!control.error_pending()) files_.write_bytes_at(number, position, value);
  end_step(loc);
}

}  // namespace console
