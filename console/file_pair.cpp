#include "console/file_pair.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <set>
#include <utility>

#include "console/errors.h"
#include "console/file_errors.h"
#include "console/file_names.h"

namespace console {

namespace {

constexpr std::string_view kNewSuffix = ".new";
constexpr std::string_view kBackupSuffix = ".old";
constexpr std::string_view kMarkerSuffix = ".pair";
constexpr std::string_view kMarkerNewSuffix = ".pair-new";
constexpr std::string_view kLockSuffix = ".lock";

// The first form recorded no old content; the parser skips either header
// by the same length.
constexpr std::string_view kFirstFormHeader = "hellgate file pair 1\n";
constexpr std::string_view kMarkerHeader = "hellgate file pair 2\n";
static_assert(kFirstFormHeader.size() == kMarkerHeader.size());
constexpr std::string_view kMarkerEnd = "end\n";
constexpr std::size_t kMaxMarkedFiles = 16;

constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;

// What stands under a name, links not followed: none, a plain file, a link
// or anything else; the error (errno's) when it cannot be looked at.
Result<FileKind> kind_of(FileSystem& fs, const std::string& path) {
  const Result<FileStatus> st = fs.lstat(path);
  if (st.error == ENOENT) return {FileKind::none, 0};
  if (!st.ok()) return {FileKind::none, st.error};
  const FileKind kind = st.value.kind == FileKind::folder ? FileKind::other : st.value.kind;
  return {kind, 0};
}

// ---- the marker's fields: a length, a colon, the bytes and a line end, so
// that any byte of a name survives.

void put_field(std::string& out, std::string_view field) {
  out += std::to_string(field.size());
  out += ':';
  out += field;
  out += '\n';
}

void put_number(std::string& out, std::uint64_t value, int base) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value, base);
  put_field(out, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

bool take_field(std::string_view& in, std::string& field) {
  std::size_t length = 0;
  const auto [end, ec] = std::from_chars(in.data(), in.data() + in.size(), length);
  if (ec != std::errc{} || end == in.data() || end == in.data() + in.size() || *end != ':') {
    return false;
  }
  const std::size_t start = static_cast<std::size_t>(end - in.data()) + 1;
  if (in.size() - start < length + 1 || in[start + length] != '\n') return false;
  field.assign(in.substr(start, length));
  in.remove_prefix(start + length + 1);
  return true;
}

bool take_number(std::string_view& in, std::uint64_t& value, int base) {
  std::string field;
  if (!take_field(in, field) || field.empty()) return false;
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value, base);
  return ec == std::errc{} && end == field.data() + field.size();
}

bool take_content(std::string_view& in, Content& content) {
  return take_number(in, content.size, 10) && take_number(in, content.sum, 16);
}

}  // namespace

// ---- names -------------------------------------------------------------------

std::string beside(const std::string& name, std::string_view suffix) {
  const std::size_t slash = name.rfind('/');
  const std::size_t base_start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t base_size = name.size() - base_start;
  if (base_size > kMaxFileNameBytes || base_size + suffix.size() <= kMaxFileNameBytes) {
    return name + std::string(suffix);
  }
  return name.substr(0, base_start + (kMaxFileNameBytes - suffix.size())) + std::string(suffix);
}

Result<PairNames> pair_names(FileSystem& fs, const std::vector<std::string>& names) {
  PairNames out;
  for (const std::string& name : names) {
    const Result<std::string> target = link_target(fs, name);
    if (!target.ok()) return {{}, target.error};
    out.files.push_back({.name = name,
                         .target = target.value,
                         .new_file = beside(target.value, kNewSuffix),
                         .backup = beside(target.value, kBackupSuffix)});
  }
  if (!names.empty()) {
    out.marker = beside(names.front(), kMarkerSuffix);
    out.marker_new = beside(names.front(), kMarkerNewSuffix);
    out.lock = beside(names.front(), kLockSuffix);
  }
  return {std::move(out), 0};
}

