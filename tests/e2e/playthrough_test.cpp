// Play-throughs of the real program under a virtual X server, played as a
// player plays: read the page from the window's pixels, press a key through
// the X server, read again. Fights draw from the real clock, so every choice
// is made from what the page shows, and every loop is bounded.
#include "tests/e2e/program_fixture.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "tests/sound/wav_notes.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Cuts a message short; every menu of the game ignores it.
const std::string kSkip = "0";

// ---- reading the page ------------------------------------------------------------

bool starts_with(const std::string& s, const std::string& prefix) {
  return s.rfind(prefix, 0) == 0;
}

// The numbers of a row in order: "hp: ( 320 / 500 )" gives 320, 500.
std::vector<double> numbers_in(const std::string& text) {
  std::vector<double> numbers;
  const char* s = text.c_str();
  while (*s != '\0') {
    const bool digit = std::isdigit(static_cast<unsigned char>(*s)) != 0;
    const bool sign = *s == '-' && std::isdigit(static_cast<unsigned char>(s[1])) != 0;
    if (digit || sign) {
      char* end = nullptr;
      numbers.push_back(std::strtod(s, &end));
      s = end;
    } else {
      ++s;
    }
  }
  return numbers;
}

double number_after(const Page& p, const std::string& prefix) {
  const int r = row_of(p, prefix);
  const auto n = r != 0 ? numbers_in(p.row(r).substr(prefix.size())) : std::vector<double>{};
  return n.empty() ? -1 : n.front();
}

bool on_portal_screen(const Page& p) {
  return p.row(1) == "enter portal to hell and choose fighting layer" &&
         p.row(7) == "space - back to main screen" && blank_below(p, 7);
}

bool on_stats_screen(const Page& p) {
  return starts_with(p.row(1), "player level:") && p.row(6) == "press any key to continue";
}

bool on_choose_type_screen(const Page& p) {
  return p.row(1) == "====choose type=============" && p.row(11) == "8 - back to main screen" &&
         blank_below(p, 11);
}

bool on_item_screen(const Page& p) {
  return starts_with(p.row(1), "select place in portal") &&
         p.row(15) == "============press space to go to main screen============" &&
         blank_below(p, 15);
}

// The battle screen waiting at its menu.
struct Battle {
  std::string enemy;
  double enemy_ap = 0;
  double hp = 0, mp = 0;
};

std::optional<Battle> battle_menu(const Page& p) {
  const std::string enemy = p.row(1);
  if (!starts_with(enemy, "enemy demon: ") || !starts_with(p.row(2), "player-level:")) return {};
  if (!blank_below(p, row_of(p, "6 - try to take exit portal"))) return {};
  // A long player line goes on in the next row.
  std::string player;
  for (int r = 2; r < row_of(p, "1 - attack"); ++r) player += p.row(r) + " ";
  const auto bar = enemy.find("||");
  const auto e = numbers_in(enemy.substr(bar == std::string::npos ? 0 : bar));
  const auto q = numbers_in(player);
  if (bar == std::string::npos || e.size() != 3 || q.size() != 7) return {};
  // enemy: hp, mp, ap; player: level, hp, max hp, mp, max mp, ap, dp
  return Battle{enemy.substr(13, bar - 13), e[2], q[1], q[3]};
}

bool ghostly(const Battle& b) {
  return b.enemy == "ghost" || b.enemy == "spirit" || b.enemy == "skeleton";
}

// The rows of the stats screen that a save keeps.
std::string stats_of(const Page& p) {
  std::string s;
  for (int r = 1; r <= 5; ++r) s += p.row(r) + "\n";
  return s;
}

// ---- playing ---------------------------------------------------------------------

enum class Outcome { won, lost, escaped, unclear };

const char* name_of(Outcome o) {
  switch (o) {
    case Outcome::won: return "won";
    case Outcome::lost: return "lost";
    case Outcome::escaped: return "escaped";
    case Outcome::unclear: return "unclear";
  }
  return "";
}

