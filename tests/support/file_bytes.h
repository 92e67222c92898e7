#pragma once
// For tests that prepare and inspect real files: whole files as byte strings,
// the floats of a binary save file, the names in a folder, devices, and the
// skip of permission tests as root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Root passes every permission check, so a test of a refused permission
// skips as root. test.sh runs the tests whose names hold "Permission" again
// as an unprivileged user.
#define SKIP_PERMISSION_TEST_AS_ROOT() \
  if (::geteuid() == 0) GTEST_SKIP() << "root passes every permission check"

namespace testkit {

// A character device (the null device's numbers) under `name`; false where
// this user may not make one (only root may).
inline bool make_device(const std::string& name) {
  return ::mknod(name.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
}

// Whether this user may make a device, tried in a folder of its own.
inline bool devices_can_be_made() {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("hellgate-device-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const bool made = make_device(folder / "device");
  std::filesystem::remove_all(folder);
  return made;
}

inline void write_file(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary);
  out << bytes;
}

inline std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The little-endian float stored at a position (counted from 1) of a byte string.
inline float float_at(const std::string& bytes, long position) {
  std::uint32_t b = 0;
  for (int i = 3; i >= 0; --i) {
    b = b << 8 | static_cast<unsigned char>(bytes.at(static_cast<std::size_t>(position - 1 + i)));
  }
  return std::bit_cast<float>(b);
}

// The names in a folder, sorted.
inline std::vector<std::string> folder_entries(const std::string& folder = ".") {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testkit
