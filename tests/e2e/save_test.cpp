// A save under stress in the real program: the window closed, the X server
// lost, or the process killed while the save flushes its files. Flushing is
// slowed or held by a preloaded library so that the test can act in the middle.
#include "tests/e2e/program_fixture.h"

#include <signal.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <sstream>
#include <thread>

#include "tests/support/file_bytes.h"

#include <X11/keysym.h>

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testkit::float_at;

const std::vector<std::string> kPair{"hero save a.dat", "hero save b.dat"};

// What a pair of save files holds that a purchase changes.
struct PairView {
  float gold = 0;
  int elixirs = 0;  // lines of the text file naming one
  bool operator==(const PairView&) const = default;
};

std::ostream& operator<<(std::ostream& os, const PairView& v) {
  return os << "gold " << v.gold << ", " << v.elixirs << " elixirs";
}

class SaveTest : public ProgramFixture {
 protected:
  explicit SaveTest(std::vector<std::string> server_args = {})
      : ProgramFixture(std::move(server_args)) {
    program.set_env("LD_PRELOAD", SLOW_SYNC_LIBRARY);
    program.set_env("SLOW_SYNC_MS", "300");
    program.set_env("SLOW_SYNC_GATE", gate.string());
  }

  // While the gate is closed, every flush of a save waits.
  void close_gate() const { testkit::write_file(gate.string(), ""); }
  void open_gate() const { fs::remove(gate); }

  // Key 8, and the wait until the save has begun to write its new files.
  ::testing::AssertionResult begin_save() {
    client->type("8");
    if (wait_until([&] { return fs::exists(program.folder() / (kPair[0] + ".new")); }, 10s)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the save did not begin";
  }

  PairView pair_view() const {
    PairView v;
    const std::string binary = folder_file(kPair[1]);
    if (binary.size() >= 259) v.gold = float_at(binary, 256);
    std::istringstream text(folder_file(kPair[0]));
    for (std::string line; std::getline(text, line);) v.elixirs += line == "ELIXIR\r";
    return v;
  }

  // A new player's first save, whole: 59 empty lines and 900 gold.
  void expect_first_save_whole() const {
    EXPECT_EQ(save_folder(), kPair);
    std::string empty_lines;
    for (int i = 0; i < 59; ++i) empty_lines += "\r\n";
    EXPECT_EQ(folder_file(kPair[0]), empty_lines);
    const std::string binary = folder_file(kPair[1]);
    ASSERT_EQ(binary.size(), 287u);
    EXPECT_EQ(float_at(binary, 256), 900.0f);
  }

  const fs::path gate = program.folder() / "elsewhere" / "sync-gate";
};

TEST_F(SaveTest, ClosingTheWindowLetsTheSaveFinishThenEndsWithStatusZero) {
  ASSERT_TRUE(start_at_main_screen("hero"));
  ASSERT_TRUE(begin_save());
  client->request_close(window);
  const auto status = program.wait_exit(20s);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(*status, 0) << program.stderr_text();
  expect_first_save_whole();
}

// Freeglut destroys the window on the close message and runs the timers that
// are due in the same pass: the redraw timer then takes a queued Alt+Enter and
// presents the new view, with no window left to act on. The parameter is the
// Alt+Enters pressed before the save: from the window view the step resizes
// the window, from a full-screen view it only asks for the present.
class CloseWithRedrawDueTest : public SaveTest, public ::testing::WithParamInterface<int> {
 protected:
  CloseWithRedrawDueTest() {
    program.set_env("LD_PRELOAD", std::string(SLOW_SYNC_LIBRARY) + " " + WINDOW_HOLD_LIBRARY);
    program.set_env("WINDOW_HOLD_FILE", hold.string());
  }

