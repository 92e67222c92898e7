// The numbered files, through the file-system seam. The error numbers follow
// what the game's files are known to raise; file_errors.h maps errno onto them.
#include "console/file_table.h"

#include <fcntl.h>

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

// O_NONBLOCK keeps an open of a named pipe from waiting for a writer or reader, and O_CLOEXEC
// keeps the descriptor out of any program this process starts.
constexpr int kOpenFlags = O_CLOEXEC | O_NONBLOCK;

}  // namespace

// close_all takes the mutex itself; it discards every replacement and lets the held pair go.
FileTable::~FileTable() { close_all(); }

void FileTable::use_file_system(FileSystem& fs) {
  std::lock_guard lock(mutex_);
  fs_ = &fs;
}

// True only for a plain file, links followed. False when the name is absent, holds a zero byte, or
// has a part that is no folder. Any other error is raised through fail and answers nullopt.
std::optional<bool> FileTable::file_exists(const std::string& name) {
  std::lock_guard lock(mutex_);
  if (!representable(name)) return false;
  const Result<FileStatus> st = fs_->stat(name);
  if (st.ok()) return st.value.kind == FileKind::file;
  if (st.error == ENOENT || st.error == ENOTDIR) return false;
  fail(transfer_error(st.error));
  return std::nullopt;
}

void FileTable::open_file(const std::string& name, FileMode mode, int number) {
  std::lock_guard lock(mutex_);
  if (number < 1) return fail(kBadFileNumber);
  if (files_.count(number) != 0) return fail(kFileAlreadyOpen);
  if (!representable(name)) return fail(kFileNotFound);

  // Only plain files are save files: opening anything else (a folder, a
  // named pipe, a device) is refused like a folder, and never waits.
  const Result<FileStatus> before = fs_->stat(name);
  // A folder, pipe or device is refused as permission denied before any open. A missing name is
  // let through so that output and binary can create it.
  if (before.ok() && before.value.kind != FileKind::file) return fail(kPermissionDenied);
  if (!before.ok() && before.error != ENOENT) return fail(open_error(*fs_, before.error, name));

  Result<Fd> opened;
  switch (mode) {
    case FileMode::input: opened = fs_->open(name, O_RDONLY | kOpenFlags, 0); break;
    case FileMode::output:
      opened = fs_->open(name, O_WRONLY | O_CREAT | O_TRUNC | kOpenFlags, 0666);
      break;
    case FileMode::binary:
      opened = fs_->open(name, O_RDWR | O_CREAT | kOpenFlags, 0666);
      // When read-write access is refused, a read-only open is tried, then a write-only open with
      // create; the last try's error is the one reported.
      if (access_refused(opened.error)) {
        opened = fs_->open(name, O_RDONLY | kOpenFlags, 0);
        // Also when there is nothing to read: the answer to the last try counts.
        if (!opened.ok()) opened = fs_->open(name, O_WRONLY | O_CREAT | kOpenFlags, 0666);
      }
      break;
  }
  if (!opened.ok()) return fail(open_error(*fs_, opened.error, name));
  // Something else may have taken the name's place since it was looked at.
  const Result<FileStatus> after = fs_->fstat(opened.value.get());
  if (!after.ok()) return fail(transfer_error(after.error));
  if (after.value.kind != FileKind::file) return fail(kPermissionDenied);
  OpenFile file;
  file.fd = std::move(opened.value);
  file.mode = mode;
  files_.emplace(number, std::move(file));
}

// Any earlier hold, and the replacement numbers it opened, goes first, even when this call is
// refused. Only a ready pair is kept. Busy raises no error and leaves nothing held.
Hold FileTable::hold_files(const std::vector<std::string>& names) {
  std::lock_guard lock(mutex_);
  let_go_held();
  if (names.empty() || !std::all_of(names.begin(), names.end(), representable)) {
    fail(kFileNotFound);
    return Hold::refused;
  }
  Result<PairNames> named = pair_names(*fs_, names);
  if (!named.ok()) {
    fail(transfer_error(named.error));
    return Hold::refused;
  }
  // A pair that comes back busy or refused is destroyed when `pair` leaves scope; its destructor
  // throws away new files and lets the set go.
  auto pair = std::make_unique<FilePair>(*fs_, std::move(named.value));
  const FilePair::Held held = pair->hold();
  if (held.hold == Hold::refused) fail(held.error);
  if (held.hold == Hold::ready) held_ = std::move(pair);
  return held.hold;
}

void FileTable::release_files() {
  std::lock_guard lock(mutex_);
  let_go_held();
}

// The replacements' numbers belong to the hold that opened them: they are
// freed with it, so nothing written through them reaches a later hold.
void FileTable::let_go_held() {
  // Only replacement entries (pair_slot >= 0) go; plainly opened numbered files stay open.
  for (auto it = files_.begin(); it != files_.end();) {
    if (it->second.pair_slot < 0) {
      ++it;
      continue;
    }
    discard(it->second);
    it = files_.erase(it);
  }
  // The pair is reset after the loop because discard still needs held_ to throw away each new
  // file.
  held_.reset();
}

