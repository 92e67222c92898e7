// Start-up, new game, load and save through the whole game procedure, with
// real save files in a temporary program folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/step_numbers.h"
#include "game/screens.h"
#include "tests/support/file_bytes.h"
#include "tests/support/game_driver.h"

namespace {

using testkit::GameDriver;
using testkit::TempFolder;

using testkit::float_at;
using testkit::folder_entries;
using testkit::read_file;
using testkit::write_file;

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

void put_float(std::string& bytes, long position, float value) {
  const std::uint32_t b = bits(value);
  for (int i = 0; i < 4; ++i)
    bytes[static_cast<std::size_t>(position - 1 + i)] = static_cast<char>(b >> (8 * i));
}

void name_save(game::GameState& s, const std::string& name) {
  s.save_files = {name, name + " save a.dat", name + " save b.dat"};
}

// The line of the one statement of a game source file that begins with
// `statement`.
unsigned line_of(const std::string& file, const std::string& statement) {
  std::ifstream in(std::string(HELLGATE_SOURCE_DIR) + "/" + file);
  std::vector<unsigned> lines;
  unsigned number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    const std::size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos && line.compare(start, statement.size(), statement) == 0) {
      lines.push_back(number);
    }
  }
  EXPECT_EQ(lines.size(), 1u) << statement << " in " << file;
  return lines.empty() ? 0 : lines[0];
}

std::string error_box_text(unsigned step, const std::string& message) {
  return "Line: " + std::to_string(step) + " (in main module)\n" + message + "\nContinue?";
}

// The steps of statements of the save files' source in the order they run,
// each named by how its line begins; a loop's statements pass by pass.
struct SaveFileSteps {
  const std::string file = "game/save_files.cpp";
  std::vector<unsigned> steps;

  SaveFileSteps& add(const char* statement) {
    steps.push_back(console::step_number(game::kSourceFiles, file, line_of(file, statement)));
    return *this;
  }
  SaveFileSteps& add_loop(const char* head, int passes,
                          const std::vector<const char*>& statements) {
    const console::Runtime::Loc loop{file.c_str(), line_of(file, head)};
    for (int pass = 0; pass < passes; ++pass) {
      for (const char* statement : statements) {
        steps.push_back(loop.pass(pass, line_of(file, statement)).step(game::kSourceFiles));
      }
    }
    return *this;
  }
  // The box of each step, all failing with `message`.
  std::vector<std::string> boxes(const std::string& message) const {
    std::vector<std::string> texts;
    for (unsigned step : steps) texts.push_back(error_box_text(step, message));
    return texts;
  }
};

// The steps the boxes name rise box by box from box `first` (counted from 0).
void expect_rising_steps(const std::vector<std::string>& texts, std::size_t first = 0) {
  const auto step = [](const std::string& text) { return std::stoul(text.substr(6)); };
  for (std::size_t k = first + 1; k < texts.size(); ++k) {
    EXPECT_LT(step(texts[k - 1]), step(texts[k])) << "box " << k + 1 << " after " << texts[k - 1];
  }
}

// A text save file that holds every text field.
std::string full_text_file() {
  std::string text;
  for (int line = 1; line <= 59; ++line) text += "T" + std::to_string(line) + "\r\n";
  return text;
}

// The positions of the binary save file the game writes.
std::vector<long> written_positions() {
  std::vector<long> positions;
  for (long p = 4; p <= 284; p += 4) {
    if (p != 244 && p != 260 && p != 264) positions.push_back(p);
  }
  return positions;
}

// A state whose every saved number is its own position in the binary file
// and whose every saved text is "L" and its line in the text file.
game::GameState layout_probe() {
  game::GameState s;
  name_save(s, "probe");
  game::PlayerState& p = s.player;
  p.level = 4, p.max_hp = 8, p.hp = 12, p.max_mp = 16, p.mp = 20, p.defense_power = 24;
  p.armor_hp_bonus = 28, p.blessings = 152, p.attack_power = 156, p.status_counter = 168;
  p.gold = 256, p.armor_wear = 284;
  s.store.store_demolished = 160, s.store.store_rebuild_progress = 164;
  p.armor_name = "L1";
  p.status_effect = "L59";
  for (int i = 0; i < 3; ++i) {
    game::SpellSlot& spell = s.spells[i];
    spell.power = 32.0f + 8 * i, spell.mp_cost = 36.0f + 8 * i;
    spell.name = "L" + std::to_string(2 + 3 * i);
    spell.type_code = "L" + std::to_string(3 + 3 * i);
    spell.type_label = "L" + std::to_string(4 + 3 * i);
  }
  const long wear[24] = {172, 176, 180, 184, 188, 192, 196, 200, 204, 208, 212, 216,
                         220, 224, 228, 232, 236, 240, 248, 252, 268, 272, 276, 280};
  for (int k = 0; k < 24; ++k) {
    game::PortalSlot& slot = s.portal[k];
    slot.item_power = 56.0f + 4 * k;
    slot.wear_count = static_cast<float>(wear[k]);
    slot.item_name = "L" + std::to_string(11 + 2 * k);
    slot.item_code = "L" + std::to_string(12 + 2 * k);
  }
  return s;
}

