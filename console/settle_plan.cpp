#include "console/settle_plan.h"

namespace console {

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
    if (f.backup_foreign) {
      act.push_back({PairStep::keep_backup, i});
    } else if (f.had_old && f.backup_old && target_kept) {
      act.push_back({PairStep::drop_backup, i});
    } else {
      continue;
    }
    dropped = true;
  }
  if (dropped) act.push_back({PairStep::sync_folders});
  act.push_back({PairStep::remove_marker});
  return plan;
}

}  // namespace console
