// The frame renderer: glyph pixels in palette colours, blink, the cursor
// line, and redrawing only what changed.
#include "console/render.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/glyphs.h"

namespace {

using console::Cell;
using console::FrameRenderer;
using console::kPalette;
using console::Rgb;
using console::TextScreen;

Rgb pixel(const FrameRenderer& r, int x, int y) {
  const auto* p = &r.frame()[(static_cast<std::size_t>(y) * console::kFrameWidthPx + x) * 3];
  return {p[0], p[1], p[2]};
}

// Expects the cell at (row, column) to show `character` in fg on bg; when
// `cursor_fg` is given, pixel row 14 is a line in that colour.
void expect_cell(const FrameRenderer& r, int row, int column, int character, Rgb fg, Rgb bg,
                 std::optional<Rgb> cursor_fg = std::nullopt) {
  const int x0 = (column - 1) * 8;
  const int y0 = (row - 1) * 16;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool set = (console::kGlyphs[character][y] & (0x80 >> x)) != 0;
      const Rgb want = cursor_fg && y == console::kCursorLinePx ? *cursor_fg : set ? fg : bg;
      ASSERT_EQ(pixel(r, x0 + x, y0 + y), want)
          << "cell " << row << "," << column << " pixel " << x << "," << y;
    }
  }
}

// Runs turns until the blink phase is `on` (the counter is at 0..7 or 8..15).
void turn_until_phase(FrameRenderer& r, const TextScreen& page, bool on) {
  while (console::blink_phase(r.frame_counter()) != on) r.render(page);
}

TEST(Palette, IsTheSixteenTextModeColours) {
  EXPECT_EQ(kPalette[0], (Rgb{0x00, 0x00, 0x00}));
  EXPECT_EQ(kPalette[6], (Rgb{0xAA, 0x55, 0x00}));
  EXPECT_EQ(kPalette[7], (Rgb{0xAA, 0xAA, 0xAA}));
  EXPECT_EQ(kPalette[8], (Rgb{0x55, 0x55, 0x55}));
  EXPECT_EQ(kPalette[14], (Rgb{0xFF, 0xFF, 0x55}));
  EXPECT_EQ(kPalette[15], (Rgb{0xFF, 0xFF, 0xFF}));
}

TEST(Render, DrawsGlyphsInTheCellsColours) {
  TextScreen page;
  page.at(1, 1) = Cell{'A', 0x1E};    // yellow on blue
  page.at(25, 80) = Cell{'g', 0x4F};  // white on red, the last cell
  page.at(13, 40) = Cell{219, 0x70};  // full block, black on light grey
  FrameRenderer r;
  ASSERT_TRUE(r.render(page));
  expect_cell(r, 1, 1, 'A', kPalette[14], kPalette[1]);
  expect_cell(r, 25, 80, 'g', kPalette[15], kPalette[4]);
  expect_cell(r, 13, 40, 219, kPalette[0], kPalette[7]);
  expect_cell(r, 1, 2, ' ', kPalette[7], kPalette[0]);  // a fresh page: blanks in 7 on 0
  EXPECT_EQ(r.cells_drawn(), 80 * 25);
}

TEST(Render, BlinkingTextVanishesWhileThePhaseIsOn) {
  TextScreen page;
  page.at(2, 5) = Cell{'B', 0x80 | 0x2C};  // blinking light red on green
  page.at(2, 6) = Cell{'C', 0x2C};         // the same, not blinking
  FrameRenderer r;
  turn_until_phase(r, page, false);
  r.render(page);
  expect_cell(r, 2, 5, 'B', kPalette[12], kPalette[2]);
  turn_until_phase(r, page, true);
  ASSERT_TRUE(r.render(page));
  EXPECT_EQ(r.cells_drawn(), 1) << "only the blinking cell changes with the phase";
  expect_cell(r, 2, 5, 'B', kPalette[2], kPalette[2]);
  expect_cell(r, 2, 6, 'C', kPalette[12], kPalette[2]);
}

