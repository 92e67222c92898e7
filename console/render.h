#pragma once
// The text page rendered into a 640 x 400 RGB frame: 80 x 25 cells of 8 x 16
// glyph pixels in the 16-colour palette, with blink and the typing cursor.
// Pure: no window, no GL; the display thread owns one FrameRenderer.
#include <array>
#include <cstdint>
#include <vector>

#include "console/text_screen.h"

namespace console {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

// clang-format off
inline constexpr std::array<Rgb, 16> kPalette = {{
  //  r     g     b
  {0x00, 0x00, 0x00},  //  0 black
  {0x00, 0x00, 0xAA},  //  1 blue
  {0x00, 0xAA, 0x00},  //  2 green
  {0x00, 0xAA, 0xAA},  //  3 cyan
  {0xAA, 0x00, 0x00},  //  4 red
  {0xAA, 0x00, 0xAA},  //  5 magenta
  {0xAA, 0x55, 0x00},  //  6 brown
  {0xAA, 0xAA, 0xAA},  //  7 light grey
  {0x55, 0x55, 0x55},  //  8 dark grey
  {0x55, 0x55, 0xFF},  //  9 light blue
  {0x55, 0xFF, 0x55},  // 10 light green
  {0x55, 0xFF, 0xFF},  // 11 light cyan
  {0xFF, 0x55, 0x55},  // 12 light red
  {0xFF, 0x55, 0xFF},  // 13 light magenta
  {0xFF, 0xFF, 0x55},  // 14 yellow
  {0xFF, 0xFF, 0xFF},  // 15 white
}};
// clang-format on

constexpr int kCellWidthPx = 8;
constexpr int kCellHeightPx = 16;
constexpr int kFrameWidthPx = kColumns * kCellWidthPx;  // 640
constexpr int kFrameHeightPx = kRows * kCellHeightPx;   // 400
constexpr int kCursorLinePx = 14;                       // pixel row of the typing cursor

// Blink and the cursor show while bit 3 of the frame counter is set.
constexpr bool blink_phase(std::uint32_t frame_counter) { return (frame_counter & 8u) != 0; }

class FrameRenderer {
 public:
  FrameRenderer();

  // One rendering turn. Redraws the cells that look different from the
  // previous frame (character or attribute changed, blinking cells when the
  // blink phase turned, the cells under the old and the new cursor line) and
  // returns true; returns false and leaves the frame as it was when nothing
  // changed. The frame counter goes up by one either way.
  bool render(const TextScreen& page);

  // The next turn redraws every cell (after the view changed).
  void redraw_all() { redraw_all_ = true; }

  // RGB, 3 bytes per pixel, rows top first, 640 x 400.
  const std::vector<std::uint8_t>& frame() const { return frame_; }
  // Frame rows 0-based [first, last) redrawn by the last turn that made a frame.
  int dirty_top_px() const { return dirty_top_px_; }
  int dirty_bottom_px() const { return dirty_bottom_px_; }
  // Changed cells the last turn redrew (0 when it made no frame).
  int cells_drawn() const { return cells_drawn_; }
  std::uint32_t frame_counter() const { return frame_counter_; }

 private:
  std::vector<std::uint8_t> frame_;
  // What the frame shows; 32-byte aligned for the compare with the page each turn.
  alignas(32) std::array<Cell, kColumns * kRows> shown_{};
  bool redraw_all_ = true;
  bool shown_blink_on_ = false;
  int shown_cursor_index_ = -1;  // -1: no cursor line drawn
  std::uint32_t frame_counter_ = 0;
  int cells_drawn_ = 0;
  int dirty_top_px_ = 0;
  int dirty_bottom_px_ = 0;
};

}  // namespace console
