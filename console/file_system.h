#pragma once
// The calls through which the runtime reads, changes or looks at files: a
// narrow seam in the shape of the POSIX calls of the same names, so that a
// test can fail any one of them or stop the program there. Every call
// answers the error number (errno's) that refused it, 0 when it went
// through; nothing is carried in errno from one call to the next.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace console {

class FileSystem;

// An open file that closes itself when it goes.
class Fd {
 public:
  Fd() = default;
  Fd(FileSystem& fs, int fd) : fs_(&fs), fd_(fd) {}
  Fd(Fd&& other) noexcept : fs_(other.fs_), fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { close(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Closes it now: the error of the close (a write the device turned down
  // may show only here), 0 when none or nothing was open.
  int close();
  // Hands the descriptor over; nothing closes it here any more.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  FileSystem* fs_ = nullptr;
  int fd_ = -1;
};

// A value, or the error number that refused it.
template <typename T>
struct Result {
  T value{};
  int error = 0;
  bool ok() const { return error == 0; }
};

enum class FileKind { none, file, folder, link, other };

// What stands under a name, or behind an open file.
struct FileStatus {
  FileKind kind = FileKind::none;
  mode_t permissions = 0;  // the mode's permission bits
  dev_t device = 0;
  ino_t inode = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual Result<Fd> open(const std::string& path, int flags, mode_t mode) = 0;
  virtual Result<std::size_t> pread(int fd, void* data, std::size_t size, off_t offset) = 0;
  virtual Result<std::size_t> write(int fd, const void* data, std::size_t size) = 0;
  virtual Result<std::size_t> pwrite(int fd, const void* data, std::size_t size, off_t offset) = 0;
  virtual int fchmod(int fd, mode_t mode) = 0;
  // Flushes the file's data and size to the device.
  virtual int sync(int fd) = 0;
  // Fd calls it; nothing else does.
  virtual int close(int fd) = 0;
  // Takes an exclusive advisory lock on the open file without waiting:
  // EWOULDBLOCK while another open file holds it. Closing the file lets it go.
  virtual int lock(int fd) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  virtual int link(const std::string& from, const std::string& to) = 0;
  virtual int unlink(const std::string& path) = 0;
  // Flushes the entries of a folder ("" is the current one) to the device.
  virtual int sync_folder(const std::string& folder) = 0;
  // What stands under `path`, links followed (stat) or not (lstat); ENOENT
  // when nothing does.
  virtual Result<FileStatus> stat(const std::string& path) = 0;
  virtual Result<FileStatus> lstat(const std::string& path) = 0;
  virtual Result<FileStatus> fstat(int fd) = 0;
  // Where a symbolic link points, as written in it.
  virtual Result<std::string> readlink(const std::string& path) = 0;
  // Whether this process may `mode` (R_OK, W_OK, ...) the file or folder.
  virtual int access(const std::string& path, int mode) = 0;
};

// The operating system's file system.
FileSystem& posix_file_system();

// Writes every byte, at the file's position or at offset `*at`, through
// short writes and interruptions.
int write_all(FileSystem& fs, int fd, std::string_view bytes,
              std::optional<off_t> at = std::nullopt);
// Hands the bytes of an open file, from its start to its end, to `take` a
// chunk at a time; the first error of a read or of `take`.
int read_chunks(FileSystem& fs, int fd, const std::function<int(std::string_view)>& take);
// Appends the bytes of an open file to *bytes.
int read_all(FileSystem& fs, int fd, std::string* bytes);

}  // namespace console
