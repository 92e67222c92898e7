// The main screen, its key loop and store rebuild timer, and the stats screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/main_screen.h"
#include "game/screens.h"
#include "tests/support/game_driver.h"

namespace {

using testkit::GameDriver;

// Rows 1 to 16 as the main screen prints them with no spell named and zero blessings. Entries 7
// onward (the divider after spell 3 through "8 - save game") are reused as the tail once long
// spell names have moved it down.
const std::vector<std::string> kEmptyMenu = {
    "create 3 spells",
    "1 - choose type",
    "2 - choose power and build spell",
    "=======================================",
    "spell 1:|type: needs: 0 MP",
    "spell 2:|type: needs: 0 MP",
    "spell 3:|type: needs: 0 MP",
    "=======================================",
    "3 - go to shop",
    "4 - level up | total blessings 0",
    "=======================================",
    "---------------------------------------",
    "5 - start battle",
    "========6 - check or use items=========",
    "========7 - check other stats==========",
    "8 - save game",
};

// Collects the trimmed rows first through last, both included, so rows(d, 1, 16) gives sixteen
// strings to compare with kEmptyMenu.
std::vector<std::string> rows(const GameDriver& d, int first, int last) {
  std::vector<std::string> out;
  for (int r = first; r <= last; ++r) out.push_back(d.row_trimmed(r));
  return out;
}

TEST(MainScreen, EmptyStateShowsTheSixteenMenuLines) {
  GameDriver d;
  // Foreground 4 on background 3 is set before the screen starts. The checks of 15 on 0 below can
  // then only pass if main_screen sets its own colours rather than keeping these.
  d.runtime().set_color(4, 3);  // as a hazy shop screen leaves them
  d.start_at({game::main_screen});
  EXPECT_EQ(rows(d, 1, 16), kEmptyMenu);
  EXPECT_EQ(d.row_trimmed(17), "");
  // After the sixteen menu lines the cursor waits at the start of row 17, which the check above
  // shows is blank.
  EXPECT_EQ(d.page().cursor_row, 17);
  EXPECT_EQ(d.page().cursor_column, 1);
  // Rows 1, 16 and 24 are sampled. Row 24 lies below the menu, so its background of 0 shows the
  // page was blanked in the new colours, not only the printed rows.
  for (int r : {1, 16, 24}) {
    EXPECT_EQ(d.foreground(r, 1), 15) << "row " << r;
    EXPECT_EQ(d.background(r, 80), 0) << "row " << r;
  }
  EXPECT_EQ(d.page().foreground, 15);
  EXPECT_EQ(d.page().background, 0);
}

TEST(MainScreen, SpellLinesAndBlessings) {
  GameDriver d;
  // Only the third field (type text) and the fifth (MP cost) appear on the spell line. 45 prints
  // as " 45", giving "needs: 45", while the -2.5 below has its minus sign where the blank would
  // be, giving "needs:-2.5".
  d.state.spells[0] = {"fire", "att", "attacking", 300, 45};
  d.state.spells[2] = {"", "hea", "healing", 0, -2.5f};
  // A seven-digit count still prints in fixed form, since the number text keeps up to seven
  // significant digits before switching to exponent form.
  d.state.player.blessings = 1234567;
  d.start_at({game::main_screen});
  EXPECT_EQ(d.row_trimmed(5), "spell 1:fire|type:attacking needs: 45 MP");
  EXPECT_EQ(d.row_trimmed(6), "spell 2:|type: needs: 0 MP");
  EXPECT_EQ(d.row_trimmed(7), "spell 3:|type:healing needs:-2.5 MP");
  EXPECT_EQ(d.row_trimmed(10), "4 - level up | total blessings 1234567");
}

TEST(MainScreen, LongSpellNamesPushLaterLinesDown) {
  GameDriver d;
  d.state.spells[0].name = std::string(75, 'a');   // "spell 1:" fits, the name does not
  d.state.spells[1].name = std::string(100, 'b');  // longer than a row: wraps
  d.start_at({game::main_screen});
  // "spell 1:" ends at column 8, so the name would start at column 9. 9 + 75 - 1 = 83 is past
  // column 80, so the whole name moves to row 6 instead of being split.
  EXPECT_EQ(d.row_trimmed(5), "spell 1:");
  EXPECT_EQ(d.row_trimmed(6), std::string(75, 'a'));
  EXPECT_EQ(d.row_trimmed(7), "|type: needs: 0 MP");
  // 100 bytes fit no row, so the name starts at column 1 of row 9, fills 80 columns and wraps its
  // last 20 onto row 10, followed by the type text.
  EXPECT_EQ(d.row_trimmed(8), "spell 2:");
  EXPECT_EQ(d.row_trimmed(9), std::string(80, 'b'));
  EXPECT_EQ(d.row_trimmed(10), std::string(20, 'b') + "|type: needs: 0 MP");
  EXPECT_EQ(d.row_trimmed(11), "spell 3:|type: needs: 0 MP");
  // The spell lines now take rows 5 to 11 instead of 5 to 7, so the menu tail moves from rows 8 to
  // 16 down four rows to 12 to 20. The cursor moves from 17 to 21.
  const std::vector<std::string> tail(kEmptyMenu.begin() + 7, kEmptyMenu.end());
  EXPECT_EQ(rows(d, 12, 20), tail);
  EXPECT_EQ(d.page().cursor_row, 21);
}

TEST(MainScreen, KeysTypedBeforehandAreDispatched) {
  GameDriver d;
  console::KeyEvent seven;
  seven.key = console::Key::character;
  seven.character = '7';
  // The key is buffered before the game starts. main_screen's first poll finds it and dispatches
  // it, so the stats screen is showing by the time start_at returns.
  d.runtime().key_down(seven);
  d.start_at({game::main_screen});
  EXPECT_EQ(d.row_trimmed(1), "player level: 0");
  EXPECT_EQ(d.state.key, "7");
}

// Runs only the key loop and records the screen it hands over to.
struct LoopRun {
  // Each LoopRun owns a fresh driver and state, so each dispatch case starts with an empty key
  // buffer.
  GameDriver d;
  game::Screen next{};
  bool returned = false;
  void start() {
    // The game body calls main_key_loop alone and stores the Screen it returns. The returned
    // screen is never run, so the test can compare its function pointer.
    d.start([this](console::Runtime& rt) {
      game::Game g{d.state, rt};
      next = game::main_key_loop(g);
      returned = true;
    });
  }
};

TEST(MainKeyLoop, DispatchTable) {
  struct Case {
    char key;
    game::Screen::Fn next;
  };
  // Each digit 1 to 8 maps to exactly one screen function. Every other key tried below leaves the
  // loop polling.
  const Case cases[] = {
      {'1', game::choose_spell_type}, {'2', game::check_spell_type}, {'3', game::shop_gate},
      {'4', game::level_up},          {'5', game::hell_portal},      {'6', game::item_screen},
      {'7', game::stats_screen},      {'8', game::save_game},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("key ") + c.key);
    LoopRun run;
    run.start();
    // Keys of no meaning here keep the loop polling.
    run.d.type("09aQ ,\r\x1b");
    // An arrow reads as a two-byte key and a lone Shift adds no key; neither matches a digit, so
    // returned must still be false.
    run.d.press_key(console::Key::up);
    run.d.press_key(console::Key::f1);
    run.d.press_shift();
    EXPECT_FALSE(run.returned);
    // The digit is read, ends the loop, and stays in state.key as a one-byte string.
    run.d.press(c.key);
    ASSERT_TRUE(run.d.finished());
    EXPECT_TRUE(run.returned);
    EXPECT_EQ(run.next.run, c.next);
    EXPECT_EQ(run.d.state.key, std::string(1, c.key));
  }
}