  // While it exists, the window thread stops with its redraw timer due.
  const fs::path hold = program.folder() / "elsewhere" / "window-hold";
};

TEST_P(CloseWithRedrawDueTest, LetsTheSaveFinishThenEndsWithStatusZero) {
  ASSERT_TRUE(start_at_main_screen("hero"));
  for (int i = 0; i < GetParam(); ++i) client->press(XK_Return, {XK_Alt_L});
  close_gate();
  ASSERT_TRUE(begin_save());
  // The window thread stops with its redraw timer due; the key and the close
  // request reach the program meanwhile (the second round trip lets the
  // server send out what the first one queued for it).
  testkit::write_file(hold.string(), "");
  ASSERT_TRUE(wait_until([&] { return fs::exists(hold.string() + ".held"); }, 20s))
      << "the window thread never stopped";
  client->press(XK_Return, {XK_Alt_L});
  client->request_close(window);
  XSync(client->display(), False);
  XSync(client->display(), False);
  fs::remove(hold);
  ASSERT_TRUE(wait_until([&] { return !client->exists(window); }, 20s)) << "the window stays";
  ASSERT_TRUE(fs::exists(program.folder() / (kPair[0] + ".new"))) << "the save is over";
  open_gate();
  const auto status = program.wait_exit(20s);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(*status, 0) << program.stderr_text();
  expect_first_save_whole();
}

INSTANTIATE_TEST_SUITE_P(Views, CloseWithRedrawDueTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 0 ? "FromTheWindowView" : "FromAFullScreenView";
                         });

TEST_F(SaveTest, LosingTheXServerLetsTheSaveFinishThenEndsWithStatusOne) {
  ASSERT_TRUE(start_at_main_screen("hero"));
  ASSERT_TRUE(begin_save());
  client.reset();  // the test's own connection would end the test with the server
  server.stop();
  const auto status = program.wait_exit(20s);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(*status, 1) << program.stderr_text();
  expect_first_save_whole();
}

// Each round buys an elixir, saves, and kills the program a little later
// into the save than the round before; the next start must find one whole
// pair, the one before the round or the one after it, and nothing else.
TEST_F(SaveTest, KilledAtAnyMomentOfASaveTheNextStartLoadsOneWholePair) {
  // The first round is killed while the save's first flush waits at the
  // gate, the last one once the save is over: each way is seen for sure.
  constexpr milliseconds kAtGate{-1}, kOver{-2};
  const std::vector<std::pair<const char*, milliseconds>> rounds{
      {"q", kAtGate}, {"w", 450ms}, {"e", 1000ms}, {"r", 1300ms}, {"t", 1550ms}, {"y", kOver}};
  ASSERT_TRUE(start_at_main_screen("hero"));
  int old_seen = 0, new_seen = 0;
  for (const auto& [slot, delay] : rounds) {
    SCOPED_TRACE(std::string("slot ") + slot);
    const PairView before = pair_view();
    const bool had_text = fs::exists(program.folder() / kPair[0]);
    client->type("3");
    ASSERT_TRUE(reaches(on_shop_screen));
    client->type("x");
    ASSERT_TRUE(reaches(on_put_screen));
    client->type(slot);
    ASSERT_TRUE(reaches(on_shop_screen));
    client->type(" ");
    ASSERT_TRUE(reaches(on_main_screen));
    if (delay == kAtGate) close_gate();
    ASSERT_TRUE(begin_save());
    if (delay == kOver) {
      ASSERT_TRUE(reaches([](const Page& p) { return shows_row(p, "game saved!"); }));
    } else if (delay > 0ms) {
      std::this_thread::sleep_for(delay);
    }
    program.signal(SIGKILL);
    ASSERT_EQ(program.wait_exit(10s), -SIGKILL);
    open_gate();
    const std::vector<std::string> left = save_folder();
    std::string names;
    for (const std::string& name : left) names += " [" + name + "]";
    const std::string when = delay == kAtGate ? "at the first flush"
                             : delay == kOver ? "after the save"
                                              : std::to_string(delay.count()) + " ms into the save";
    std::printf("killed %s:%s\n", when.c_str(), names.c_str());

    ASSERT_TRUE(start_at_main_screen("hero"));
    const PairView after = pair_view();
    const PairView saved{before.gold - 35, before.elixirs + 1};
    if (after == saved) {
      ++new_seen;
      EXPECT_EQ(save_folder(), kPair);
    } else {
      ++old_seen;
      EXPECT_EQ(after, before);
      EXPECT_EQ(save_folder(), had_text ? kPair : std::vector<std::string>{kPair[1]});
      // A round that saved nothing leaves the next one to go on from here.
    }
  }
  RecordProperty("old_pairs", old_seen);
  RecordProperty("new_pairs", new_seen);
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
}

// Two copies of the program on one save: the second one's window, the other
// "Untitled" than the first one's. Side by side on a wide screen, so that
// the pixels of each can be read.
class TwoCopiesTest : public SaveTest {
 protected:
  TwoCopiesTest() : SaveTest({"-screen", "0", "1400x900x24"}) {}

  void use(Window w) { client->focus(w); }

