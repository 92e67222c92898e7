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
// The error (errno's) when a link among the names cannot be read.
Result<PairNames> pair_names(FileSystem& fs, const std::vector<std::string>& names);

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
  Content new_content{};
  // The old file's content (empty when there was none); none at all in a
  // marker of the first form, which did not record it (its backups are
  // taken as they are).
  std::optional<Content> old_content{};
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

// How holding a set of files went.
enum class Hold {
  ready,    // held, and what an earlier commit left is settled
  busy,     // another copy of the program holds it: try again later
  refused,  // something stands in the way (the error says what)
};

// Errors are runtime error numbers.
class FilePair {
 public:
  FilePair(FileSystem& fs, PairNames names);
  FilePair(const FilePair&) = delete;
  FilePair& operator=(const FilePair&) = delete;
  // Throws away the new files that were not committed, then lets the set go.
  ~FilePair();

  const PairNames& names() const { return names_; }

  struct Held {
    Hold hold = Hold::ready;
    int error = 0;  // refused: why
  };
  // Takes the lock, then settles whatever an earlier commit of the set
  // left: a marker that accounts for its files is settled, new files of ours
  // left without one are removed, and links under derived names are removed
  // (never what they point to). Busy while another copy holds the lock, or
  // while a lock file stands that cannot be opened in a folder where files
  // can be replaced; where nothing can be replaced, the set is held without
  // a lock. Refused, and the lock let go, when something is left that
  // cannot be accounted for (kept) or a call fails.
  Held hold();

  // Makes the new file of files[i], empty or (copy_old) a copy of the
  // target's bytes, with the old file's permissions; the pair keeps it open.
  int create_new_file(std::size_t i, bool copy_old);
  // The open new file of files[i] (-1 when none is).
  int new_file(std::size_t i) const { return new_files_[i].fd.get(); }
  // Closes and removes the new file of files[i] (its content is not wanted).
  void discard_new_file(std::size_t i);

  struct Committed {
    bool saved = false;  // the new files are the ones in place
    int error = 0;
  };
  // Puts the new files (one open for every file of the set) in place as one.
  // Saved only once every target holds its new content on the device; a
  // failure on the way takes the set back, and the answer says which way
  // it went.
  Committed commit();

 private:
  struct NewFile {
    Fd fd;
    bool had_old = false;  // the target existed when the new file was made
  };
  // How settling a marker went: the way it took (none when what stands
  // under the names could not be read), and the error.
  struct Settled {
    std::optional<PairWay> way;
    int error = 0;
  };

  Held lock();
  void unlock();
  int settle();
  Settled settle_marked(const std::vector<MarkedFile>& marked, bool back);
  int clear_leftovers();
  int measure(int fd, Content* content);
  int read_content(const std::string& path, Content* content);
  Result<FileFacts> facts_of(const MarkedFile& marked);
  int write_marker(const std::vector<MarkedFile>& marked);
  int sync_target_folders();
  int remove(const std::string& path);

  FileSystem& fs_;
  PairNames names_;
  std::vector<NewFile> new_files_;
  Fd lock_;
  bool unlocked_hold_ = false;  // held where nothing can be replaced
};

}  // namespace console