// ---- the marker --------------------------------------------------------------

std::uint64_t checksum(std::string_view bytes, std::uint64_t start) {
  std::uint64_t h = start;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string encode_marker(const std::vector<MarkedFile>& files) {
  std::string out(kMarkerHeader);
  put_number(out, files.size(), 10);
  for (const MarkedFile& f : files) {
    put_field(out, f.target);
    put_field(out, f.new_file);
    put_field(out, f.backup);
    put_field(out, f.had_old ? "1" : "0");
    put_number(out, f.new_content.size, 10);
    put_number(out, f.new_content.sum, 16);
    const Content old = f.old_content.value_or(Content{});
    put_number(out, old.size, 10);
    put_number(out, old.sum, 16);
  }
  out += kMarkerEnd;
  return out;
}

std::optional<std::vector<MarkedFile>> decode_marker(std::string_view in) {
  const bool first_form = in.starts_with(kFirstFormHeader);
  if (!first_form && !in.starts_with(kMarkerHeader)) return std::nullopt;
  in.remove_prefix(kMarkerHeader.size());
  std::uint64_t count = 0;
  if (!take_number(in, count, 10) || count == 0 || count > kMaxMarkedFiles) return std::nullopt;
  std::vector<MarkedFile> files(count);
  for (MarkedFile& f : files) {
    std::string had_old;
    if (!take_field(in, f.target) || !take_field(in, f.new_file) || !take_field(in, f.backup) ||
        !take_field(in, had_old) || (had_old != "0" && had_old != "1") ||
        !take_content(in, f.new_content)) {
      return std::nullopt;
    }
    f.had_old = had_old == "1";
    if (!first_form) {
      Content old;
      if (!take_content(in, old)) return std::nullopt;
      f.old_content = old;
    }
  }
  if (in != kMarkerEnd) return std::nullopt;
  return files;
}

// ---- settling, decided from what is found ---------------------------------------

PairPlan plan_settle(const std::vector<FileFacts>& facts, bool back) {
  bool forward_ok = true, back_ok = true;
  for (const FileFacts& f : facts) {
    forward_ok = forward_ok && (f.target_new || f.new_file_new);
    back_ok =
        back_ok && (f.had_old ? f.target_old || f.backup_old : !f.target_present || f.target_new);
  }
  PairPlan plan;
  if (forward_ok && !(back && back_ok)) {
    plan.way = PairWay::forward;
  } else if (back_ok) {
    plan.way = PairWay::back;
  } else {
    return plan;  // stuck: nothing is touched
  }
  const bool forward = plan.way == PairWay::forward;
  const int n = static_cast<int>(facts.size());
  auto& act = plan.actions;

  // The targets first, flushed before anything else goes: while the marker
  // stands, a target can still be put right from its new file or backup.
  if (!forward) {
    for (int i = 0; i < n; ++i) {
      if (facts[i].new_file_new) act.push_back({PairStep::remove_new_file, i});
    }
  }
  bool moved = false;
  for (int i = 0; i < n; ++i) {
    const FileFacts& f = facts[i];
    PairStep step = PairStep::remove_new_file;
    if (forward && !f.target_new) {
      step = PairStep::new_file_to_target;
    } else if (forward && f.new_file_new) {
      step = PairStep::remove_new_file;  // its content is in the target already
    } else if (!forward && f.had_old && !f.target_old) {
      step = PairStep::restore_backup;
    } else if (!forward && !f.had_old && f.target_present) {
      step = PairStep::remove_target;
    } else {
      continue;
    }
    act.push_back({step, i});
    moved = moved || step != PairStep::remove_new_file;
  }
  if (moved) act.push_back({PairStep::sync_folders});

  // Then the backups that are no longer needed, flushed before the marker
  // goes, so that no backup ever outlives its marker.
  bool dropped = false;
  for (int i = 0; i < n; ++i) {
    const FileFacts& f = facts[i];
    const bool target_kept = forward || f.target_old;  // else the backup was renamed
    if (f.had_old && f.backup_old && target_kept) {
      act.push_back({PairStep::drop_backup, i});
      dropped = true;
    }
  }
  if (dropped) act.push_back({PairStep::sync_folders});
  act.push_back({PairStep::remove_marker});
  return plan;
}

// ---- the set of files ------------------------------------------------------------

FilePair::FilePair(FileSystem& fs, PairNames names)
    : fs_(fs), names_(std::move(names)), new_files_(names_.files.size()) {}

FilePair::~FilePair() {
  for (std::size_t i = 0; i < new_files_.size(); ++i) discard_new_file(i);
  unlock();
}

// An unlink of something already gone has done its work.
int FilePair::remove(const std::string& path) {
  const int error = fs_.unlink(path);
  return error == ENOENT ? 0 : error;
}

// hold --------------------------------------------------------------------------

FilePair::Held FilePair::hold() {
  const Held locked = lock();
  if (locked.hold != Hold::ready) return locked;
  if (const int error = settle(); error != 0) {
    unlock();
    return {Hold::refused, error};
  }
  return {};
}

FilePair::Held FilePair::lock() {
  if (lock_ || unlocked_hold_) return {};
  const std::string& name = names_.lock;
  // The holder removes the file before it lets go: a lock taken on a file
  // that is no longer under the name counts for nothing, and is tried again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const Result<FileKind> kind = kind_of(fs_, name);
    if (!kind.ok()) return {Hold::refused, transfer_error(kind.error)};
    if (kind.value == FileKind::other) return {Hold::refused, kPermissionDenied};
    if (kind.value == FileKind::link) {
      if (const int error = remove(name); error != 0) return {Hold::refused, transfer_error(error)};
    }
    Result<Fd> opened = fs_.open(name, kReadFlags | O_CREAT, 0666);
    if (!opened.ok()) {
      if (!access_refused(opened.error)) {
        return {Hold::refused, open_error(fs_, opened.error, name)};
      }
      // Whether anything can be replaced is the folder's to say: where
      // nothing can, no other copy replaces the set either. Elsewhere the
      // lock file is another copy's, or someone else's.
      const std::string folder = folder_of(name);
      const int writable = fs_.access(folder.empty() ? "." : folder, W_OK);
      if (access_refused(writable)) {
        unlocked_hold_ = true;
        return {};
      }
      if (writable != 0) return {Hold::refused, transfer_error(writable)};
      return {Hold::busy, 0};
    }
    Fd fd = std::move(opened.value);
    if (fs_.lock(fd.get()) != 0) return {Hold::busy, 0};
    const Result<FileStatus> held = fs_.fstat(fd.get());
    if (!held.ok()) return {Hold::refused, transfer_error(held.error)};
    const Result<FileStatus> named = fs_.lstat(name);
    if (named.ok() && named.value.device == held.value.device &&
        named.value.inode == held.value.inode) {
      lock_ = std::move(fd);
      return {};
    }
    if (!named.ok() && named.error != ENOENT) {
      return {Hold::refused, transfer_error(named.error)};
    }
  }
  return {Hold::busy, 0};
}