  ::testing::AssertionResult start_second() {
    second.start();
    if (!wait_until(
            [&] {
              for (const Window w : client->windows_titled("Untitled")) {
                if (w != window && client->title(w) == "Untitled") second_window = w;
              }
              return second_window != 0;
            },
            30s)) {
      return ::testing::AssertionFailure() << "no second window: " << second.stderr_text();
    }
    XMoveWindow(client->display(), window, 0, 0);
    XMoveWindow(client->display(), second_window, 720, 0);
    XSync(client->display(), False);
    auto r = reaches(row_is(1, kNamePrompt), 20s, second_window);
    use(second_window);
    return r;
  }

  // The second copy's page reaches `done`; the boxes it shows on the way
  // (the first one holds the files for too long) are answered Yes.
  ::testing::AssertionResult second_reaches(const std::function<bool(const Page&)>& done,
                                            std::vector<std::string>* boxes) {
    Page last;
    std::string stuck;
    const bool reached = wait_until(
        [&] {
          const auto open = client->windows_titled("Unhandled Error #");
          if (!open.empty()) {
            boxes->push_back(client->title(open.front()));
            if (!answer_yes(open.front())) stuck = boxes->back();
            return !stuck.empty();
          }
          const auto page = client->read_page(second_window);
          if (page) last = *page;
          return page && done(*page);
        },
        30s);
    if (reached && stuck.empty()) return ::testing::AssertionSuccess();
    if (!stuck.empty()) return ::testing::AssertionFailure() << "the box stays: " << stuck;
    return ::testing::AssertionFailure() << "second page:\n" << last.text();
  }

  // Yes to a box once it is shown (a key sent before would go elsewhere),
  // and the wait until it is gone; false when it stays.
  bool answer_yes(Window box) {
    if (!wait_until([&] { return client->viewable(box); }, 20s)) return false;
    use(box);
    client->type("y");
    const bool gone = wait_until([&] { return !client->exists(box); }, 20s);
    use(second_window);
    return gone;
  }

  // Buys an elixir in the first copy, back to its main screen.
  ::testing::AssertionResult buy_elixir() {
    use(window);
    client->type("3");
    if (auto r = reaches(on_shop_screen); !r) return r;
    client->type("x");
    if (auto r = reaches(on_put_screen); !r) return r;
    client->type("q");
    if (auto r = reaches(on_shop_screen); !r) return r;
    client->type(" ");
    return reaches(on_main_screen);
  }

  Program second{server.display_name(), program};
  Window second_window = 0;
};

// The second copy starts while the first one writes its save: it waits for
// the save to be over, then loads the new pair (a save of what it loaded
// changes nothing) and leaves nothing behind.
TEST_F(TwoCopiesTest, AStartDuringASaveWaitsThenLoadsTheNewPair) {
  ASSERT_TRUE(start_at_main_screen("hero"));
  ASSERT_TRUE(buy_elixir());
  const PairView saved{900 - 35, 1};
  close_gate();
  ASSERT_TRUE(begin_save());
  ASSERT_TRUE(start_second());
  client->type("hero\r");
  open_gate();
  // The first copy's message is read while it shows, the second copy waiting
  // for the files or already past them.
  EXPECT_TRUE(reaches([](const Page& p) { return shows_row(p, "game saved!"); }));
  std::vector<std::string> boxes;
  ASSERT_TRUE(second_reaches(on_main_screen, &boxes));
  EXPECT_EQ(pair_view(), saved);
  EXPECT_EQ(save_folder(), kPair);
  use(second_window);
  client->type("8");
  ASSERT_TRUE(second_reaches([](const Page& p) { return shows_row(p, "game saved!"); }, &boxes));
  EXPECT_EQ(pair_view(), saved);
  EXPECT_EQ(save_folder(), kPair);
  // Boxes only when the first copy's save outlasted a wait.
  for (const std::string& box : boxes) EXPECT_EQ(box, "Unhandled Error #70");
}

// The second copy saves while the first one's save is held at a flush: it
// gives up after its wait with a box and "game not saved!", touching none of
// the first one's files, and the first one's save ends whole.
TEST_F(TwoCopiesTest, ASaveDuringALongSaveGivesUpAndTouchesNothing) {
  ASSERT_TRUE(start_at_main_screen("hero"));
  ASSERT_TRUE(start_second());
  client->type("hero\r");
  std::vector<std::string> boxes;
  ASSERT_TRUE(second_reaches(on_main_screen, &boxes));
  EXPECT_EQ(boxes, std::vector<std::string>{});
  ASSERT_TRUE(buy_elixir());
  close_gate();
  ASSERT_TRUE(begin_save());
  use(second_window);
  client->type("8");
  ASSERT_TRUE(
      second_reaches([](const Page& p) { return shows_row(p, "game not saved!"); }, &boxes));
  EXPECT_EQ(boxes, std::vector<std::string>{"Unhandled Error #70"});
  open_gate();
  EXPECT_TRUE(reaches([](const Page& p) { return shows_row(p, "game saved!"); }, 30s));
  EXPECT_EQ(pair_view(), (PairView{900 - 35, 1}));
  EXPECT_EQ(save_folder(), kPair);
}

