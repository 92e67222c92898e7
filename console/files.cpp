// File operations on POSIX descriptors. The error numbers follow what the
// game's files are known to raise; errno values map onto them below.
#include "console/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

#include "console/errors.h"

namespace console {

namespace {

constexpr std::size_t kReadAheadBytes = 4096;

// A name with a zero byte cannot reach the file system intact.
bool representable(const std::string& name) { return name.find('\0') == std::string::npos; }

bool folder_exists(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return true;  // the current directory
  const std::string folder = slash == 0 ? "/" : name.substr(0, slash);
  struct stat st{};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int open_error(int err, const std::string& name) {
  switch (err) {
    case ENOENT: return folder_exists(name) ? kFileNotFound : kPathNotFound;
    case ENOTDIR: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EISDIR:
    case EBUSY:
    case EAGAIN: return kPermissionDenied;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return kDeviceUnavailable;
    default: return kFileNotFound;
  }
}

int transfer_error(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EBADF: return kPermissionDenied;  // a direction the file was not opened for
    default: return kAccessError;
  }
}

bool access_refused(int err) { return err == EACCES || err == EPERM || err == EROFS; }

bool is_directory(int fd) {
  struct stat st{};
  return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

bool write_all(int fd, const void* data, std::size_t size, off_t offset, bool positioned) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t n = positioned ? ::pwrite(fd, bytes, size, offset) : ::write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

// The name of a new file beside `name`. Its last part is cut so that the
// suffix still fits into one file name; a name too long already is kept and
// fails as it would anyway.
std::string staging_name(const std::string& name, unsigned attempt) {
  const std::string suffix = ".new-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
  const std::size_t slash = name.rfind('/');
  const std::size_t base_start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t base_size = name.size() - base_start;
  if (base_size > NAME_MAX || base_size + suffix.size() <= NAME_MAX) return name + suffix;
  return name.substr(0, base_start + (NAME_MAX - suffix.size())) + suffix;
}

// Copies every byte of `from` into the empty descriptor `to`.
bool copy_bytes(int from, int to) {
  unsigned char chunk[kReadAheadBytes];
  for (;;) {
    const ssize_t n = ::read(from, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    if (!write_all(to, chunk, static_cast<std::size_t>(n), 0, false)) return false;
  }
}

}  // namespace

FileTable::~FileTable() { close_all(); }

void FileTable::fail(int n) {
  ++failures_;
  flags_.raise_error(n);
}

unsigned long FileTable::failures() const {
  std::lock_guard lock(mutex_);
  return failures_;
}

bool FileTable::file_exists(const std::string& name) {
  if (!representable(name)) return false;
  struct stat st{};
  return ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void FileTable::open_file(const std::string& name, FileMode mode, int number) {
  std::lock_guard lock(mutex_);
  if (number < 1) return fail(kBadFileNumber);
  if (files_.count(number) != 0) return fail(kFileAlreadyOpen);
  if (!representable(name)) return fail(kFileNotFound);

  int fd = -1;
  switch (mode) {
    case FileMode::input: fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC); break;
    case FileMode::output:
      fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      break;
    case FileMode::binary:
      fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      if (fd < 0 && access_refused(errno)) {
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        // Also when there is nothing to read: the answer to the last try counts.
        if (fd < 0) fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
      }
      break;
  }
  if (fd < 0) return fail(open_error(errno, name));
  // A directory opens for reading here; the game's files are never one.
  if (is_directory(fd)) {
    ::close(fd);
    return fail(kPermissionDenied);
  }
  OpenFile file;
  file.fd = fd;
  file.mode = mode;
  files_.emplace(number, std::move(file));
}

void FileTable::open_replacement(const std::string& name, FileMode mode, int number) {
  std::lock_guard lock(mutex_);
  if (number < 1) return fail(kBadFileNumber);
  if (files_.count(number) != 0) return fail(kFileAlreadyOpen);
  if (!representable(name)) return fail(kFileNotFound);
  if (mode == FileMode::input) return fail(kBadFileMode);

  // A new file gets the usual creation mode, a replacement that of the old.
  int old_fd = -1;
  bool had_old = false;
  mode_t old_permissions = 0;
  struct stat st{};
  if (::stat(name.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return fail(kPermissionDenied);
    had_old = true;
    old_permissions = st.st_mode & 07777;
    // The rename would replace a file that may not be written to.
    if (::access(name.c_str(), W_OK) != 0 && access_refused(errno)) {
      return fail(kPermissionDenied);
    }
    if (mode == FileMode::binary) {
      old_fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
      if (old_fd < 0) return fail(open_error(errno, name));
    }
  }

  std::string staging;
  int fd = -1;
  for (unsigned attempt = 0; fd < 0; ++attempt) {
    staging = staging_name(name, attempt);
    fd = ::open(staging.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
                had_old ? 0600 : 0666);
    if (fd < 0 && (errno != EEXIST || attempt == 99)) {
      const int err = errno;
      if (old_fd >= 0) ::close(old_fd);
      return fail(open_error(err, staging));
    }
  }
  const bool copied = old_fd < 0 || copy_bytes(old_fd, fd);
  const int copy_errno = errno;
  if (old_fd >= 0) ::close(old_fd);
  if (!copied || (had_old && ::fchmod(fd, old_permissions) != 0)) {
    const int err = copied ? errno : copy_errno;
    ::close(fd);
    ::unlink(staging.c_str());
    return fail(transfer_error(err));
  }
  OpenFile file;
  file.fd = fd;
  file.mode = mode;
  file.replaces = name;
  file.staging_name = staging;
  files_.emplace(number, std::move(file));
}

void FileTable::commit_file(int number) {
  std::lock_guard lock(mutex_);
  const auto it = files_.find(number);
  if (it == files_.end()) return fail(kBadFileNumber);
  OpenFile file = std::move(it->second);
  files_.erase(it);
  if (file.staging_name.empty()) {
    ::close(file.fd);
    return;
  }
  if (::fsync(file.fd) != 0) {
    const int err = errno;
    discard(file);
    return fail(transfer_error(err));
  }
  ::close(file.fd);
  file.fd = -1;
  if (::rename(file.staging_name.c_str(), file.replaces.c_str()) != 0) {
    const int err = errno;
    discard(file);
    return fail(transfer_error(err));
  }
}

void FileTable::discard(OpenFile& file) {
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
  if (!file.staging_name.empty()) ::unlink(file.staging_name.c_str());
}

void FileTable::close_file(int number) {
  std::lock_guard lock(mutex_);
  const auto it = files_.find(number);
  if (it == files_.end()) return;
  discard(it->second);
  files_.erase(it);
}

void FileTable::close_all() {
  std::lock_guard lock(mutex_);
  for (auto& [number, file] : files_) discard(file);
  files_.clear();
}

FileTable::OpenFile* FileTable::file_for(int number, FileMode mode) {
  const auto it = files_.find(number);
  if (it == files_.end()) {
    fail(kBadFileNumber);
    return nullptr;
  }
  if (it->second.mode != mode) {
    fail(kBadFileMode);
    return nullptr;
  }
  return &it->second;
}

void FileTable::write_text_line(int number, const std::string& text) {
  std::lock_guard lock(mutex_);
  OpenFile* file = file_for(number, FileMode::output);
  if (file == nullptr) return;
  const std::string line = text + "\r\n";
  if (!write_all(file->fd, line.data(), line.size(), 0, false)) fail(transfer_error(errno));
}

int FileTable::peek_byte(OpenFile& file, bool eof_26) {
  if (file.buffer_pos == file.buffer.size()) {
    if (file.at_end) return -1;
    file.buffer.resize(kReadAheadBytes);
    file.buffer_pos = 0;
    ssize_t n;
    do {
      n = ::read(file.fd, file.buffer.data(), kReadAheadBytes);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      file.buffer.clear();
      file.at_end = true;
      if (n < 0) fail(transfer_error(errno));
      return -1;
    }
    file.buffer.resize(static_cast<std::size_t>(n));
  }
  const int byte = file.buffer[file.buffer_pos];
  return eof_26 && byte == 26 ? -1 : byte;
}

// Takes the line end byte `first` (already peeked) and, when the next byte
// completes a pair, that one too.
void FileTable::skip_line_end(OpenFile& file, int first, bool pair_either_way) {
  ++file.buffer_pos;
  const int partner = first == '\r' ? '\n' : '\r';
  if (first == '\n' && !pair_either_way) return;
  if (peek_byte(file, pair_either_way) == partner) ++file.buffer_pos;
}

void FileTable::read_text_field(int number, std::string& variable) {
  std::lock_guard lock(mutex_);
  OpenFile* found = file_for(number, FileMode::input);
  if (found == nullptr) return;
  OpenFile& file = *found;
  const unsigned long failures_before = failures_;
  const auto read_failed = [&] { return failures_ != failures_before; };

  int c = peek_byte(file, true);
  while (c == ' ' || c == '\t') {
    ++file.buffer_pos;
    c = peek_byte(file, true);
  }
  if (read_failed()) return;
  variable.clear();
  if (c < 0) return fail(kInputPastEnd);

  if (c == '"') {
    ++file.buffer_pos;
    for (c = peek_byte(file, true); c >= 0 && c != '"'; c = peek_byte(file, true)) {
      variable += static_cast<char>(c);
      ++file.buffer_pos;
    }
    if (c == '"') ++file.buffer_pos;
    for (c = peek_byte(file, true); c >= 0 && c != ',' && c != '\r' && c != '\n';
         c = peek_byte(file, true)) {
      ++file.buffer_pos;
    }
  } else {
    for (; c >= 0 && c != ',' && c != '\r' && c != '\n'; c = peek_byte(file, true)) {
      variable += static_cast<char>(c);
      ++file.buffer_pos;
    }
    while (!variable.empty() && (variable.back() == ' ' || variable.back() == '\t')) {
      variable.pop_back();
    }
  }
  if (c == ',') ++file.buffer_pos;
  if (c == '\r' || c == '\n') skip_line_end(file, c, true);
}

void FileTable::read_text_line(int number, std::string& variable) {
  std::lock_guard lock(mutex_);
  OpenFile* found = file_for(number, FileMode::input);
  if (found == nullptr) return;
  OpenFile& file = *found;
  const unsigned long failures_before = failures_;

  int c = peek_byte(file, false);
  if (failures_ != failures_before) return;
  variable.clear();
  if (c < 0) return fail(kInputPastEnd);
  for (; c >= 0 && c != '\r' && c != '\n'; c = peek_byte(file, false)) {
    variable += static_cast<char>(c);
    ++file.buffer_pos;
  }
  if (c >= 0) skip_line_end(file, c, false);
}

void FileTable::read_bytes_at(int number, long position, float& variable) {
  std::lock_guard lock(mutex_);
  OpenFile* file = file_for(number, FileMode::binary);
  if (file == nullptr) return;
  if (position < 1) return fail(kBadRecordNumber);
  unsigned char bytes[4] = {0, 0, 0, 0};
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::pread(file->fd, bytes + got, sizeof bytes - got,
                              static_cast<off_t>(position - 1) + static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(transfer_error(errno));
    }
    if (n == 0) break;  // past the end: the rest stays zero
    got += static_cast<std::size_t>(n);
  }
  const std::uint32_t bits = static_cast<std::uint32_t>(bytes[0]) |
                             static_cast<std::uint32_t>(bytes[1]) << 8 |
                             static_cast<std::uint32_t>(bytes[2]) << 16 |
                             static_cast<std::uint32_t>(bytes[3]) << 24;
  variable = std::bit_cast<float>(bits);
}

void FileTable::write_bytes_at(int number, long position, float value) {
  std::lock_guard lock(mutex_);
  OpenFile* file = file_for(number, FileMode::binary);
  if (file == nullptr) return;
  if (position < 1) return fail(kBadRecordNumber);
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
      static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
  if (!write_all(file->fd, bytes, sizeof bytes, static_cast<off_t>(position - 1), true)) {
    fail(transfer_error(errno));
  }
}

}  // namespace console