void FilePair::unlock() {
  unlocked_hold_ = false;
  if (!lock_) return;
  fs_.unlink(names_.lock);  // left behind, it is taken again next time
  lock_.close();
}

int FilePair::settle() {
  const std::string& marker = names_.marker;
  const Result<FileKind> kind = kind_of(fs_, marker);
  if (!kind.ok()) return transfer_error(kind.error);
  if (kind.value == FileKind::other) return kPermissionDenied;
  if (kind.value == FileKind::link) {
    if (const int error = remove(marker); error != 0) return transfer_error(error);
  }
  if (kind.value == FileKind::file) {
    Result<Fd> opened = fs_.open(marker, kReadFlags, 0);
    if (!opened.ok()) return transfer_error(opened.error);
    std::string bytes;
    if (const int error = read_all(fs_, opened.value.get(), &bytes); error != 0) {
      return transfer_error(error);
    }
    // Only a whole marker of these very files is acted on.
    const auto marked = decode_marker(bytes);
    bool ours = marked && marked->size() == names_.files.size();
    for (std::size_t i = 0; ours && i < marked->size(); ++i) {
      const MarkedFile& m = (*marked)[i];
      const PairNames::File& f = names_.files[i];
      ours = m.target == f.target && m.new_file == f.new_file && m.backup == f.backup;
    }
    if (!ours) return kAccessError;
    const Settled settled = settle_marked(*marked, false);
    if (settled.error != 0) return settled.error;
  }
  return clear_leftovers();
}

