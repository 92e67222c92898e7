// Loaded into the program under test with LD_PRELOAD: every flush of a file
// or folder below a test folder takes SLOW_SYNC_MS milliseconds longer, and
// waits while the file named by SLOW_SYNC_GATE exists, so that a test can act
// while a save is flushing its files.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "tests/e2e/test_folder_fd.h"

namespace {

void sleep_ms(long ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0) {}
}

}  // namespace

extern "C" int fsync(int fd) {
  using Fsync = int (*)(int);
  static const Fsync real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
  const char* ms = std::getenv("SLOW_SYNC_MS");
  const char* gate = std::getenv("SLOW_SYNC_GATE");
  if (in_test_folder(fd)) {
    while (gate != nullptr && access(gate, F_OK) == 0) sleep_ms(1);
    if (ms != nullptr) sleep_ms(std::atol(ms));
  }
  return real(fd);
}
