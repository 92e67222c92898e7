#pragma once
// For tests that prepare and inspect real files: whole files as byte strings,
// and the skip of permission tests as root.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

// Root passes every permission check, so a test of a refused permission
// skips as root. test.sh runs the tests whose names hold "Permission" again
// as an unprivileged user.
#define SKIP_PERMISSION_TEST_AS_ROOT() \
  if (::geteuid() == 0) GTEST_SKIP() << "root passes every permission check"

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