// The key to press at the battle menu.
using Tactic = std::function<std::string(const Battle&)>;

// A player at the keyboard and the window: every step reads the page first.
class Player {
 public:
  Player(Client& client, Window window) : client_(client), window_(window) {}

  // The page once it holds still for a moment.
  const Page& look() {
    Page previous;
    bool have = false;
    wait_until(
        [&] {
          const auto p = client_.read_page(window_);
          if (!p) return false;
          const bool still = have && p->text() == previous.text();
          previous = *p;
          have = true;
          return still;
        },
        2s);
    page_ = previous;
    return page_;
  }

  // Presses keys, then waits until the page has left what was seen (a key may
  // end in a page like the last one, so this gives up after a pause's length).
  const Page& press(const std::string& keys) {
    const std::string before = look().text();
    client_.type(keys);
    client_.wait_page(
        window_, [&](const Page& p) { return p.text() != before; }, 7s);
    return look();
  }

  // Waits for a page passing `done`; messages in the way are cut short
  // unless a typed line follows, which would take the key.
  ::testing::AssertionResult reach(const std::function<bool(const Page&)>& done, bool skip = true,
                                   milliseconds timeout = 30s) {
    const auto end = Clock::now() + timeout;
    std::string skipped;
    while (Clock::now() < end) {
      if (done(look())) return ::testing::AssertionSuccess();
      if (skip && page_.text() != skipped) {
        skipped = page_.text();
        client_.type(kSkip);
      }
    }
    return ::testing::AssertionFailure() << "page:\n" << page_.text();
  }

  // Types a line once the page shows its prompt.
  ::testing::AssertionResult answer(const std::string& prompt, const std::string& line) {
    if (!client_.wait_page(
            window_, [&](const Page& p) { return shows_row(p, prompt + "?"); }, 20s, &page_)) {
      return ::testing::AssertionFailure() << "no \"" << prompt << "\"; page:\n" << page_.text();
    }
    client_.type(line + "\r");
    return ::testing::AssertionSuccess();
  }

  // One fight from the main screen to the main screen.
  Outcome fight(int layer, const Tactic& tactic) {
    if (!reach(on_main_screen)) return Outcome::unclear;
    press("5");
    if (!reach(on_portal_screen)) return Outcome::unclear;
    client_.type(std::to_string(layer));
    Outcome outcome = Outcome::unclear;
    std::string acted_on;
    for (int step = 0; step < 400; ++step) {
      client_.wait_page(
          window_, [&](const Page& p) { return p.text() != acted_on; }, 7s);
      const Page& p = look();
      if (on_main_screen(p)) break;
      if (p.row(1) == "enemy is defeated!" && shows(p, "press any key to continue!")) {
        outcome = Outcome::won;
        // Gold and blessings are only told here, not shown.
        EXPECT_TRUE(shows(p, "earned some blessings + !!")) << p.text();
        break;
      }
      if (shows(p, "player was defeated...")) {
        outcome = Outcome::lost;
        break;
      }
      if (shows(p, "got away safely!")) {
        outcome = Outcome::escaped;
        break;
      }
      if (shows(p, "player is hurt by poison!") || shows(p, "you have been poisoned!")) {
        poisoned_ = true;
      }
      acted_on = p.text();
      const auto battle = battle_menu(p);
      client_.type(battle ? tactic(*battle) : kSkip);
    }
    ++fights_[{layer, outcome}];
    last_ = outcome;
    log_ << " " << layer << name_of(outcome)[0];
    EXPECT_TRUE(reach(on_main_screen));
    return outcome;
  }

  // The main screen's blessings.
  double blessings() {
    EXPECT_TRUE(reach(on_main_screen));
    return number_after(page_, "4 - level up | total blessings");
  }

  // The stats screen's rows, back at the main screen.
  std::string stats() {
    EXPECT_TRUE(reach(on_main_screen));
    press("7");
    EXPECT_TRUE(reach(on_stats_screen));
    std::string s = stats_of(page_);
    press(kSkip);
    EXPECT_TRUE(reach(on_main_screen));
    return s;
  }