// Every saved number of a state.
std::vector<float> saved_numbers(const game::GameState& s) {
  const game::PlayerState& p = s.player;
  std::vector<float> numbers{p.level,
                             p.max_hp,
                             p.hp,
                             p.max_mp,
                             p.mp,
                             p.defense_power,
                             p.armor_hp_bonus,
                             p.blessings,
                             p.attack_power,
                             p.status_counter,
                             p.gold,
                             p.armor_wear,
                             s.store.store_demolished,
                             s.store.store_rebuild_progress};
  for (const game::SpellSlot& spell : s.spells)
    numbers.insert(numbers.end(), {spell.power, spell.mp_cost});
  for (const game::PortalSlot& slot : s.portal) {
    numbers.insert(numbers.end(), {slot.item_power, slot.wear_count});
  }
  return numbers;
}

// The eight values a new player's write puts into the binary save file, by
// position.
const std::map<long, float> kStartingValues{{4, 0},    {8, 500}, {12, 500}, {16, 150},
                                            {20, 150}, {24, 0},  {156, 80}, {256, 900}};

// `bytes` with the eight starting values at their positions.
std::string with_starting_values(std::string bytes) {
  for (const auto& [position, value] : kStartingValues) put_float(bytes, position, value);
  return bytes;
}

// The binary save file of a new player in a folder that had none.
std::string starting_values() { return with_starting_values(std::string(259, '\0')); }

// Key 8's save of `state`, alone, with no box.
void save_state(const game::GameState& state) {
  GameDriver d;
  d.state = state;
  d.start_at({game::save_game});
  EXPECT_EQ(d.answer_all_boxes(), std::vector<std::string>{});
  ASSERT_EQ(d.row_trimmed(1), "game saved!");
}

// A start with the save name: the boxes it shows, each answered Yes.
std::vector<std::string> start_named(GameDriver& d, const std::string& name) {
  d.start_game();
  d.type(name + "\r");
  return d.answer_all_boxes();
}

TEST(NewGame, FreshFolderWritesTheEightStartingValues) {
  TempFolder folder;
  GameDriver d;
  d.start_game();
  EXPECT_EQ(d.row(1).substr(0, 27), "enter a save player name?  ");
  EXPECT_EQ(d.foreground(1, 1), 15);
  d.type("bob\r");
  EXPECT_EQ(d.row_trimmed(1), "create 3 spells");
  const game::PlayerState& p = d.state.player;
  EXPECT_EQ(p.level, 0);
  EXPECT_EQ(p.hp, 500);
  EXPECT_EQ(p.max_hp, 500);
  EXPECT_EQ(p.mp, 150);
  EXPECT_EQ(p.max_mp, 150);
  EXPECT_EQ(p.attack_power, 80);
  EXPECT_EQ(p.defense_power, 0);
  EXPECT_EQ(p.gold, 900);
  EXPECT_EQ(d.state.save_files.text_save_path, "bob save a.dat");
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"bob save b.dat"});
  EXPECT_EQ(read_file("bob save b.dat"), starting_values());
}

TEST(NewGame, ExistingBinaryFileKeepsLengthAndOtherBytes) {
  TempFolder folder;
  std::string old(300, '\0');
  for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<char>(i * 7 + 1);
  write_file("bob save b.dat", old);
  std::filesystem::create_directory("bob save a.dat");  // a directory is no save
  GameDriver d;
  d.start_game();
  d.type("bob\r");
  EXPECT_EQ(d.row_trimmed(1), "create 3 spells");
  EXPECT_EQ(read_file("bob save b.dat"), with_starting_values(old));
  EXPECT_TRUE(d.answer_all_boxes().empty());
}

// An old save whose text file is missing: a new player's start writes its
// eight starting values into the old binary file and leaves the rest as it
// was, so when the text file comes back, the next start loads the old texts
// with the old numbers but those eight. Moved away before that start, the
// old binary file stays whole, and so does the old save once both are back.
TEST(NewGame, OverAnOldBinaryFileWritesOnlyTheEightStartingValues) {
  namespace fs = std::filesystem;
  const game::GameState old = layout_probe();  // every number is its position
  for (const bool binary_moved : {false, true}) {
    SCOPED_TRACE(binary_moved ? "the binary file moved away first" : "the binary file left");
    TempFolder folder;
    ASSERT_NO_FATAL_FAILURE(save_state(old));
    const std::string old_binary = read_file("probe save b.dat");
    fs::create_directory("away");
    fs::rename("probe save a.dat", "away/probe save a.dat");
    if (binary_moved) fs::rename("probe save b.dat", "away/probe save b.dat");
    {
      GameDriver d;
      EXPECT_EQ(start_named(d, "probe"), std::vector<std::string>{});
      ASSERT_EQ(d.row_trimmed(1), "create 3 spells");
      EXPECT_EQ(d.state.player.gold, 900);
      EXPECT_EQ(d.row_trimmed(5), "spell 1:|type: needs: 0 MP");
      EXPECT_EQ(read_file("probe save b.dat"),
                binary_moved ? starting_values() : with_starting_values(old_binary));
    }
    for (const std::string name : {"probe save a.dat", "probe save b.dat"}) {
      if (fs::exists("away/" + name)) fs::rename("away/" + name, name);
    }
    GameDriver d;
    EXPECT_EQ(start_named(d, "probe"), std::vector<std::string>{});
    ASSERT_EQ(d.row_trimmed(1), "create 3 spells");
    EXPECT_EQ(d.row_trimmed(5), "spell 1:L2|type:L4 needs: 36 MP");
    EXPECT_EQ(d.state.player.armor_name, "L1");
    const std::vector<float> loaded = saved_numbers(d.state);
    const std::vector<float> positions = saved_numbers(old);
    for (std::size_t i = 0; i < positions.size(); ++i) {
      const auto start = kStartingValues.find(static_cast<long>(positions[i]));
      const float expected =
          binary_moved || start == kStartingValues.end() ? positions[i] : start->second;
      EXPECT_EQ(loaded[i], expected) << "the number saved at " << positions[i];
    }
  }
}

