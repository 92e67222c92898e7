#include "console/render.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "console/glyphs.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define HELLGATE_RENDER_AVX512 1
#endif

namespace console {

namespace {

static_assert(sizeof(Cell) == 2 && offsetof(Cell, attribute) == 1, "cells are read as bytes");

constexpr int kCellRowBytes = kCellWidthPx * 3;  // one pixel row of a cell
constexpr std::size_t kFrameRowBytes = static_cast<std::size_t>(kFrameWidthPx) * 3;

struct alignas(32) CellRow {
  std::array<std::uint8_t, kCellRowBytes> bytes{};
};

// For each glyph row byte, 0xFF in the bytes of its set pixels.
constexpr std::array<CellRow, 256> make_glyph_row_masks() {
  std::array<CellRow, 256> masks{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int x = 0; x < kCellWidthPx; ++x) {
      if ((bits & (0x80 >> x)) == 0) continue;
      for (int k = 0; k < 3; ++k) masks[bits].bytes[x * 3 + k] = 0xFF;
    }
  }
  return masks;
}
constexpr std::array<CellRow, 256> kGlyphRowMasks = make_glyph_row_masks();

// For each palette colour, a cell row of 8 pixels in it.
constexpr std::array<CellRow, 16> make_colour_rows() {
  std::array<CellRow, 16> rows{};
  for (int c = 0; c < 16; ++c) {
    for (int x = 0; x < kCellWidthPx; ++x) {
      rows[c].bytes[x * 3] = kPalette[c].r;
      rows[c].bytes[x * 3 + 1] = kPalette[c].g;
      rows[c].bytes[x * 3 + 2] = kPalette[c].b;
    }
  }
  return rows;
}
constexpr std::array<CellRow, 16> kColourRows = make_colour_rows();

// A cell row as three 64-bit words; the operations on them are bytewise.
struct Words {
  std::uint64_t a, b, c;
};

inline Words load_words(const CellRow& row) {
  Words w;
  std::memcpy(&w.a, &row.bytes[0], 8);
  std::memcpy(&w.b, &row.bytes[8], 8);
  std::memcpy(&w.c, &row.bytes[16], 8);
  return w;
}

inline void store_words(std::uint8_t* p, Words w) {
  std::memcpy(p, &w.a, 8);
  std::memcpy(p + 8, &w.b, 8);
  std::memcpy(p + 16, &w.c, 8);
}

// One cell from its top left pixel: each pixel row is
// background ^ (mask & (foreground ^ background)); blinking text that is out
// has the background as foreground.
void draw_cell(std::uint8_t* at, Cell cell, bool blink_on) {
  const Words background = load_words(kColourRows[(cell.attribute >> 4) & 7]);
  const Words foreground = load_words(kColourRows[cell.attribute & 15]);
  const std::uint64_t keep = (cell.attribute & 0x80) != 0 && blink_on ? 0 : ~std::uint64_t{0};
  const Words difference{(foreground.a ^ background.a) & keep, (foreground.b ^ background.b) & keep,
                         (foreground.c ^ background.c) & keep};
  const std::uint8_t* glyph = kGlyphs[cell.character];
  for (int y = 0; y < kCellHeightPx; ++y) {
    const Words mask = load_words(kGlyphRowMasks[glyph[y]]);
    store_words(at + y * kFrameRowBytes, Words{background.a ^ (mask.a & difference.a),
                                               background.b ^ (mask.b & difference.b),
                                               background.c ^ (mask.c & difference.c)});
  }
}

#ifdef HELLGATE_RENDER_AVX512

// The wide drawing writes a text row's 16 pixel rows in whole 64-byte cache
// lines, three side by side: 192 bytes, as wide as 8 cells. Three lines that
// start `offset` bytes into a cell (0 <= offset < 24) cover parts of at most 9
// cells; the window tells for each of their bytes the cell (counted from the
// first), the glyph row bit of its pixel and its colour channel (0 red,
// 1 green, 2 blue).
constexpr int kLineBytes = 64;
constexpr int kLinesTogether = 3;
constexpr int kWindowBytes = kCellRowBytes + kLinesTogether * kLineBytes;
struct alignas(kLineBytes) LineWindow {
  std::array<std::uint8_t, kWindowBytes> cell{};
  std::array<std::uint8_t, kWindowBytes> bit{};
  std::array<std::uint8_t, kWindowBytes> channel{};
};

constexpr LineWindow make_line_window() {
  LineWindow window;
  for (int i = 0; i < kWindowBytes; ++i) {
    const int x = i / 3;
    window.cell[i] = static_cast<std::uint8_t>(x / kCellWidthPx);
    window.bit[i] = static_cast<std::uint8_t>(0x80 >> (x % kCellWidthPx));
    window.channel[i] = static_cast<std::uint8_t>(i % 3);
  }
  return window;
}
constexpr LineWindow kLineWindow = make_line_window();

// The palette's red, green and blue bytes, each a 16-byte table repeated in
// the four lanes of a shuffle.
struct alignas(kLineBytes) PaletteChannels {
  std::array<std::uint8_t, kLineBytes> red{}, green{}, blue{};
};

constexpr PaletteChannels make_palette_channels() {
  PaletteChannels channels;
  for (int i = 0; i < kLineBytes; ++i) {
    channels.red[i] = kPalette[i % 16].r;
    channels.green[i] = kPalette[i % 16].g;
    channels.blue[i] = kPalette[i % 16].b;
  }
  return channels;
}
constexpr PaletteChannels kPaletteChannels = make_palette_channels();

// A text row's cells as tables of one byte a cell, with room for the lines
// that begin before the first cell or end after the last: those cells are
// never marked changed.
constexpr int kBefore = 8;
constexpr int kAfter = 16;
constexpr int kTableBytes = kBefore + kColumns + kAfter;
struct RowTables {
  alignas(16) std::uint8_t changed[kTableBytes];
  alignas(16) std::uint8_t background[kTableBytes];  // palette indices
  alignas(16) std::uint8_t foreground[kTableBytes];  // as drawn, blinking included
  alignas(16) std::uint8_t glyph_rows[kCellHeightPx][kTableBytes];
};

// Sixteen bytes of a table from cell `c` on, in every lane of a shuffle. (The
// masked forms of the AVX-512 intrinsics here and below spare GCC 12 a false
// uninitialised-value warning in its own headers.)
__attribute__((target("avx512bw"), always_inline)) inline __m512i sixteen_cells(
    const std::uint8_t* table, int c) {
  return _mm512_maskz_broadcast_i32x4(
      0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + kBefore + c)));
}

