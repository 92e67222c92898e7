/*
 * Implements the file-system seam over the POSIX calls. A single static PosixFileSystem turns each
 * call's -1 and errno into a Result or an error number, retrying on EINTR only for open and flock,
 * and each Fd closes through the FileSystem that opened it. write_all, read_chunks and read_all
 * work over any FileSystem: they loop through short transfers and EINTR, so a caller sees one
 * whole write or read. read_chunks reads by offset with pread, so it never moves the file's own
 * position.
 */
#include "console/file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>

namespace console {

// The self check matters: without it a self-move would close the very descriptor it then takes
// back.
Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    close();
    fs_ = other.fs_;
    fd_ = other.release();
  }
  return *this;
}

// release() sets fd_ to -1 before the close runs, so a later close or the destructor does nothing
// even when this close failed; the close's error is still answered.
int Fd::close() {
  if (fd_ < 0) return 0;
  return fs_->close(release());
}

namespace {

// The error of a call that answers -1 and errno.
int error_of(int result) { return result == 0 ? 0 : errno; }

// Repeats the call while it answers negative with EINTR. Only open and flock go through it; the
// transfer calls answer EINTR, and write_all, read_chunks and their callers retry those
// themselves.
template <typename Call>
auto retried(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

// A negative count becomes errno with a value of 0, so a failed transfer never reports bytes as
// moved.
Result<std::size_t> transferred(ssize_t n) {
  if (n < 0) return {0, errno};
  return {static_cast<std::size_t>(n), 0};
}

FileKind kind_of_mode(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::file;
  if (S_ISDIR(mode)) return FileKind::folder;
  return S_ISLNK(mode) ? FileKind::link : FileKind::other;
}

// On failure the kind stays none. On success only the low twelve mode bits are kept: permissions
// plus setuid, setgid and sticky.
Result<FileStatus> status(int result, const struct stat& st) {
  if (result != 0) return {{}, errno};
  return {{kind_of_mode(st.st_mode), static_cast<mode_t>(st.st_mode & 07777), st.st_dev, st.st_ino},
          0};
}

class PosixFileSystem final : public FileSystem {
 public:
  Result<Fd> open(const std::string& path, int flags, mode_t mode) override {
    const int fd = retried([&] { return ::open(path.c_str(), flags, mode); });
    if (fd < 0) return {{}, errno};
    return {Fd(*this, fd), 0};
  }
  Result<std::size_t> pread(int fd, void* data, std::size_t size, off_t offset) override {
    return transferred(::pread(fd, data, size, offset));
  }
  Result<std::size_t> write(int fd, const void* data, std::size_t size) override {
    return transferred(::write(fd, data, size));
  }
  Result<std::size_t> pwrite(int fd, const void* data, std::size_t size, off_t offset) override {
    return transferred(::pwrite(fd, data, size, offset));
  }
  int fchmod(int fd, mode_t mode) override { return error_of(::fchmod(fd, mode)); }
  int sync(int fd) override { return error_of(::fsync(fd)); }
  int close(int fd) override { return error_of(::close(fd)); }
  int lock(int fd) override {
    return error_of(retried([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }));
  }
  int rename(const std::string& from, const std::string& to) override {
    return error_of(::rename(from.c_str(), to.c_str()));
  }
  int link(const std::string& from, const std::string& to) override {
    return error_of(::link(from.c_str(), to.c_str()));
  }
  int unlink(const std::string& path) override { return error_of(::unlink(path.c_str())); }
  int sync_folder(const std::string& folder) override {
    // An empty folder name stands for the current one, "."; the opened Fd closes itself on return,
    // and only the sync's error is answered, never the close's.
    Result<Fd> opened = open(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (!opened.ok()) return opened.error;
    return sync(opened.value.get());
  }
  Result<FileStatus> stat(const std::string& path) override {
    struct stat st {};
    return status(::stat(path.c_str(), &st), st);
  }
  Result<FileStatus> lstat(const std::string& path) override {
    struct stat st {};
    return status(::lstat(path.c_str(), &st), st);
  }
  Result<FileStatus> fstat(int fd) override {
    struct stat st {};
    return status(::fstat(fd, &st), st);
  }
  // readlink writes no terminating zero, and a count that fills the whole buffer may mean the path
  // was cut, so it is refused as ENAMETOOLONG rather than answered in part.
  Result<std::string> readlink(const std::string& path) override {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (n < 0) return {{}, errno};
    if (static_cast<std::size_t>(n) >= sizeof buffer) return {{}, ENAMETOOLONG};
    return {std::string(buffer, static_cast<std::size_t>(n)), 0};
  }
  int access(const std::string& path, int mode) override {
    return error_of(::access(path.c_str(), mode));
  }
};

}  // namespace

// A function-local static: it is built on the first call and shared by every caller after that.
FileSystem& posix_file_system() {
  static PosixFileSystem fs;
  return fs;
}

// With `at`, each pwrite moves the offset by what it wrote, so a short write of 3 of 8 bytes at
// offset 100 goes on with 5 bytes at 103; without it, the file position moves by itself.
int write_all(FileSystem& fs, int fd, std::string_view bytes, std::optional<off_t> at) {
  while (!bytes.empty()) {
    const Result<std::size_t> n = at ? fs.pwrite(fd, bytes.data(), bytes.size(), *at)
                                     : fs.write(fd, bytes.data(), bytes.size());
    if (n.error == EINTR) continue;
    if (!n.ok()) return n.error;
    bytes.remove_prefix(n.value);
    if (at) *at += static_cast<off_t>(n.value);
  }
  return 0;
}

// The offset is counted here from 0, and a read of zero bytes marks the end; a nonzero answer from
// `take` stops the reading with that error.
int read_chunks(FileSystem& fs, int fd, const std::function<int(std::string_view)>& take) {
  char chunk[4096];
  for (off_t offset = 0;;) {
    const Result<std::size_t> n = fs.pread(fd, chunk, sizeof chunk, offset);
    if (n.error == EINTR) continue;
    if (!n.ok()) return n.error;
    if (n.value == 0) return 0;
    if (const int error = take({chunk, n.value}); error != 0) return error;
    offset += static_cast<off_t>(n.value);
  }
}

int read_all(FileSystem& fs, int fd, std::string* bytes) {
  return read_chunks(fs, fd, [bytes](std::string_view chunk) {
    bytes->append(chunk);
    return 0;
  });
}

}  // namespace console