// No plain file under the text save file's name: a start begins a new
// player with no box, and writes the new player's binary save file at once.
// What stands under the name stays.
void expect_new_player(const std::function<void(const std::string& name)>& lay) {
  TempFolder folder;
  lay("bob save a.dat");
  const auto kind = std::filesystem::symlink_status("bob save a.dat").type();
  GameDriver d;
  EXPECT_EQ(start_named(d, "bob"), std::vector<std::string>{});
  ASSERT_EQ(d.row_trimmed(1), "create 3 spells");
  EXPECT_EQ(d.state.player.gold, 900);
  EXPECT_EQ(read_file("bob save b.dat"), starting_values());
  EXPECT_EQ(std::filesystem::symlink_status("bob save a.dat").type(), kind);
}

TEST(NewGame, NoPlainTextSaveFileStartsANewPlayerWhoseBinaryFileIsWrittenAtOnce) {
  namespace fs = std::filesystem;
  const struct {
    const char* name;
    std::function<void(const std::string&)> lay;
  } cases[] = {
      {"nothing", [](const std::string&) {}},
      {"a folder", [](const std::string& name) { fs::create_directory(name); }},
      {"a named pipe", [](const std::string& name) { ASSERT_EQ(::mkfifo(name.c_str(), 0666), 0); }},
      {"a link to a folder",
       [](const std::string& name) {
         fs::create_directory("folder");
         fs::create_symlink("folder", name);
       }},
      {"a link to a named pipe",
       [](const std::string& name) {
         ASSERT_EQ(::mkfifo("pipe", 0666), 0);
         fs::create_symlink("pipe", name);
       }},
      {"a link to a device",
       [](const std::string& name) { fs::create_symlink("/dev/null", name); }},
      {"a link to nothing", [](const std::string& name) { fs::create_symlink("nothing", name); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_new_player(c.lay);
  }
}

TEST(NewGame, ADeviceUnderTheTextSaveFileNameStartsANewPlayer) {
  if (!testkit::devices_can_be_made()) GTEST_SKIP() << "this user may not make a device";
  expect_new_player([](const std::string& name) { ASSERT_TRUE(testkit::make_device(name)); });
}

// A new player whose binary save file is a folder: #70 once, then #52 for
// each starting value that cannot be written; the player starts all the same.
TEST(NewGame, AFolderUnderTheBinarySaveFileNameAsksOnceThenForEachValue) {
  TempFolder folder;
  std::filesystem::create_directory("bob save b.dat");
  GameDriver d;
  std::vector<std::string> expected(8, "Unhandled Error #52");
  expected.insert(expected.begin(), "Unhandled Error #70");
  EXPECT_EQ(start_named(d, "bob"), expected);
  ASSERT_EQ(d.row_trimmed(1), "create 3 spells");
  EXPECT_EQ(d.state.player.gold, 900);
  EXPECT_EQ(d.state.player.hp, 500);
  EXPECT_TRUE(std::filesystem::is_directory("bob save b.dat"));
}

TEST(StartGame, SaveNameWithASlashIsAskedAgainAndTheEmptyNameIsUsed) {
  TempFolder folder;
  std::filesystem::create_directory("sub");
  GameDriver d;
  d.start_game();
  d.type("sub/x\r");
  EXPECT_EQ(d.row_trimmed(1), "enter a save player name? sub/x");
  EXPECT_EQ(d.row_trimmed(2), "enter a save player name?");
  d.type("../y\r");
  EXPECT_EQ(d.row_trimmed(3), "enter a save player name?");
  d.type("\r");
  EXPECT_EQ(d.row_trimmed(1), "create 3 spells");
  EXPECT_EQ(d.state.save_files.save_name, "");
  EXPECT_EQ(d.state.save_files.binary_save_path, " save b.dat");
  EXPECT_EQ(folder_entries(), (std::vector<std::string>{" save b.dat", "sub"}));
  EXPECT_TRUE(std::filesystem::is_empty("sub"));
}

TEST(SaveGame, GoldenBytesOfAFirstSave) {
  TempFolder folder;
  GameDriver d;
  d.state = layout_probe();
  d.start_at({game::save_game});
  EXPECT_EQ(d.row_trimmed(1), "game saved!");

  std::string text;
  for (int line = 1; line <= 59; ++line) text += "L" + std::to_string(line) + "\r\n";
  EXPECT_EQ(read_file("probe save a.dat"), text);

  std::string binary(287, '\0');
  for (long position : written_positions())
    put_float(binary, position, static_cast<float>(position));
  EXPECT_EQ(read_file("probe save b.dat"), binary);
  EXPECT_EQ(folder_entries(), (std::vector<std::string>{"probe save a.dat", "probe save b.dat"}));
}

TEST(SaveGame, MessageOnRow17ThenTheMainScreenAgain) {
  TempFolder folder;
  GameDriver d;
  name_save(d.state, "m");
  d.start_at({game::main_screen});
  d.press('8');
  EXPECT_EQ(d.row_trimmed(17), "game saved!");
  EXPECT_EQ(d.row_trimmed(16), "8 - save game");
  d.advance_ms(2999);
  EXPECT_EQ(d.row_trimmed(17), "game saved!");
  d.advance_ms(1);
  EXPECT_EQ(d.row_trimmed(17), "");
  EXPECT_EQ(d.row_trimmed(1), "create 3 spells");
  d.press('8');
  d.press('7');  // cuts the pause short and is dispatched
  EXPECT_EQ(d.row_trimmed(1), "player level: 0");
}

TEST(SaveGame, KeepsBytesTheGameNeverWritesAndNeverShortens) {
  TempFolder folder;
  write_file("k save b.dat", std::string(300, '\xee'));
  GameDriver d;
  name_save(d.state, "k");
  d.start_at({game::save_game});
  const std::string bytes = read_file("k save b.dat");
  ASSERT_EQ(bytes.size(), 300u);
  for (std::size_t i : {0u, 1u, 2u, 243u, 246u, 259u, 266u, 287u, 299u}) {
    EXPECT_EQ(bytes[i], '\xee') << "byte " << i;
  }
  for (long position : written_positions()) EXPECT_EQ(float_at(bytes, position), 0.0f) << position;
}

// The save files' names leave little room in a file name for anything more.
TEST(SaveGame, LongestSaveNamesStillSave) {
  for (std::size_t length : {230u, 244u}) {
    SCOPED_TRACE(length);
    TempFolder folder;
    const std::string name(length, 'n');
    GameDriver d;
    d.state = layout_probe();
    name_save(d.state, name);
    d.start_at({game::save_game});
    EXPECT_TRUE(d.answer_all_boxes().empty());
    EXPECT_EQ(d.row_trimmed(1), "game saved!");
    EXPECT_EQ(read_file(name + " save a.dat").substr(0, 8), "L1\r\nL2\r\n");
    EXPECT_EQ(read_file(name + " save b.dat").size(), 287u);
    EXPECT_EQ(folder_entries(),
              (std::vector<std::string>{name + " save a.dat", name + " save b.dat"}));
  }
}

TEST(SaveAndLoad, EveryFieldComesBackBitForBit) {
  TempFolder folder;
  game::GameState saved = layout_probe();
  name_save(saved, "round");
  // Numbers that no conversion keeps by chance.
  saved.player.hp = -0.0f;
  saved.player.mp = std::bit_cast<float>(0x7fc12345u);    // NaN with a payload
  saved.player.gold = std::bit_cast<float>(0x00000001u);  // smallest subnormal
  saved.portal[18].wear_count = 3.4e38f;
  saved.spells[1].mp_cost = 0.1f;
  // Texts that a field reader would cut, strip or split.
  saved.spells[0].name = "\"fire, ice\"";
  saved.spells[1].name = "  blanks and\ttabs\t ";
  saved.spells[2].name = "";
  saved.portal[0].item_name = "a,b,c";
  saved.portal[1].item_name = "\"";
  saved.portal[2].item_name = "end\x1a of file?";
  saved.player.armor_name = "";
  saved.player.status_effect = "con";

  {
    GameDriver d;
    d.state = saved;
    d.start_at({game::save_game});
    EXPECT_EQ(d.row_trimmed(1), "game saved!");
  }
  GameDriver d;
  d.start_game();
  d.type("round\r");
  EXPECT_TRUE(d.answer_all_boxes().empty());
  EXPECT_EQ(d.row_trimmed(1), "create 3 spells");
  const game::GameState& got = d.state;

  const game::PlayerState &a = saved.player, &b = got.player;
  const std::pair<float, float> numbers[] = {
      {a.level, b.level},
      {a.hp, b.hp},
      {a.max_hp, b.max_hp},
      {a.mp, b.mp},
      {a.max_mp, b.max_mp},
      {a.attack_power, b.attack_power},
      {a.defense_power, b.defense_power},
      {a.gold, b.gold},
      {a.blessings, b.blessings},
      {a.armor_hp_bonus, b.armor_hp_bonus},
      {a.armor_wear, b.armor_wear},
      {a.status_counter, b.status_counter},
      {saved.store.store_demolished, got.store.store_demolished},
      {saved.store.store_rebuild_progress, got.store.store_rebuild_progress}};
  for (std::size_t i = 0; i < std::size(numbers); ++i) {
    EXPECT_EQ(bits(numbers[i].first), bits(numbers[i].second)) << "number " << i;
  }
  EXPECT_EQ(b.armor_name, a.armor_name);
  EXPECT_EQ(b.status_effect, a.status_effect);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("spell " + std::to_string(i + 1));
    EXPECT_EQ(got.spells[i].name, saved.spells[i].name);
    EXPECT_EQ(got.spells[i].type_code, saved.spells[i].type_code);
    EXPECT_EQ(got.spells[i].type_label, saved.spells[i].type_label);
    EXPECT_EQ(bits(got.spells[i].power), bits(saved.spells[i].power));
    EXPECT_EQ(bits(got.spells[i].mp_cost), bits(saved.spells[i].mp_cost));
  }
  for (int k = 0; k < 24; ++k) {
    SCOPED_TRACE(std::string("slot ") + game::kSlotKeys[k]);
    EXPECT_EQ(got.portal[k].item_name, saved.portal[k].item_name);
    EXPECT_EQ(got.portal[k].item_code, saved.portal[k].item_code);
    EXPECT_EQ(bits(got.portal[k].item_power), bits(saved.portal[k].item_power));
    EXPECT_EQ(bits(got.portal[k].wear_count), bits(saved.portal[k].wear_count));
  }
  EXPECT_EQ(got.store.store_rebuild_ticks, 0);
}

TEST(LoadGame, ShortTextFileGivesOneBoxPerMissingLineAndAMissingBinaryReadsZeros) {
  TempFolder folder;
  std::string text;
  for (int line = 1; line <= 55; ++line) text += "T" + std::to_string(line) + "\r\n";
  write_file("s save a.dat", text);
  GameDriver d;
  d.start_game();
  d.type("s\r");
  std::vector<std::string> titles;
  while (auto box = d.open_box()) {
    titles.push_back(box->title);
    EXPECT_NE(box->text.find("(in main module)\nInput past end of file\nContinue?"),
              std::string::npos);
    d.answer_box(true);
  }
  EXPECT_EQ(titles, std::vector<std::string>(4, "Unhandled Error #62"));
  EXPECT_EQ(d.row_trimmed(1), "create 3 spells");
  const game::GameState& s = d.state;
  EXPECT_EQ(s.player.armor_name, "T1");
  EXPECT_EQ(s.spells[2].type_label, "T10");
  EXPECT_EQ(s.portal[22].item_name, "T55");
  EXPECT_EQ(s.portal[22].item_code, "");
  EXPECT_EQ(s.portal[23].item_name, "");
  EXPECT_EQ(s.player.status_effect, "");
  EXPECT_EQ(s.player.max_hp, 0);
  EXPECT_EQ(s.player.gold, 0);
  // Created empty by the binary open.
  ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status("s save b.dat")));
  EXPECT_EQ(std::filesystem::file_size("s save b.dat"), 0u);
}

