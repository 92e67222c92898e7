// Loaded into the program under test with LD_PRELOAD: while the file named by
// WINDOW_HOLD_FILE exists, the window thread stops where freeglut's wait for
// the next event has just timed out, that is with its redraw timer due. It
// shows that it stopped by creating "<file>.held", and goes on once the file
// is gone: everything queued in between is handled in the next pass of the
// event loop, before the timer that is due.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// The call comes from freeglut (only its event loop, on the window thread, waits in select).
bool from_freeglut(void* return_address) {
  Dl_info info{};
  return dladdr(return_address, &info) != 0 && info.dli_fname != nullptr &&
         std::strstr(info.dli_fname, "libglut") != nullptr;
}

void hold_while(const char* file) {
  const std::string held = std::string(file) + ".held";
  const int fd = open(held.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) close(fd);
  while (access(file, F_OK) == 0) {
    timespec t{0, 1000000L};
    nanosleep(&t, nullptr);
  }
  unlink(held.c_str());
}

}  // namespace

extern "C" int select(int count, fd_set* read, fd_set* write, fd_set* except, timeval* timeout) {
  using Select = int (*)(int, fd_set*, fd_set*, fd_set*, timeval*);
  static const Select real = reinterpret_cast<Select>(dlsym(RTLD_NEXT, "select"));
  const int result = real(count, read, write, except, timeout);
  const char* file = std::getenv("WINDOW_HOLD_FILE");
  if (result == 0 && file != nullptr && access(file, F_OK) == 0 &&
      from_freeglut(__builtin_return_address(0))) {
    hold_while(file);
  }
  return result;
}
