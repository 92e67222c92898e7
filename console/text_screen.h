#pragma once
// The 80 x 25 text page: cells of (character, attribute), cursor, print area,
// current colours. Plain data that the page (page.h) changes; Runtime guards
// the page with a mutex because the display thread reads it while the game
// thread writes it.
#include <array>
#include <cstdint>

namespace console {

constexpr int kColumns = 80;
constexpr int kRows = 25;

struct Cell {
  std::uint8_t character = 32;
  std::uint8_t attribute = 7;  // bit 7 blink, bits 4-6 background, bits 0-3 foreground
  bool operator==(const Cell&) const = default;
};

struct TextScreen {
  std::array<Cell, kColumns * kRows> cells{};
  int cursor_row = 1;     // 1..25
  int cursor_column = 1;  // 1..80
  int print_top = 1;
  int print_bottom = 24;
  int foreground = 7;  // 0..31; 16..31 blink
  int background = 0;  // 0..7
  bool cursor_held = false;
  bool cursor_visible = false;

  Cell& at(int row, int column) { return cells[(row - 1) * kColumns + (column - 1)]; }
  const Cell& at(int row, int column) const { return cells[(row - 1) * kColumns + (column - 1)]; }

  // Attribute of a cell written now in the current colours.
  std::uint8_t attribute() const {
    return static_cast<std::uint8_t>(((foreground >> 4) & 1) * 128 + (background & 7) * 16 +
                                     (foreground & 15));
  }
};

}  // namespace console