// A binary save file that is missing or shorter than a save writes: every
// value past its end loads as 0, with no box, and the texts load as saved;
// a missing one is made, empty, and a short one keeps its length. The stats
// screen shows the health as loaded.
TEST(LoadGame, AMissingOrShortBinaryFileLoadsZeroPastItsEndWithNoBox) {
  const game::GameState saved = layout_probe();  // every number is its position
  // Lengths that cut no value in two; -1: no file at all.
  for (const long length : {-1L, 3L, 159L, 283L}) {
    SCOPED_TRACE(std::to_string(length) + " bytes");
    TempFolder folder;
    ASSERT_NO_FATAL_FAILURE(save_state(saved));
    if (length >= 0) {
      std::filesystem::resize_file("probe save b.dat", static_cast<std::uintmax_t>(length));
    } else {
      std::filesystem::remove("probe save b.dat");
    }
    GameDriver d;
    EXPECT_EQ(start_named(d, "probe"), std::vector<std::string>{});
    ASSERT_EQ(d.row_trimmed(1), "create 3 spells");
    const float end = static_cast<float>(std::max(length, 0L));
    const std::vector<float> loaded = saved_numbers(d.state);
    const std::vector<float> positions = saved_numbers(saved);
    for (std::size_t i = 0; i < positions.size(); ++i) {
      const float expected = positions[i] + 3 <= end ? positions[i] : 0.0f;
      EXPECT_EQ(loaded[i], expected) << "the number saved at " << positions[i];
    }
    EXPECT_EQ(d.state.player.armor_name, "L1");
    EXPECT_EQ(d.state.player.status_effect, "L59");
    ASSERT_TRUE(
        std::filesystem::is_regular_file(std::filesystem::symlink_status("probe save b.dat")));
    EXPECT_EQ(std::filesystem::file_size("probe save b.dat"), static_cast<std::uintmax_t>(end));
    d.press('7');
    EXPECT_EQ(d.row_trimmed(2), end < 15 ? "HP: 0 / 0 /w L1" : "HP: 12 / 8 /w L1");
  }
}