// Read from the cases: only store_demolished == 1 counts passes. The 2000th pass resets ticks to 0
// and adds 1 to progress, and a progress of exactly 100 rebuilds the store.
TEST(StoreRebuild, TickSteps) {
  struct Case {
    const char* name;
    game::StoreState before;
    float demolished, progress, ticks;  // after one tick
  };
  auto store = [](float demolished, float progress, float ticks) {
    game::StoreState s;
    s.store_demolished = demolished;
    s.store_rebuild_progress = progress;
    s.store_rebuild_ticks = ticks;
    return s;
  };
  // Trace "the 100th step rebuilds": ticks 1999 becomes 2000, so ticks goes to 0 and progress 99
  // becomes 100; that equals 100, so demolished and progress drop to 0. In "progress 100 loaded",
  // ticks 0 only becomes 1, progress is already 100, and the rebuild leaves ticks at 1. 150
  // becomes 151 and 99.5 becomes 100.5; neither ever equals 100 exactly.
  const Case cases[] = {
      {"whole store: nothing", store(0, 5, 7), 0, 5, 7},
      {"demolished flag 2: nothing", store(2, 5, 7), 2, 5, 7},
      {"counts a pass", store(1, 5, 7), 1, 5, 8},
      {"2000th pass completes a step", store(1, 5, 1999), 1, 6, 0},
      {"the 100th step rebuilds", store(1, 99, 1999), 0, 0, 0},
      {"progress 100 loaded: rebuilt on the next pass", store(1, 100, 0), 0, 0, 1},
      {"progress past 100 never ends", store(1, 150, 1999), 1, 151, 0},
      {"progress not whole never ends", store(1, 99.5f, 1999), 1, 100.5f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game::StoreState s = c.before;
    game::store_rebuild_tick(s);
    EXPECT_EQ(s.store_demolished, c.demolished);
    EXPECT_EQ(s.store_rebuild_progress, c.progress);
    EXPECT_EQ(s.store_rebuild_ticks, c.ticks);
  }
}

TEST(StoreRebuild, HundredStepsOfTwoThousandPassesRebuildTheStore) {
  LoopRun run;
  run.d.state.store.store_demolished = 1;
  run.start();
  // start() ran the loop until it first blocked, so some passes were already counted. That count
  // is subtracted from the budget below.
  const float ticks = run.d.state.store.store_rebuild_ticks;
  EXPECT_GT(ticks, 0);
  EXPECT_EQ(run.d.state.store.store_demolished, 1);
  // Short of the last pass: still demolished.
  run.d.clock().allow_free_polls(100 * 2000 - 10 - static_cast<long>(ticks));
  run.d.settle();
  EXPECT_EQ(run.d.state.store.store_demolished, 1);
  EXPECT_EQ(run.d.state.store.store_rebuild_progress, 99);
  // 20 more passes cover the last 10. Ticks ends at 0 because the rebuild came on a 2000th pass,
  // and later passes with demolished 0 count nothing.
  run.d.clock().allow_free_polls(20);
  run.d.settle();
  EXPECT_EQ(run.d.state.store.store_demolished, 0);
  EXPECT_EQ(run.d.state.store.store_rebuild_progress, 0);
  EXPECT_EQ(run.d.state.store.store_rebuild_ticks, 0);
  // The rebuild happens inside the polling; it does not end the key loop.
  EXPECT_FALSE(run.returned);
}

// The stats screen waits for any key with no time limit, and that key goes back to the main
// screen's dispatch rather than being used up.
TEST(StatsScreen, ShowsStatsWaitsAndLeavesTheKeyForTheMainScreen) {
  GameDriver d;
  game::PlayerState& p = d.state.player;
  p.level = 3;
  p.hp = 1234.5f;
  p.max_hp = 2200;
  p.mp = 0;
  p.max_mp = 230;
  p.attack_power = 310;
  p.defense_power = -1;
  p.armor_name = "MITHRIL ARMOUR";
  p.gold = 777;
  d.start_at({game::main_screen});
  d.press('7');
  // Non-negative numbers print with a leading blank ("level: 3", "HP: 1234.5"); -1 puts its sign
  // in the blank's place, giving "DP:-1". Row 7 is blank.
  const std::vector<std::string> expected = {
      "player level: 3",
      "HP: 1234.5 / 2200 /w MITHRIL ARMOUR",
      "MP: 0 / 230",
      "AP: 310",
      "DP:-1",
      "press any key to continue",
      "",
  };
  EXPECT_EQ(rows(d, 1, 7), expected);
  EXPECT_EQ(d.foreground(1, 1), 15);
  d.advance_ms(600000);  // no time limit
  EXPECT_EQ(d.row_trimmed(1), "player level: 3");
  d.press('7');  // the key ends the wait and is dispatched again
  EXPECT_EQ(rows(d, 1, 7), expected);
  d.press_shift();  // adds no key: only the menu
  EXPECT_EQ(d.row_trimmed(1), "create 3 spells");
  // 'q' matches no dispatch entry, so the menu stays up.
  d.press('q');
  EXPECT_EQ(d.row_trimmed(1), "create 3 spells");
}

}  // namespace