// Input is refused because a replacement is only written. Binary starts as a copy of the old bytes
// so that records can be patched; output starts empty. The name must equal one of the held names
// exactly as it was given.
void FileTable::open_replacement(const std::string& name, FileMode mode, int number) {
  std::lock_guard lock(mutex_);
  if (number < 1) return fail(kBadFileNumber);
  if (files_.count(number) != 0) return fail(kFileAlreadyOpen);
  if (mode == FileMode::input) return fail(kBadFileMode);
  if (!held_) return fail(kPermissionDenied);
  const std::vector<PairNames::File>& held = held_->names().files;
  const auto it =
      std::find_if(held.begin(), held.end(), [&](const auto& f) { return f.name == name; });
  if (it == held.end()) return fail(kPermissionDenied);
  const std::size_t place = static_cast<std::size_t>(it - held.begin());
  // FilePair already answers runtime error numbers, so its error is raised as it stands, without
  // transfer_error.
  if (const int error = held_->create_new_file(place, mode == FileMode::binary); error != 0) {
    return fail(error);
  }
  OpenFile file;
  file.mode = mode;
  // The entry keeps no descriptor of its own; fd_of reaches the pair's open new file through this
  // slot.
  file.pair_slot = static_cast<int>(place);
  files_.emplace(number, std::move(file));
}

bool FileTable::commit_pair(const std::vector<int>& numbers) {
  std::lock_guard lock(mutex_);
  std::vector<OpenFile> files;
  // The n-th number must hold slot n: for a two-name set, numbers {3, 5} where 3 opened the second
  // name is not whole. A missing number, a repeated number (the first one erased it), a failed
  // write or no hold also makes it not whole.
  bool whole = held_ && numbers.size() == held_->names().files.size();
  for (const int number : numbers) {
    const auto it = files_.find(number);
    if (it == files_.end()) {
      whole = false;
      continue;
    }
    OpenFile& file = it->second;
    whole = whole && file.pair_slot == static_cast<int>(files.size()) && !file.write_failed;
    files.push_back(std::move(file));
    files_.erase(it);
  }
  // Every listed number that was found is already closed; when the list is not whole, their new
  // files are thrown away, nothing is committed and no error is raised.
  if (!whole) {
    for (OpenFile& file : files) discard(file);
    return false;
  }
  const FilePair::Committed committed = held_->commit();
  // The error is raised whenever commit reports one; the answer tells only whether the new files
  // are the ones in place.
  if (committed.error != 0) fail(committed.error);
  return committed.saved;
}

int FileTable::fd_of(const OpenFile& file) const {
  if (file.pair_slot < 0) return file.fd.get();
  // A replacement whose pair is gone gets -1 as its descriptor.
  return held_ ? held_->new_file(static_cast<std::size_t>(file.pair_slot)) : -1;
}

// Setting pair_slot to -1 keeps a second discard from throwing away the pair's file again. A plain
// file's descriptor is closed, and its close error is ignored.
void FileTable::discard(OpenFile& file) {
  if (file.pair_slot >= 0 && held_)
    held_->discard_new_file(static_cast<std::size_t>(file.pair_slot));
  file.pair_slot = -1;
  file.fd.close();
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

// The caller holds the mutex. An unknown number raises kBadFileNumber, and a mode other than the
// one it was opened with raises kBadFileMode.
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
  // Each line ends in CR LF. A failed write marks the file so that commit_pair will not commit it.
  if (const int error = write_all(*fs_, fd_of(*file), text + "\r\n"); error != 0) {
    file->write_failed = true;
    fail(transfer_error(error));
  }
}

// The whole file is read once, on the first text read; later reads work from content and pos.
// loaded is set before the read, so a failed read is never tried again.
bool FileTable::load(OpenFile& file) {
  if (file.loaded) return true;
  file.loaded = true;
  const int error = read_all(*fs_, fd_of(file), &file.content);
  if (error == 0) return true;
  file.content.clear();  // every later read is past the end
  fail(transfer_error(error));
  return false;
}

void FileTable::read_text(int number, std::string& variable, TextReader next) {
  std::lock_guard lock(mutex_);
  OpenFile* file = file_for(number, FileMode::input);
  if (file == nullptr || !load(*file)) return;
  // next moves file->pos through content; when it finds no more text, the variable becomes empty
  // and kInputPastEnd is raised.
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
  // Positions count from 1, so position 1 reads from offset 0. Bytes past the file's end stay
  // zero, so a record cut short by the end is padded.
  if (position < 1) return fail(kBadRecordNumber);
  std::array<unsigned char, kFloatRecordBytes> bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    const Result<std::size_t> n =
        fs_->pread(fd_of(*file), bytes.data() + got, bytes.size() - got,
                   static_cast<off_t>(position - 1) + static_cast<off_t>(got));
    if (n.error == EINTR) continue;
    if (!n.ok()) return fail(transfer_error(n.error));
    if (n.value == 0) break;  // past the end: the rest stays zero
    got += n.value;
  }
  variable = float_from_record(bytes);
}

void FileTable::write_bytes_at(int number, long position, float value) {
  std::lock_guard lock(mutex_);
  OpenFile* file = file_for(number, FileMode::binary);
  if (file == nullptr) return;
  // Position 1 writes at offset 0; a position beyond the end makes pwrite lengthen the file.
  if (position < 1) return fail(kBadRecordNumber);
  const auto bytes = record_of_float(value);
  const int error =
      write_all(*fs_, fd_of(*file), {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                static_cast<off_t>(position - 1));
  if (error != 0) {
    file->write_failed = true;
    fail(transfer_error(error));
  }
}

}  // namespace console
