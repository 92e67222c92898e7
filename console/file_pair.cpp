#include "console/file_pair.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
constexpr std::string_view kKeptSuffix = ".kept";

// What stands beside the files that the program cannot vouch for: a marker
// that is not a whole one of these files, files that match neither the old
// nor the new contents, a backup without a marker.
constexpr int kUnvouched = kBadFileMode;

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

std::string kept_name(const std::string& target, int n) {
  std::string suffix(kKeptSuffix);
  if (n > 1) suffix += "-" + std::to_string(n);
  return beside(target, suffix);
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
    out.first_form_marker_new = beside(out.marker, kNewSuffix);
    out.lock = beside(names.front(), kLockSuffix);
  }
  return {std::move(out), 0};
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

// Gives the file `from` the name `to` too (a hard link) or, on a file system
// without hard links, moves it there; never over anything (EEXIST).
Result<FilePair::Named> FilePair::second_name(const std::string& from, const std::string& to) {
  const int linked = fs_.link(from, to);
  if (linked == 0) return {Named::linked, 0};
  if (linked != EPERM && linked != EOPNOTSUPP) return {Named::linked, linked};
  const Result<FileKind> kind = kind_of(fs_, to);
  if (!kind.ok()) return {Named::moved, kind.error};
  if (kind.value != FileKind::none) return {Named::moved, EEXIST};
  return {Named::moved, fs_.rename(from, to)};
}

// Where `backup` is kept: under the kept name of `target` that it has
// already (a keep whose removal failed), else under the first one that is
// free and not `chosen` for another backup (the longest names share their
// kept names). A runtime error; 54 when every kept name is taken.
Result<FilePair::KeptPlace> FilePair::kept_place(const std::string& backup,
                                                 const std::string& target,
                                                 const std::vector<KeptPlace>& chosen) {
  const Result<FileStatus> kept = fs_.lstat(backup);
  if (!kept.ok()) return {{}, transfer_error(kept.error)};
  KeptPlace place;
  for (int n = 1; n <= kMostKept; ++n) {
    const std::string name = kept_name(target, n);
    const Result<FileStatus> st = fs_.lstat(name);
    if (st.error == ENOENT) {
      const auto taken = [&](const KeptPlace& other) { return other.name == name; };
      if (place.name.empty() && std::none_of(chosen.begin(), chosen.end(), taken)) {
        place.name = name;
      }
    } else if (!st.ok()) {
      return {{}, transfer_error(st.error)};
    } else if (st.value.device == kept.value.device && st.value.inode == kept.value.inode) {
      return {{name, true}, 0};
    }
  }
  if (place.name.empty()) return {{}, kUnvouched};
  return {place, 0};
}

// Moves `backup` to its kept place, never over anything.
int FilePair::keep(const std::string& backup, const KeptPlace& place) {
  if (!place.already) {
    const Result<Named> second = second_name(backup, place.name);
    if (!second.ok() || second.value == Named::moved) return second.error;
  }
  return remove(backup);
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
      if (!access_refused(opened.error)) return {Hold::refused, transfer_error(opened.error)};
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
    // Only a lock held elsewhere is another copy. Where the file system
    // takes no locks, the set is held without one.
    if (const int error = fs_.lock(fd.get()); error != 0 && !locks_unsupported(error)) {
      if (error == EWOULDBLOCK) return {Hold::busy, 0};  // EAGAIN too
      return {Hold::refused, transfer_error(error)};
    }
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
    if (!ours) return kUnvouched;
    const Settled settled = settle_marked(*marked, false);
    if (settled.error != 0) return settled.error;
  }
  return clear_leftovers();
}

