#pragma once
// The commit marker: the files that a commit replaces, each with the size
// and checksum of its new and its old content, written whole beside the
// first file before any of them changes. Its fields are a length, a colon,
// the bytes and a line end, so that any byte of a name survives.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// The most files one marker names.
inline constexpr std::size_t kMaxMarkedFiles = 16;

// 64-bit FNV-1a, continued chunk by chunk from the last value.
inline constexpr std::uint64_t kChecksumStart = 0xcbf29ce484222325ull;
std::uint64_t checksum(std::string_view bytes, std::uint64_t start = kChecksumStart);

struct Content {
  std::uint64_t size = 0;
  std::uint64_t sum = kChecksumStart;
  void add(std::string_view chunk) {
    size += chunk.size();
    sum = checksum(chunk, sum);
  }
  bool operator==(const Content&) const = default;
};

struct MarkedFile {
  std::string target;
  std::string new_file;
  std::string backup;
  bool had_old = false;
  Content new_content{};
  // The old file's content (empty when there was none); none at all in a
  // marker of the first form, which did not record it (its backups are
  // taken as they are).
  std::optional<Content> old_content{};
  bool operator==(const MarkedFile&) const = default;
};

// The marker in its current form (with the old content of every file).
std::string encode_marker(const std::vector<MarkedFile>& files);
// Either form; nothing when the bytes are not one whole marker.
std::optional<std::vector<MarkedFile>> decode_marker(std::string_view in);

}  // namespace console