// New files of a commit that stopped before its marker was in place are
// ours, and so is a marker that was being written: they go. A backup is
// never left without its marker, so one found here is no file of ours and
// stays, as does anything but a link under a derived name.
int FilePair::clear_leftovers() {
  std::vector<std::string> ours{names_.marker_new,
                                beside(names_.marker, kNewSuffix)};  // an earlier marker's new file
  for (const PairNames::File& f : names_.files) ours.push_back(f.new_file);
  for (const std::string& name : ours) {
    const Result<FileKind> kind = kind_of(fs_, name);
    if (!kind.ok()) return transfer_error(kind.error);
    if (kind.value == FileKind::other) return kPermissionDenied;
    if (kind.value == FileKind::none) continue;
    if (const int error = remove(name); error != 0) return transfer_error(error);
  }
  for (const PairNames::File& f : names_.files) {
    const Result<FileKind> kind = kind_of(fs_, f.backup);
    if (!kind.ok()) return transfer_error(kind.error);
    if (kind.value == FileKind::file || kind.value == FileKind::other) return kPermissionDenied;
    if (kind.value != FileKind::link) continue;
    if (const int error = remove(f.backup); error != 0) return transfer_error(error);
  }
  return 0;
}

int FilePair::measure(int fd, Content* content) {
  *content = {};
  return read_chunks(fs_, fd, [content](std::string_view chunk) {
    content->add(chunk);
    return 0;
  });
}

int FilePair::read_content(const std::string& path, Content* content) {
  Result<Fd> opened = fs_.open(path, kReadFlags, 0);
  if (!opened.ok()) return opened.error;
  return measure(opened.value.get(), content);
}

Result<FileFacts> FilePair::facts_of(const MarkedFile& m) {
  // What stands under each of the three names, and what a plain file there holds.
  struct Seen {
    bool present = false;
    std::optional<Content> content;
  };
  const auto look = [this](const std::string& path, Seen* seen) {
    const Result<FileKind> kind = kind_of(fs_, path);
    if (!kind.ok()) return kind.error;
    seen->present = kind.value != FileKind::none;
    if (kind.value != FileKind::file) return 0;
    seen->content.emplace();
    return read_content(path, &*seen->content);
  };
  Seen new_file, target, backup;
  for (const auto& [path, seen] : {std::pair{&m.new_file, &new_file}, std::pair{&m.target, &target},
                                   std::pair{&m.backup, &backup}}) {
    if (const int error = look(*path, seen); error != 0) return {{}, error};
  }
  FileFacts f;
  f.had_old = m.had_old;
  f.new_file_present = new_file.present;
  f.new_file_new = new_file.content == m.new_content;
  f.target_present = target.present;
  f.target_new = target.content == m.new_content;
  f.backup_present = backup.present;
  if (m.old_content) {
    f.target_old = target.content == m.old_content;
    f.backup_old = backup.content == m.old_content;
  } else {
    // A marker of the first form knows no old content: what is not new is old.
    f.target_old = target.content && !f.target_new;
    f.backup_old = backup.content.has_value();
  }
  return {f, 0};
}