// The tables of a text row from its cells and their change marks (0 or 1).
__attribute__((target("avx512bw"))) void fill_row_tables(RowTables& t, const Cell* cells,
                                                         const std::uint8_t* dirty, bool blink_on) {
  std::memset(t.changed, 0, sizeof t.changed);
  std::memcpy(t.changed + kBefore, dirty, kColumns);
  std::memset(t.background, 0, sizeof t.background);
  std::memset(t.foreground, 0, sizeof t.foreground);
  for (int c = 0; c < kColumns; c += 16) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + c));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + c + 8));
    const __m128i attributes = _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8));
    const __m128i background = _mm_and_si128(_mm_srli_epi16(attributes, 4), _mm_set1_epi8(7));
    __m128i foreground = _mm_and_si128(attributes, _mm_set1_epi8(15));
    if (blink_on) {
      foreground =
          _mm_blendv_epi8(foreground, background, _mm_cmplt_epi8(attributes, _mm_setzero_si128()));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(t.background + kBefore + c), background);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(t.foreground + kBefore + c), foreground);
  }

  // The glyphs transposed, 16 cells at a time: glyph_rows[y] holds row y of
  // every cell's glyph.
  for (int y = 0; y < kCellHeightPx; ++y) {
    std::memset(t.glyph_rows[y], 0, kBefore);
    std::memset(t.glyph_rows[y] + kBefore + kColumns, 0, kAfter);
  }
  const auto glyph = [&](int c) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kGlyphs[cells[c].character]));
  };
  const __m512i gather = _mm512_set_epi32(15, 11, 7, 3, 14, 10, 6, 2, 13, 9, 5, 1, 12, 8, 4, 0);
  for (int first = 0; first < kColumns; first += 16) {
    // Lane i of quarter[k] holds the glyph of cell first + 4 i + k.
    __m512i quarter[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
      quarter[k] = _mm512_zextsi128_si512(glyph(first + k));
      quarter[k] = _mm512_inserti32x4(quarter[k], glyph(first + 4 + k), 1);
      quarter[k] = _mm512_inserti32x4(quarter[k], glyph(first + 8 + k), 2);
      quarter[k] = _mm512_inserti32x4(quarter[k], glyph(first + 12 + k), 3);
    }
    // In each lane the rows of its four glyphs side by side, four bytes a row.
    const __m512i two0 = _mm512_unpacklo_epi8(quarter[0], quarter[1]);
    const __m512i two1 = _mm512_unpackhi_epi8(quarter[0], quarter[1]);
    const __m512i two2 = _mm512_unpacklo_epi8(quarter[2], quarter[3]);
    const __m512i two3 = _mm512_unpackhi_epi8(quarter[2], quarter[3]);
    const __m512i four[4] = {_mm512_unpacklo_epi16(two0, two2), _mm512_unpackhi_epi16(two0, two2),
                             _mm512_unpacklo_epi16(two1, two3), _mm512_unpackhi_epi16(two1, two3)};
    // Gathering the four bytes of a row from the four lanes puts rows
    // 4 q .. 4 q + 3 of the 16 cells in lanes 0 .. 3.
#pragma GCC unroll 4
    for (int q = 0; q < 4; ++q) {
      const __m512i rows = _mm512_maskz_permutexvar_epi32(0xFFFF, gather, four[q]);
      const auto store = [&](int lane, __m128i sixteen) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(t.glyph_rows[4 * q + lane] + kBefore + first),
                         sixteen);
      };
      store(0, _mm512_maskz_extracti32x4_epi32(0xF, rows, 0));
      store(1, _mm512_maskz_extracti32x4_epi32(0xF, rows, 1));
      store(2, _mm512_maskz_extracti32x4_epi32(0xF, rows, 2));
      store(3, _mm512_maskz_extracti32x4_epi32(0xF, rows, 3));
    }
  }
}

