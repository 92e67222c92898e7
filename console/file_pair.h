#pragma once
// Files replaced as one set (a save's two files), read top to bottom in
// file_pair.cpp:
//   hold    one copy of the program at a time: a lock file beside the first
//           file; then whatever an earlier commit left is settled, and
//           leftovers of ours are cleared;
//   write   each new content goes to a new file beside its target;
//   mark    a commit marker that names every file, with the size and checksum
//           of its new and its old content, is put in place whole;
//   rename  each old file keeps a second name (its backup), each new file
//           takes its target's name, and the folders are flushed;
//   settle  the backups and the marker go. Whatever stops this midway, the
//           marker settles the set later: forward when every new content is
//           still to be had, else back to every old content, checked against
//           the marker before it is put back.
// Nothing that the marker and the names do not account for is ever removed:
// a marker that cannot be read, or that names other files, stops the set
// (error 75) until it is taken away; a foreign file under a derived name
// stops it too (error 70).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/file_system.h"

namespace console {

// ---- names -------------------------------------------------------------------

// The longest name a folder takes for a file.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// `name` with `suffix` added, the end of its last part cut so that it still
// fits into a file name (a last part too long already is kept as it is).
std::string beside(const std::string& name, std::string_view suffix);

// Every name that replacing a set of files uses. The suffixes end in four
// different bytes and are never cut, so that no two names of a set are
// alike whatever the length of the files' names.
struct PairNames {
  struct File {
    std::string name;      // as given
    std::string target;    // symbolic links followed: the file replaced
    std::string new_file;  // "<target>.new": the new content while it is written
    std::string backup;    // "<target>.old": the old file while the names change
  };
  std::vector<File> files;
  std::string marker;      // "<first name>.pair"
  std::string marker_new;  // "<first name>.pair-new": the marker while it is written
  std::string lock;        // "<first name>.lock"
};
PairNames pair_names(const std::vector<std::string>& names);

// ---- the marker --------------------------------------------------------------

// 64-bit FNV-1a, continued chunk by chunk from the last value.
inline constexpr std::uint64_t kChecksumStart = 0xcbf29ce484222325ull;
std::uint64_t checksum(std::string_view bytes, std::uint64_t start = kChecksumStart);

struct Content {
  std::uint64_t size = 0;
  std::uint64_t sum = kChecksumStart;
  void add(std::string_view chunk) {
    size += chunk.size();
    sum = checksum(chunk, sum);
  }
  bool operator==(const Content&) const = default;
};

struct MarkedFile {
  std::string target;
  std::string new_file;
  std::string backup;
  bool had_old = false;
  Content new_content;
  // The old file's content; none in a marker of the first form, which did
  // not record it (its backups are taken as they are).
  std::optional<Content> old_content;
  bool operator==(const MarkedFile&) const = default;
};

// The marker in its current form (with the old content of every file).
std::string encode_marker(const std::vector<MarkedFile>& files);
// Either form; nothing when the bytes are not one whole marker.
std::optional<std::vector<MarkedFile>> decode_marker(std::string_view in);

// ---- settling, decided from what is found ---------------------------------------

// What is found of one marked file.
struct FileFacts {
  bool had_old = false;
  bool new_file_present = false;
  bool new_file_new = false;  // a plain file with the new content
  bool target_present = false;
  bool target_new = false;
  bool target_old = false;  // a plain file with the old content
  bool backup_present = false;
  bool backup_old = false;
};

enum class PairStep {
  remove_new_file,     // the new file: its content is in the target, or not wanted
  new_file_to_target,  // rename the new file over the target
  restore_backup,      // rename the backup over the target
  remove_target,       // a target that did not exist before the commit
  drop_backup,         // the backup: the target holds what is wanted
  sync_folders,        // flush the targets' folders
  remove_marker,
};

struct PairAction {
  PairStep step;
  int file = -1;  // -1 for the steps on every file or the marker
  bool operator==(const PairAction&) const = default;
};

enum class PairWay {
  forward,  // every file ends with its new content
  back,     // every file ends as it was before the commit
  stuck,    // neither can be had: nothing is touched
};

struct PairPlan {
  PairWay way = PairWay::stuck;
  std::vector<PairAction> actions;
};

// Forward when every new content can be had, unless `back` asks for the way
// back (a commit that failed after its marker was in place) and it can be
// had. Each way puts the targets right first and flushes them; then the
// backups go and are flushed; the marker goes last. Files that match
// neither content stay.
PairPlan plan_settle(const std::vector<FileFacts>& facts, bool back);

// ---- the set of files ------------------------------------------------------------

// Results carry a runtime error number (0: none).
class FilePair {
 public:
  FilePair(FileSystem& fs, const std::vector<std::string>& names);
  FilePair(const FilePair&) = delete;
  FilePair& operator=(const FilePair&) = delete;
  ~FilePair();  // unlock()

  const PairNames& names() const { return names_; }

  // One try at the lock: false while another copy holds it (error 0), or
  // with the error that refused it. Where no file may be written, nothing
  // can be replaced either, and the set goes on without a lock.
  bool lock(int* error);
  // Removes the lock file and lets the lock go.
  void unlock();

  // Settles what an earlier commit of the set left: a marker that accounts
  // for its files is settled, new files of ours left without one are removed,
  // and links under derived names are removed (never what they point to).
  // The error when something is left that cannot be accounted for (kept).
  int settle();

  // The new file of files[i], empty or (copy_old) a copy of the target's
  // bytes, with the old file's permissions; -1 and the error when refused.
  int create_new_file(std::size_t i, bool copy_old, int* error);
  // Removes the new file of files[i] (its content is not wanted).
  void remove_new_file(std::size_t i);

  struct Committed {
    bool saved = false;  // every new content is in place
    int error = 0;
  };
  // Puts the new files open on `fds` (one per file, in order; they are closed
  // here) in place as one. Saved only once every target holds its new
  // content on the device; a failure on the way takes the set back.
  Committed commit(const std::vector<int>& fds);

 private:
  // Settles the marker that names `marked`: the way it went, or the error.
  struct Settled {
    PairWay way = PairWay::stuck;
    int error = 0;
  };
  Settled settle_marked(const std::vector<MarkedFile>& marked, bool back);
  // Clears what is left under the derived names when no marker stands.
  int clear_leftovers();
  // What an open file holds; what the file under `path` holds. False (errno
  // kept) when it cannot be read.
  bool measure(int fd, Content* content);
  bool read_content(const std::string& path, Content* content);
  std::optional<FileFacts> facts_of(const MarkedFile& marked);
  bool write_marker(const std::vector<MarkedFile>& marked);
  bool sync_target_folders();

  FileSystem& fs_;
  PairNames names_;
  std::vector<bool> had_old_;  // per file: the target existed when its new file was made
  int lock_fd_ = -1;
};

}  // namespace console