FilePair::Settled FilePair::settle_marked(const std::vector<MarkedFile>& marked, bool back) {
  std::vector<FileFacts> facts;
  for (const MarkedFile& m : marked) {
    const Result<FileFacts> f = facts_of(m);
    if (!f.ok()) return {std::nullopt, transfer_error(f.error)};
    facts.push_back(f.value);
  }
  const PairPlan plan = plan_settle(facts, back);
  if (plan.way == PairWay::stuck) return {PairWay::stuck, kAccessError};
  for (const PairAction& a : plan.actions) {
    const MarkedFile* m = a.file >= 0 ? &marked[static_cast<std::size_t>(a.file)] : nullptr;
    int error = 0;
    switch (a.step) {
      case PairStep::remove_new_file: error = remove(m->new_file); break;
      case PairStep::new_file_to_target: error = fs_.rename(m->new_file, m->target); break;
      case PairStep::restore_backup: error = fs_.rename(m->backup, m->target); break;
      case PairStep::remove_target: error = remove(m->target); break;
      case PairStep::drop_backup: error = remove(m->backup); break;
      case PairStep::sync_folders: error = sync_target_folders(); break;
      case PairStep::remove_marker: error = remove(names_.marker); break;
    }
    if (error != 0) return {plan.way, transfer_error(error)};
  }
  return {plan.way, 0};
}

int FilePair::sync_target_folders() {
  std::set<std::string> folders;
  for (const PairNames::File& f : names_.files) folders.insert(folder_of(f.target));
  for (const std::string& folder : folders) {
    if (const int error = fs_.sync_folder(folder); error != 0) return error;
  }
  return 0;
}

// write -------------------------------------------------------------------------

int FilePair::create_new_file(std::size_t i, bool copy_old) {
  const PairNames::File& f = names_.files[i];
  if (new_files_[i].fd) return kPermissionDenied;  // made already
  // A new file gets the usual creation mode, a replacement that of the old.
  bool had_old = false;
  mode_t permissions = 0;
  const Result<FileStatus> old = fs_.stat(f.target);
  if (old.ok()) {
    if (old.value.kind != FileKind::file) return kPermissionDenied;
    had_old = true;
    permissions = old.value.permissions;
    // The rename would replace a file that may not be written to.
    const int writable = fs_.access(f.target, W_OK);
    if (access_refused(writable)) return kPermissionDenied;
    if (writable != 0) return transfer_error(writable);
  } else if (old.error != ENOENT) {
    return transfer_error(old.error);
  }
  Fd old_fd;
  if (had_old && copy_old) {
    Result<Fd> opened = fs_.open(f.target, kReadFlags, 0);
    if (!opened.ok()) return open_error(fs_, opened.error, f.target);
    old_fd = std::move(opened.value);
  }
  // Settling cleared the name: a file there now was made behind our back.
  Result<Fd> opened = fs_.open(f.new_file, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                               had_old ? 0600 : 0666);
  if (!opened.ok()) {
    return opened.error == EEXIST ? kPermissionDenied : open_error(fs_, opened.error, f.new_file);
  }
  Fd fd = std::move(opened.value);
  int error = 0;
  if (old_fd) {
    error = read_chunks(fs_, old_fd.get(),
                        [&](std::string_view chunk) { return write_all(fs_, fd.get(), chunk); });
  }
  if (error == 0 && had_old) error = fs_.fchmod(fd.get(), permissions);
  if (error != 0) {
    fd.close();
    fs_.unlink(f.new_file);
    return transfer_error(error);
  }
  new_files_[i] = {std::move(fd), had_old};
  return 0;
}

void FilePair::discard_new_file(std::size_t i) {
  if (!new_files_[i].fd) return;
  new_files_[i].fd.close();
  fs_.unlink(names_.files[i].new_file);
}