// The colour of each byte of a line from the palette indices of its cells.
__attribute__((target("avx512bw"), always_inline)) inline __m512i line_colours(__m512i indices,
                                                                               __m512i cell,
                                                                               __mmask64 green,
                                                                               __mmask64 blue) {
  const __m512i index = _mm512_shuffle_epi8(indices, cell);
  const __m512i red_green = _mm512_mask_blend_epi8(
      green, _mm512_shuffle_epi8(_mm512_load_si512(kPaletteChannels.red.data()), index),
      _mm512_shuffle_epi8(_mm512_load_si512(kPaletteChannels.green.data()), index));
  return _mm512_mask_blend_epi8(
      blue, red_green, _mm512_shuffle_epi8(_mm512_load_si512(kPaletteChannels.blue.data()), index));
}

// The changed cells of a text row whose top left pixel is `phase` bytes into
// the cache line at `lines`. In each line a shuffle gives every byte its
// cell's glyph row byte, colours and change mark; a test of its pixel's bit
// picks foreground or background, and only the bytes of changed cells are
// written.
__attribute__((target("avx512bw"))) void draw_row_avx512(std::uint8_t* lines, int phase,
                                                         const Cell* cells,
                                                         const std::uint8_t* dirty, bool blink_on) {
  RowTables t;
  fill_row_tables(t, cells, dirty, blink_on);
  const int line_count = (static_cast<int>(kFrameRowBytes) + phase + kLineBytes - 1) / kLineBytes;
  for (int l = 0; l < line_count; l += kLinesTogether) {
    const int start = l * kLineBytes - phase;  // from the row's first byte, > -64
    const int first = (start + 3 * kCellRowBytes) / kCellRowBytes - 3;
    const int offset = start - first * kCellRowBytes;
    const int count = std::min(kLinesTogether, line_count - l);
    const __m512i changed_cells = sixteen_cells(t.changed, first);
    const __m512i backgrounds = sixteen_cells(t.background, first);
    const __m512i foregrounds = sixteen_cells(t.foreground, first);
    __m512i cell[kLinesTogether], bit[kLinesTogether], bg[kLinesTogether], fg[kLinesTogether];
    __mmask64 changed[kLinesTogether];
    bool any = false;
#pragma GCC unroll 3
    for (int j = 0; j < kLinesTogether; ++j) {
      const int w = offset + j * kLineBytes;
      cell[j] = _mm512_loadu_si512(&kLineWindow.cell[w]);
      bit[j] = _mm512_loadu_si512(&kLineWindow.bit[w]);
      const __m512i channel = _mm512_loadu_si512(&kLineWindow.channel[w]);
      const __mmask64 green = _mm512_cmpeq_epi8_mask(channel, _mm512_set1_epi8(1));
      const __mmask64 blue = _mm512_cmpeq_epi8_mask(channel, _mm512_set1_epi8(2));
      bg[j] = line_colours(backgrounds, cell[j], green, blue);
      fg[j] = line_colours(foregrounds, cell[j], green, blue);
      const __m512i marks = _mm512_shuffle_epi8(changed_cells, cell[j]);
      changed[j] = j < count ? _mm512_test_epi8_mask(marks, marks) : 0;
      any = any || changed[j] != 0;
    }
    if (!any) continue;
    // Stores masked to the changed cells' bytes: a line with none stays
    // untouched.
    std::uint8_t* out = lines + l * kLineBytes;
    if (count == kLinesTogether) {
      for (int y = 0; y < kCellHeightPx; ++y, out += kFrameRowBytes) {
        const __m512i row = sixteen_cells(t.glyph_rows[y], first);
#pragma GCC unroll 3
        for (int j = 0; j < kLinesTogether; ++j) {
          const __mmask64 set = _mm512_test_epi8_mask(_mm512_shuffle_epi8(row, cell[j]), bit[j]);
          _mm512_mask_storeu_epi8(out + j * kLineBytes, changed[j],
                                  _mm512_mask_blend_epi8(set, bg[j], fg[j]));
        }
      }
    } else {  // the row's last lines
      for (int y = 0; y < kCellHeightPx; ++y, out += kFrameRowBytes) {
        const __m512i row = sixteen_cells(t.glyph_rows[y], first);
        for (int j = 0; j < count; ++j) {
          const __mmask64 set = _mm512_test_epi8_mask(_mm512_shuffle_epi8(row, cell[j]), bit[j]);
          _mm512_mask_storeu_epi8(out + j * kLineBytes, changed[j],
                                  _mm512_mask_blend_epi8(set, bg[j], fg[j]));
        }
      }
    }
  }
}

