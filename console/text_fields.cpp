/*
 * Splits raw file bytes into fields or lines. Each call reads from pos, advances it past what it
 * took, and returns nothing once no data is left, so callers loop until nothing comes back.
 */
#include "console/text_fields.h"

namespace console {

namespace {

constexpr char kEndOfFile = 26;

bool ends_field(int c) { return c == ',' || c == '\r' || c == '\n'; }

}  // namespace

std::optional<std::string> next_text_field(std::string_view bytes, std::size_t& pos) {
  // Bytes from the first 26 onward are never seen; without one, the whole view is used.
  const std::string_view text = bytes.substr(0, bytes.find(kEndOfFile));
  const auto peek = [&]() -> int {
    // -1 stands for the end, so it never matches a real byte.
    return pos < text.size() ? static_cast<unsigned char>(text[pos]) : -1;
  };
  int c = peek();
  while (c == ' ' || c == '\t') {
    ++pos;
    c = peek();
  }
  // Only blanks left count as the end, not as an empty field.
  if (c < 0) return std::nullopt;

  std::string field;
  if (c == '"') {
    ++pos;
    for (c = peek(); c >= 0 && c != '"'; c = peek()) {
      field += static_cast<char>(c);
      ++pos;
    }
    if (c == '"') ++pos;
    for (c = peek(); c >= 0 && !ends_field(c); c = peek()) ++pos;
  } else {
    for (; c >= 0 && !ends_field(c); c = peek()) {
      field += static_cast<char>(c);
      ++pos;
    }
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.pop_back();
  }
  if (c == ',') ++pos;
  if (c == '\r' || c == '\n') {
    ++pos;
    if (peek() == (c == '\r' ? '\n' : '\r')) ++pos;  // CR LF and LF CR are one line end
  }
  return field;
}

std::optional<std::string> next_text_line(std::string_view bytes, std::size_t& pos) {
  if (pos >= bytes.size()) return std::nullopt;
  std::string line;
  while (pos < bytes.size() && bytes[pos] != '\r' && bytes[pos] != '\n') line += bytes[pos++];
  if (pos < bytes.size()) {
    const bool cr = bytes[pos++] == '\r';
    if (cr && pos < bytes.size() && bytes[pos] == '\n') ++pos;  // CR LF is one line end
  }
  return line;
}

}  // namespace console