// A folder whose file system takes no locks (a network share without its
// lock service): every lock of the save's files fails with ENOLCK.
class NoLocksTest : public SaveTest {
 protected:
  NoLocksTest() {
    program.set_env("LD_PRELOAD", LOCK_FAILS_LIBRARY);
    program.set_env("LOCK_FAILS_ERRNO", std::to_string(ENOLCK));
    program.set_env("LOCK_FAILS_SIGN", lock_failed.string());
  }

  // The page reaches `done` with no error box shown on the way.
  ::testing::AssertionResult reaches_with_no_box(const PageTest& done) {
    Page last;
    std::string box;
    const bool reached = wait_until(
        [&] {
          const auto boxes = client->windows_titled("Unhandled Error #");
          if (!boxes.empty()) box = client->title(boxes.front());
          const auto page = client->read_page(window);
          if (page) last = *page;
          return !box.empty() || (page && done(*page));
        },
        20s);
    if (!box.empty()) return ::testing::AssertionFailure() << "box \"" << box << "\" shown";
    if (reached) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "page:\n" << last.text();
  }

  // Created by the preloaded library each time it fails a lock.
  const fs::path lock_failed = program.folder() / "elsewhere" / "lock-failed";
};

TEST_F(NoLocksTest, AStartLoadsTheSaveAndKey8SavesWithNoBox) {
  std::string lines;
  for (int i = 0; i < 59; ++i) lines += "\r\n";
  std::string binary(287, '\0');
  const auto gold = std::bit_cast<std::uint32_t>(1234.0f);
  for (int i = 0; i < 4; ++i) binary[255 + i] = static_cast<char>((gold >> (8 * i)) & 0xFF);
  testkit::write_file((program.folder() / kPair[0]).string(), lines);
  testkit::write_file((program.folder() / kPair[1]).string(), binary);
  ASSERT_EQ(pair_view(), (PairView{1234, 0}));

  ASSERT_TRUE(start_at_prompt());
  client->type("hero\r");
  ASSERT_TRUE(reaches_with_no_box(on_main_screen));
  EXPECT_TRUE(fs::exists(lock_failed)) << "no lock failed during the start";
  EXPECT_EQ(save_folder(), kPair);
  // The loaded gold, spent on an elixir that only a written save keeps.
  client->type("3");
  ASSERT_TRUE(reaches_with_no_box(
      [](const Page& p) { return on_shop_screen(p) && shows_row(p, "gold you have: 1234"); }));
  client->type("x");
  ASSERT_TRUE(reaches_with_no_box(on_put_screen));
  client->type("q");
  ASSERT_TRUE(reaches_with_no_box(on_shop_screen));
  client->type(" ");
  ASSERT_TRUE(reaches_with_no_box(on_main_screen));

  fs::remove(lock_failed);
  client->type("8");
  ASSERT_TRUE(reaches_with_no_box(row_is(17, "game saved!")));
  EXPECT_TRUE(fs::exists(lock_failed)) << "no lock failed during the save";
  EXPECT_EQ(pair_view(), (PairView{1234 - 35, 1}));
  EXPECT_EQ(save_folder(), kPair);
}

// Key 8 to "game saved!" on the window, with the files flushed at the
// device's own speed.
TEST_F(SaveTest, SaveTimeFromKeyToMessage) {
  program.set_env("SLOW_SYNC_MS", "0");
  ASSERT_TRUE(start_at_main_screen("hero"));
  const auto pressed = Clock::now();
  client->type("8");
  ASSERT_TRUE(reaches([](const Page& p) { return shows_row(p, "game saved!"); }, 10s));
  const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - pressed);
  RecordProperty("save_ms", static_cast<int>(took.count()));
  std::printf("key 8 to \"game saved!\": %lld ms\n", static_cast<long long>(took.count()));
  EXPECT_LT(took, 3s);
}

}  // namespace
}  // namespace e2e