// mark, rename, settle ------------------------------------------------------------

int FilePair::write_marker(const std::vector<MarkedFile>& marked) {
  Result<Fd> opened =
      fs_.open(names_.marker_new, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (!opened.ok()) return opened.error;
  int error = write_all(fs_, opened.value.get(), encode_marker(marked));
  if (error == 0) error = fs_.sync(opened.value.get());
  const int closed = opened.value.close();
  if (error == 0) error = closed;
  if (error == 0) error = fs_.rename(names_.marker_new, names_.marker);
  if (error != 0) fs_.unlink(names_.marker_new);
  return error;
}

FilePair::Committed FilePair::commit() {
  const std::size_t n = names_.files.size();
  // Before the marker is in place, a failure leaves every old file as it was.
  const auto give_up = [&](int error) {
    for (std::size_t i = 0; i < n; ++i) {
      new_files_[i].fd.close();
      fs_.unlink(names_.files[i].new_file);
    }
    return Committed{false, transfer_error(error)};
  };

  // 1. The new files, whole on the device, and what they hold.
  std::vector<MarkedFile> marked;
  int error = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const PairNames::File& f = names_.files[i];
    NewFile& made = new_files_[i];
    MarkedFile m{.target = f.target,
                 .new_file = f.new_file,
                 .backup = f.backup,
                 .had_old = made.had_old,
                 .old_content = Content{}};  // none is empty; measured below
    if (error == 0) error = fs_.sync(made.fd.get());
    if (error == 0) error = measure(made.fd.get(), &m.new_content);
    const int closed = made.fd.close();
    if (error == 0) error = closed;
    marked.push_back(std::move(m));
  }
  if (error != 0) return give_up(error);
  // 2. What the old files hold, so that a way back can check its backups.
  for (MarkedFile& m : marked) {
    if (!m.had_old) continue;
    if (const int e = read_content(m.target, &*m.old_content); e != 0) return give_up(e);
  }

  // 3. The marker, written whole beside the first file and put in place at
  // once: from here on the new files win, unless they are taken back.
  if (const int e = write_marker(marked); e != 0) return give_up(e);
  // A failure from here on settles the marker back (or, when the way back
  // cannot be had, forward): the answer says which way it went.
  const auto take_back = [&](int first_error) {
    Settled settled = settle_marked(marked, true);
    if (settled.error != 0) settled = settle_marked(marked, true);  // on from where it stopped
    return Committed{settled.error == 0 && settled.way == PairWay::forward,
                     transfer_error(first_error)};
  };
  if (const int e = fs_.sync_folder(folder_of(names_.marker)); e != 0) return take_back(e);

  // 4. Each old file keeps a second name, then the new files take their
  // names. A file system without hard links moves the old file aside,
  // never over anything.
  for (const MarkedFile& m : marked) {
    if (!m.had_old) continue;
    const int linked = fs_.link(m.target, m.backup);
    if (linked == 0) continue;
    if (linked != EPERM && linked != EOPNOTSUPP) return take_back(linked);
    const Result<FileKind> kind = kind_of(fs_, m.backup);
    if (!kind.ok()) return take_back(kind.error);
    if (kind.value != FileKind::none) return take_back(EEXIST);
    if (const int e = fs_.rename(m.target, m.backup); e != 0) return take_back(e);
  }
  for (const MarkedFile& m : marked) {
    if (const int e = fs_.rename(m.new_file, m.target); e != 0) return take_back(e);
  }
  if (const int e = sync_target_folders(); e != 0) return take_back(e);

  // 5. Every new file is in place on the device; the backups and the marker
  // go (should that fail, the next hold of the files finishes it). Targets
  // that no longer hold what was written (another writer) are settled back,
  // and the answer says so.
  const Settled settled = settle_marked(marked, false);
  return {!settled.way || *settled.way == PairWay::forward, settled.error};
}

}  // namespace console
