// What settling does, by what it finds of each of two files: forward when
// every new content is to be had, back when asked and possible, and the
// steps in an order that a stop anywhere leaves settleable.
#include <gtest/gtest.h>

#include <vector>

#include "console/settle_plan.h"

namespace {

using console::FileFacts;
using console::PairAction;
using console::PairStep;
using console::PairWay;

// The states a commit passes through, for one file.
constexpr FileFacts kStaged{.had_old = true,  // backup linked, new file written
                            .new_file_new = true,
                            .target_present = true,
                            .target_old = true,
                            .backup_old = true};
// The state after the first rename: the new file now sits under the target's name, no new file is
// left, and the backup still holds the old content.
constexpr FileFacts kRenamed{
    .had_old = true, .target_present = true, .target_new = true, .backup_old = true};
// A file that had no old version and has already been renamed into place, so it has no backup to
// drop or restore.
constexpr FileFacts kFreshRenamed{.target_present = true, .target_new = true};
// A file with no old version whose new file is written but not yet renamed, so there is no target
// at all.
constexpr FileFacts kFreshStaged{.new_file_new = true};
// The old target with no new file beside it; paired with a renamed file, the new content of this
// one cannot be had, so settling goes back.
constexpr FileFacts kUntouched{.had_old = true, .target_present = true, .target_old = true};
// The old content survives only under the backup's name and the target is absent; going back must
// take out the new files before restore_backup puts the old one back.
constexpr FileFacts kMovedAside{.had_old = true, .new_file_new = true, .backup_old = true};
// Target flagged both new and old, meaning the new content equals the old; forward then removes
// the new file instead of renaming it over the target.
constexpr FileFacts kSameContent{.had_old = true,
                                 .new_file_new = true,
                                 .target_present = true,
                                 .target_new = true,
                                 .target_old = true,
                                 .backup_old = true};
// Someone changed the backup (and with it a target still linked to it).
constexpr FileFacts kStagedChanged{
    .had_old = true, .new_file_new = true, .target_present = true, .backup_foreign = true};
// A renamed target whose backup is foreign: back is refused even when asked, the backup is kept,
// and beside a kUntouched file no way is left (stuck).
constexpr FileFacts kRenamedBadBackup{
    .had_old = true, .target_present = true, .target_new = true, .backup_foreign = true};

// In every plan with actions, a sync follows each group of renames or removals before any backup
// is dropped, and kMarker comes last, so a stop between steps still leaves the marker to settle
// from.
constexpr PairAction kSync{PairStep::sync_folders};
constexpr PairAction kMarker{PairStep::remove_marker};
// File 0 and file 1 index the facts vector of a case; each action names the file it touches this
// way.
constexpr PairAction step(PairStep s, int file) { return {s, file}; }

// plan_settle is pure here: each case feeds it facts for two files and the back request, and
// checks the chosen way and the exact order of actions.
TEST(SettlePlan, ByWhatIsFound) {
  const struct {
    const char* name;
    std::vector<FileFacts> facts;
    // Whether a failed save asks to go back; a request is only honoured when every backup still
    // holds the old content.
    bool back;
    // A stuck way comes with an empty action list, so nothing on disk is touched.
    PairWay way;
    std::vector<PairAction> actions;
  } cases[] = {
      {.name = "stopped before the renames: forward",
       .facts = {kStaged, kStaged},
       .back = false,
       .way = PairWay::forward,
       .actions = {step(PairStep::new_file_to_target, 0), step(PairStep::new_file_to_target, 1),
                   kSync, step(PairStep::drop_backup, 0), step(PairStep::drop_backup, 1), kSync,
                   kMarker}},
      {.name = "stopped between the renames: forward",
       .facts = {kRenamed, kStaged},
       .back = false,
       .way = PairWay::forward,
       .actions = {step(PairStep::new_file_to_target, 1), kSync, step(PairStep::drop_backup, 0),
                   step(PairStep::drop_backup, 1), kSync, kMarker}},
      {.name = "stopped after the renames: only tidying",
       .facts = {kRenamed, kFreshRenamed},
       .back = false,
       .way = PairWay::forward,
       .actions = {step(PairStep::drop_backup, 0), kSync, kMarker}},
      {.name = "one new file lost: back",
       .facts = {kRenamed, kUntouched},
       .back = false,
       .way = PairWay::back,
       .actions = {step(PairStep::restore_backup, 0), kSync, kMarker}},
      {.name = "a failed save between the renames: back",
       .facts = {kRenamed, kStaged},
       .back = true,
       .way = PairWay::back,
       .actions = {step(PairStep::remove_new_file, 1), step(PairStep::restore_backup, 0), kSync,
                   step(PairStep::drop_backup, 1), kSync, kMarker}},
      {.name = "back over a file that was new",
       .facts = {kFreshRenamed, kStaged},
       .back = true,
       .way = PairWay::back,
       .actions = {step(PairStep::remove_new_file, 1), step(PairStep::remove_target, 0), kSync,
                   step(PairStep::drop_backup, 1), kSync, kMarker}},
      {.name = "back before a new file was renamed",
       .facts = {kFreshStaged, kStaged},
       .back = true,
       .way = PairWay::back,
       .actions = {step(PairStep::remove_new_file, 0), step(PairStep::remove_new_file, 1),
                   step(PairStep::drop_backup, 1), kSync, kMarker}},
      {.name = "old file moved aside instead of linked: back",
       .facts = {kMovedAside, kStaged},
       .back = true,
       .way = PairWay::back,
       .actions = {step(PairStep::remove_new_file, 0), step(PairStep::remove_new_file, 1),
                   step(PairStep::restore_backup, 0), kSync, step(PairStep::drop_backup, 1), kSync,
                   kMarker}},
      {.name = "a backup that is not the old file is never put back: forward, the backup kept",
       .facts = {kRenamedBadBackup, kStaged},
       .back = true,
       .way = PairWay::forward,
       .actions = {step(PairStep::new_file_to_target, 1), kSync, step(PairStep::keep_backup, 0),
                   step(PairStep::drop_backup, 1), kSync, kMarker}},
      {.name = "a backup changed before the renames: forward, the backup kept",
       .facts = {kStagedChanged, kStaged},
       .back = false,
       .way = PairWay::forward,
       .actions = {step(PairStep::new_file_to_target, 0), step(PairStep::new_file_to_target, 1),
                   kSync, step(PairStep::keep_backup, 0), step(PairStep::drop_backup, 1), kSync,
                   kMarker}},
      {.name = "a foreign file under the backup's name of a file that was new: kept",
       .facts = {kStaged, {.new_file_new = true, .backup_foreign = true}},
       .back = true,
       .way = PairWay::back,
       .actions = {step(PairStep::remove_new_file, 0), step(PairStep::remove_new_file, 1),
                   step(PairStep::drop_backup, 0), step(PairStep::keep_backup, 1), kSync, kMarker}},
      {.name = "neither way can be had: nothing is touched",
       .facts = {kRenamedBadBackup, kUntouched},
       .back = false,
       .way = PairWay::stuck,
       .actions = {}},
      {.name = "new content the same as the old: forward keeps the target",
       .facts = {kSameContent, kSameContent},
       .back = false,
       .way = PairWay::forward,
       .actions = {step(PairStep::remove_new_file, 0), step(PairStep::remove_new_file, 1),
                   step(PairStep::drop_backup, 0), step(PairStep::drop_backup, 1), kSync, kMarker}},
  };
  // The trace name makes a failing row identify its case, since all cases share the same two
  // checks.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const console::PairPlan plan = console::plan_settle(c.facts, c.back);
    EXPECT_EQ(plan.way, c.way);
    EXPECT_EQ(plan.actions, c.actions);
  }
}

}  // namespace
