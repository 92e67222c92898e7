// The display text of a number: seven significant digits, fixed or exponent form.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/runtime.h"

namespace console {

std::string number_to_text(float x) {
  char buffer[64];
  if (!std::isfinite(x)) {
    // No game number gets here; keep the text short and well formed.
    std::snprintf(buffer, sizeof buffer, "% f", static_cast<double>(x));
    return buffer;
  }
  // " d.ddddddE+xx": sign 0, first digit 1, point 2, six digits 3..8, E 9,
  // exponent sign 10, its digits from 11 on.
  std::snprintf(buffer, sizeof buffer, "% .6E", static_cast<double>(x));
  const std::string e_form = buffer;
  int d = 7;
  for (int i = 8; i >= 1 && (i == 2 || e_form[i] == '0'); --i) {
    if (i != 2) --d;
  }
  if (d == 0) return " 0";
  const int e = std::atoi(e_form.c_str() + 10);

  if (e >= 7 || e - d < -8) {
    std::string out = e_form.substr(0, d > 1 ? d + 2 : 2);
    const int magnitude = std::abs(e);
    out += e < 0 ? "E-" : "E+";
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
    return out;
  }
  const int decimals = d - e - 1 > 0 ? d - e - 1 : 0;
  std::snprintf(buffer, sizeof buffer, "% .*f", decimals, static_cast<double>(x));
  std::string out = buffer;
  if (out[1] == '0') out.erase(1, 1);
  return out;
}

}  // namespace console