// A binary save file that is a link to nothing, at a load and at a new
// player's start. Into a folder that is there: as where the file is missing,
// no box, and the file is made where the link points. Into a folder that is
// missing: #53 once, then #52 for each value the load cannot read (or the
// new player's write cannot write), with every number 0 (or a new player's).
TEST(LoadGame, ALinkToNothingUnderTheBinaryFileName) {
  namespace fs = std::filesystem;
  const struct {
    const char* name;
    bool saved;
    bool folder_there;
    std::size_t boxes;    // #53 and then #52s; 0: none
    std::uintmax_t made;  // the length of the file made where the link points
  } cases[] = {
      {"a load, the folder there", true, true, 0, 0},
      {"a load, the folder missing", true, false, 69, 0},
      {"a new player, the folder there", false, true, 0, 259},
      {"a new player, the folder missing", false, false, 9, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    if (c.saved) {
      ASSERT_NO_FATAL_FAILURE(save_state(layout_probe()));
      fs::remove("probe save b.dat");
    }
    if (c.folder_there) fs::create_directory("saves");
    fs::create_symlink("saves/probe", "probe save b.dat");
    GameDriver d;
    const std::vector<std::string> boxes = start_named(d, "probe");
    std::vector<std::string> expected;
    if (c.boxes != 0) {
      expected.assign(c.boxes, "Unhandled Error #52");
      expected.front() = "Unhandled Error #53";
    }
    EXPECT_EQ(boxes, expected);
    ASSERT_EQ(d.row_trimmed(1), "create 3 spells");
    if (c.saved) {
      for (const float number : saved_numbers(d.state)) EXPECT_EQ(number, 0);
      EXPECT_EQ(d.state.player.armor_name, "L1");
    } else {
      EXPECT_EQ(d.state.player.gold, 900);
      EXPECT_EQ(d.state.player.hp, 500);
    }
    EXPECT_TRUE(fs::is_symlink("probe save b.dat"));
    if (c.folder_there) {
      ASSERT_TRUE(fs::is_regular_file("saves/probe"));
      EXPECT_EQ(fs::file_size("saves/probe"), c.made);
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status("saves")));
    }
  }
}

