// Placeholder until the table generated from the VGA font lands.
#include "console/glyphs.h"

namespace console {
const std::uint8_t kGlyphs[256][16] = {};
}  // namespace console
