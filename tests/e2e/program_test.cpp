// The real program in a real window under a virtual X server: keys through
// the X server, the page read back from the window's pixels.
#include "tests/e2e/program_fixture.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/file_bytes.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ProgramTest : public ProgramFixture {
 protected:
  // The window manager is told that the window keeps 640 x 400.
  ::testing::AssertionResult fixed_size(Window w) {
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(client->display(), w, &hints, &supplied)) {
      return ::testing::AssertionFailure() << "no size hints";
    }
    if ((hints.flags & (PMinSize | PMaxSize)) != (PMinSize | PMaxSize) || hints.min_width != 640 ||
        hints.max_width != 640 || hints.min_height != 400 || hints.max_height != 400) {
      return ::testing::AssertionFailure()
             << "size hints " << hints.min_width << "x" << hints.min_height << " to "
             << hints.max_width << "x" << hints.max_height << " (flags " << hints.flags << ")";
    }
    return ::testing::AssertionSuccess();
  }
};

TEST_F(ProgramTest, AsksForTheSaveNameInWhiteInAFixedSizeWindow) {
  ASSERT_TRUE(start_at_prompt());
  const Page page = *client->read_page(window);
  for (int column = 1; column <= static_cast<int>(kNamePrompt.size()); ++column) {
    const PageCell& cell = page.at(1, column);
    if (cell.character == ' ') continue;
    EXPECT_EQ(cell.foreground, 15) << "column " << column;
    EXPECT_EQ(cell.background, 0) << "column " << column;
  }
  EXPECT_EQ(client->size(window), std::make_pair(640, 400));
  EXPECT_TRUE(fixed_size(window));
}

TEST_F(ProgramTest, TypedNameReachesTheMainScreenAndSavesBesideTheProgram) {
  ASSERT_TRUE(start_at_prompt());
  client->type("bob");
  EXPECT_TRUE(reaches(row_is(1, kNamePrompt + " bob"), 10s));
  client->type("\r");
  EXPECT_TRUE(reaches(on_main_screen, 20s));
  // A new game writes its binary save in the program's folder, not the current one.
  EXPECT_TRUE(wait_until([&] { return fs::exists(program.folder() / "bob save b.dat"); }, 5s));
  EXPECT_FALSE(fs::exists(program.folder() / "elsewhere" / "bob save b.dat"));
}

// A named way to act on a window: the program's, or a box's.
struct WindowAction {
  const char* name;
  std::function<void(Client&, Window)> act;
};

void PrintTo(const WindowAction& a, std::ostream* os) { *os << a.name; }

std::string action_name(const ::testing::TestParamInfo<WindowAction>& info) {
  return info.param.name;
}

class CloseTest : public ProgramTest, public ::testing::WithParamInterface<WindowAction> {};

TEST_P(CloseTest, EndsAtOnceWithStatusZeroAndSavesNothing) {
  ASSERT_TRUE(start_at_main_screen("bob"));
  ASSERT_TRUE(wait_until([&] { return fs::exists(program.folder() / "bob save b.dat"); }, 5s));
  const auto before = fs::last_write_time(program.folder() / "bob save b.dat");
  const auto files_before = std::distance(fs::directory_iterator(program.folder()), {});
  const auto asked = Clock::now();
  GetParam().act(*client, window);
  const auto status = program.wait_exit(5s);
  const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - asked);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(*status, 0);
  // Tens of milliseconds on a quiet machine; a loaded one takes what its
  // load makes it take, so only the exit above has a deadline (a safety net).
  RecordProperty("close_ms", static_cast<int>(took.count()));
  EXPECT_EQ(fs::last_write_time(program.folder() / "bob save b.dat"), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(program.folder()), {}), files_before);
}

INSTANTIATE_TEST_SUITE_P(
    ClosingWays, CloseTest,
    ::testing::Values(
        WindowAction{"CloseButton", [](Client& c, Window w) { c.request_close(w); }},
        WindowAction{"AltF4", [](Client& c, Window) { c.press(XK_F4, {XK_Alt_L}); }},
        WindowAction{"CtrlBreak", [](Client& c, Window) { c.press(XK_Pause, {XK_Control_L}); }},
        WindowAction{"CtrlScrollLock",
                     [](Client& c, Window) { c.press(XK_Scroll_Lock, {XK_Control_L}); }}),
    action_name);