TEST(LoadGame, LinesEndedOtherwiseAndShortBinaryFile) {
  TempFolder folder;
  std::string text = "plate\nfire\ratt\r\n";
  for (int line = 4; line <= 58; ++line) text += "\n";
  text += "poi";  // no line end
  write_file("o save a.dat", text);
  std::string binary(10, '\0');
  put_float(binary, 4, 7.0f);  // level; max_hp at 8 is cut by the end
  binary[7] = 0x11;
  binary[8] = 0x22;
  binary[9] = 0x33;
  write_file("o save b.dat", binary);
  GameDriver d;
  d.start_game();
  d.type("o\r");
  EXPECT_TRUE(d.answer_all_boxes().empty());
  EXPECT_EQ(d.state.player.armor_name, "plate");
  EXPECT_EQ(d.state.spells[0].name, "fire");
  EXPECT_EQ(d.state.spells[0].type_code, "att");
  EXPECT_EQ(d.state.player.status_effect, "poi");
  EXPECT_EQ(d.state.player.level, 7);
  EXPECT_EQ(bits(d.state.player.max_hp), 0x00332211u);
  EXPECT_EQ(d.state.player.hp, 0);
}

// The text save file cannot be replaced: the save fails and leaves both old
// files as they were.
struct FailingSave {
  TempFolder folder;
  GameDriver d;
  std::string old_binary = std::string(287, '\x5a');
  FailingSave() {
    std::filesystem::create_directory("f save a.dat");
    write_file("f save b.dat", old_binary);
    name_save(d.state, "f");
    d.state.player.gold = 1;
    d.start_at({game::main_screen});
    d.press('8');
  }
};

TEST(SaveGame, FailureShowsItsBoxesThenGameNotSaved) {
  FailingSave run;
  const std::vector<std::string> titles = run.d.answer_all_boxes();
  ASSERT_EQ(titles.size(), 60u);
  EXPECT_EQ(titles[0], "Unhandled Error #70");
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "Unhandled Error #52"), 59);
  EXPECT_EQ(run.d.row_trimmed(17), "game not saved!");
  EXPECT_EQ(read_file("f save b.dat"), run.old_binary);
  EXPECT_EQ(folder_entries(), (std::vector<std::string>{"f save a.dat", "f save b.dat"}));
  run.d.advance_ms(3000);
  EXPECT_EQ(run.d.row_trimmed(1), "create 3 spells");
}

