// File operations on POSIX descriptors. The error numbers follow what the
// game's files are known to raise; errno values map onto them below.
#include "console/files.h"

#include "console/save_pair.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <set>
#include <algorithm>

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
  struct stat st {};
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

// Only plain files are save files: opening anything else (a folder, a named
// pipe, a device) is refused like a folder, and never waits.
bool is_plain_file(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool exists_but_not_plain(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

constexpr int kOpenFlags = O_CLOEXEC | O_NONBLOCK;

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

void FileTable::use_file_system(FileSystem& fs) {
  std::lock_guard lock(mutex_);
  fs_ = &fs;
}

bool FileTable::write_all(int fd, const void* data, std::size_t size, off_t offset,
                          bool positioned) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t n =
        positioned ? fs_->pwrite(fd, bytes, size, offset) : fs_->write(fd, bytes, size);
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

bool FileTable::copy_bytes(int from, int to) {
  unsigned char chunk[kReadAheadBytes];
  for (;;) {
    const ssize_t n = fs_->read(from, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    if (!write_all(to, chunk, static_cast<std::size_t>(n), 0, false)) return false;
  }
}

// Closes through the seam, keeping errno.
void FileTable::close_fd(int fd) {
  const int err = errno;
  fs_->close(fd);
  errno = err;
}

bool FileTable::file_exists(const std::string& name) {
  if (!representable(name)) return false;
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void FileTable::open_file(const std::string& name, FileMode mode, int number) {
  std::lock_guard lock(mutex_);
  if (number < 1) return fail(kBadFileNumber);
  if (files_.count(number) != 0) return fail(kFileAlreadyOpen);
  if (!representable(name)) return fail(kFileNotFound);

  if (exists_but_not_plain(name)) return fail(kPermissionDenied);

  int fd = -1;
  switch (mode) {
    case FileMode::input: fd = fs_->open(name, O_RDONLY | kOpenFlags, 0); break;
    case FileMode::output:
      fd = fs_->open(name, O_WRONLY | O_CREAT | O_TRUNC | kOpenFlags, 0666);
      break;
    case FileMode::binary:
      fd = fs_->open(name, O_RDWR | O_CREAT | kOpenFlags, 0666);
      if (fd < 0 && access_refused(errno)) {
        fd = fs_->open(name, O_RDONLY | kOpenFlags, 0);
        // Also when there is nothing to read: the answer to the last try counts.
        if (fd < 0) fd = fs_->open(name, O_WRONLY | O_CREAT | kOpenFlags, 0666);
      }
      break;
  }
  if (fd < 0) return fail(open_error(errno, name));
  // Something else may have taken the name's place since it was looked at.
  if (!is_plain_file(fd)) {
    close_fd(fd);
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

  // A link stays a link: the file it points to is the one replaced.
  const std::string target = link_target(name);
  // A new file gets the usual creation mode, a replacement that of the old.
  int old_fd = -1;
  bool had_old = false;
  mode_t old_permissions = 0;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return fail(kPermissionDenied);
    had_old = true;
    old_permissions = st.st_mode & 07777;
    // The rename would replace a file that may not be written to.
    if (::access(target.c_str(), W_OK) != 0 && access_refused(errno)) {
      return fail(kPermissionDenied);
    }
    if (mode == FileMode::binary) {
      old_fd = fs_->open(target, O_RDONLY | kOpenFlags, 0);
      if (old_fd < 0) return fail(open_error(errno, target));
    }
  }

  // A new file left over by another run of the program that is saving the
  // same files is refused like a lock; one left by a stopped run was
  // cleared away when the save files were settled at start-up.
  const std::string staging = staging_name_of(target);
  const int fd = fs_->open(staging, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, had_old ? 0600 : 0666);
  if (fd < 0) {
    const int err = errno;
    if (old_fd >= 0) close_fd(old_fd);
    return fail(err == EEXIST ? kPermissionDenied : open_error(err, staging));
  }
  const bool copied = old_fd < 0 || copy_bytes(old_fd, fd);
  const int copy_errno = errno;
  if (old_fd >= 0) close_fd(old_fd);
  if (!copied || (had_old && fs_->fchmod(fd, old_permissions) != 0)) {
    const int err = copied ? errno : copy_errno;
    close_fd(fd);
    fs_->unlink(staging);
    return fail(transfer_error(err));
  }
  OpenFile file;
  file.fd = fd;
  file.mode = mode;
  file.name = name;
  file.replaces = target;
  file.staging_name = staging;
  file.had_old = had_old;
  files_.emplace(number, std::move(file));
}

bool FileTable::content_of(OpenFile& file, std::uint64_t& size, std::uint64_t& sum) {
  size = 0;
  sum = kChecksumStart;
  char chunk[kReadAheadBytes];
  for (;;) {
    const ssize_t n = fs_->pread(file.fd, chunk, sizeof chunk, static_cast<off_t>(size));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    sum = checksum({chunk, static_cast<std::size_t>(n)}, sum);
    size += static_cast<std::uint64_t>(n);
  }
}

bool FileTable::commit_pair(const std::vector<int>& numbers) {
  std::lock_guard lock(mutex_);
  std::vector<OpenFile> pair;
  for (const int number : numbers) {
    const auto it = files_.find(number);
    if (it == files_.end() || it->second.staging_name.empty()) {
      for (OpenFile& file : pair) discard(file);
      fail(kBadFileNumber);
      return false;
    }
    pair.push_back(std::move(it->second));
    files_.erase(it);
  }
  if (pair.empty()) return true;
  const std::string marker = pair_marker_name(pair.front().name);
  // Before the marker is in place, a failure leaves every old file as it was.
  const auto give_up = [&](int err) {
    for (OpenFile& file : pair) discard(file);
    fail(transfer_error(err));
    return false;
  };

  // 1. The new files, complete on the device.
  std::vector<PairEntry> entries;
  for (OpenFile& file : pair) {
    PairEntry entry;
    entry.target = file.replaces;
    entry.staging = file.staging_name;
    entry.backup = backup_name_of(file.replaces);
    entry.had_old = file.had_old;
    if (fs_->sync(file.fd) != 0 || !content_of(file, entry.size, entry.sum)) return give_up(errno);
    const int fd = file.fd;
    file.fd = -1;
    if (fs_->close(fd) != 0) return give_up(errno);
    entries.push_back(std::move(entry));
  }

  // 2. The marker, written whole beside the save and put in place at once:
  // from here on the new files win, unless they are taken back below.
  const std::string marker_staging = staging_name_of(marker);
  const std::string marker_bytes = encode_marker(entries);
  const int fd = fs_->open(marker_staging, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return give_up(errno);
  const bool written =
      write_all(fd, marker_bytes.data(), marker_bytes.size(), 0, false) && fs_->sync(fd) == 0;
  const int write_errno = errno;
  if (fs_->close(fd) != 0 || !written) {
    const int err = written ? errno : write_errno;
    fs_->unlink(marker_staging);
    return give_up(err);
  }
  if (fs_->rename(marker_staging, marker) != 0) {
    const int err = errno;
    fs_->unlink(marker_staging);
    return give_up(err);
  }
  // The files are handed over to the marker: settling it takes them back.
  for (OpenFile& file : pair) file.staging_name.clear();
  const auto take_back = [&](int err) {
    fail(transfer_error(err));
    int settle_err = 0;
    if (settle_marker(*fs_, marker, true, &settle_err) != SettleResult::failed) return false;
    // The way back failed too: the marker settles whichever way it can, and
    // the answer says which.
    return settle_marker(*fs_, marker, false, &settle_err) == SettleResult::forward;
  };
  if (fs_->sync_folder(folder_of(marker)) != 0) return take_back(errno);

  // 3. Each old file keeps a second name, then the new files take their
  // names. A file system without hard links moves the old file aside.
  for (const PairEntry& entry : entries) {
    if (!entry.had_old) continue;
    if (fs_->link(entry.target, entry.backup) != 0 &&
        (!(errno == EPERM || errno == EOPNOTSUPP) ||
         fs_->rename(entry.target, entry.backup) != 0)) {
      return take_back(errno);
    }
  }
  for (const PairEntry& entry : entries) {
    if (fs_->rename(entry.staging, entry.target) != 0) return take_back(errno);
  }
  std::set<std::string> folders;
  for (const PairEntry& entry : entries) folders.insert(folder_of(entry.target));
  for (const std::string& folder : folders) {
    if (fs_->sync_folder(folder) != 0) return take_back(errno);
  }

  // 4. The new files are in place for good; what is left is tidying up,
  // which the next start finishes should it fail here.
  int err = 0;
  if (settle_marker(*fs_, marker, false, &err) == SettleResult::failed) fail(transfer_error(err));
  return true;
}

void FileTable::settle_files(const std::vector<std::string>& names) {
  std::lock_guard lock(mutex_);
  if (names.empty() || !std::all_of(names.begin(), names.end(), representable)) return;
  const std::string marker = pair_marker_name(names.front());
  int err = 0;
  if (settle_marker(*fs_, marker, false, &err) == SettleResult::failed) {
    return fail(transfer_error(err));
  }
  // Without a marker, new files and backups are left over from a save that
  // stopped before its marker was in place (or after it was gone).
  std::vector<std::string> leftovers{staging_name_of(marker)};
  for (const std::string& name : names) {
    const std::string target = link_target(name);
    leftovers.push_back(staging_name_of(target));
    leftovers.push_back(backup_name_of(target));
  }
  for (const std::string& leftover : leftovers) {
    struct stat st {};
    if (::lstat(leftover.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (fs_->unlink(leftover) != 0 && errno != ENOENT) return fail(transfer_error(errno));
  }
}

void FileTable::discard(OpenFile& file) {
  if (file.fd >= 0) close_fd(file.fd);
  file.fd = -1;
  if (!file.staging_name.empty()) {
    const int err = errno;
    fs_->unlink(file.staging_name);
    errno = err;
  }
  file.staging_name.clear();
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
      n = fs_->read(file.fd, file.buffer.data(), kReadAheadBytes);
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
    const ssize_t n = fs_->pread(file->fd, bytes + got, sizeof bytes - got,
                                 static_cast<off_t>(position - 1) + static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(transfer_error(errno));
    }
    if (n == 0) break;  // past the end: the rest stays zero
    got += static_cast<std::size_t>(n);
  }
  const std::uint32_t bits =
      static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
      static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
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
