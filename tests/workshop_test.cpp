// The spell workshop: type screen, entry checks, power, cost, name, position.
#include <gtest/gtest.h>

#include "game/screens.h"
#include "tests/shop_support.h"

namespace {

using game::check_spell_type;
using game::choose_spell_type;
using game::main_screen;
using shoptest::steer_random;

// Hands steer_random a predicate that holds only when a draw of random_draw(4) equals roll. This
// lets a test fix the random add-on, which the RandomAddOn test maps as roll 0 to 0, rolls 1 and 2
// to 5, and roll 3 to 10.
void steer_roll(testkit::Driver& d, float roll) {
  steer_random(d, [roll](console::Runtime& rt) { return rt.random_draw(4) == roll; });
}

// Sets the three draft fields that the type screen would fill, so workshop tests can start past
// that screen with a chosen type and base cost.
void choose_type(game::SpellDraft& draft, const char* code, const char* label, float base_cost) {
  draft.type_code = code;
  draft.type_label = label;
  draft.base_cost = base_cost;
}

TEST(SpellTypeScreen, ShowsTheTypesAndTakesOne) {
  testkit::GameDriver d;
  // Starts at choose_spell_type and runs until control reaches main_screen.
  d.start_until({choose_spell_type}, {main_screen});
  // Twelve expected rows, starting at screen row 1; the last row must be blank.
  const std::vector<std::string> expected = {"====choose type=============",
                                             "1 - healing",
                                             "2 - reviving",
                                             "3 - attacking",
                                             "4 - poisoning",
                                             "5 - absorbing",
                                             "6 - put to sleep",
                                             "7 - confusing",
                                             "================",
                                             "----------------------------",
                                             "8 - back to main screen",
                                             ""};
  for (std::size_t r = 0; r < expected.size(); ++r) {
    EXPECT_EQ(d.row_trimmed(static_cast<int>(r) + 1), expected[r]) << "row " << r + 1;
  }
  // None of these keys is a type choice, so the draft keeps an empty type code.
  for (char c : std::string("9 0q\r")) d.press(c);
  EXPECT_EQ(d.state.draft.type_code, "");
  struct Case {
    char key;
    const char* code;
    const char* label;
    float base_cost;
  };
  // Keys are pressed one after another on the same screen. Each key overwrites code, label and
  // base cost, and swaps the row 9 separator for a header built from the label.
  const Case cases[] = {{'1', "hea", "healing", 10},   {'2', "rev", "reviving", 75},
                        {'3', "att", "attacking", 25}, {'4', "poi", "poisoning", 35},
                        {'5', "abs", "absorbing", 35}, {'6', "sle", "put to sleep", 25},
                        {'7', "con", "confusing", 50}};
  for (const Case& c : cases) {
    d.press(c.key);
    EXPECT_EQ(d.state.draft.type_code, c.code);
    EXPECT_EQ(d.state.draft.type_label, c.label);
    EXPECT_EQ(d.state.draft.base_cost, c.base_cost) << c.code;
    EXPECT_EQ(d.row_trimmed(9), std::string("===") + c.label + "=============");
  }
  d.press('8');
  EXPECT_EQ(d.stopped_at(), main_screen);
}

// An empty type code is checked before free positions, so a draft with no type gets the type
// message even when every slot is full.
TEST(SpellWorkshop, RefusesWithoutATypeOrAFreePosition) {
  struct Case {
    const char* name;
    const char* type_code;
    bool full;
    const char* message;
  };
  const Case cases[] = {
      {"no type", "", false, "enter a spell type first!"},
      {"no type, positions full", "", true, "enter a spell type first!"},
      {"positions full", "att", true, "all spell positions are full can't create a new spell"},
  };
  for (const Case& c : cases) {
    testkit::GameDriver d;
    d.state.draft.type_code = c.type_code;
    if (c.full) {
      // A slot counts as taken when its name is non-empty, so naming every slot leaves no free
      // position.
      for (auto& spell : d.state.spells) spell.name = "x";
    }
    d.start_until({check_spell_type}, {main_screen});
    EXPECT_EQ(d.row_trimmed(1), c.message) << c.name;
    // The refusal stays for exactly 3000 ms: at 2999 ms the driver has not finished, and one more
    // millisecond reaches main_screen.
    d.advance_ms(2999);
    EXPECT_FALSE(d.finished()) << c.name;
    d.advance_ms(1);
    EXPECT_EQ(d.stopped_at(), main_screen) << c.name;
  }
}

TEST(SpellWorkshop, PowerCostAtTheTierEdges) {
  struct Case {
    const char* code;
    float base_cost;
    const char* typed;
    float power;
    float power_cost;
  };
  // Power cost rises in tiers with each type's own edges. For healing, 500 costs 0, but 500.5
  // already costs 5, and 7000 costs 65. For sleep, 3 costs 0 and 4 costs 25. An empty entry reads
  // as power 0, and a negative power costs 0.
  const Case cases[] = {
      {"hea", 10, "500", 500, 0},    {"hea", 10, "500.5", 500.5, 5},  {"hea", 10, "750", 750, 5},
      {"hea", 10, "7000", 7000, 65}, {"hea", 10, "10000", 10000, 70}, {"hea", 10, "", 0, 0},
      {"att", 25, "-40", -40, 0},    {"rev", 75, "101", 101, 5},      {"rev", 75, "1000", 1000, 50},
      {"poi", 35, "300", 300, 20},   {"poi", 35, "500", 500, 35},     {"abs", 35, "651", 651, 40},
      {"sle", 25, "3", 3, 0},        {"sle", 25, "4", 4, 25},         {"sle", 25, "22", 22, 75},
      {"con", 50, "17.5", 17.5, 35}, {"con", 50, "2.5", 2.5, 0},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(c.code) + " " + c.typed;
    testkit::GameDriver d;
    choose_type(d.state.draft, c.code, "label", c.base_cost);
    // Roll 3 fixes the random add-on at 10, which is where the +10 in the mp_cost check comes
    // from.
    steer_roll(d, 3);
    d.start_until({check_spell_type}, {main_screen});
    EXPECT_EQ(d.row(1).substr(0, 6), "enter ") << name;
    d.type(std::string(c.typed) + "\r");
    const game::SpellDraft& draft = d.state.draft;
    EXPECT_EQ(draft.power, c.power) << name;
    EXPECT_EQ(draft.power_cost, c.power_cost) << name;
    EXPECT_EQ(draft.random_roll, 3) << name;
    // Example: healing at 7000 gives 10 base + 65 power cost + 10 add-on = 85.
    EXPECT_EQ(draft.mp_cost, c.base_cost + c.power_cost + 10) << name;
    EXPECT_EQ(d.row_trimmed(1), "the magic power cost for this spell is" +
                                    console::number_to_text(draft.mp_cost) + " :MP .")
        << name;
  }
}

TEST(SpellWorkshop, PromptsAndPowerAboveTheLimit) {
  struct Case {
    const char* code;
    const char* prompt;
    const char* too_much;
    const char* limit;
  };
  // Each type has its own upper limit. A value above it, including 1e3 for confusing, is refused
  // and the prompt is shown again, while the limit itself is accepted.
  const Case cases[] = {
      {"hea", "enter power level (1 - 10000)? ", "10000.5", "10000"},
      {"rev", "enter powel level (1 - 1000)? ", "1001", "1000"},
      {"att", "enter power level (1 - 10000)? ", "20000", "10000"},
      {"poi", "enter power level (1 - 500)? ", "501", "500"},
      {"abs", "enter power level (1 - 800)? ", "800.5", "800"},
      {"sle", "enter power level (1 - 22)? ", "23", "22"},
      {"con", "enter power level (1 - 22)? ", "1e3", "22"},
  };
  for (const Case& c : cases) {
    testkit::GameDriver d;
    choose_type(d.state.draft, c.code, "label", 1);
    d.start_until({check_spell_type}, {main_screen});
    const std::string prompt = c.prompt;
    EXPECT_EQ(d.row(1).substr(0, prompt.size()), prompt) << c.code;
    d.type(std::string(c.too_much) + "\r");
    // After a refusal, row 1 holds the prompt followed by a space, and row 2 stays blank.
    EXPECT_EQ(d.row(1).substr(0, prompt.size() + 1), prompt + " ") << c.code;  // asked again
    EXPECT_EQ(d.row_trimmed(2), "") << c.code;
    d.type(std::string(c.limit) + "\r");
    EXPECT_EQ(d.row(1).substr(0, 38), "the magic power cost for this spell is") << c.code;
  }
}

TEST(SpellWorkshop, RandomAddOn) {
  // Power 81 on poisoning gives 35 base + 5 power cost, which is the 40 checked below, before the
  // add-on is added.
  const float add_on[] = {0, 5, 5, 10};
  for (int roll = 0; roll < 4; ++roll) {
    testkit::GameDriver d;
    choose_type(d.state.draft, "poi", "poisoning", 35);
    steer_roll(d, static_cast<float>(roll));
    d.start_until({check_spell_type}, {main_screen});
    d.type("81\r");
    EXPECT_EQ(d.state.draft.random_cost, add_on[roll]) << roll;
    EXPECT_EQ(d.state.draft.mp_cost, 40 + add_on[roll]) << roll;
  }
}

TEST(SpellWorkshop, ConfirmationPositionsAndTheStoredSpell) {
  testkit::GameDriver d;
  choose_type(d.state.draft, "att", "attacking", 25);
  d.state.spells[0].name = "fire";
  d.state.spells[2].name = "ice";
  steer_roll(d, 0);
  d.start_until({check_spell_type}, {main_screen});
  d.type("1000\r");
  // Attacking at 1000 with roll 0 costs 25 base + 10 power cost + 0 add-on = 35.
  EXPECT_EQ(d.row_trimmed(1), "the magic power cost for this spell is 35 :MP .");
  EXPECT_EQ(d.row_trimmed(2), "enter name for spell?");
  d.type("bolt\r");
  EXPECT_EQ(d.row_trimmed(3), "are you sure you want to name it this (y=yes)?");
  // Only a lowercase "y" confirms. Any other answer returns to name entry while keeping the
  // computed cost, and the saved generator state shows that no new roll is drawn.
  const std::uint32_t generator = d.runtime().generator().random_state;
  for (const char* answer : {"Y", "yes", ""}) {
    d.type(std::string(answer) + "\r");
    EXPECT_EQ(d.row_trimmed(1), "the magic power cost for this spell is 35 :MP .") << answer;
    EXPECT_EQ(d.row_trimmed(2), "enter name for spell?") << answer;
    EXPECT_EQ(d.row_trimmed(3), "") << answer;
    d.type("bolt\r");
  }
  EXPECT_EQ(d.runtime().generator().random_state, generator);  // no new draw
  d.type("y\r");
  // Positions are listed from row 4. A free slot shows its number with no name.
  const std::vector<std::string> choice = {"choose position", "1 - fire", "2 -", "3 - ice"};
  for (std::size_t i = 0; i < choice.size(); ++i) {
    EXPECT_EQ(d.row_trimmed(static_cast<int>(i) + 4), choice[i]);
  }
  // Neither 4 nor 8 selects a listed position; 3 hits the slot already holding ice.
  d.press('4');
  d.press('8');
  d.press('3');
  EXPECT_EQ(d.row_trimmed(8), "a spell is already in that position choose another");
  // After the 3000 ms notice, the list is redrawn from row 1, and the occupied slot is left
  // untouched.
  d.advance_ms(3000);
  for (std::size_t i = 0; i < choice.size(); ++i) {
    EXPECT_EQ(d.row_trimmed(static_cast<int>(i) + 1), choice[i]);
  }
  EXPECT_EQ(d.state.spells[2].name, "ice");
  // Key 2 fills index 1, the only free slot.
  d.press('2');
  EXPECT_EQ(d.row_trimmed(5), "congrats! spell created!");
  const game::SpellSlot& spell = d.state.spells[1];
  EXPECT_EQ(spell.name, "bolt");
  EXPECT_EQ(spell.type_code, "att");
  EXPECT_EQ(spell.type_label, "attacking");
  EXPECT_EQ(spell.power, 1000);
  EXPECT_EQ(spell.mp_cost, 35);
  // The success notice also lasts 3000 ms before control returns to main_screen.
  d.advance_ms(2999);
  EXPECT_FALSE(d.finished());
  d.advance_ms(1);
  EXPECT_EQ(d.stopped_at(), main_screen);
  // The draft keeps its type code, so the next build can skip the type screen.
  EXPECT_EQ(d.state.draft.type_code, "att");  // kept for the next build
}

TEST(SpellWorkshop, EmptyNameIsStoredAndTheSpotStaysFree) {
  testkit::GameDriver d;
  choose_type(d.state.draft, "hea", "healing", 10);
  d.state.spells[1].name = "heal";
  d.state.spells[2].name = "cure";
  d.start_until({check_spell_type}, {main_screen});
  // An empty power entry, then an empty name, then "y", stores a nameless spell with power 0 in
  // the free first slot.
  d.type("\r\ry\r");
  d.press('1');
  d.advance_ms(3000);
  EXPECT_EQ(d.stopped_at(), main_screen);
  EXPECT_EQ(d.state.spells[0].name, "");
  EXPECT_EQ(d.state.spells[0].type_code, "hea");
  EXPECT_EQ(d.state.spells[0].power, 0);

  // Still free: a second build may take it.
  testkit::GameDriver again;
  // Copying the whole state carries the nameless spell into a fresh driver.
  again.state = d.state;
  again.start_until({check_spell_type}, {main_screen});
  again.type("600\r");
  again.type("big\ry\r");
  // The nameless slot is still listed as free, so the second build may overwrite it with key 1.
  EXPECT_EQ(again.row_trimmed(5), "1 -");
  again.press('1');
  EXPECT_EQ(again.state.spells[0].name, "big");
  EXPECT_EQ(again.state.spells[0].power, 600);
}

}  // namespace