  // Poison stays after a fight until an antidote cures it.
  bool poisoned() const { return poisoned_; }
  void cured() { poisoned_ = false; }
  Outcome last_fight() const { return last_; }

  const Page& page() const { return page_; }
  // Fights by layer and outcome.
  int fights(int layer, Outcome o) const {
    const auto it = fights_.find({layer, o});
    return it == fights_.end() ? 0 : it->second;
  }
  // Layer and outcome of each fight in order: " 1w 2e 4l ...".
  std::string log() const { return log_.str(); }

 private:
  Client& client_;
  Window window_;
  Page page_;
  std::map<std::pair<int, Outcome>, int> fights_;
  Outcome last_ = Outcome::unclear;
  bool poisoned_ = false;
  std::ostringstream log_;
};

class Playthrough : public ProgramFixture {
 protected:
  // Starts the program and answers the save-name prompt.
  std::unique_ptr<Player> start(const std::string& name) {
    const auto started = start_program();
    EXPECT_TRUE(started);
    if (!started) return nullptr;
    auto player = std::make_unique<Player>(*client, window);
    EXPECT_TRUE(player->answer("enter a save player name", name));
    return player;
  }
};

struct SpellOrder {
  std::string type_key, label, power_prompt, power, name;
  double min_cost, max_cost;  // the cost has a random part
};

// clang-format off
const SpellOrder kSpells[] = {
  // type key, label, power prompt, power, name, cost from, to
  {"3", "attacking", "enter power level (1 - 10000)", "10000", "fire", 95, 105},
  {"1", "healing",   "enter power level (1 - 10000)", "500",   "mend", 10, 20},
  {"7", "confusing", "enter power level (1 - 22)",    "5",     "daze", 55, 65},
};
// clang-format on

// Uses the good in a portal slot from the main screen's item screen and
// comes back; the message it gives must pass `told`.
void use_item(Player& pl, const std::string& slot, const std::function<bool(const Page&)>& told) {
  ASSERT_TRUE(pl.reach(on_main_screen));
  pl.press("6");
  ASSERT_TRUE(pl.reach(on_item_screen));
  pl.press(slot);
  ASSERT_TRUE(pl.reach(told));
  pl.press(" ");
  ASSERT_TRUE(pl.reach(on_main_screen));
}

// An antidote bought into slot e and used at once. A player too tired to
// shop, or who tripped and broke it, tries again after the next fight.
void cure_poison(Player& pl) {
  pl.press("3");
  ASSERT_TRUE(pl.reach([](const Page& p) {
    return on_shop_screen(p) || shows(p, "you are too tired to do business at a shop!");
  }));
  if (!on_shop_screen(pl.page())) return;
  pl.press("z");
  ASSERT_TRUE(pl.reach([](const Page& p) { return on_put_screen(p) || on_main_screen(p); }));
  if (!on_put_screen(pl.page())) return;
  pl.press("e");
  ASSERT_TRUE(pl.reach(on_shop_screen));
  pl.press(" ");
  ASSERT_NO_FATAL_FAILURE(use_item(pl, "e", [](const Page& p) {
    return shows(p, "you have been cured!") || shows(p, "no effect!");
  }));
  pl.cured();
}

std::string number_text(double n) {
  std::ostringstream s;
  s << n;
  return s.str();
}

