// File operations on POSIX descriptors. The error numbers follow what the
// game's files are known to raise; errno values map onto them below.
#include "console/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "console/errors.h"
#include "console/file_errors.h"
#include "console/float_records.h"
#include "console/text_fields.h"

namespace console {

namespace {

// A name with a zero byte cannot reach the file system intact.
bool representable(const std::string& name) { return name.find('\0') == std::string::npos; }

// Only plain files are save files: opening anything else (a folder, a named
// pipe, a device) is refused like a folder, and never waits.
bool is_plain_file(int fd) {
  // The type is checked on the open descriptor, so it applies to what was actually opened, even if
  // the name changed since the earlier stat; a failed fstat also counts as not plain.
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// A name that does not exist makes stat fail, so it is not refused here and is left to the open
// call to report.
bool exists_but_not_plain(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

// O_NONBLOCK keeps an open of a pipe or device from waiting, and O_CLOEXEC keeps descriptors out
// of child processes; every open below adds these flags.
constexpr int kOpenFlags = O_CLOEXEC | O_NONBLOCK;

}  // namespace

// Any replacement still open is discarded rather than committed, and the held set is let go.
FileTable::~FileTable() { close_all(); }

// Taken under the mutex so that the switch never lands in the middle of another table call.
void FileTable::use_file_system(FileSystem& fs) {
  std::lock_guard lock(mutex_);
  fs_ = &fs;
}

// A name holding a zero byte is reported as not existing, with no error raised; stat follows
// links, so a link to a plain file counts as one.
bool FileTable::file_exists(const std::string& name) {
  if (!representable(name)) return false;
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The checks run in a fixed order: a number below 1 is reported before a taken number, and both
// before any problem with the name; the entry is added only after the descriptor has passed every
// check.
void FileTable::open_file(const std::string& name, FileMode mode, int number) {
  std::lock_guard lock(mutex_);
  if (number < 1) return fail(kBadFileNumber);
  if (files_.count(number) != 0) return fail(kFileAlreadyOpen);
  if (!representable(name)) return fail(kFileNotFound);

  // Refused with 70 like a directory before any open is tried, so nothing is created and no open
  // can block.
  if (exists_but_not_plain(name)) return fail(kPermissionDenied);

  int fd = -1;
  switch (mode) {
    case FileMode::input: fd = fs_->open(name, O_RDONLY | kOpenFlags, 0); break;
    case FileMode::output:
      fd = fs_->open(name, O_WRONLY | O_CREAT | O_TRUNC | kOpenFlags, 0666);
      break;
    case FileMode::binary:
      fd = fs_->open(name, O_RDWR | O_CREAT | kOpenFlags, 0666);
      // Only a refusal of access leads to the fallbacks; any other failure, such as a missing
      // folder, is reported at once.
      if (fd < 0 && access_refused(errno)) {
        fd = fs_->open(name, O_RDONLY | kOpenFlags, 0);
        // Also when there is nothing to read: the answer to the last try counts.
        if (fd < 0) fd = fs_->open(name, O_WRONLY | O_CREAT | kOpenFlags, 0666);
      }
      break;
  }
  // errno still holds the answer to the last open tried; open_error maps it, together with the
  // name, onto the table's error numbers.
  if (fd < 0) return fail(open_error(errno, name));
  // Something else may have taken the name's place since it was looked at.
  if (!is_plain_file(fd)) {
    // The descriptor is closed first, so a refusal leaves neither a table entry nor an open
    // descriptor behind.
    fs_->close(fd);
    return fail(kPermissionDenied);
  }
  OpenFile file;
  file.fd = fd;
  file.mode = mode;
  files_.emplace(number, std::move(file));
}

// Any set held before is let go first, even when this hold is then refused.
Hold FileTable::hold_files(const std::vector<std::string>& names) {
  std::lock_guard lock(mutex_);
  held_.reset();
  // An empty list is refused with 53, the same as a name that cannot be represented.
  if (names.empty() || !std::all_of(names.begin(), names.end(), representable)) {
    fail(kFileNotFound);
    return Hold::refused;
  }
  auto pair = std::make_unique<FilePair>(*fs_, names);
  int error = 0;
  // A false result with the error left at 0 means busy: nothing is raised, so the caller can try
  // again later.
  if (!pair->lock(&error)) {
    if (error == 0) return Hold::busy;
    fail(error);
    return Hold::refused;
  }
  held_ = std::move(pair);
  // settle returns 0 on success, otherwise the error number that is raised here.
  error = held_->settle();
  if (error == 0) return Hold::ready;
  fail(error);
  return Hold::refused;
}

void FileTable::release_files() {
  std::lock_guard lock(mutex_);
  held_.reset();
}

void FileTable::open_replacement(const std::string& name, FileMode mode, int number) {
  std::lock_guard lock(mutex_);
  if (number < 1) return fail(kBadFileNumber);
  if (files_.count(number) != 0) return fail(kFileAlreadyOpen);
  // Input mode is refused with 54 before the held set is looked at.
  if (mode == FileMode::input) return fail(kBadFileMode);
  if (!held_) return fail(kPermissionDenied);
  const std::vector<PairNames::File>& held = held_->names().files;
  const auto it =
      std::find_if(held.begin(), held.end(), [&](const auto& f) { return f.name == name; });
  if (it == held.end()) return fail(kPermissionDenied);
  // The file's index in the held set; commit_pair expects the numbers in this order.
  const std::size_t place = static_cast<std::size_t>(it - held.begin());
  int error = 0;
  // On failure the descriptor is negative and error holds the number to raise, unchanged.
  const int fd = held_->create_new_file(place, mode == FileMode::binary, &error);
  if (fd < 0) return fail(error);
  OpenFile file;
  file.fd = fd;
  file.mode = mode;
  file.pair_file = static_cast<int>(place);
  file.new_file = it->new_file;
  files_.emplace(number, std::move(file));
}

bool FileTable::commit_pair(const std::vector<int>& numbers) {
  std::lock_guard lock(mutex_);
  std::vector<OpenFile> files;
  // Whole requires exactly one number for each file of the set. Example: with a set of two,
  // numbers {3, 4}, where 3 holds place 0 and 4 holds place 1, pass; {4, 3} fails, because place 1
  // turns up where place 0 is expected.
  bool whole = held_ && numbers.size() == held_->names().files.size();
  // Every listed number that is open is taken out of the table, whatever the outcome, so these
  // numbers are free afterwards.
  for (const int number : numbers) {
    const auto it = files_.find(number);
    if (it == files_.end()) {
      whole = false;
      continue;
    }
    OpenFile& file = it->second;
    // files.size() before the push_back is the place this number must hold.
    whole = whole && file.pair_file == static_cast<int>(files.size()) && !file.write_failed;
    files.push_back(std::move(file));
    files_.erase(it);
  }
  if (!whole) {
    // On any mismatch, each replacement taken out is discarded: its descriptor is closed and its
    // new file removed, so every old file stays as it was.
    for (OpenFile& file : files) discard(file);
    return false;
  }
  std::vector<int> fds;
  fds.reserve(files.size());
  // The descriptors pass to commit in set order; setting them to -1 keeps anything here from
  // closing them again.
  for (OpenFile& file : files) fds.push_back(std::exchange(file.fd, -1));
  const FilePair::Committed committed = held_->commit(fds);
  // The error is raised, and saved is still returned as the commit reported it.
  if (committed.error != 0) fail(committed.error);
  return committed.saved;
}

// errno is saved and restored, so a caller that raises an error afterwards maps the failure that
// happened, not the errno of close or unlink.
void FileTable::discard(OpenFile& file) {
  const int err = errno;
  if (file.fd >= 0) fs_->close(file.fd);
  file.fd = -1;
  // Only replacements carry a new file name; removing it leaves the old file untouched.
  if (!file.new_file.empty()) fs_->unlink(file.new_file);
  file.new_file.clear();
  errno = err;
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
  held_.reset();
}

// Raises 52 for an unused number or 54 for another mode and returns null; the callers hold mutex_
// and simply return.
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
  // For example, the text "A" is written as the bytes 'A', 13, 10.
  const std::string line = text + "\r\n";
  if (!write_all(*fs_, file->fd, line)) {
    // The mark makes commit_pair refuse to commit this file.
    file->write_failed = true;
    fail(transfer_error(errno));
  }
}

bool FileTable::load(OpenFile& file) {
  if (file.loaded) return true;
  // Set before the read, so a failed read is never tried again: the content stays empty and each
  // later read raises 62.
  file.loaded = true;
  if (read_all(*fs_, file.fd, &file.content)) return true;
  file.content.clear();  // every later read is past the end
  fail(transfer_error(errno));
  return false;
}

void FileTable::read_text(int number, std::string& variable, TextReader next) {
  std::lock_guard lock(mutex_);
  OpenFile* file = file_for(number, FileMode::input);
  if (file == nullptr || !load(*file)) return;
  // next moves pos past what it returns, and gives nullopt at the end.
  const auto text = next(file->content, file->pos);
  variable = text.value_or("");
  if (!text) fail(kInputPastEnd);
}

void FileTable::read_text_field(int number, std::string& variable) {
  read_text(number, variable, next_text_field);
}

void FileTable::read_text_line(int number, std::string& variable) {
  read_text(number, variable, next_text_line);
}

void FileTable::read_bytes_at(int number, long position, float& variable) {
  std::lock_guard lock(mutex_);
  OpenFile* file = file_for(number, FileMode::binary);
  if (file == nullptr) return;
  // The position is checked after the number and mode, so an unopened number reports 52 even with
  // position 0. Position 1 is offset 0; position 5 covers bytes 4 to 7.
  if (position < 1) return fail(kBadRecordNumber);
  // The array is zero-filled, so when a short read stops early the missing bytes stay zero: with 2
  // bytes left in the file, the other 2 read as 0.
  std::array<unsigned char, kFloatRecordBytes> bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    // pread leaves the file offset alone; each pass reads at position - 1 plus the bytes already
    // read, which handles short reads.
    const ssize_t n = fs_->pread(file->fd, bytes.data() + got, bytes.size() - got,
                                 static_cast<off_t>(position - 1) + static_cast<off_t>(got));
    if (n < 0) {
      // An interrupted read is simply retried.
      if (errno == EINTR) continue;
      return fail(transfer_error(errno));
    }
    if (n == 0) break;  // past the end: the rest stays zero
    got += static_cast<std::size_t>(n);
  }
  variable = float_from_record(bytes);
}

void FileTable::write_bytes_at(int number, long position, float value) {
  std::lock_guard lock(mutex_);
  OpenFile* file = file_for(number, FileMode::binary);
  if (file == nullptr) return;
  if (position < 1) return fail(kBadRecordNumber);
  // The bytes come least significant first, matching float_from_record.
  const auto bytes = record_of_float(value);
  if (!write_all(*fs_, file->fd, {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                 static_cast<off_t>(position - 1))) {
    // As for text lines, the failed write marks the file and its errno is mapped.
    file->write_failed = true;
    fail(transfer_error(errno));
  }
}

}  // namespace console
