#pragma once
// For the libraries preloaded into the program under test: whether an open
// file lies below a test folder, by the path of its descriptor.
#include <unistd.h>

#include <cstddef>
#include <string>

inline bool in_test_folder(int fd) {
  char path[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
  return n > 0 &&
         std::string(path, static_cast<std::size_t>(n)).find("hellgate-e2e-") != std::string::npos;
}
