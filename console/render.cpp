#include "console/render.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "console/glyphs.h"

namespace console {

namespace {

static_assert(sizeof(Cell) == 2 && offsetof(Cell, attribute) == 1, "cells are read as bytes");

constexpr int kCellRowBytes = kCellWidthPx * 3;  // one pixel row of a cell
constexpr std::size_t kFrameRowBytes = static_cast<std::size_t>(kFrameWidthPx) * 3;

// One pixel row of a cell, 24 bytes, as three 64-bit words.
using RowBytes = std::array<std::uint8_t, kCellRowBytes>;
using RowWords = std::array<std::uint64_t, 3>;
static_assert(sizeof(RowWords) == sizeof(RowBytes));

// For each glyph row byte, 0xFF in the bytes of its set pixels.
constexpr std::array<RowWords, 256> make_glyph_row_masks() {
  std::array<RowWords, 256> masks{};
  for (int bits = 0; bits < 256; ++bits) {
    RowBytes bytes{};
    for (int i = 0; i < kCellRowBytes; ++i) {
      if ((bits & (0x80 >> (i / 3))) != 0) bytes[i] = 0xFF;
    }
    masks[bits] = std::bit_cast<RowWords>(bytes);
  }
  return masks;
}
constexpr std::array<RowWords, 256> kGlyphRowMasks = make_glyph_row_masks();

// For each palette colour, 8 pixels in it.
constexpr std::array<RowWords, 16> make_colour_rows() {
  std::array<RowWords, 16> rows{};
  for (int c = 0; c < 16; ++c) {
    RowBytes bytes{};
    for (int x = 0; x < kCellWidthPx; ++x) {
      bytes[x * 3] = kPalette[c].r;
      bytes[x * 3 + 1] = kPalette[c].g;
      bytes[x * 3 + 2] = kPalette[c].b;
    }
    rows[c] = std::bit_cast<RowWords>(bytes);
  }
  return rows;
}
constexpr std::array<RowWords, 16> kColourRows = make_colour_rows();

// Palette indices of a cell's colours; blinking text that is out takes the
// background's.
inline int background_of(Cell cell) { return (cell.attribute >> 4) & 7; }
inline int foreground_of(Cell cell, bool blink_on) {
  return (cell.attribute & 0x80) != 0 && blink_on ? background_of(cell) : cell.attribute & 15;
}

// A pixel row is drawn as its bytes 0-15 and 16-23. The 16 bytes are one
// value of the compilers' vector extension, so that GCC and Clang alike draw
// them with one 16-byte and, xor and store.
using Bytes16 = std::uint64_t __attribute__((vector_size(16)));

inline Bytes16 load16(const std::uint64_t* words) {
  Bytes16 bytes;
  std::memcpy(&bytes, words, 16);
  return bytes;
}
inline void store16(std::uint8_t* at, Bytes16 bytes) { std::memcpy(at, &bytes, 16); }
inline void store8(std::uint8_t* at, std::uint64_t word) { std::memcpy(at, &word, 8); }

// A cell from its top left pixel, each pixel row
// background ^ (glyph row mask & (foreground ^ background)).
void draw_cell(std::uint8_t* at, Cell cell, bool blink_on) {
  const RowWords& background = kColourRows[background_of(cell)];
  const RowWords& foreground = kColourRows[foreground_of(cell, blink_on)];
  const Bytes16 background16 = load16(&background[0]);
  const Bytes16 difference16 = load16(&foreground[0]) ^ background16;
  const std::uint64_t background8 = background[2];
  const std::uint64_t difference8 = foreground[2] ^ background8;
  const std::uint8_t* glyph = kGlyphs[cell.character];
  for (int y = 0; y < kCellHeightPx; ++y, at += kFrameRowBytes) {
    const RowWords& mask = kGlyphRowMasks[glyph[y]];
    store16(at, background16 ^ (load16(&mask[0]) & difference16));
    store8(at + 16, background8 ^ (mask[2] & difference8));
  }
}

// Marks the cells of a text row that look different from what is shown, by
// character, attribute or blinking; returns how many.
int mark_changed(const Cell* cells, const Cell* shown, bool all, bool blink_turned,
                 std::uint8_t* dirty) {
  const auto* now = reinterpret_cast<const std::uint8_t*>(cells);
  const auto* was = reinterpret_cast<const std::uint8_t*>(shown);
  const std::uint8_t always = all ? 1 : 0;
  const std::uint8_t blink = blink_turned ? 0x80 : 0;
  int count = 0;
  for (int c = 0; c < kColumns; ++c) {
    const std::uint8_t character = now[2 * c];
    const std::uint8_t attribute = now[2 * c + 1];
    const std::uint8_t differs =
        (character ^ was[2 * c]) | (attribute ^ was[2 * c + 1]) | (attribute & blink) | always;
    dirty[c] = differs != 0 ? 1 : 0;
    count += dirty[c];
  }
  return count;
}

bool any_blinking(const TextScreen& page) {
  // Four cells to a word: the attribute bytes are the odd ones in any byte order.
  static_assert(sizeof page.cells % 8 == 0);
  std::uint64_t cells = 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(page.cells.data());
  for (std::size_t i = 0; i < sizeof page.cells; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    cells |= word;
  }
  std::uint8_t four[8];
  std::memcpy(four, &cells, 8);
  return ((four[1] | four[3] | four[5] | four[7]) & 0x80) != 0;
}

}  // namespace

FrameRenderer::FrameRenderer()
    : frame_(static_cast<std::size_t>(kFrameWidthPx) * kFrameHeightPx * 3, 0) {}

bool FrameRenderer::render(const TextScreen& page) {
  const bool blink_on = blink_phase(frame_counter_);
  ++frame_counter_;
  const bool cursor_shown = page.cursor_visible && blink_on && page.cursor_row >= 1 &&
                            page.cursor_row <= kRows && page.cursor_column >= 1 &&
                            page.cursor_column <= kColumns;
  const int cursor_index =
      cursor_shown ? (page.cursor_row - 1) * kColumns + (page.cursor_column - 1) : -1;
  const int old_cursor_index = shown_cursor_index_;
  const bool cursor_moved = cursor_index != old_cursor_index;
  const bool blink_turned = blink_on != shown_blink_on_;
  shown_blink_on_ = blink_on;
  shown_cursor_index_ = cursor_index;

  // The usual turn: nothing looks different.
  if (!redraw_all_ && !cursor_moved &&
      std::memcmp(page.cells.data(), shown_.data(), sizeof shown_) == 0 &&
      !(blink_turned && any_blinking(page))) {
    cells_drawn_ = 0;
    return false;
  }

  int drawn = 0;
  int top_row = kRows;
  int bottom_row = -1;
  for (int row = 0; row < kRows; ++row) {
    const Cell* cells = &page.cells[row * kColumns];
    Cell* shown = &shown_[row * kColumns];
    std::uint8_t dirty[kColumns];
    int count = mark_changed(cells, shown, redraw_all_, blink_turned, dirty);
    if (cursor_moved) {
      for (const int index : {cursor_index, old_cursor_index}) {
        if (index < 0 || index / kColumns != row || dirty[index % kColumns] != 0) continue;
        dirty[index % kColumns] = 1;
        ++count;
      }
    }
    if (count == 0) continue;
    std::memcpy(shown, cells, kColumns * sizeof(Cell));

    std::uint8_t* top =
        frame_.data() + static_cast<std::size_t>(row) * kCellHeightPx * kFrameRowBytes;
    for (int column = 0; column < kColumns; ++column) {
      if (dirty[column] != 0) draw_cell(top + column * kCellRowBytes, cells[column], blink_on);
    }
    // The cursor line goes over its cell whenever the cell was drawn.
    if (cursor_index >= 0 && cursor_index / kColumns == row) {
      const int column = cursor_index % kColumns;
      if (dirty[column] != 0) {
        std::memcpy(top + kCursorLinePx * kFrameRowBytes + column * kCellRowBytes,
                    kColourRows[cells[column].attribute & 15].data(), kCellRowBytes);
      }
    }
    drawn += count;
    top_row = std::min(top_row, row);
    bottom_row = row;
  }
  redraw_all_ = false;
  cells_drawn_ = drawn;
  if (drawn == 0) return false;
  dirty_top_px_ = top_row * kCellHeightPx;
  dirty_bottom_px_ = (bottom_row + 1) * kCellHeightPx;
  return true;
}

}  // namespace console