TEST_F(Playthrough, NewPlayerBuildsShopsFightsLevelsUpSavesAndLoadsBack) {
  const auto began = Clock::now();
  auto player = start("hero");
  ASSERT_TRUE(player);
  Player& pl = *player;
  ASSERT_TRUE(pl.reach(on_main_screen));
  ASSERT_EQ(pl.stats(), "player level: 0\nHP: 500 / 500 /w\nMP: 150 / 150\nAP: 80\nDP: 0\n");

  // The spell workshop: a type, then power, name and position.
  double cost[3] = {};
  for (int i = 0; i < 3; ++i) {
    const SpellOrder& order = kSpells[i];
    SCOPED_TRACE(order.name);
    pl.press("1");
    ASSERT_TRUE(pl.reach(on_choose_type_screen));
    pl.press(order.type_key);
    ASSERT_TRUE(pl.reach([&](const Page& p) {
      return on_choose_type_screen(p) && p.row(9) == "===" + order.label + "=============";
    }));
    pl.press("8");
    ASSERT_TRUE(pl.reach(on_main_screen));
    pl.press("2");
    ASSERT_TRUE(pl.answer(order.power_prompt, order.power));
    ASSERT_TRUE(pl.reach(
        [](const Page& p) { return shows(p, "the magic power cost for this spell is"); }, false));
    cost[i] = number_after(pl.page(), "the magic power cost for this spell is");
    EXPECT_GE(cost[i], order.min_cost);
    EXPECT_LE(cost[i], order.max_cost);
    ASSERT_TRUE(pl.answer("enter name for spell", order.name));
    ASSERT_TRUE(pl.answer("are you sure you want to name it this (y=yes)", "y"));
    ASSERT_TRUE(
        pl.reach([](const Page& p) { return shows(p, "choose position") && shows(p, "3 -"); }));
    pl.press(std::to_string(i + 1));
    ASSERT_TRUE(pl.reach(on_main_screen));
    EXPECT_EQ(pl.page().row(5 + i), "spell " + std::to_string(i + 1) + ":" + order.name + "|type:" +
                                        order.label + " needs: " + number_text(cost[i]) + " MP");
  }

  // The shop: a potion into slot q, an elixir into slot w.
  pl.press("3");
  ASSERT_TRUE(pl.reach(on_shop_screen));
  EXPECT_EQ(number_after(pl.page(), "gold you have:"), 900);
  for (const auto& [good, slot] : {std::pair{"h", "q"}, std::pair{"x", "w"}}) {
    pl.press(good);
    ASSERT_TRUE(pl.reach(on_put_screen));
    pl.press(slot);
    ASSERT_TRUE(pl.reach(on_shop_screen));
  }
  EXPECT_EQ(number_after(pl.page(), "gold you have:"), 900 - 300 - 35);
  pl.press(" ");
  ASSERT_TRUE(pl.reach(on_main_screen));
  pl.press("6");
  ASSERT_TRUE(pl.reach(on_item_screen));
  EXPECT_TRUE(starts_with(pl.page().row(2), "q - POTION ")) << pl.page().text();
  EXPECT_TRUE(starts_with(pl.page().row(3), "w - ELIXIR ")) << pl.page().text();
  pl.press(" ");

  // Layer 1, won by attacking: bare hands while two hits cannot end the
  // player, else the fire spell while the magic lasts. Without it the fight
  // goes on by hand: a defeat restores the magic for the next one.
  const Tactic attacking = [&](const Battle& b) -> std::string {
    if (!ghostly(b) && b.hp > 2 * b.enemy_ap) return "1";
    return b.mp >= cost[0] ? "3" : "1";
  };
  for (int i = 0; i < 12 && pl.fights(1, Outcome::won) == 0; ++i) pl.fight(1, attacking);
  ASSERT_GE(pl.fights(1, Outcome::won), 1) << pl.log();

  // The item screen: the potion restores health up to the maximum.
  const std::string before = pl.stats();
  const auto hp = numbers_in(before.substr(before.find("HP:")));
  ASSERT_GE(hp.size(), 2u) << before;
  ASSERT_NO_FATAL_FAILURE(
      use_item(pl, "q", [](const Page& p) { return shows(p, "health restored!"); }));
  const std::string after = pl.stats();
  EXPECT_TRUE(
      starts_with(after.substr(after.find("HP:")),
                  "HP: " + number_text(std::min(hp[0] + 700, hp[1])) + " / " + number_text(hp[1])))
      << before << after;

  // Escapes: one in three on layer 2 at level 0, always on layer 1.
  const Tactic escaping = [](const Battle&) { return std::string("6"); };
  for (int i = 0; i < 8 && pl.fights(2, Outcome::escaped) + pl.fights(1, Outcome::escaped) == 0;
       ++i) {
    pl.fight(i < 5 ? 2 : 1, escaping);
  }
  EXPECT_GE(pl.fights(2, Outcome::escaped) + pl.fights(1, Outcome::escaped), 1) << pl.log();

  // Blessings: the fire spell wins on layers 3 and 4 while the magic lasts;
  // bare hands lose on layer 4, and a defeat restores the magic. Strong
  // poison would end every later fight before the first move, so it is cured.
  const Tactic charged = [&](const Battle& b) { return std::string(b.mp >= cost[0] ? "3" : "1"); };
  for (int i = 0; i < 120 && pl.blessings() < 40; ++i) {
    if (pl.poisoned()) {
      ASSERT_NO_FATAL_FAILURE(cure_poison(pl));
    }
    const bool layer_3_done = pl.fights(3, Outcome::won) + pl.fights(3, Outcome::lost) > 0;
    pl.fight(!layer_3_done && pl.last_fight() == Outcome::lost ? 3 : 4, charged);
  }
  ASSERT_GE(pl.blessings(), 40) << pl.log();
  EXPECT_GE(pl.fights(4, Outcome::lost), 1) << pl.log();
  EXPECT_GE(pl.fights(4, Outcome::won), 1) << pl.log();

  // Armour from the shop: worn at once, its health joins the maximum. A
  // player put to sleep in a fight wakes with the elixir first.
  pl.press("3");
  ASSERT_TRUE(pl.reach([](const Page& p) {
    return on_shop_screen(p) || shows(p, "you are too tired to do business at a shop!");
  }));
  if (!on_shop_screen(pl.page())) {
    ASSERT_NO_FATAL_FAILURE(
        use_item(pl, "w", [](const Page& p) { return shows(p, "you wake up!"); }));
    pl.press("3");
    ASSERT_TRUE(pl.reach(on_shop_screen));
  }
  const double gold = number_after(pl.page(), "gold you have:");
  ASSERT_GE(gold, 2000);
  pl.press("y");
  ASSERT_TRUE(pl.reach([](const Page& p) { return shows(p, "you put on ARMOR"); }));
  ASSERT_TRUE(pl.reach(on_shop_screen));
  EXPECT_EQ(number_after(pl.page(), "gold you have:"), gold - 2000);
  pl.press(" ");
  const std::string armoured = pl.stats();
  EXPECT_NE(armoured.find(" / 1300 /w ARMOR\n"), std::string::npos) << armoured;

  // Level up with the blessings won.
  pl.press("4");
  ASSERT_TRUE(pl.reach([](const Page& p) {
    return p.row(1) == "level up! to level 1!" && p.row(2) == "press any key to continue";
  }));
  pl.press(kSkip);
  const std::string levelled = pl.stats();
  EXPECT_EQ(levelled,
            "player level: 1\nHP: 1500 / 1500 /w ARMOR\nMP: 180 / 180\nAP: 130\nDP: 30\n");

  // Save with 8; a restart loads the save by its name.
  pl.press("8");
  ASSERT_TRUE(pl.reach([](const Page& p) { return shows(p, "game saved!"); }));
  ASSERT_TRUE(pl.reach(on_main_screen));
  const std::string main_before = pl.page().text();
  const std::string fights = pl.log();
  client->request_close(window);
  ASSERT_EQ(program.wait_exit(10s), 0);
  player = start("hero");
  ASSERT_TRUE(player);
  ASSERT_TRUE(player->reach(on_main_screen));
  EXPECT_EQ(player->page().text(), main_before);
  EXPECT_EQ(player->stats(), levelled);

  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - began);
  RecordProperty("seconds", static_cast<int>(seconds.count()));
  RecordProperty("fights", fights);
  std::cout << "[ fights  ]" << fights << " (" << seconds.count() << " s)\n";
}