// The phase turning on a page that did not change otherwise: whichever of
// the cells read together (four to a word) blinks, it alone is drawn again.
TEST(Render, ALoneBlinkingCellInAnyOfTheFirstEightColumnsBlinks) {
  for (int column = 1; column <= 8; ++column) {
    SCOPED_TRACE("column " + std::to_string(column));
    TextScreen page;
    page.at(5, column) = Cell{'W', 0x80 | 0x3E};  // blinking yellow on cyan
    FrameRenderer r;
    turn_until_phase(r, page, false);
    r.render(page);
    ASSERT_FALSE(r.render(page)) << "the page did not change";

    turn_until_phase(r, page, true);
    EXPECT_TRUE(r.render(page));
    EXPECT_EQ(r.cells_drawn(), 1);
    expect_cell(r, 5, column, 'W', kPalette[3], kPalette[3]);

    turn_until_phase(r, page, false);
    EXPECT_TRUE(r.render(page));
    EXPECT_EQ(r.cells_drawn(), 1);
    expect_cell(r, 5, column, 'W', kPalette[14], kPalette[3]);
  }
}

TEST(Render, CursorLineAtPixelRowFourteenWhileVisibleAndPhaseOn) {
  TextScreen page;
  page.at(3, 10) = Cell{'x', 0x13};  // cyan on blue
  page.cursor_row = 3;
  page.cursor_column = 10;
  page.cursor_visible = true;
  FrameRenderer r;
  turn_until_phase(r, page, true);
  r.render(page);
  expect_cell(r, 3, 10, 'x', kPalette[3], kPalette[1], kPalette[3]);
  turn_until_phase(r, page, false);
  r.render(page);
  expect_cell(r, 3, 10, 'x', kPalette[3], kPalette[1]);

  // Hidden: no line in either phase.
  page.cursor_visible = false;
  turn_until_phase(r, page, true);
  r.render(page);
  expect_cell(r, 3, 10, 'x', kPalette[3], kPalette[1]);
}

TEST(Render, RedrawsOnlyChangedCellsAndMakesNoFrameWhenNothingChanged) {
  TextScreen page;
  FrameRenderer r;
  turn_until_phase(r, page, false);
  r.render(page);

  EXPECT_FALSE(r.render(page));
  EXPECT_EQ(r.cells_drawn(), 0);
  const auto counter = r.frame_counter();
  const std::vector<std::uint8_t> before = r.frame();
  EXPECT_FALSE(r.render(page));
  EXPECT_EQ(r.frame(), before);
  EXPECT_EQ(r.frame_counter(), counter + 1) << "every turn counts";

  page.at(7, 3) = Cell{'Q', 0x0F};
  ASSERT_TRUE(r.render(page));
  EXPECT_EQ(r.cells_drawn(), 1);
  EXPECT_EQ(r.dirty_top_px(), 6 * 16);
  EXPECT_EQ(r.dirty_bottom_px(), 7 * 16);
  expect_cell(r, 7, 3, 'Q', kPalette[15], kPalette[0]);

  // The cursor moving while shown: the old and the new cell.
  page.cursor_visible = true;
  page.cursor_row = 1;
  page.cursor_column = 1;
  turn_until_phase(r, page, true);
  r.render(page);
  page.cursor_row = 20;
  page.cursor_column = 80;
  ASSERT_TRUE(r.render(page));
  EXPECT_EQ(r.cells_drawn(), 2);
  EXPECT_EQ(r.dirty_top_px(), 0);
  EXPECT_EQ(r.dirty_bottom_px(), 20 * 16);
  expect_cell(r, 1, 1, ' ', kPalette[7], kPalette[0]);
  expect_cell(r, 20, 80, ' ', kPalette[7], kPalette[0], kPalette[7]);

  r.redraw_all();
  ASSERT_TRUE(r.render(page));
  EXPECT_EQ(r.cells_drawn(), 80 * 25);
}

// The whole frame as a plain per-pixel loop draws it: every cell's glyph in
// its colours, blinking text gone while the phase is on, the cursor line.
std::vector<std::uint8_t> reference_frame(const TextScreen& page, bool blink_on) {
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(console::kFrameWidthPx) *
                                  console::kFrameHeightPx * 3);
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      const Cell cell = page.at(row, column);
      const Rgb bg = kPalette[(cell.attribute >> 4) & 7];
      const Rgb fg = kPalette[cell.attribute & 15];
      const bool blinked_out = (cell.attribute & 0x80) != 0 && blink_on;
      const bool cursor =
          page.cursor_visible && blink_on && page.cursor_row == row && page.cursor_column == column;
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
          const bool set = (console::kGlyphs[cell.character][y] & (0x80 >> x)) != 0;
          Rgb c = set && !blinked_out ? fg : bg;
          if (cursor && y == console::kCursorLinePx) c = fg;
          const int px = (column - 1) * 8 + x;
          const int py = (row - 1) * 16 + y;
          auto* p = &frame[(static_cast<std::size_t>(py) * console::kFrameWidthPx + px) * 3];
          p[0] = c.r;
          p[1] = c.g;
          p[2] = c.b;
        }
      }
    }
  }
  return frame;
}