bool wide_drawing_supported() {
  static const bool supported = __builtin_cpu_supports("avx512bw");
  return supported;
}

#else

bool wide_drawing_supported() { return false; }

#endif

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

FrameRenderer::FrameRenderer(Drawing drawing)
    : frame_(static_cast<std::size_t>(kFrameWidthPx) * kFrameHeightPx * 3, 0),
      wide_drawing_(drawing == Drawing::kFastest && wide_drawing_supported()),
      frame_phase_(static_cast<int>(reinterpret_cast<std::uintptr_t>(frame_.data()) % 64)) {}

bool FrameRenderer::has_wide_drawing() { return wide_drawing_supported(); }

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
    if (wide_drawing_) {
#ifdef HELLGATE_RENDER_AVX512
      const auto lines = reinterpret_cast<std::uintptr_t>(top) - frame_phase_;
      draw_row_avx512(reinterpret_cast<std::uint8_t*>(lines), frame_phase_, cells, dirty, blink_on);
#endif
    } else {
      for (int column = 0; column < kColumns; ++column) {
        if (dirty[column] != 0) draw_cell(top + column * kCellRowBytes, cells[column], blink_on);
      }
    }
    if (cursor_index >= 0 && cursor_index / kColumns == row &&
        dirty[cursor_index % kColumns] != 0) {
      const int column = cursor_index % kColumns;
      std::memcpy(top + kCursorLinePx * kFrameRowBytes + column * kCellRowBytes,
                  kColourRows[cells[column].attribute & 15].bytes.data(), kCellRowBytes);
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
