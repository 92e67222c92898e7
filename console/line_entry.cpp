// Acceptance of typed entries and the editing keys of a typed line.
#include "console/line_entry.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "console/control_bytes.h"

namespace console {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The one field of an entry without its quotes; nothing for a second field
// or for text after a closing quote.
std::optional<std::string_view> single_field(std::string_view entry) {
  if (!entry.empty() && entry.front() == '"') {
    const std::size_t close = entry.find('"', 1);
    if (close == std::string_view::npos) return entry.substr(1);
    if (close + 1 != entry.size()) return std::nullopt;
    return entry.substr(1, close - 1);
  }
  if (entry.find(',') != std::string_view::npos) return std::nullopt;
  return entry;
}

int digit_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 99;
}

// "&" followed by `rest`: a base letter and up to a base's digit count.
std::optional<float> based_value(std::string_view rest) {
  if (rest.empty()) return 0.0f;
  int base = 0;
  std::size_t max_digits = 0;
  switch (rest.front()) {
    case 'H':
    case 'h':
      base = 16;
      max_digits = 16;
      break;
    case 'O':
    case 'o':
      base = 8;
      max_digits = 22;
      break;
    case 'B':
    case 'b':
      base = 2;
      max_digits = 64;
      break;
    default: return std::nullopt;
  }
  const std::string_view digits = rest.substr(1);
  if (digits.size() > max_digits) return std::nullopt;
  // 22 octal digits hold 66 bits; the first must leave 64.
  if (base == 8 && digits.size() == 22 && digits.front() > '1') return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    const int d = digit_value(c);
    if (d >= base) return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
  }
  return static_cast<float>(value);
}

// A decimal field: [-] (0 | 0.fraction | digits[.fraction] | .fraction)
// [E|e [+|-] exponent digits], within the digit and magnitude limits.
std::optional<float> decimal_value(std::string_view f) {
  const std::size_t n = f.size();
  std::size_t i = 0;
  if (i < n && f[i] == '-') ++i;

  bool lone_zero = false;
  const std::size_t int_start = i;
  if (i < n && f[i] == '0') {
    lone_zero = true;
    ++i;
    if (i < n && is_digit(f[i])) return std::nullopt;
  } else {
    while (i < n && is_digit(f[i])) ++i;
  }
  const std::string_view int_digits =
      lone_zero ? std::string_view{} : f.substr(int_start, i - int_start);

  bool point = false;
  std::size_t frac_start = i;
  if (i < n && f[i] == '.') {
    point = true;
    frac_start = ++i;
    while (i < n && is_digit(f[i])) ++i;
  }
  const std::string_view fraction = f.substr(frac_start, i - frac_start);

  long exponent = 0;
  if (i < n && (f[i] == 'E' || f[i] == 'e')) {
    if (!lone_zero && int_digits.empty() && fraction.empty()) return std::nullopt;  // stands first
    if (point && fraction.empty()) return std::nullopt;  // right after the point
    if (point && int_digits.empty() && fraction.find_first_not_of('0') == std::string_view::npos) {
      return std::nullopt;  // after a point, no non-zero digit yet
    }
    ++i;
    bool negative = false;
    if (i < n && (f[i] == '+' || f[i] == '-')) negative = f[i++] == '-';
    const std::size_t exp_start = i;
    while (i < n && is_digit(f[i])) {
      if (exponent < 100000) exponent = exponent * 10 + (f[i] - '0');
      ++i;
    }
    if (i - exp_start > 1 && f[exp_start] == '0') return std::nullopt;
    if (negative) exponent = -exponent;
  }
  if (i != n) return std::nullopt;

  // Digit limits.
  std::size_t point_zeros = fraction.find_first_not_of('0');
  if (point_zeros == std::string_view::npos) point_zeros = fraction.size();
  if (point_zeros >= 44) return std::nullopt;
  const bool counts_fraction = !fraction.empty() && fraction != "0";
  if (counts_fraction) {
    const std::size_t digits =
        int_digits.empty() ? fraction.size() - point_zeros : int_digits.size() + fraction.size();
    if (digits > 8) return std::nullopt;
  }

  // Magnitude: the value is 0.(leading digits) x 10^p.
  const std::string significant = int_digits.empty()
                                      ? std::string(fraction.substr(point_zeros))
                                      : std::string(int_digits) + std::string(fraction);
  if (significant.find_first_not_of('0') != std::string::npos) {
    const long p = (int_digits.empty() ? -static_cast<long>(point_zeros)
                                       : static_cast<long>(int_digits.size())) +
                   exponent;
    std::string leading = significant.substr(0, 7);
    leading.resize(7, '0');
    if (p > 39 || (p == 39 && leading > "3402823")) return std::nullopt;
    if (p < -44 || (p == -44 && leading < "1401298")) return std::nullopt;
  }

  const std::string text(f);
  float value = std::strtof(text.c_str(), nullptr);
  // Just below the overflow bound the nearest float is the largest one.
  if (std::isinf(value)) value = std::copysign(FLT_MAX, value);
  return value;
}

}  // namespace

std::optional<EntryValue> check_entry(std::string_view entry, EntryKind kind) {
  const auto field = single_field(entry);
  if (!field) return std::nullopt;
  if (kind == EntryKind::text) return EntryValue{std::string(*field), 0.0f};
  const auto number = !field->empty() && field->front() == '&' ? based_value(field->substr(1))
                                                               : decimal_value(*field);
  if (!number) return std::nullopt;
  return EntryValue{{}, *number};
}

bool LineEntry::take_queued_blank() {
  if (queued_blanks_ == 0) return false;
  --queued_blanks_;
  return true;
}

EntryEffect LineEntry::handle(char byte) {
  switch (static_cast<unsigned char>(byte)) {
    case kCarriageReturn: return EntryEffect::enter;
    case kBackspace:
      if (text_.empty()) return EntryEffect::none;
      text_.pop_back();
      // The shorter entry was accepted when it was typed; the variable
      // follows what the player sees.
      value_ = check_entry(text_, kind_).value_or(value_);
      return EntryEffect::redraw;
    case kTab: queued_blanks_ += 8 - static_cast<int>(text_.size() % 8); return EntryEffect::none;
    case kBell: return EntryEffect::bell;
    case kLineFeed:
    case kCursorHome:
    case kClearPage:
    case kCursorRight:
    case kCursorLeft:
    case kCursorUp:
    case kCursorDown: return EntryEffect::none;
    default: break;
  }
  if (text_.size() >= kMaxBytes) return EntryEffect::none;
  text_ += byte;
  if (auto value = check_entry(text_, kind_)) {
    value_ = std::move(*value);
    return EntryEffect::echo;
  }
  text_.pop_back();
  return EntryEffect::redraw;
}

}  // namespace console
