/*
 * Carries out the Driver and TempFolder declared in driver.h. Each key, clock move or box answer
 * hands work to the game thread through the runtime or the virtual clock, then blocks in settle()
 * until the clock reports the game idle. start() must come before these, and close() or the
 * destructor joins the thread. The page readers forward a runtime snapshot to page_text.h.
 * TempFolder makes a fresh folder under the temp directory and makes it the current directory
 * until destruction.
 */
#include "tests/support/driver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "tests/support/page_text.h"

namespace testkit {

namespace {
// How long settle() lets wait_idle wait for the game to go idle before the current test fails.
constexpr int kIdleTimeoutMs = 20000;
}

Driver::Driver(console::SourceFiles step_files) : rt_(clock_, clock_, step_files) {
  // The origin is day_start_ms rounded down to a whole second: 45296789 gives 45296000. start()
  // sets it again, so it follows whatever day_start_ms reports when the game begins.
  rt_.set_clock_origin({clock_.day_start_ms() / 1000 * 1000, 0});
}

Driver::~Driver() {
  if (thread_.joinable()) close();
}

void Driver::start(std::function<void(console::Runtime&)> procedure) {
  rt_.set_clock_origin({clock_.day_start_ms() / 1000 * 1000, 0});
  thread_ = std::thread([this, procedure = std::move(procedure)] {
    try {
      procedure(rt_);
    } catch (const console::GameStopped&) {
      // A stop ends the procedure as a park, not a failure; parked() reports it.
      parked_ = true;
    } catch (...) {
      // Any other exception is kept so that rethrow_failure() can raise it on the test's thread.
      failure_ = std::current_exception();
    }
    // Runs however the procedure ended, so that finished() turns true and the waiting in settle()
    // can end.
    clock_.mark_finished();
  });
  settle();
}

void Driver::settle() {
  if (!clock_.wait_idle(kIdleTimeoutMs)) {
    // The screen is dumped to show where the game stood when it stopped answering.
    ADD_FAILURE() << "the game did not become idle; screen:\n" << screen_text();
  }
}

void Driver::press_event(const console::KeyEvent& event) {
  rt_.key_down(event);
  // The kick wakes the game thread so it polls the new key.
  clock_.kick();
  settle();
}

void Driver::press_key(console::Key key, bool shift, bool ctrl, bool alt) {
  console::KeyEvent event;
  event.key = key;
  event.shift = shift;
  event.ctrl = ctrl;
  event.alt = alt;
  press_event(event);
}

namespace {
console::KeyEvent char_event(char c) {
  console::KeyEvent event;
  switch (c) {
    case ' ': event.key = console::Key::space; break;
    case '\r': event.key = console::Key::enter; break;
    case '\b': event.key = console::Key::backspace; break;
    case '\t': event.key = console::Key::tab; break;
    case '\x1b': event.key = console::Key::escape; break;
    default:
      event.key = console::Key::character;
      event.character = static_cast<std::uint8_t>(c);
      // Only capital letters carry shift: 'A' sets it, 'a' does not.
      event.shift = (c >= 'A' && c <= 'Z');
      break;
  }
  return event;
}
}  // namespace

void Driver::press(char c) { press_event(char_event(c)); }

void Driver::type(const std::string& text) {
  for (char c : text) press(c);
}

void Driver::buffer_keys(const std::string& text) {
  // Every key is queued before the single kick, so the game finds them all waiting at once.
  for (char c : text) rt_.key_down(char_event(c));
  clock_.kick();
  settle();
}

void Driver::advance_ms(std::uint32_t ms) {
  clock_.advance(ms);
  settle();
}

void Driver::answer_box(bool yes) {
  clock_.answer_box(yes);
  settle();
}

std::vector<std::string> Driver::answer_all_boxes() {
  // A start that cannot hold its files asks again after every Yes: a box
  // that never stops coming fails the test instead of holding it forever.
  constexpr std::size_t kMostBoxes = 500;
  std::vector<std::string> titles;
  while (auto box = open_box()) {
    // The count is checked before pushing, so the 501st box fails the test and stays open for
    // close() to answer No.
    if (titles.size() == kMostBoxes) {
      ADD_FAILURE() << "the boxes never stop: " << box->title;
      break;
    }
    titles.push_back(box->title);
    answer_box(true);
  }
  return titles;
}

void Driver::request_close() {
  // Close and stop are requested as in close(), but the thread is not joined, so a test can still
  // read the page afterwards.
  rt_.control.request_close();
  rt_.control.request_stop();
  clock_.kick();
  settle();
}

void Driver::close() {
  // What the window and the display thread do when the window closes.
  rt_.control.request_close();
  rt_.control.request_stop();
  // A box left open by a failing test is answered No, so the game parks.
  if (clock_.open_box()) clock_.answer_box(false);
  clock_.kick();
  // The joinable check makes a second close(), or one before start(), do nothing here.
  if (thread_.joinable()) thread_.join();
}

void Driver::rethrow_failure() {
  if (failure_) std::rethrow_exception(failure_);
}

std::string Driver::row(int r) const { return testkit::row(page(), r); }
std::string Driver::row_trimmed(int r) const { return testkit::row_trimmed(page(), r); }
std::vector<std::string> Driver::rows_trimmed() const { return testkit::rows_trimmed(page()); }
std::string Driver::screen_text() const { return testkit::screen_text(page()); }
int Driver::foreground(int r, int c) const { return testkit::foreground(page(), r, c); }
int Driver::background(int r, int c) const { return testkit::background(page(), r, c); }

// ---- TempFolder ------------------------------------------------------------------------

TempFolder::TempFolder() {
  previous_ = std::filesystem::current_path().string();
  std::string pattern = (std::filesystem::temp_directory_path() / "hellgate-XXXXXX").string();
  // mkdtemp fills in the XXXXXX of the buffer in place; without a folder there is nowhere to run,
  // so the process aborts.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
  std::filesystem::current_path(path_);
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // The error_code overloads keep the destructor from throwing; a failure to return or remove is
  // ignored.
  std::filesystem::current_path(previous_, ec);
  std::filesystem::remove_all(path_, ec);
}

}  // namespace testkit