// Every glyph with every attribute (16 foregrounds, 8 backgrounds, blinking
// or not), in an order that puts unlike neighbours side by side.
TextScreen every_glyph_and_colour() {
  TextScreen page;
  for (int i = 0; i < console::kColumns * console::kRows; ++i) {
    page.cells[i] =
        Cell{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 7 + i / 256 + 0x1E)};
  }
  return page;
}

void set_cursor(TextScreen& page, int row, int column) {
  page.cursor_visible = true;
  page.cursor_row = row;
  page.cursor_column = column;
}

// Turns of the renderer, each a change to the page and the blink phase for
// the frame; after each the whole frame must match the reference.
struct Turn {
  std::string what;
  bool blink_on;
  std::function<void(TextScreen&)> change;
};

const std::vector<Turn>& turns() {
  static const std::vector<Turn> kTurns = {
      {"every glyph and colour", false, [](TextScreen& p) { p = every_glyph_and_colour(); }},
      {"blinking text goes", true, [](TextScreen&) {}},
      {"cursor on the first cell", true, [](TextScreen& p) { set_cursor(p, 1, 1); }},
      {"cursor on the last cell", true, [](TextScreen& p) { set_cursor(p, 25, 80); }},
      {"cursor in mid row", true, [](TextScreen& p) { set_cursor(p, 13, 43); }},
      {"the cell beside the cursor changes", true,
       [](TextScreen& p) {
         p.at(13, 44) = Cell{'#', 0x4E};
       }},
      {"scattered cells change", true,
       [](TextScreen& p) {
         for (int i = 0; i < console::kColumns * console::kRows; i += 13) {
           p.cells[i] = Cell{static_cast<std::uint8_t>(255 - p.cells[i].character),
                             static_cast<std::uint8_t>(p.cells[i].attribute ^ 0x5A)};
         }
       }},
      {"first and last columns change", true,
       [](TextScreen& p) {
         for (int row = 1; row <= console::kRows; row += 2) {
           p.at(row, 1) = Cell{219, static_cast<std::uint8_t>(row * 9)};
           p.at(row, console::kColumns) = Cell{178, static_cast<std::uint8_t>(row * 11)};
         }
       }},
      {"runs within rows change", true,
       [](TextScreen& p) {
         for (int column = 5; column <= 47; ++column) {
           p.at(4, column) = Cell{static_cast<std::uint8_t>(column), 0x1E};
           p.at(20, column + 30) = Cell{static_cast<std::uint8_t>(column + 128), 0xCF};
         }
       }},
      {"blinking text back, cursor gone", false, [](TextScreen&) {}},
      {"whole rows change", false,
       [](TextScreen& p) {
         for (int column = 1; column <= console::kColumns; ++column) {
           p.at(1, column) = Cell{static_cast<std::uint8_t>(column * 3), 0x8A};
           p.at(25, column) = Cell{static_cast<std::uint8_t>(column * 5), 0x07};
         }
       }},
      {"a fresh page", true, [](TextScreen& p) { p = TextScreen{}; }},
  };
  return kTurns;
}

TEST(Render, FrameMatchesAPlainPerPixelDrawingTurnAfterTurn) {
  FrameRenderer r;
  TextScreen page;
  for (const Turn& turn : turns()) {
    SCOPED_TRACE(turn.what);
    turn_until_phase(r, page, turn.blink_on);
    turn.change(page);
    r.render(page);
    const std::vector<std::uint8_t> want = reference_frame(page, turn.blink_on);
    ASSERT_EQ(r.frame().size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      const std::size_t pixel = i / 3;
      ASSERT_EQ(r.frame()[i], want[i])
          << "pixel " << pixel % console::kFrameWidthPx << "," << pixel / console::kFrameWidthPx;
    }
  }
}

}  // namespace