// New files of a commit that stopped before its marker was in place are
// ours, and so is a marker that was being written: they go. A backup is
// never left without its marker, so one found here is no file of ours: it
// stops the set before anything is removed (whether the files beside it
// belong together cannot be told). Anything but a link under a derived
// name stays.
int FilePair::clear_leftovers() {
  std::vector<std::string> links;
  for (const PairNames::File& f : names_.files) {
    const Result<FileKind> kind = kind_of(fs_, f.backup);
    if (!kind.ok()) return transfer_error(kind.error);
    if (kind.value == FileKind::file) return kUnvouched;
    if (kind.value == FileKind::other) return kPermissionDenied;
    if (kind.value == FileKind::link) links.push_back(f.backup);
  }
  std::vector<std::string> ours{names_.marker_new, names_.first_form_marker_new};
  for (const PairNames::File& f : names_.files) ours.push_back(f.new_file);
  for (const std::string& name : ours) {
    const Result<FileKind> kind = kind_of(fs_, name);
    if (!kind.ok()) return transfer_error(kind.error);
    if (kind.value == FileKind::other) return kPermissionDenied;
    if (kind.value == FileKind::none) continue;
    if (const int error = remove(name); error != 0) return transfer_error(error);
  }
  for (const std::string& link : links) {
    if (const int error = remove(link); error != 0) return transfer_error(error);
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

// A runtime error: 70 where something that is no plain file stands under
// one of the names (a link under the target's name, whose links were
// followed already, goes round in a loop).
Result<FileFacts> FilePair::facts_of(const MarkedFile& m) {
  // What stands under each of the three names, and what a plain file there holds.
  struct Seen {
    bool present = false;
    std::optional<Content> content;
  };
  const auto look = [this](const std::string& path, bool is_target, Seen* seen) {
    const Result<FileKind> kind = kind_of(fs_, path);
    if (!kind.ok()) return transfer_error(kind.error);
    if (kind.value == FileKind::other || (is_target && kind.value == FileKind::link)) {
      return kPermissionDenied;
    }
    seen->present = kind.value != FileKind::none;
    if (kind.value != FileKind::file) return 0;
    seen->content.emplace();
    return transfer_error(read_content(path, &*seen->content));
  };
  Seen new_file, target, backup;
  for (const auto& [path, seen] : {std::pair{&m.new_file, &new_file}, std::pair{&m.target, &target},
                                   std::pair{&m.backup, &backup}}) {
    if (const int error = look(*path, seen == &target, seen); error != 0) return {{}, error};
  }
  FileFacts f{.had_old = m.had_old,
              .new_file_new = new_file.content == m.new_content,
              .target_present = target.present,
              .target_new = target.content == m.new_content};
  if (m.old_content) {
    f.target_old = target.content == m.old_content;
    f.backup_old = m.had_old && backup.content == m.old_content;
  } else {
    // A marker of the first form knows no old content: what is not new is old.
    f.target_old = target.content && !f.target_new;
    f.backup_old = m.had_old && backup.content.has_value();
  }
  f.backup_foreign = backup.content && !f.backup_old;
  return {f, 0};
}

FilePair::Settled FilePair::settle_marked(const std::vector<MarkedFile>& marked, bool back) {
  std::vector<FileFacts> facts;
  for (const MarkedFile& m : marked) {
    const Result<FileFacts> f = facts_of(m);
    if (!f.ok()) return {std::nullopt, f.error};
    facts.push_back(f.value);
  }
  const PairPlan plan = plan_settle(facts, back);
  if (plan.way == PairWay::stuck) return {PairWay::stuck, kUnvouched};
  // A backup that cannot be kept stops the settle before anything changes.
  std::vector<KeptPlace> kept(marked.size());
  for (const PairAction& a : plan.actions) {
    if (a.step != PairStep::keep_backup) continue;
    const MarkedFile& m = marked[static_cast<std::size_t>(a.file)];
    const Result<KeptPlace> place = kept_place(m.backup, m.target, kept);
    if (!place.ok()) return {plan.way, place.error};
    kept[static_cast<std::size_t>(a.file)] = place.value;
  }
  for (const PairAction& a : plan.actions) {
    const MarkedFile* m = a.file >= 0 ? &marked[static_cast<std::size_t>(a.file)] : nullptr;
    int error = 0;
    switch (a.step) {
      case PairStep::remove_new_file: error = remove(m->new_file); break;
      case PairStep::new_file_to_target: error = fs_.rename(m->new_file, m->target); break;
      case PairStep::restore_backup: error = fs_.rename(m->backup, m->target); break;
      case PairStep::remove_target: error = remove(m->target); break;
      case PairStep::drop_backup: error = remove(m->backup); break;
      case PairStep::keep_backup:
        error = keep(m->backup, kept[static_cast<std::size_t>(a.file)]);
        break;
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
    if (const int e = second_name(m.target, m.backup).error; e != 0) return take_back(e);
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