TEST_F(ProgramTest, ClosingDuringTheNamePromptEndsWithStatusZero) {
  ASSERT_TRUE(start_at_prompt());
  client->type("half");
  client->request_close(window);
  const auto status = program.wait_exit(5s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  EXPECT_FALSE(fs::exists(program.folder() / "half save b.dat"));
}

TEST_F(ProgramTest, NoSoundDeviceEndsWith111BeforeAnyWindow) {
  program.set_env("ALSOFT_DRIVERS", "none");
  program.start();
  bool window_seen = false;
  std::optional<int> status;
  wait_until(
      [&] {
        window_seen = window_seen || !client->windows_titled("Untitled").empty();
        status = program.wait_exit(0ms);
        return status.has_value();
      },
      30s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 111);
  EXPECT_FALSE(window_seen);
  const std::string err = program.stderr_text();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

class ProgramWithoutOpenGl : public ProgramFixture {
 protected:
  ProgramWithoutOpenGl() : ProgramFixture({"-extension", "GLX"}) {}
};

TEST_F(ProgramWithoutOpenGl, EndsWithStatusOneBeforeAnyWindow) {
  program.start();
  const auto status = program.wait_exit(30s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 1);
  const std::string err = program.stderr_text();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(ProgramTest, LosingTheDisplayEndsTheProgram) {
  ASSERT_TRUE(start_at_main_screen("bob"));
  client.reset();  // the test's own connection would end the test with the server
  server.stop();
  const auto status = program.wait_exit(10s);
  ASSERT_TRUE(status.has_value()) << "still running without its display";
  EXPECT_EQ(*status, 1);
}

TEST_F(ProgramTest, PauseHaltsTheGameAndTheNextKeyOnlyResumes) {
  ASSERT_TRUE(start_at_prompt());
  // While a line is typed: the key after Pause is lost.
  client->press(XK_Pause);
  client->type("xbob");
  EXPECT_TRUE(reaches(row_is(1, kNamePrompt + " bob"), 10s));
  client->type("\r");
  ASSERT_TRUE(reaches(on_main_screen, 20s));
  // On the main screen: "7" after Pause resumes the game and opens nothing.
  client->press(XK_Pause);
  client->type("7");
  EXPECT_TRUE(stays(on_main_screen, 1s));
  client->type("7");
  EXPECT_TRUE(reaches([](const Page& p) { return p.row(1).rfind("player level:", 0) == 0; }, 10s));
}

void write_short_text_save(const fs::path& folder) {
  std::ofstream(folder / "bob save a.dat", std::ios::binary) << "fire\r\n";
}

TEST_F(ProgramTest, ShortTextSaveShowsErrorBoxesAndYesReachesTheMainScreen) {
  write_short_text_save(program.folder());
  ASSERT_TRUE(start_at_prompt());
  client->type("bob\r");
  std::string first_title;
  int answers = 0;
  Page last;
  // One box per missing field; each is answered Yes (by Y or by Enter) until
  // the main screen shows.
  const bool reached = wait_until(
      [&] {
        const auto boxes = client->windows_titled("Unhandled Error #");
        if (boxes.empty()) {
          const auto page = client->read_page(window);
          if (page) last = *page;
          return page && on_main_screen(*page);
        }
        const auto box = client->find_window(client->title(boxes.front()), 5s);
        if (!box) return false;
        if (first_title.empty()) {
          first_title = client->title(*box);
          // Keys typed at the game window while a box is open do not reach the game.
          client->focus(window);
          client->type("7");
        }
        client->focus(*box);
        client->type(++answers % 2 == 1 ? "y" : "\r");
        return false;
      },
      120s);
  ASSERT_FALSE(first_title.empty()) << "no error box; page:\n" << last.text();
  EXPECT_EQ(first_title, "Unhandled Error #62");
  ASSERT_TRUE(reached) << answers << " answers; page:\n" << last.text();
  EXPECT_TRUE(stays(on_main_screen, 1s));
}

// Beside a save lies a marker the game cannot read as its own: the start
// asks again after every Yes and touches nothing. The README's way out,
// the save's files moved into another folder and then Yes, starts a new
// player and keeps the moved files as they were.
TEST_F(ProgramTest, AnUnreadableMarkerAsksUntilTheSaveFilesAreMovedAway) {
  const fs::path folder = program.folder();
  const std::map<std::string, std::string> laid{
      {"hero save a.dat", "LEATHER\r\n"},
      {"hero save a.dat.pair", "hellgate file pair 2\n1:2\n"},
      {"hero save b.dat", std::string(287, '\x01')}};
  for (const auto& [name, bytes] : laid) std::ofstream(folder / name, std::ios::binary) << bytes;
  const auto files_in = [](const fs::path& where) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(where)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("hero save")) files[name] = testkit::read_file(entry.path());
    }
    return files;
  };
  ASSERT_TRUE(start_at_prompt());
  // Each box is a window of its own, whose id the next box may take again:
  // its end is seen in the root window's notices.
  Display* dpy = client->display();
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
  XSync(dpy, False);
  const auto destroyed = [dpy](Window w) {
    bool gone = false;
    for (XEvent e; XCheckTypedEvent(dpy, DestroyNotify, &e);)
      gone = gone || e.xdestroywindow.window == w;
    return gone;
  };
  client->type("hero\r");
  const auto next_box = [&]() -> std::optional<Window> {
    std::optional<Window> box;
    wait_until(
        [&] {
          const auto boxes = client->windows_titled("Unhandled Error #");
          if (!boxes.empty() && client->viewable(boxes.front())) box = boxes.front();
          return box.has_value();
        },
        20s);
    return box;
  };
  for (int answer = 0; answer < 3; ++answer) {
    const std::optional<Window> box = next_box();
    ASSERT_TRUE(box) << "no box after " << answer << " answers";
    EXPECT_EQ(client->title(*box), "Unhandled Error #54");
    EXPECT_EQ(files_in(folder), laid);
    if (answer == 2) {
      fs::create_directory(folder / "away");
      for (const auto& [name, bytes] : laid) fs::rename(folder / name, folder / "away" / name);
    }
    destroyed(*box);  // earlier notices
    client->focus(*box);
    client->type("y");
    ASSERT_TRUE(wait_until([&] { return destroyed(*box); }, 20s)) << "answer " << answer;
  }
  ASSERT_TRUE(reaches(on_main_screen));
  EXPECT_EQ(files_in(folder / "away"), laid);
  EXPECT_TRUE(client->windows_titled("Unhandled Error #").empty());
}

