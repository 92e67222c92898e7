// Loaded into the program under test with LD_PRELOAD: every flock of a file
// below a test folder fails with the error number in LOCK_FAILS_ERRNO, as on
// a file system that takes no locks, and creates the file named by
// LOCK_FAILS_SIGN to show that it did. Other files are locked as usual.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "tests/e2e/test_folder_fd.h"

extern "C" int flock(int fd, int operation) {
  using Flock = int (*)(int, int);
  static const Flock real = reinterpret_cast<Flock>(dlsym(RTLD_NEXT, "flock"));
  const char* error = std::getenv("LOCK_FAILS_ERRNO");
  const char* sign = std::getenv("LOCK_FAILS_SIGN");
  if (error != nullptr && in_test_folder(fd)) {
    if (sign != nullptr) {
      const int made = open(sign, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      if (made >= 0) close(made);
    }
    errno = std::atoi(error);
    return -1;
  }
  return real(fd, operation);
}
