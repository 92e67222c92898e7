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
// Nothing that the marker and the names do not account for is ever removed.
// A backup that is not the old content the marker records is kept, once,
// under "<target>.kept" (or "<target>.kept-2" and on). A marker that cannot
// be read, or that names other files, files that match neither content, a
// backup without a marker and a backup with no kept name left stop the set
// (error 54) until they are taken away; anything but a plain file under a
// name the settle would act on stops it too (error 70). A failing call
// keeps its own error: 70 when access is refused or something that is no
// plain file is in the way, else 75.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/file_system.h"
#include "console/pair_marker.h"
#include "console/settle_plan.h"

namespace console {

// ---- names -------------------------------------------------------------------

// The longest name a folder takes for a file.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// `name` with `suffix` added, the end of its last part cut so that it still
// fits into a file name (a last part too long already is kept as it is).
std::string beside(const std::string& name, std::string_view suffix);

// A backup that a marker does not vouch for is kept under the first free
// one of kept_name(target, 1) "<target>.kept", 2 "<target>.kept-2", ... up
// to kMostKept.
inline constexpr int kMostKept = 99;
std::string kept_name(const std::string& target, int n);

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
  std::string marker;                 // "<first name>.pair"
  std::string marker_new;             // "<first name>.pair-new": the marker while it is written
  std::string first_form_marker_new;  // "<marker>.new": where earlier versions wrote it
  std::string lock;                   // "<first name>.lock"
};
// The error (errno's) when a link among the names cannot be read.
Result<PairNames> pair_names(FileSystem& fs, const std::vector<std::string>& names);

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
  // can be replaced; where nothing can be replaced, or the file system takes
  // no locks, the set is held without a lock. Refused, and the lock let go,
  // when something is left that cannot be accounted for (kept) or a call
  // fails, the lock call included.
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

  enum class Named { linked, moved };
  Result<Named> second_name(const std::string& from, const std::string& to);
  struct KeptPlace {
    std::string name;
    bool already = false;  // the backup is under that name too
  };
  Result<KeptPlace> kept_place(const std::string& backup, const std::string& target,
                               const std::vector<KeptPlace>& chosen);
  int keep(const std::string& backup, const KeptPlace& place);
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