class ErrorBoxNoTest : public ProgramTest, public ::testing::WithParamInterface<WindowAction> {};

TEST_P(ErrorBoxNoTest, EndsWithStatusZero) {
  write_short_text_save(program.folder());
  ASSERT_TRUE(start_at_prompt());
  client->type("bob\r");
  std::optional<Window> box;
  ASSERT_TRUE(wait_until(
      [&] {
        const auto boxes = client->windows_titled("Unhandled Error #");
        if (!boxes.empty()) box = client->find_window(client->title(boxes.front()), 5s);
        return box.has_value();
      },
      20s));
  client->focus(*box);
  GetParam().act(*client, *box);
  const auto status = program.wait_exit(5s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  // The load held the save; the shutdown let it go.
  EXPECT_EQ(save_folder(), (std::vector<std::string>{"bob save a.dat", "bob save b.dat"}));
}

INSTANTIATE_TEST_SUITE_P(
    AnswersNo, ErrorBoxNoTest,
    ::testing::Values(WindowAction{"KeyN", [](Client& c, Window) { c.type("n"); }},
                      WindowAction{"TabThenEnter", [](Client& c, Window) { c.type("\t\r"); }},
                      // The No button: the right one of two centred at the bottom.
                      WindowAction{"MouseOnNo",
                                   [](Client& c, Window box) {
                                     const auto [width, height] = c.size(box);
                                     c.click(box, width / 2 + 45, height - 28);
                                   }}),
    action_name);

bool has_white(Client& c, Window w, int top, int bottom) {
  XImage* image = XGetImage(c.display(), w, 0, top, 1024, bottom - top, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  bool found = false;
  for (int y = 0; y < bottom - top && !found; ++y) {
    for (int x = 0; x < 1024 && !found; ++x)
      found = (XGetPixel(image, x, y) & 0xFFFFFF) == 0xFFFFFF;
  }
  XDestroyImage(image);
  return found;
}

TEST_F(ProgramTest, AltEnterStepsThroughTheViewsAndFiveTimesReturnsToTheWindow) {
  ASSERT_TRUE(start_at_main_screen("bob"));
  const auto full = std::make_pair(1024, 768);
  // Stretched: the page's first text row fills the top of the screen.
  client->press(XK_Return, {XK_Alt_L});
  ASSERT_TRUE(wait_until([&] { return client->size(window) == full; }, 10s));
  EXPECT_TRUE(wait_until([&] { return has_white(*client, window, 0, 30); }, 5s));
  client->press(XK_Return, {XK_Alt_L});
  client->press(XK_Return, {XK_Alt_L});
  // Aspect kept (1024 x 640): black bars of 64 rows above and below.
  EXPECT_TRUE(wait_until(
      [&] { return !has_white(*client, window, 0, 64) && has_white(*client, window, 64, 90); },
      5s));
  EXPECT_FALSE(has_white(*client, window, 704, 768));
  EXPECT_EQ(client->size(window), full);
  client->press(XK_Return, {XK_Alt_L});
  client->press(XK_Return, {XK_Alt_L});
  EXPECT_TRUE(wait_until([&] { return client->size(window) == std::make_pair(640, 400); }, 10s));
  EXPECT_TRUE(fixed_size(window));
  EXPECT_TRUE(reaches(on_main_screen, 10s));
}

}  // namespace
}  // namespace e2e
