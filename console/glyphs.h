#pragma once
// The 8 x 16 code page 437 glyphs: 16 rows per character, top row first,
// bit 7 of a row byte is the leftmost pixel.
#include <cstdint>

namespace console {

extern const std::uint8_t kGlyphs[256][16];

}  // namespace console
