#pragma once
// Commit markers as tests lay them beside a save.
#include <cstdio>
#include <string>
#include <vector>

#include "console/pair_marker.h"

namespace testkit {

// A marker in the first form, as a save of the previous version wrote it.
inline std::string first_form_marker(const std::vector<console::MarkedFile>& files) {
  const auto field = [](const std::string& bytes) {
    return std::to_string(bytes.size()) + ":" + bytes + "\n";
  };
  std::string out = "hellgate file pair 1\n" + field(std::to_string(files.size()));
  for (const console::MarkedFile& f : files) {
    char sum[17];
    std::snprintf(sum, sizeof sum, "%llx", static_cast<unsigned long long>(f.new_content.sum));
    out += field(f.target) + field(f.new_file) + field(f.backup) + field(f.had_old ? "1" : "0") +
           field(std::to_string(f.new_content.size)) + field(sum);
  }
  return out + "end\n";
}

inline console::Content content_of(const std::string& bytes) {
  return {bytes.size(), console::checksum(bytes)};
}

}  // namespace testkit
