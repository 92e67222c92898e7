#pragma once
// Files replaced as one: new files are written beside their targets, a
// commit marker that names them all is put in place, and only then are the
// new files renamed over their targets, each old file kept under a backup
// name until the end. Whatever stops this midway, settling the marker later
// gives back either every old file or every new one:
//   forward, when the new content of every target is still to be had (from
//            its new file or already in the target), else
//   back,    the new files removed and the backups put back.
// Then the backups and the marker go.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/file_system.h"

namespace console {

// The name `name` with `suffix` added, its last part cut so that it still
// fits into one file name (a name too long already is kept as it is).
std::string beside(const std::string& name, const std::string& suffix);
// The folder part of a path: "" for the current folder.
std::string folder_of(const std::string& path);
// The file that `name` stands for: symbolic links followed to the end (the
// last one may point at nothing yet). `name` itself when it is no link or
// the links cannot be read.
std::string link_target(const std::string& name);

// The commit marker of a set of files, beside the first file's name.
std::string pair_marker_name(const std::string& first_file);
// The new file and the backup of a target.
std::string staging_name_of(const std::string& target);
std::string backup_name_of(const std::string& target);

// 64-bit FNV-1a, to be continued chunk by chunk from the last value.
inline constexpr std::uint64_t kChecksumStart = 0xcbf29ce484222325ull;
std::uint64_t checksum(std::string_view bytes, std::uint64_t start = kChecksumStart);

struct PairEntry {
  std::string target;   // the file being replaced (links already followed)
  std::string staging;  // its new content, complete and flushed
  std::string backup;   // the old file's second name while the renames run
  bool had_old = false;
  std::uint64_t size = 0;  // of the new content
  std::uint64_t sum = 0;   // checksum of the new content
  bool operator==(const PairEntry&) const = default;
};

std::string encode_marker(const std::vector<PairEntry>& entries);
// Nothing when the bytes are not a whole marker.
std::optional<std::vector<PairEntry>> decode_marker(std::string_view bytes);

// What is found of one entry when a marker is settled.
struct EntryFacts {
  bool had_old = false;
  bool staging_exists = false;
  bool staging_new = false;  // holds the new content
  bool target_exists = false;
  bool target_new = false;
  bool backup_exists = false;
  bool backup_is_target = false;  // the backup and the target are one file
};

enum class PairStep {
  remove_staging,     // unlink the new file
  staging_to_target,  // rename the new file over the target
  restore_backup,     // rename the backup over the target
  drop_backup,        // unlink the backup
  remove_target,      // unlink a target that did not exist before
  sync_targets,       // flush the targets' folders
  remove_marker,
};

struct PairAction {
  PairStep step;
  int entry = -1;  // -1 for the steps on all entries or the marker
  bool operator==(const PairAction&) const = default;
};

struct PairPlan {
  bool forward = false;
  std::vector<PairAction> actions;
};

// What settling does with entries found as `facts`; `back` forces the way
// back (a save that failed after its marker was put in place).
PairPlan plan_settle(const std::vector<EntryFacts>& facts, bool back);

enum class SettleResult {
  nothing,  // no marker
  forward,  // every new file is in place; marker and backups gone
  back,     // every old file is in place; marker and new files gone
  failed,   // a call failed (errno kept in *err); the marker stays
};

// Settles the marker `marker`, if there is one.
SettleResult settle_marker(FileSystem& fs, const std::string& marker, bool back, int* err);

}  // namespace console
