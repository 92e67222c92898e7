/*
 * Writes and reads a marker text listing file entries: target, new file and backup names, whether
 * an old file existed, and the size and checksum of the new content and, in the second form, of
 * the old content. Every field is its decimal length, a colon, the bytes and a line end, so
 * reading takes the length first and needs no escaping. decode_marker reads both header forms and
 * refuses the whole marker on any malformed field, a count of zero or above kMaxMarkedFiles, or
 * bytes after the end line.
 */
#include "console/pair_marker.h"

#include <charconv>

namespace console {

namespace {

// The first form recorded no old content; the parser skips either header
// by the same length.
constexpr std::string_view kFirstFormHeader = "hellgate file pair 1\n";
constexpr std::string_view kMarkerHeader = "hellgate file pair 2\n";
// The parser removes kMarkerHeader.size() bytes whichever header matched, so both headers must
// keep the same length.
static_assert(kFirstFormHeader.size() == kMarkerHeader.size());
constexpr std::string_view kMarkerEnd = "end\n";

// ---- the marker's fields: a length, a colon, the bytes and a line end, so
// that any byte of a name survives.

void put_field(std::string& out, std::string_view field) {
  out += std::to_string(field.size());
  out += ':';
  out += field;
  out += '\n';
}

void put_number(std::string& out, std::uint64_t value, int base) {
  // 24 bytes hold any 64-bit value in base 10 (at most 20 digits) or base 16 (at most 16).
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value, base);
  put_field(out, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

bool take_field(std::string_view& in, std::string& field) {
  std::size_t length = 0;
  const auto [end, ec] = std::from_chars(in.data(), in.data() + in.size(), length);
  // Refuses a missing or out-of-range length, a length that runs to the end of the input, or one
  // not followed by a colon.
  if (ec != std::errc{} || end == in.data() || end == in.data() + in.size() || *end != ':') {
    return false;
  }
  const std::size_t start = static_cast<std::size_t>(end - in.data()) + 1;
  // For "3:abc\n", start is 2 and four bytes remain, enough for the 3 field bytes plus the line
  // end, and in[5] must be that line end.
  if (in.size() - start < length + 1 || in[start + length] != '\n') return false;
  field.assign(in.substr(start, length));
  in.remove_prefix(start + length + 1);
  return true;
}

bool take_number(std::string_view& in, std::uint64_t& value, int base) {
  std::string field;
  if (!take_field(in, field) || field.empty()) return false;
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value, base);
  // The whole field must be digits of the base, so "12x" is refused.
  return ec == std::errc{} && end == field.data() + field.size();
}

bool take_content(std::string_view& in, Content& content) {
  return take_number(in, content.size, 10) && take_number(in, content.sum, 16);
}

}  // namespace

std::uint64_t checksum(std::string_view bytes, std::uint64_t start) {
  std::uint64_t h = start;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    // Each byte is xored in and the value multiplied, wrapping modulo 2^64; passing a previous
    // result as `start` continues the same sum over more bytes.
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string encode_marker(const std::vector<MarkedFile>& files) {
  std::string out(kMarkerHeader);
  put_number(out, files.size(), 10);
  for (const MarkedFile& f : files) {
    put_field(out, f.target);
    put_field(out, f.new_file);
    put_field(out, f.backup);
    put_field(out, f.had_old ? "1" : "0");
    put_number(out, f.new_content.size, 10);
    put_number(out, f.new_content.sum, 16);
    // With no old content, zero size and sum are written, so every entry has the same number of
    // fields.
    const Content old = f.old_content.value_or(Content{});
    put_number(out, old.size, 10);
    put_number(out, old.sum, 16);
  }
  out += kMarkerEnd;
  return out;
}

std::optional<std::vector<MarkedFile>> decode_marker(std::string_view in) {
  const bool first_form = in.starts_with(kFirstFormHeader);
  if (!first_form && !in.starts_with(kMarkerHeader)) return std::nullopt;
  in.remove_prefix(kMarkerHeader.size());
  std::uint64_t count = 0;
  if (!take_number(in, count, 10) || count == 0 || count > kMaxMarkedFiles) return std::nullopt;
  std::vector<MarkedFile> files(count);
  for (MarkedFile& f : files) {
    std::string had_old;
    if (!take_field(in, f.target) || !take_field(in, f.new_file) || !take_field(in, f.backup) ||
        !take_field(in, had_old) || (had_old != "0" && had_old != "1") ||
        !take_content(in, f.new_content)) {
      return std::nullopt;
    }
    f.had_old = had_old == "1";
    // First-form entries have no old-content fields, so old_content stays empty for them.
    if (!first_form) {
      Content old;
      if (!take_content(in, old)) return std::nullopt;
      f.old_content = old;
    }
  }
  if (in != kMarkerEnd) return std::nullopt;
  return files;
}

}  // namespace console
