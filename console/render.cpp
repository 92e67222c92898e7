#include "console/render.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "console/glyphs.h"

namespace console {

namespace {

static_assert(sizeof(Cell) == 2 && offsetof(Cell, attribute) == 1, "cells are read as bytes");

constexpr int kCellRowBytes = kCellWidthPx * 3;  // one pixel row of a cell
constexpr std::size_t kFrameRowBytes = static_cast<std::size_t>(kFrameWidthPx) * 3;

// Cells are drawn in pairs. A pixel row of a pair is 48 bytes, three 16-byte
// pieces: the first cell has bytes 0-23, the second 24-47. The tables keep a
// cell's 24 bytes in the two pieces they fall in (left and middle, or middle
// and right), zero elsewhere, so a pair's middle piece is its cells' or-ed.
constexpr int kPieceBytes = 16;
struct alignas(kPieceBytes) Piece {
  std::array<std::uint8_t, kPieceBytes> bytes{};
};
using CellPieces = std::array<Piece, 2>;
using PairPieces = std::array<Piece, 3>;

constexpr int kFirstCellAt = 0;  // where a cell's bytes start in its two pieces
constexpr int kSecondCellAt = 2 * kPieceBytes - kCellRowBytes;
static_assert(2 * kCellRowBytes == 3 * kPieceBytes && kColumns % 2 == 0);

constexpr void set_byte(CellPieces& pieces, int at, std::uint8_t value) {
  pieces[at / kPieceBytes].bytes[at % kPieceBytes] = value;
}

// For each glyph row byte, 0xFF in the bytes of its set pixels.
constexpr std::array<CellPieces, 256> make_glyph_row_masks(int at) {
  std::array<CellPieces, 256> masks{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int i = 0; i < kCellRowBytes; ++i) {
      if ((bits & (0x80 >> (i / 3))) != 0) set_byte(masks[bits], at + i, 0xFF);
    }
  }
  return masks;
}
constexpr std::array<CellPieces, 256> kFirstCellMasks = make_glyph_row_masks(kFirstCellAt);
constexpr std::array<CellPieces, 256> kSecondCellMasks = make_glyph_row_masks(kSecondCellAt);

// For each palette colour, 8 pixels in it.
constexpr std::array<CellPieces, 16> make_colour_rows(int at) {
  std::array<CellPieces, 16> rows{};
  for (int c = 0; c < 16; ++c) {
    for (int x = 0; x < kCellWidthPx; ++x) {
      set_byte(rows[c], at + x * 3, kPalette[c].r);
      set_byte(rows[c], at + x * 3 + 1, kPalette[c].g);
      set_byte(rows[c], at + x * 3 + 2, kPalette[c].b);
    }
  }
  return rows;
}
constexpr std::array<CellPieces, 16> kFirstCellColours = make_colour_rows(kFirstCellAt);
constexpr std::array<CellPieces, 16> kSecondCellColours = make_colour_rows(kSecondCellAt);

// A pair's pieces from its cells'.
inline void join(const CellPieces& first, const CellPieces& second, PairPieces& pair) {
  for (int i = 0; i < kPieceBytes; ++i) {
    pair[0].bytes[i] = first[0].bytes[i];
    pair[1].bytes[i] = first[1].bytes[i] | second[0].bytes[i];
    pair[2].bytes[i] = second[1].bytes[i];
  }
}

// Palette indices of a cell's colours; blinking text that is out takes the
// background's.
inline int background_of(Cell cell) { return (cell.attribute >> 4) & 7; }
inline int foreground_of(Cell cell, bool blink_on) {
  return (cell.attribute & 0x80) != 0 && blink_on ? background_of(cell) : cell.attribute & 15;
}

// 16 bytes of a pixel row: background ^ (mask & (foreground ^ background)).
inline void draw_piece(std::uint8_t* at, const Piece& background, const Piece& difference,
                       const Piece& mask) {
  std::uint8_t piece[kPieceBytes];
  for (int i = 0; i < kPieceBytes; ++i) {
    piece[i] = background.bytes[i] ^ (mask.bytes[i] & difference.bytes[i]);
  }
  std::memcpy(at, piece, kPieceBytes);
}

// Two neighbouring cells from the top left pixel of the first.
void draw_pair(std::uint8_t* at, const Cell* cells, bool blink_on) {
  PairPieces background;
  PairPieces foreground;
  join(kFirstCellColours[background_of(cells[0])], kSecondCellColours[background_of(cells[1])],
       background);
  join(kFirstCellColours[foreground_of(cells[0], blink_on)],
       kSecondCellColours[foreground_of(cells[1], blink_on)], foreground);
  PairPieces difference;
  for (int i = 0; i < kPieceBytes; ++i) {
    difference[0].bytes[i] = foreground[0].bytes[i] ^ background[0].bytes[i];
    difference[1].bytes[i] = foreground[1].bytes[i] ^ background[1].bytes[i];
    difference[2].bytes[i] = foreground[2].bytes[i] ^ background[2].bytes[i];
  }
  const std::uint8_t* first = kGlyphs[cells[0].character];
  const std::uint8_t* second = kGlyphs[cells[1].character];
  // Unrolled, the glyph rows load from fixed offsets.
#pragma GCC unroll 16
  for (int y = 0; y < kCellHeightPx; ++y, at += kFrameRowBytes) {
    const CellPieces& a = kFirstCellMasks[first[y]];
    const CellPieces& b = kSecondCellMasks[second[y]];
    Piece middle;
    for (int i = 0; i < kPieceBytes; ++i) middle.bytes[i] = a[1].bytes[i] | b[0].bytes[i];
    draw_piece(at, background[0], difference[0], a[0]);
    draw_piece(at + kPieceBytes, background[1], difference[1], middle);
    draw_piece(at + 2 * kPieceBytes, background[2], difference[2], b[1]);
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
    // A changed cell's neighbour in its pair is drawn again as it is shown,
    // but for the cursor line, which is drawn again whenever its row was.
    for (int column = 0; column < kColumns; column += 2) {
      if ((dirty[column] | dirty[column + 1]) != 0) {
        draw_pair(top + column * kCellRowBytes, cells + column, blink_on);
      }
    }
    if (cursor_index >= 0 && cursor_index / kColumns == row) {
      const int column = cursor_index % kColumns;
      // A first cell's colours start at byte 0 of its pieces.
      std::memcpy(top + kCursorLinePx * kFrameRowBytes + column * kCellRowBytes,
                  &kFirstCellColours[cells[column].attribute & 15], kCellRowBytes);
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
