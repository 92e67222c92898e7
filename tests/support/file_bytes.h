#pragma once
// Whole files as byte strings, for tests that prepare and inspect real files.
#include <fstream>
#include <iterator>
#include <string>

namespace testkit {

inline void write_file(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary);
  out << bytes;
}

inline std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace testkit
