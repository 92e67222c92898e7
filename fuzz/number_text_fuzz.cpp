// Number text of any 32-bit pattern: a sign or blank first, at most 14
// characters, and for finite values seven significant digits that read back
// to the value rounded to seven digits.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size != 4) return 0;
  float x;
  std::memcpy(&x, data, 4);
  const std::string text = console::number_to_text(x);
  if (text.empty() || (text[0] != ' ' && text[0] != '-')) std::abort();
  if (text.size() > 14) std::abort();
  if (!std::isfinite(x)) return 0;
  std::string digits = text;
  if (digits.size() > 1 && digits[1] == '.') digits.insert(1, "0");
  if (digits.size() > 2 && digits[0] == '-' && digits[1] == '.') digits.insert(1, "0");
  const double back = std::strtod(digits.c_str(), nullptr);
  char expected[32];
  std::snprintf(expected, sizeof expected, "%.6e", static_cast<double>(x));
  if (back != std::strtod(expected, nullptr)) std::abort();
  return 0;
}
