#pragma once
// What the end-to-end tests share: a virtual X server with a client
// connection to it; the program in a folder of its own, its window, the
// waits for its pages and its save files; and the pages that more than one
// test looks for.
#include <gtest/gtest.h>  // before Xlib, whose None macro it cannot take

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/x_harness.h"

namespace e2e {

// ---- pages ---------------------------------------------------------------------------

using PageTest = std::function<bool(const Page&)>;

inline const std::string kNamePrompt = "enter a save player name?";

// The first row starting with `prefix`, or 0.
int row_of(const Page& p, const std::string& prefix);
// Some row starts with `prefix`.
bool shows(const Page& p, const std::string& prefix);
// Some row reads `text`, no more.
bool shows_row(const Page& p, const std::string& text);
// Nothing is printed below row `r`: the game waits at the menu that ends there.
bool blank_below(const Page& p, int r);
PageTest row_is(int row, const std::string& text);

// The screens waiting at their menus.
bool on_main_screen(const Page& p);
bool on_shop_screen(const Page& p);
bool on_put_screen(const Page& p);

// ---- fixtures ------------------------------------------------------------------------

// A virtual X server of the test's own and a client connection to it.
// Skips when there is no Xvfb to start.
class ServerFixture : public ::testing::Test {
 protected:
  explicit ServerFixture(std::vector<std::string> server_args = {})
      : server(std::move(server_args)) {}
  void SetUp() override;

  VirtualServer server;
  std::unique_ptr<Client> client;
};

// The program copied into a temporary folder, started on the server.
class ProgramFixture : public ServerFixture {
 protected:
  using ServerFixture::ServerFixture;

  // Starts the program and finds its window (`window`), focused.
  ::testing::AssertionResult start_program();
  // ... and waits for the save-name prompt.
  ::testing::AssertionResult start_at_prompt();
  // ... and types `name` up to the main screen.
  ::testing::AssertionResult start_at_main_screen(const std::string& name);

  // The page of `w` (0: `window`) comes to pass `done` within `timeout`; a
  // failure shows the last page read.
  ::testing::AssertionResult reaches(const PageTest& done,
                                     milliseconds timeout = std::chrono::seconds(20), Window w = 0);
  // The page keeps passing `kept` for `time`.
  ::testing::AssertionResult stays(const PageTest& kept, milliseconds time, Window w = 0);

  // The bytes of a file in the program's folder.
  std::string folder_file(const std::string& name) const;
  // The files in the program's folder besides the program, sorted.
  std::vector<std::string> save_folder() const;

  Program program{server.display_name()};
  Window window = 0;
};

}  // namespace e2e
