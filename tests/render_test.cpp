// The frame renderer: glyph pixels in palette colours, blink, the cursor
// line, and redrawing only what changed.
#include "console/render.h"

#include <gtest/gtest.h>

#include <optional>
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

}  // namespace
