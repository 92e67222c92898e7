// The display text of a number: seven significant digits, fixed or exponent form.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/runtime.h"

namespace console {

std::string number_to_text(float x) {
  char e_form[32];
  std::snprintf(e_form, sizeof e_form, "% .6E", static_cast<double>(x));
  std::string f = e_form;
  // Widen the exponent to three digits so every position is fixed.
  const std::size_t e_pos = f.find('E');
  if (f.size() - (e_pos + 2) == 2) f.insert(e_pos + 2, "0");
  int trailing_zeros = 0;
  for (int i = 8; i >= 1; --i) {
    if (i == 2) continue;  // the point
    if (f[i] != '0') break;
    ++trailing_zeros;
  }
  const int d = 7 - trailing_zeros;
  if (d == 0) return " 0";
  const int e = std::atoi(f.c_str() + 10);
  if (e >= 7 || e - d < -8) {
    std::string out = d > 1 ? f.substr(0, d + 2) : f.substr(0, 2);
    const int magnitude = e < 0 ? -e : e;
    char exponent[8];
    std::snprintf(exponent, sizeof exponent, "E%c%02d", e < 0 ? '-' : '+', magnitude);
    return out + exponent;
  }
  int n = d - e - 1;
  if (n < 0) n = 0;
  char format[8] = {'%', ' ', '.', static_cast<char>('0' + n), 'f', 0};
  char fixed[64];
  std::snprintf(fixed, sizeof fixed, format, static_cast<double>(x));
  std::string out = fixed;
  if (out.size() > 1 && out[1] == '0') out.erase(1, 1);
  return out;
}

}  // namespace console
