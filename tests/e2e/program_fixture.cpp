/*
 * Provides the page checks and the X-server fixtures that the end-to-end tests share. The page
 * helpers scan rows 1 to 25 of a Page read from the program's window and match on prefixes, whole
 * rows, or empty rows below a menu. ServerFixture skips the test when Xvfb is not on PATH, then
 * requires a running server and a client connected to its display. ProgramFixture starts the
 * program and stores its window, which reaches and stays use when no window is passed.
 * start_at_prompt and start_at_main_screen each build on the step before and return the first
 * failure.
 */
#include "tests/e2e/program_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "tests/support/file_bytes.h"

namespace e2e {

using namespace std::chrono_literals;

// ---- pages ---------------------------------------------------------------------------

int row_of(const Page& p, const std::string& prefix) {
  // Rows are 1-based; 0 is free to mean "not found".
  for (int r = 1; r <= 25; ++r) {
    if (p.row(r).starts_with(prefix)) return r;
  }
  return 0;
}

bool shows(const Page& p, const std::string& prefix) { return row_of(p, prefix) != 0; }

bool shows_row(const Page& p, const std::string& text) {
  for (int r = 1; r <= 25; ++r) {
    if (p.row(r) == text) return true;
  }
  return false;
}

bool blank_below(const Page& p, int r) {
  for (int i = r + 1; i <= 25; ++i) {
    if (!p.row(i).empty()) return false;
  }
  // A row of 0 (a row_of miss) counts as not blank, so callers need no separate check.
  return r != 0;
}

PageTest row_is(int row, const std::string& text) {
  // Captures by value, so the test still works after the caller's arguments are gone.
  return [=](const Page& p) { return p.row(row) == text; };
}

bool on_main_screen(const Page& p) {
  return p.row(1) == "create 3 spells" && p.row(2) == "1 - choose type" &&
         p.row(16) == "8 - save game" && blank_below(p, 16);
}

bool on_shop_screen(const Page& p) {
  const int gold = row_of(p, "gold you have:");
  // Requires the gold line and nothing printed after it.
  return p.row(1) == "==========shop=============================================" && gold != 0 &&
         blank_below(p, gold);
}

bool on_put_screen(const Page& p) {
  return p.row(1).starts_with("put where in portal") && p.row(12).find("b -") != std::string::npos;
}

// ---- fixtures ------------------------------------------------------------------------

namespace {

bool on_path(const char* program) {
  const char* path = std::getenv("PATH");
  // An unset PATH gives an empty stream, so nothing is found.
  std::istringstream dirs(path != nullptr ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

}  // namespace

void ServerFixture::SetUp() {
  // GTEST_SKIP ends SetUp here, so no server or client is touched.
  if (!on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(server.ok()) << "Xvfb did not start";
  client = std::make_unique<Client>(server.display_name());
  ASSERT_NE(client->display(), nullptr);
}

::testing::AssertionResult ProgramFixture::start_program() {
  // The window of a run before goes with the program's connection, and the
  // new one may take its id: the server must have let the old one go.
  if (window != 0 && !wait_until([&] { return !client->exists(window); }, 20s)) {
    return ::testing::AssertionFailure() << "the window of the run before stays";
  }
  // Cleared before starting, so a failed search leaves no stale id.
  window = 0;
  program.start();
  const auto w = client->find_window("Untitled", 30s);
  if (!w) return ::testing::AssertionFailure() << "no window; stderr: " << program.stderr_text();
  window = *w;
  client->focus(window);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProgramFixture::start_at_prompt() {
  if (auto r = start_program(); !r) return r;
  return reaches(row_is(1, kNamePrompt));
}

::testing::AssertionResult ProgramFixture::start_at_main_screen(const std::string& name) {
  if (auto r = start_at_prompt(); !r) return r;
  // The carriage return submits the name.
  client->type(name + "\r");
  return reaches(on_main_screen);
}

::testing::AssertionResult ProgramFixture::reaches(const PageTest& done, milliseconds timeout,
                                                   Window w) {
  Page last;
  // `last` receives the final page read, for the failure message.
  if (client->wait_page(w != 0 ? w : window, done, timeout, &last)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "page:\n" << last.text();
}

::testing::AssertionResult ProgramFixture::stays(const PageTest& kept, milliseconds time,
                                                 Window w) {
  Page last;
  // The wait looks for a page that breaks `kept`: timing out means it held the whole time.
  if (!client->wait_page(
          w != 0 ? w : window, [&](const Page& p) { return !kept(p); }, time, &last)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "page changed to:\n" << last.text();
}

std::string ProgramFixture::folder_file(const std::string& name) const {
  return testkit::read_file((program.folder() / name).string());
}

std::vector<std::string> ProgramFixture::save_folder() const {
  std::vector<std::string> names = testkit::folder_entries(program.folder().string());
  // Removes the entries named hellgate and elsewhere, leaving the rest in the order folder_entries
  // returned them.
  std::erase_if(names,
                [](const std::string& name) { return name == "hellgate" || name == "elsewhere"; });
  return names;
}

}  // namespace e2e
