/*
 * Handles the commit marker of a set of replaced files: it names the new and backup files beside
 * each target, writes and parses the marker's length-prefixed fields, plans the settling steps
 * from what is found, and carries them out. settle_marker reads the marker, decodes it, gathers
 * facts for each entry, hands them to plan_settle, then runs the planned actions in order and
 * stops at the first failure. Existence and identity checks call lstat and stat directly, while
 * reads, renames, unlinks and folder flushes go through the FileSystem seam.
 */
#include "console/save_pair.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <set>

namespace console {

namespace {

// decode_marker refuses bytes that do not start with exactly this line, and the marker must end
// with kMarkerEnd with nothing after it.
constexpr std::string_view kMarkerHeader = "hellgate file pair 1\n";
constexpr std::string_view kMarkerEnd = "end\n";
// link_target gives up after this many links and keeps the name it was given.
constexpr int kMaxLinkHops = 40;

// A field of a marker: its length, a colon, its bytes and a line end, so
// that any byte of a name survives.
void put_field(std::string& out, std::string_view field) {
  // For example, the field "ab" is written as "2:ab\n".
  out += std::to_string(field.size());
  out += ':';
  out += field;
  out += '\n';
}

// Reads one field written by put_field: "2:ab\nrest" gives "ab" and leaves "rest". On failure `in`
// is left as it was.
bool take_field(std::string_view& in, std::string& field) {
  std::size_t length = 0;
  const auto [end, ec] = std::from_chars(in.data(), in.data() + in.size(), length);
  if (ec != std::errc{} || end == in.data() || end == in.data() + in.size() || *end != ':') {
    return false;
  }
  const std::size_t start = static_cast<std::size_t>(end - in.data()) + 1;
  // The colon was checked to lie inside `in`, so start is at most in.size() and the subtraction
  // cannot go below zero.
  if (in.size() - start < length + 1 || in[start + length] != '\n') return false;
  field.assign(in.substr(start, length));
  in.remove_prefix(start + length + 1);
  return true;
}

// The whole field must be digits of `base`; an empty field is refused, and "1a" in base 16 gives
// 26.
bool take_number(std::string_view& in, std::uint64_t& value, int base) {
  std::string field;
  if (!take_field(in, field) || field.empty()) return false;
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value, base);
  return ec == std::errc{} && end == field.data() + field.size();
}

// lstat does not follow links, so a link that points at nothing still counts as existing.
bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// With O_NONBLOCK, opening a FIFO under the name returns at once instead of waiting for a writer.
// errno is kept across the close so that the caller's failure report shows the read error.
bool read_whole(FileSystem& fs, const std::string& path, std::string& bytes) {
  const int fd = fs.open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) return false;
  bytes.clear();
  char chunk[4096];
  for (;;) {
    const ssize_t n = fs.read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      fs.close(fd);
      errno = err;
      return false;
    }
    if (n == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  fs.close(fd);
  return true;
}

// Size and checksum of a file read through the seam: nothing when it is
// missing or no plain file; false when it cannot be read.
struct Content {
  bool present = false;
  std::uint64_t size = 0;
  std::uint64_t sum = 0;
};

// stat follows links. A missing path returns true with nothing present; any other stat error fails
// the whole settling.
bool read_content(FileSystem& fs, const std::string& path, Content& content) {
  content = {};
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR;
  if (!S_ISREG(st.st_mode)) return true;  // not a file of ours: matches nothing
  std::string bytes;
  if (!read_whole(fs, path, bytes)) return false;
  content = {true, bytes.size(), checksum(bytes)};
  return true;
}

// True only when both names exist and share device and inode, that is, the backup is a second name
// of the target.
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// An unlink of something already gone has done its work.
bool unlink_gone(FileSystem& fs, const std::string& path) {
  return fs.unlink(path) == 0 || errno == ENOENT;
}

}  // namespace

std::string beside(const std::string& name, const std::string& suffix) {
  const std::size_t slash = name.rfind('/');
  const std::size_t base_start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t base_size = name.size() - base_start;
  // Where NAME_MAX is 255, a last part of 253 bytes with ".pair" would make 258, so it is cut to
  // 250 bytes and the result has 255.
  if (base_size > NAME_MAX || base_size + suffix.size() <= NAME_MAX) return name + suffix;
  return name.substr(0, base_start + (NAME_MAX - suffix.size())) + suffix;
}