// The window closes at the first box, or while Pause halts the save after it.
TEST(SaveGame, StopDuringASaveWaitsUntilTheSaveIsOver) {
  for (const bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "closed while paused after the first box" : "closed at the first box");
    FailingSave run;
    ASSERT_TRUE(run.d.open_box());
    if (paused) {
      run.d.press_key(console::Key::pause);
      run.d.answer_box(true);
      EXPECT_FALSE(run.d.open_box());  // halted at the next check
      run.d.request_close();
    } else {
      run.d.request_close();
      run.d.answer_box(true);
    }
    EXPECT_FALSE(run.d.finished());
    EXPECT_EQ(run.d.answer_all_boxes().size(), 59u);  // the save went on to its end
    EXPECT_TRUE(run.d.finished());
    EXPECT_TRUE(run.d.parked());
    EXPECT_EQ(folder_entries(), (std::vector<std::string>{"f save a.dat", "f save b.dat"}));
    EXPECT_EQ(read_file("f save b.dat"), run.old_binary);
  }
}

// Each missing text field names its own step: the step of its statement in
// the field walk, in a loop under the loop's head by pass; so the numbers
// rise box by box.
TEST(LoadGame, ShortTextFileNamesTheStepOfEachMissingField) {
  TempFolder folder;
  write_file("s save a.dat", "T1\r\n");
  GameDriver d;
  d.start_game();
  d.type("s\r");
  std::vector<std::string> texts;
  while (auto box = d.open_box()) {
    EXPECT_EQ(box->title, "Unhandled Error #62");
    texts.push_back(box->text);
    d.answer_box(true);
  }
  const std::vector<std::string> expected =
      SaveFileSteps()
          .add_loop("const Loc spell_loop", 3,
                    {"io.text(spell.name", "io.text(spell.type_code", "io.text(spell.type_label"})
          .add_loop("const Loc portal_loop", 24,
                    {"io.text(slot.item_name", "io.text(slot.item_code"})
          .add("io.text(p.status_effect)")
          .boxes("Input past end of file");
  EXPECT_EQ(texts, expected);
  ASSERT_EQ(texts.size(), 58u);  // every text field but the armor name the file holds
  expect_rising_steps(texts);
  EXPECT_EQ(d.state.player.armor_name, "T1");
  EXPECT_EQ(d.row_trimmed(1), "create 3 spells");
}

// A binary save file that cannot be opened fails every number field's read,
// each in a box naming its own step, after the box of the open.
TEST(LoadGame, UnopenableBinaryFileNamesTheStepOfEachNumberField) {
  TempFolder folder;
  write_file("l save a.dat", full_text_file());
  std::filesystem::create_directory("l save b.dat");
  GameDriver d;
  d.start_game();
  d.type("l\r");
  std::vector<std::string> titles, texts;
  while (auto box = d.open_box()) {
    titles.push_back(box->title);
    texts.push_back(box->text);
    d.answer_box(true);
  }
  const std::vector<std::string> reads =
      SaveFileSteps()
          .add("io.number(p.level,")
          .add("io.number(p.max_hp,")
          .add("io.number(p.hp,")
          .add("io.number(p.max_mp,")
          .add("io.number(p.mp,")
          .add("io.number(p.defense_power,")
          .add("io.number(p.gold,")
          .add("io.number(p.armor_hp_bonus,")
          .add_loop("const Loc spell_loop", 3, {"io.number(spell.power", "io.number(spell.mp_cost"})
          .add_loop("const Loc portal_loop", 24, {"io.number(slot.item_power"})
          .add("io.number(p.blessings,")
          .add("io.number(p.attack_power,")
          .add("io.number(s.store.store_demolished,")
          .add("io.number(s.store.store_rebuild_progress,")
          .add("io.number(p.status_counter,")
          .add_loop("const Loc wear_loop", 24, {"io.number(s.portal[k].wear_count"})
          .add("io.number(p.armor_wear,")
          .boxes("Bad file name or number");
  std::vector<std::string> expected =
      SaveFileSteps().add("g.rt.open(files.binary_save_path").boxes("Permission denied");
  expected.insert(expected.end(), reads.begin(), reads.end());
  EXPECT_EQ(texts, expected);
  ASSERT_EQ(texts.size(), 69u);
  EXPECT_EQ(titles.front(), "Unhandled Error #70");
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "Unhandled Error #52"), 68);
  expect_rising_steps(texts, 1);  // the reads; the open comes after them in the source
  EXPECT_EQ(d.state.player.status_effect, "T59");
  for (const float number : saved_numbers(d.state)) EXPECT_EQ(number, 0);
  EXPECT_EQ(d.row_trimmed(1), "create 3 spells");
}

struct ExpectedBox {
  int error;
  const char* file;
  const char* statement;  // how its line begins
  const char* message;
};

struct FailingStatementCase {
  const char* name;
  std::function<void(GameDriver&)> run;
  std::vector<ExpectedBox> first_boxes;
};

