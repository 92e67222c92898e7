#include "console/render.h"

#include <algorithm>

#include "console/glyphs.h"

namespace console {

FrameRenderer::FrameRenderer()
    : frame_(static_cast<std::size_t>(kFrameWidthPx) * kFrameHeightPx * 3, 0) {}

void FrameRenderer::draw_cell(int index, Cell cell, bool blink_on, bool cursor_line) {
  const Rgb background = kPalette[(cell.attribute >> 4) & 7];
  const Rgb foreground_colour = kPalette[cell.attribute & 15];
  const Rgb foreground = (cell.attribute & 0x80) != 0 && blink_on ? background : foreground_colour;
  const std::uint8_t* glyph = kGlyphs[cell.character];
  const int x0 = (index % kColumns) * kCellWidthPx;
  const int y0 = (index / kColumns) * kCellHeightPx;
  for (int y = 0; y < kCellHeightPx; ++y) {
    std::uint8_t* px = &frame_[(static_cast<std::size_t>(y0 + y) * kFrameWidthPx + x0) * 3];
    const bool line = cursor_line && y == kCursorLinePx;
    for (int x = 0; x < kCellWidthPx; ++x, px += 3) {
      const bool set = (glyph[y] & (0x80 >> x)) != 0;
      const Rgb c = line ? foreground_colour : set ? foreground : background;
      px[0] = c.r;
      px[1] = c.g;
      px[2] = c.b;
    }
  }
}

bool FrameRenderer::render(const TextScreen& page) {
  const bool blink_on = blink_phase(frame_counter_);
  ++frame_counter_;
  const bool cursor_shown = page.cursor_visible && blink_on && page.cursor_row >= 1 &&
                            page.cursor_row <= kRows && page.cursor_column >= 1 &&
                            page.cursor_column <= kColumns;
  const int cursor_index =
      cursor_shown ? (page.cursor_row - 1) * kColumns + (page.cursor_column - 1) : -1;
  const bool blink_turned = blink_on != shown_blink_on_;

  int drawn = 0;
  int top_row = kRows;
  int bottom_row = -1;
  for (int i = 0; i < kColumns * kRows; ++i) {
    const Cell cell = page.cells[i];
    const bool dirty = redraw_all_ || cell != shown_[i] ||
                       (blink_turned && (cell.attribute & 0x80) != 0) ||
                       (cursor_index != shown_cursor_index_ &&
                        (i == cursor_index || i == shown_cursor_index_));
    if (!dirty) continue;
    draw_cell(i, cell, blink_on, i == cursor_index);
    shown_[i] = cell;
    ++drawn;
    top_row = std::min(top_row, i / kColumns);
    bottom_row = i / kColumns;
  }
  redraw_all_ = false;
  shown_blink_on_ = blink_on;
  shown_cursor_index_ = cursor_index;
  cells_drawn_ = drawn;
  if (drawn == 0) return false;
  dirty_top_px_ = top_row * kCellHeightPx;
  dirty_bottom_px_ = (bottom_row + 1) * kCellHeightPx;
  return true;
}

}  // namespace console
