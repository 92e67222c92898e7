#pragma once
// The calls through which the runtime changes or reads files: a narrow seam
// in the shape of the POSIX calls of the same names (-1 and errno on a
// failure), so that a test can fail any one of them or stop the program
// there. Looking at names (stat, readlink) is not part of it.
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace console {

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int open(const std::string& path, int flags, mode_t mode) = 0;
  virtual ssize_t read(int fd, void* data, std::size_t size) = 0;
  virtual ssize_t pread(int fd, void* data, std::size_t size, off_t offset) = 0;
  virtual ssize_t write(int fd, const void* data, std::size_t size) = 0;
  virtual ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset) = 0;
  virtual int fchmod(int fd, mode_t mode) = 0;
  // Flushes the file's data and size to the device.
  virtual int sync(int fd) = 0;
  virtual int close(int fd) = 0;
  // Takes an exclusive advisory lock on the open file without waiting:
  // -1 with EWOULDBLOCK while another open file holds it. Closing the file
  // lets it go.
  virtual int lock(int fd) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  virtual int link(const std::string& from, const std::string& to) = 0;
  virtual int unlink(const std::string& path) = 0;
  // Flushes the entries of a folder ("" is the current one) to the device.
  virtual int sync_folder(const std::string& folder) = 0;
};

// The operating system's file system.
FileSystem& posix_file_system();

// Writes every byte, at the file's position or at offset `*at`, through
// short writes and interruptions; false (errno kept) when a write fails.
bool write_all(FileSystem& fs, int fd, std::string_view bytes,
               std::optional<off_t> at = std::nullopt);
// Hands the bytes of an open file, from its start to its end, to `take` a
// chunk at a time; false (errno kept) when a read fails or `take` says so.
bool read_chunks(FileSystem& fs, int fd, const std::function<bool(std::string_view)>& take);
// Appends the bytes of an open file to *bytes; false (errno kept) when a read fails.
bool read_all(FileSystem& fs, int fd, std::string* bytes);

}  // namespace console
