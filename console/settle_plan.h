#pragma once
// Settling what a commit left, decided from what is found under the names
// of each marked file: forward to every new content, or back to every old
// one, and the steps that get there in a crash-safe order.
#include <vector>

namespace console {

// What is found of one marked file. "New" and "old" are plain files with
// the content that the marker records.
struct FileFacts {
  bool had_old = false;  // the target existed before the commit
  bool new_file_new = false;
  bool target_present = false;
  bool target_new = false;
  bool target_old = false;
  bool backup_old = false;
  bool backup_foreign = false;  // a plain file under the backup's name, not the old content
};

enum class PairStep {
  remove_new_file,     // the new file: its content is in the target, or not wanted
  new_file_to_target,  // rename the new file over the target
  restore_backup,      // rename the backup over the target
  remove_target,       // a target that did not exist before the commit
  drop_backup,         // the backup: the target holds what is wanted
  keep_backup,         // a backup that is not the old content: moved to a kept name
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
// had; stuck when neither can. Each way puts the targets right first and
// flushes them; then the backups go and are flushed; the marker goes last.
// A backup that is not the old content is never removed and never left
// under its name: it is kept under another. Other files that match neither
// content stay.
PairPlan plan_settle(const std::vector<FileFacts>& facts, bool back);

}  // namespace console