// "a/b" gives "a", "/x" gives "/", and "x" gives "".
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string link_target(const std::string& name) {
  std::string path = name;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    // A failed or truncated readlink returns the path reached so far, not the original name.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return path;
    std::string next(buffer, static_cast<std::size_t>(n));
    if (next.front() != '/') {
      const std::string folder = folder_of(path);
      // A relative link is taken against its own folder. A link in the current folder stays
      // relative.
      if (!folder.empty()) next = (folder == "/" ? "" : folder) + "/" + next;
    }
    path = std::move(next);
  }
  return name;  // a loop: the name fails as it would anyway
}

std::string pair_marker_name(const std::string& first_file) { return beside(first_file, ".pair"); }
std::string staging_name_of(const std::string& target) { return beside(target, ".new"); }
std::string backup_name_of(const std::string& target) { return beside(target, ".old"); }

// Passing the last result as `start` continues the sum over the next chunk; empty bytes return
// `start` unchanged.
std::uint64_t checksum(std::string_view bytes, std::uint64_t start) {
  std::uint64_t h = start;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

// The header comes first, then the count, then six fields per entry, and the end line closes it.
// The checksum is written in hexadecimal without padding, and 17 bytes hold its 16 digits at most.
std::string encode_marker(const std::vector<PairEntry>& entries) {
  std::string out(kMarkerHeader);
  put_field(out, std::to_string(entries.size()));
  for (const PairEntry& e : entries) {
    put_field(out, e.target);
    put_field(out, e.staging);
    put_field(out, e.backup);
    put_field(out, e.had_old ? "1" : "0");
    put_field(out, std::to_string(e.size));
    char hex[17];
    const auto [end, ec] = std::to_chars(hex, hex + sizeof hex, e.sum, 16);
    put_field(out, std::string_view(hex, static_cast<std::size_t>(end - hex)));
  }
  out += kMarkerEnd;
  return out;
}

std::optional<std::vector<PairEntry>> decode_marker(std::string_view in) {
  if (!in.starts_with(kMarkerHeader)) return std::nullopt;
  in.remove_prefix(kMarkerHeader.size());
  std::uint64_t count = 0;
  // The count must be 1 to 16; a marker for no files is refused.
  if (!take_number(in, count, 10) || count == 0 || count > 16) return std::nullopt;
  std::vector<PairEntry> entries(count);
  for (PairEntry& e : entries) {
    std::string had_old;
    if (!take_field(in, e.target) || !take_field(in, e.staging) || !take_field(in, e.backup) ||
        !take_field(in, had_old) || (had_old != "0" && had_old != "1") ||
        !take_number(in, e.size, 10) || !take_number(in, e.sum, 16) || e.target.empty() ||
        e.staging.empty() || e.backup.empty()) {
      return std::nullopt;
    }
    e.had_old = had_old == "1";
  }
  if (in != kMarkerEnd) return std::nullopt;
  return entries;
}

PairPlan plan_settle(const std::vector<EntryFacts>& facts, bool back) {
  PairPlan plan;
  plan.forward = !back;
  for (const EntryFacts& f : facts) {
    // A single entry whose new content is in neither its new file nor its target forces the way
    // back.
    if (!f.staging_new && !f.target_new) plan.forward = false;
  }
  const int n = static_cast<int>(facts.size());
  auto& act = plan.actions;
  // The renames are flushed before the marker goes: without the marker a
  // new file left behind would be taken for a leftover. Backups and the
  // marker itself may come back after a power cut; the next settling takes
  // them away again.
  if (plan.forward) {
    bool renamed = false;
    for (int i = 0; i < n; ++i) {
      // A new file holding the new content is renamed even when the target already holds it too. A
      // new file with other content is only removed.
      if (facts[i].staging_new) {
        act.push_back({PairStep::staging_to_target, i});
        renamed = true;
      } else if (facts[i].staging_exists) {
        act.push_back({PairStep::remove_staging, i});
      }
    }
    // The flush comes only after renames, and it always precedes dropping backups and removing the
    // marker.
    if (renamed) act.push_back({PairStep::sync_targets});
    for (int i = 0; i < n; ++i) {
      if (facts[i].backup_exists) act.push_back({PairStep::drop_backup, i});
    }
  } else {
    for (int i = 0; i < n; ++i) {
      if (facts[i].staging_exists) act.push_back({PairStep::remove_staging, i});
    }
    for (int i = 0; i < n; ++i) {
      const EntryFacts& f = facts[i];
      if (f.backup_exists) {
        // A backup that is a second name of the target is only unlinked, because renaming it over
        // the target would leave both names in place.
        act.push_back({f.backup_is_target ? PairStep::drop_backup : PairStep::restore_backup, i});
      } else if (!f.had_old && f.target_exists && f.target_new) {
        act.push_back({PairStep::remove_target, i});
      }
    }
    act.push_back({PairStep::sync_targets});
  }
  act.push_back({PairStep::remove_marker});
  return plan;
}

SettleResult settle_marker(FileSystem& fs, const std::string& marker, bool back, int* err) {
  const auto failed = [err] {
    if (err != nullptr) *err = errno;
    return SettleResult::failed;
  };
  if (!exists(marker)) return SettleResult::nothing;
  std::string bytes;
  if (!read_whole(fs, marker, bytes)) return failed();
  // An undecodable marker gives no entries. The plan is then just remove_marker, and the result is
  // forward unless `back` was asked.
  const auto decoded = decode_marker(bytes);
  // A marker is put in place whole; anything else under its name names
  // no files of ours, and goes.
  const std::vector<PairEntry> entries = decoded.value_or(std::vector<PairEntry>{});

  std::vector<EntryFacts> facts;
  for (const PairEntry& e : entries) {
    EntryFacts f;
    f.had_old = e.had_old;
    Content staging, target;
    // A failed read stops the settling before anything is changed.
    if (!read_content(fs, e.staging, staging) || !read_content(fs, e.target, target)) {
      return failed();
    }
    // This uses lstat, so a link or non-file under the name still counts as existing and is
    // removed, though it can never be new.
    f.staging_exists = exists(e.staging);
    f.staging_new = staging.present && staging.size == e.size && staging.sum == e.sum;
    f.target_exists = exists(e.target);
    f.target_new = target.present && target.size == e.size && target.sum == e.sum;
    f.backup_exists = exists(e.backup);
    f.backup_is_target = f.backup_exists && same_file(e.backup, e.target);
    facts.push_back(f);
  }
  const PairPlan plan = plan_settle(facts, back);

  // A set, so each distinct folder is flushed once per sync step; "" stands for the current
  // folder.
  std::set<std::string> target_folders;
  for (const PairEntry& e : entries) target_folders.insert(folder_of(e.target));
  for (const PairAction& a : plan.actions) {
    // Only sync_targets and remove_marker carry -1, and they never touch `e`.
    const PairEntry* e = a.entry >= 0 ? &entries[static_cast<std::size_t>(a.entry)] : nullptr;
    bool ok = true;
    switch (a.step) {
      case PairStep::remove_staging: ok = unlink_gone(fs, e->staging); break;
      case PairStep::staging_to_target: ok = fs.rename(e->staging, e->target) == 0; break;
      case PairStep::restore_backup: ok = fs.rename(e->backup, e->target) == 0; break;
      case PairStep::drop_backup: ok = unlink_gone(fs, e->backup); break;
      case PairStep::remove_target: ok = unlink_gone(fs, e->target); break;
      case PairStep::sync_targets:
        // After the first failed flush, the remaining folders are skipped.
        for (const std::string& folder : target_folders) ok = ok && fs.sync_folder(folder) == 0;
        break;
      case PairStep::remove_marker: ok = unlink_gone(fs, marker); break;
    }
    // The marker stays in place, so a later settling gathers the facts again from whatever the
    // earlier steps already changed.
    if (!ok) return failed();
  }
  return plan.forward ? SettleResult::forward : SettleResult::back;
}

}  // namespace console