TEST(SaveFileErrors, EachBoxNamesTheStepOfTheFailingStatement) {
  const FailingStatementCase cases[] = {
      {"a new game whose binary save file is a folder",
       [](GameDriver& d) {
         std::filesystem::create_directory("n save b.dat");
         d.start_game();
         d.type("n\r");
       },
       {{70, "game/start_game.cpp", "g.rt.open(g.state.save_files.binary_save_path",
         "Permission denied"},
        {52, "game/start_game.cpp", "g.rt.put(at::kBinaryFile, at::kLevel,",
         "Bad file name or number"}}},
      {"a load whose binary save file is a folder",
       [](GameDriver& d) {
         write_file("l save a.dat", full_text_file());
         std::filesystem::create_directory("l save b.dat");
         d.start_game();
         d.type("l\r");
       },
       {{70, "game/save_files.cpp", "g.rt.open(files.binary_save_path", "Permission denied"},
        {52, "game/save_files.cpp", "io.number(p.level,", "Bad file name or number"}}},
      {"a save whose text save file is a folder",
       [](GameDriver& d) {
         std::filesystem::create_directory("f save a.dat");
         name_save(d.state, "f");
         d.start_at({game::main_screen});
         d.press('8');
       },
       {{70, "game/save_files.cpp", "g.rt.open_replacement(files.text_save_path",
         "Permission denied"},
        {52, "game/save_files.cpp", "io.text(p.armor_name)", "Bad file name or number"}}},
  };
  for (const FailingStatementCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    GameDriver d;
    c.run(d);
    for (const ExpectedBox& expected : c.first_boxes) {
      const auto box = d.open_box();
      ASSERT_TRUE(box);
      EXPECT_EQ(box->title, "Unhandled Error #" + std::to_string(expected.error));
      const unsigned step = console::step_number(game::kSourceFiles, expected.file,
                                                 line_of(expected.file, expected.statement));
      EXPECT_EQ(box->text, error_box_text(step, expected.message));
      d.answer_box(true);
    }
    d.answer_all_boxes();
  }
}

// Key 8 on the main screen with the save name and `gold`: saved.
void save_from_main_screen(const std::string& name, float gold) {
  GameDriver d;
  name_save(d.state, name);
  d.state.player.gold = gold;
  d.start_at({game::main_screen});
  d.press('8');
  ASSERT_EQ(d.row_trimmed(17), "game saved!");
}

// Where no file may be written, no other copy of the program can replace
// the pair either: a start loads it without a lock and without a box, and
// a save is refused as its new files cannot be made: #70 for each, then #52
// for each value and text, over a hundred boxes.
TEST(SaveFilesPermission, AReadOnlyFolderLoadsAndRefusesSaves) {
  SKIP_PERMISSION_TEST_AS_ROOT();
  TempFolder folder;
  save_from_main_screen("r", 77);
  const std::vector<std::string> pair = folder_entries();
  ASSERT_EQ(::chmod(".", 0555), 0);
  GameDriver d;
  d.start_game();
  d.type("r\r");
  EXPECT_TRUE(d.answer_all_boxes().empty());
  EXPECT_EQ(d.state.player.gold, 77);
  d.press('8');
  std::vector<std::string> boxes = d.answer_all_boxes();
  EXPECT_GT(boxes.size(), 100u);
  EXPECT_EQ(boxes.front(), "Unhandled Error #70");
  boxes.erase(std::unique(boxes.begin(), boxes.end()), boxes.end());
  EXPECT_EQ(boxes, (std::vector<std::string>{"Unhandled Error #70", "Unhandled Error #52"}));
  EXPECT_EQ(d.row_trimmed(17), "game not saved!");
  EXPECT_EQ(folder_entries(), pair);
  ::chmod(".", 0755);
}

// A lock file that cannot be opened in a folder where files can be
// replaced is another copy's, or someone else's: a save waits and is
// refused, a start waits and asks, and nothing is touched; once it is gone,
// the start loads.
TEST(SaveFilesPermission, AnUnopenableLockFileIsAnotherCopys) {
  SKIP_PERMISSION_TEST_AS_ROOT();
  TempFolder folder;
  save_from_main_screen("r", 77);
  write_file("r save a.dat.lock", "");
  ASSERT_EQ(::chmod("r save a.dat.lock", 0), 0);
  const std::vector<std::string> laid = folder_entries();
  const std::string text = read_file("r save a.dat");
  {
    GameDriver d;
    name_save(d.state, "r");
    d.state.player.gold = 5;
    d.start_at({game::main_screen});
    d.press('8');
    d.advance_ms(console::Runtime::kHoldWaitMs);
    EXPECT_EQ(d.answer_all_boxes(), std::vector<std::string>{"Unhandled Error #70"});
    EXPECT_EQ(d.row_trimmed(17), "game not saved!");
  }
  EXPECT_EQ(folder_entries(), laid);
  EXPECT_EQ(read_file("r save a.dat"), text);
  GameDriver d;
  d.start_game();
  d.type("r\r");
  d.advance_ms(console::Runtime::kHoldWaitMs);
  ASSERT_TRUE(d.open_box());
  EXPECT_EQ(d.open_box()->title, "Unhandled Error #70");
  EXPECT_EQ(folder_entries(), laid);
  ::unlink("r save a.dat.lock");
  d.answer_box(true);
  EXPECT_TRUE(d.answer_all_boxes().empty());
  EXPECT_EQ(d.state.player.gold, 77);
}

}  // namespace
