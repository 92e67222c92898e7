#include "console/file_pair.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <set>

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

constexpr std::string_view kMarkerHeaders[] = {"hellgate file pair 1\n", "hellgate file pair 2\n"};
constexpr std::string_view kMarkerEnd = "end\n";
constexpr std::size_t kMaxMarkedFiles = 16;

constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;

// What stands under a name, links not followed.
enum class Kind { none, file, link, other };

Kind kind_of(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return Kind::none;
  if (S_ISREG(st.st_mode)) return Kind::file;
  return S_ISLNK(st.st_mode) ? Kind::link : Kind::other;
}

// An unlink of something already gone has done its work.
bool unlink_gone(FileSystem& fs, const std::string& path) {
  return fs.unlink(path) == 0 || errno == ENOENT;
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

PairNames pair_names(const std::vector<std::string>& names) {
  PairNames out;
  for (const std::string& name : names) {
    const std::string target = link_target(name);
    out.files.push_back({name, target, beside(target, kNewSuffix), beside(target, kBackupSuffix)});
  }
  if (!names.empty()) {
    out.marker = beside(names.front(), kMarkerSuffix);
    out.marker_new = beside(names.front(), kMarkerNewSuffix);
    out.lock = beside(names.front(), kLockSuffix);
  }
  return out;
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
  std::string out(kMarkerHeaders[1]);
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
  const bool first_form = in.starts_with(kMarkerHeaders[0]);
  if (!first_form && !in.starts_with(kMarkerHeaders[1])) return std::nullopt;
  in.remove_prefix(kMarkerHeaders[0].size());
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

FilePair::FilePair(FileSystem& fs, const std::vector<std::string>& names)
    : fs_(fs), names_(pair_names(names)), had_old_(names.size(), false) {}

FilePair::~FilePair() { unlock(); }

// hold --------------------------------------------------------------------------

bool FilePair::lock(int* error) {
  *error = 0;
  if (lock_fd_ >= 0) return true;
  const std::string& name = names_.lock;
  // The holder removes the file before it lets go: a lock taken on a file
  // that is no longer under the name counts for nothing, and is tried again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const Kind kind = kind_of(name);
    if (kind == Kind::link && !unlink_gone(fs_, name)) {
      *error = transfer_error(errno);
      return false;
    }
    if (kind == Kind::other) {
      *error = kPermissionDenied;
      return false;
    }
    const int fd = fs_.open(name, kReadFlags | O_CREAT, 0666);
    if (fd < 0) {
      if (access_refused(errno)) return true;  // nothing can be replaced here
      *error = open_error(errno, name);
      return false;
    }
    if (fs_.lock(fd) != 0) {
      const int err = errno;
      fs_.close(fd);
      if (err != EWOULDBLOCK) *error = transfer_error(err);
      return false;
    }
    struct stat held {
    }, named{};
    if (::fstat(fd, &held) == 0 && ::lstat(name.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      lock_fd_ = fd;
      return true;
    }
    fs_.close(fd);
  }
  return false;
}

void FilePair::unlock() {
  if (lock_fd_ < 0) return;
  fs_.unlink(names_.lock);  // left behind, it is taken again next time
  fs_.close(lock_fd_);
  lock_fd_ = -1;
}

int FilePair::settle() {
  const std::string& marker = names_.marker;
  const Kind kind = kind_of(marker);
  if (kind == Kind::link && !unlink_gone(fs_, marker)) return transfer_error(errno);
  if (kind == Kind::other) return kPermissionDenied;
  if (kind == Kind::file) {
    std::string bytes;
    const int fd = fs_.open(marker, kReadFlags, 0);
    if (fd < 0) return transfer_error(errno);
    const bool read = read_all(fs_, fd, &bytes);
    const int err = errno;
    fs_.close(fd);
    if (!read) return transfer_error(err);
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
    const Kind kind = kind_of(name);
    if (kind == Kind::other) return kPermissionDenied;
    if (kind != Kind::none && !unlink_gone(fs_, name)) return transfer_error(errno);
  }
  for (const PairNames::File& f : names_.files) {
    const Kind kind = kind_of(f.backup);
    if (kind == Kind::file || kind == Kind::other) return kPermissionDenied;
    if (kind == Kind::link && !unlink_gone(fs_, f.backup)) return transfer_error(errno);
  }
  return 0;
}

bool FilePair::measure(int fd, Content* content) {
  *content = {};
  return read_chunks(fs_, fd, [content](std::string_view chunk) {
    content->add(chunk);
    return true;
  });
}

bool FilePair::read_content(const std::string& path, Content* content) {
  const int fd = fs_.open(path, kReadFlags, 0);
  if (fd < 0) return false;
  const bool read = measure(fd, content);
  const int err = errno;
  fs_.close(fd);
  errno = err;
  return read;
}

std::optional<FileFacts> FilePair::facts_of(const MarkedFile& m) {
  // What stands under each of the three names, and what a plain file there holds.
  struct Seen {
    bool present = false;
    std::optional<Content> content;
  };
  const auto look = [this](const std::string& path, Seen* seen) {
    const Kind kind = kind_of(path);
    seen->present = kind != Kind::none;
    if (kind != Kind::file) return true;
    seen->content.emplace();
    return read_content(path, &*seen->content);
  };
  Seen new_file, target, backup;
  if (!look(m.new_file, &new_file) || !look(m.target, &target) || !look(m.backup, &backup)) {
    return std::nullopt;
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
  return f;
}

FilePair::Settled FilePair::settle_marked(const std::vector<MarkedFile>& marked, bool back) {
  std::vector<FileFacts> facts;
  for (const MarkedFile& m : marked) {
    const auto f = facts_of(m);
    if (!f) return {PairWay::stuck, transfer_error(errno)};
    facts.push_back(*f);
  }
  const PairPlan plan = plan_settle(facts, back);
  if (plan.way == PairWay::stuck) return {PairWay::stuck, kAccessError};
  for (const PairAction& a : plan.actions) {
    const MarkedFile* m = a.file >= 0 ? &marked[static_cast<std::size_t>(a.file)] : nullptr;
    bool ok = true;
    switch (a.step) {
      case PairStep::remove_new_file: ok = unlink_gone(fs_, m->new_file); break;
      case PairStep::new_file_to_target: ok = fs_.rename(m->new_file, m->target) == 0; break;
      case PairStep::restore_backup: ok = fs_.rename(m->backup, m->target) == 0; break;
      case PairStep::remove_target: ok = unlink_gone(fs_, m->target); break;
      case PairStep::drop_backup: ok = unlink_gone(fs_, m->backup); break;
      case PairStep::sync_folders: ok = sync_target_folders(); break;
      case PairStep::remove_marker: ok = unlink_gone(fs_, names_.marker); break;
    }
    if (!ok) return {PairWay::stuck, transfer_error(errno)};
  }
  return {plan.way, 0};
}

bool FilePair::sync_target_folders() {
  std::set<std::string> folders;
  for (const PairNames::File& f : names_.files) folders.insert(folder_of(f.target));
  for (const std::string& folder : folders) {
    if (fs_.sync_folder(folder) != 0) return false;
  }
  return true;
}

// write -------------------------------------------------------------------------

int FilePair::create_new_file(std::size_t i, bool copy_old, int* error) {
  const PairNames::File& f = names_.files[i];
  // A new file gets the usual creation mode, a replacement that of the old.
  bool had_old = false;
  mode_t permissions = 0;
  struct stat st {};
  if (::stat(f.target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      *error = kPermissionDenied;
      return -1;
    }
    had_old = true;
    permissions = st.st_mode & 07777;
    // The rename would replace a file that may not be written to.
    if (::access(f.target.c_str(), W_OK) != 0 && access_refused(errno)) {
      *error = kPermissionDenied;
      return -1;
    }
  }
  int old_fd = -1;
  if (had_old && copy_old) {
    old_fd = fs_.open(f.target, kReadFlags, 0);
    if (old_fd < 0) {
      *error = open_error(errno, f.target);
      return -1;
    }
  }
  // Settling cleared the name: a file there now was made behind our back.
  const int fd = fs_.open(f.new_file, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          had_old ? 0600 : 0666);
  if (fd < 0) {
    const int err = errno;
    if (old_fd >= 0) fs_.close(old_fd);
    *error = err == EEXIST ? kPermissionDenied : open_error(err, f.new_file);
    return -1;
  }
  bool ok = old_fd < 0 || read_chunks(fs_, old_fd, [&](std::string_view chunk) {
              return write_all(fs_, fd, chunk);
            });
  int err = errno;
  if (old_fd >= 0) fs_.close(old_fd);
  if (ok && had_old && fs_.fchmod(fd, permissions) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    fs_.close(fd);
    fs_.unlink(f.new_file);
    *error = transfer_error(err);
    return -1;
  }
  had_old_[i] = had_old;
  return fd;
}

void FilePair::remove_new_file(std::size_t i) {
  const int err = errno;
  fs_.unlink(names_.files[i].new_file);
  errno = err;
}

// mark, rename, settle ------------------------------------------------------------

FilePair::Committed FilePair::commit(const std::vector<int>& fds) {
  const std::size_t n = names_.files.size();
  // Before the marker is in place, a failure leaves every old file as it was.
  const auto give_up = [&](int err) {
    for (std::size_t i = 0; i < n; ++i) remove_new_file(i);
    return Committed{false, transfer_error(err)};
  };

  // 1. The new files, whole on the device, and what they hold.
  std::vector<MarkedFile> marked(n);
  int err = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const PairNames::File& f = names_.files[i];
    marked[i] = {f.target, f.new_file, f.backup, had_old_[i], {}, Content{}};
    const bool whole = err == 0 && fs_.sync(fds[i]) == 0 && measure(fds[i], &marked[i].new_content);
    if (err == 0 && !whole) err = errno;
    if (fs_.close(fds[i]) != 0 && err == 0) err = errno;
  }
  if (err != 0) return give_up(err);
  // 2. What the old files hold, so that a way back can check its backups.
  for (MarkedFile& m : marked) {
    if (m.had_old && !read_content(m.target, &*m.old_content)) return give_up(errno);
  }

  // 3. The marker, written whole beside the first file and put in place at
  // once: from here on the new files win, unless they are taken back.
  const std::string bytes = encode_marker(marked);
  const int fd =
      fs_.open(names_.marker_new, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return give_up(errno);
  bool written = write_all(fs_, fd, bytes) && fs_.sync(fd) == 0;
  err = errno;
  if (fs_.close(fd) != 0 && written) {
    written = false;
    err = errno;
  }
  if (written && fs_.rename(names_.marker_new, names_.marker) != 0) {
    written = false;
    err = errno;
  }
  if (!written) {
    fs_.unlink(names_.marker_new);
    return give_up(err);
  }
  // A failure from here on settles the marker back (or, when the way back
  // cannot be had, forward): the answer says which way it went.
  const auto take_back = [&](int first_err) {
    Settled settled = settle_marked(marked, true);
    if (settled.error != 0) settled = settle_marked(marked, true);  // on from where it stopped
    return Committed{settled.error == 0 && settled.way == PairWay::forward,
                     transfer_error(first_err)};
  };
  if (fs_.sync_folder(folder_of(names_.marker)) != 0) return take_back(errno);

  // 4. Each old file keeps a second name, then the new files take their
  // names. A file system without hard links moves the old file aside,
  // never over anything.
  for (const MarkedFile& m : marked) {
    if (!m.had_old || fs_.link(m.target, m.backup) == 0) continue;
    if (errno != EPERM && errno != EOPNOTSUPP) return take_back(errno);
    if (kind_of(m.backup) != Kind::none) return take_back(EEXIST);
    if (fs_.rename(m.target, m.backup) != 0) return take_back(errno);
  }
  for (const MarkedFile& m : marked) {
    if (fs_.rename(m.new_file, m.target) != 0) return take_back(errno);
  }
  if (!sync_target_folders()) return take_back(errno);

  // 5. Every new file is in place for good; the backups and the marker go
  // (should that fail, the next hold of the files finishes it).
  const Settled settled = settle_marked(marked, false);
  return {true, settled.error};
}

}  // namespace console