// A save pair as the game writes it: 59 text lines ending in CR LF, and
// little-endian floats at their byte positions (counted from 1).
void write_save(const fs::path& folder, const std::string& name,
                const std::vector<std::string>& texts,
                const std::vector<std::pair<long, float>>& numbers) {
  std::ofstream text(folder / (name + " save a.dat"), std::ios::binary);
  for (int line = 0; line < 59; ++line) {
    text << (line < static_cast<int>(texts.size()) ? texts[line] : "") << "\r\n";
  }
  std::string bytes(288, '\0');
  for (const auto& [position, value] : numbers) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes[position - 1 + i] = static_cast<char>(bits >> (8 * i));
  }
  std::ofstream(folder / (name + " save b.dat"), std::ios::binary) << bytes;
}

TEST_F(Playthrough, StrongSaveBeatsSatanToTheEndWithTheTune) {
  // Level 24 with an attack past satan's 65500 health.
  write_save(program.folder(), "victor", {"MANGA ARMOR", "fire", "att", "attacking"},
             {{4, 24},
              {8, 48800},
              {12, 48800},
              {16, 3000},
              {20, 3000},
              {24, 3000},
              {28, 3800},
              {32, 9000},
              {36, 100},
              {152, 1300},
              {156, 70000},
              {256, 54321}});
  const std::string wav = (program.folder() / "elsewhere" / "tune.wav").string();
  const std::string conf = (program.folder() / "elsewhere" / "alsoft.conf").string();
  std::ofstream(conf) << wav_notes::wave_config(wav);
  program.set_env("ALSOFT_DRIVERS", "wave");
  program.set_env("ALSOFT_CONF", conf);

  auto player = start("victor");
  ASSERT_TRUE(player);
  Player& pl = *player;
  ASSERT_TRUE(pl.reach(on_main_screen));
  EXPECT_EQ(pl.page().row(5), "spell 1:fire|type:attacking needs: 100 MP");
  EXPECT_EQ(pl.stats(),
            "player level: 24\nHP: 48800 / 48800 /w MANGA ARMOR\nMP: 3000 / 3000\n"
            "AP: 70000\nDP: 3000\n");
  pl.press("5");
  ASSERT_TRUE(pl.reach(on_portal_screen));
  pl.press("5");
  ASSERT_TRUE(pl.reach([](const Page& p) { return battle_menu(p).has_value(); }));
  EXPECT_EQ(pl.page().row(1), "enemy demon: satan|| hp: 65500 | mp: 1200 | ap: 7000");
  // No key may cut the messages short now: the closing question would take it.
  pl.press("1");
  const auto closing = [](const Page& p) {
    return p.row(1) == "you have defeated satan! peace is restored on heaven and earth!!" &&
           p.row(2) == "THE END :)";
  };
  ASSERT_TRUE(pl.reach([&](const Page& p) { return closing(p) && p.row(3) == "?"; }, false, 60s));
  EXPECT_EQ(pl.page().at(3, 2).character, ' ');
  client->type("7\r");
  ASSERT_TRUE(pl.reach(
      [&](const Page& p) { return closing(p) && p.row(25) == "Press any key to continue"; }, false,
      20s));
  EXPECT_EQ(pl.page().row(3), "? 7");

  // The tune has sounded to its end before the key ends the program.
  const auto tune_recorded = [&] {
    const auto left = wav_notes::read_left_channel(wav);
    const auto notes = wav_notes::find_notes(left);
    return notes.size() == 19 && left.size() > notes.back().end + wav_notes::kRateHz / 4;
  };
  EXPECT_TRUE(wait_until(tune_recorded, 20s));
  client->type(" ");
  EXPECT_EQ(program.wait_exit(10s), 0);

  EXPECT_EQ(wav_notes::tune_faults(wav_notes::find_notes(wav_notes::read_left_channel(wav))), "");
}

}  // namespace
}  // namespace e2e
