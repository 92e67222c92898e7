#include "console/file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace console {

namespace {

class PosixFileSystem final : public FileSystem {
 public:
  int open(const std::string& path, int flags, mode_t mode) override {
    int fd;
    do {
      fd = ::open(path.c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
  }
  ssize_t read(int fd, void* data, std::size_t size) override { return ::read(fd, data, size); }
  ssize_t pread(int fd, void* data, std::size_t size, off_t offset) override {
    return ::pread(fd, data, size, offset);
  }
  ssize_t write(int fd, const void* data, std::size_t size) override {
    return ::write(fd, data, size);
  }
  ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset) override {
    return ::pwrite(fd, data, size, offset);
  }
  int fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
  int sync(int fd) override { return ::fsync(fd); }
  int close(int fd) override { return ::close(fd); }
  int lock(int fd) override {
    int result;
    do {
      result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result;
  }
  int rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str());
  }
  int link(const std::string& from, const std::string& to) override {
    return ::link(from.c_str(), to.c_str());
  }
  int unlink(const std::string& path) override { return ::unlink(path.c_str()); }
  int sync_folder(const std::string& folder) override {
    const int fd = open(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int result = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    errno = err;
    return result;
  }
};

}  // namespace

FileSystem& posix_file_system() {
  static PosixFileSystem fs;
  return fs;
}

bool write_all(FileSystem& fs, int fd, std::string_view bytes, std::optional<off_t> at) {
  while (!bytes.empty()) {
    const ssize_t n = at ? fs.pwrite(fd, bytes.data(), bytes.size(), *at)
                         : fs.write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    if (at) *at += n;
  }
  return true;
}

bool read_chunks(FileSystem& fs, int fd, const std::function<bool(std::string_view)>& take) {
  char chunk[4096];
  for (off_t offset = 0;;) {
    const ssize_t n = fs.pread(fd, chunk, sizeof chunk, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!take({chunk, static_cast<std::size_t>(n)})) return false;
    offset += n;
  }
}

bool read_all(FileSystem& fs, int fd, std::string* bytes) {
  return read_chunks(fs, fd, [bytes](std::string_view chunk) {
    bytes->append(chunk);
    return true;
  });
}

}  // namespace console
