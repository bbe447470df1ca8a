/*
 * Keeps the open job's lines in step with their per-type counts, the unsaved-change total and the
 * views that show them. What the user does (EnterLines, EditLine, DeleteLines) runs through
 * InsertLines, ReplaceLine and RemoveLines, which alter the list, adjust the counts and then
 * notify; the caller adds to the unsaved total afterwards. Job-wide work runs through
 * ChangeAllLines, which swaps in a finished copy, and SaveLines borrows it once the hold on the
 * job has been confirmed. The hold checks stop a writer by raising KvJobHoldLostError, not by a
 * return value.
 */
#include "store/open_job.h"

#include <algorithm>
#include <utility>

#include "files/opened_folder.h"
#include "hold/hold_deadline.h"
#include "store/item_record_codec.h"
#include "store/material_types.h"

namespace kv {
namespace {

constexpr int kAutoSaveChangeCount = 50;
constexpr std::int32_t kAutoSaveSeconds = 900;

// Guards the index into the per-type counts, where types run from 1 and element 0 is unused.
bool ValidMaterialType(int type) { return type >= 1 && type <= kMaterialTypeCount; }

// Each observer hears of a change through its routine for it, or as a
// change of the whole list when it has none.
template <typename Routine, typename... Args>
void Tell(const std::vector<OpenJobLineObserver>& observers, Routine OpenJobLineObserver::*routine,
          const Args&... args) {
  for (const OpenJobLineObserver& observer : observers) {
    if (observer.*routine) {
      (observer.*routine)(args...);
    } else if (observer.Reset) {
      // An observer with neither routine is passed over, since calling an empty std::function
      // would throw.
      observer.Reset();
    }
  }
}

}  // namespace

bool TypeIsWritten(TTypesToWrite typesToWrite, int materialType) {
  switch (typesToWrite) {
    case TTypesToWrite::AllTypes:
      return true;
    case TTypesToWrite::OnlyPlates:
      return materialType == kTypePlate;
    case TTypesToWrite::OnlyBars:
      return materialType == kTypeBar;
    case TTypesToWrite::OnlyPlatesAndBars:
      return materialType == kTypePlate || materialType == kTypeBar;
    case TTypesToWrite::OnlyTSAndSquareRectHSS:
      return materialType == kTypeTube || materialType == kTypeRectHSS;
  }
  // Reached only by a value that is none of the enumerators, which then selects no type.
  return false;
}

bool OpenJob::IsOpen() const {
  const TFolderAndJobCombo& open = Slot(kOpenJobSlot);
  return open.Folder.Index != 0 || open.Job.Index != 0;
}

bool OpenJob::HoldLost() const { return IsOpen() && !JobLockFiles[kOpenJobSlot].IsOpen(); }

void OpenJob::RaiseUnlessHoldStands(JobWrite what) {
  // Asked as for a rename, the step before which the hold is looked at afresh whatever the last
  // known renewal says.
  if (!HoldAllowsStep(JobLockFiles[kOpenJobSlot], JobLockMarks[kOpenJobSlot], FencedStep::Rename))
    throw KvJobHoldLostError(JobHoldLostText(Slot(kOpenJobSlot).Job.Name, what));
}

HoldFence OpenJob::WriteFence(JobWrite what) {
  // Passes on the writer's own step, so the hold need not be looked at again before each one. The
  // fence keeps a pointer to this job and must not outlive it.
  return [this, what](FencedStep step) {
    if (!HoldAllowsStep(JobLockFiles[kOpenJobSlot], JobLockMarks[kOpenJobSlot], step))
      throw KvJobHoldLostError(JobHoldLostText(Slot(kOpenJobSlot).Job.Name, what));
  };
}

JobHoldCheck OpenJob::HoldCheck() {
  return [this](JobWrite what) { RaiseUnlessHoldStands(what); };
}

JobHoldCheck OpenJob::SlotHoldCheck(int slot) {
  // The slot is looked up when the check runs, not here, so the lock and the job name are those
  // the slot holds at that moment.
  if (slot == kOpenJobSlot) return HoldCheck();
  // Another job than the open one: what is told is that nothing was
  // written into it, whatever was to be written.
  return [this, slot](JobWrite) {
    const auto index = static_cast<std::size_t>(slot);
    if (!HoldAllowsStep(JobLockFiles[index], JobLockMarks[index], FencedStep::Rename))
      throw KvJobHoldLostError(TargetJobHoldLostText(Slot(slot).Job.Name));
  };
}

void OpenJob::MarkJobSaved() {
  unsavedChangeCount_ = 0;
  lastSaveTime_ = Now();
}

// Sets the count instead of adding to it: from 30 changes it drops to 1, so 49 more reach the
// change limit, while the time limit applies at once.
void OpenJob::MarkJobUnsaved() { unsavedChangeCount_ = 1; }

void OpenJob::ForgetPreviousEntry() {
  previousEntryAvailable_ = false;
  previousEntryItem_ = TMaterialItem{};
}

bool OpenJob::AnyItemOperationInProgress() const {
  return CutInProgress || CopyInProgress || PasteInProgress || InsertInProgress || EditInProgress ||
         DeleteInProgress || WriteInProgress;
}

bool OpenJob::AutoSaveIsDue() const {
  if (unsavedChangeCount_ >= kAutoSaveChangeCount) return true;
  // With nothing unsaved the clock is not consulted. With 1 to 49 changes, 900 elapsed seconds are
  // not yet enough and 901 are.
  if (unsavedChangeCount_ <= 0) return false;
  return ElapsedSecondsSince(LastSaveTime()) > kAutoSaveSeconds;
}

void OpenJob::ResetSession() {
  unsavedChangeCount_ = 0;
  // Starts the auto-save clock here, so the first change of the new session is not measured
  // against an earlier save.
  lastSaveTime_ = Now();
  CutInProgress = CopyInProgress = PasteInProgress = InsertInProgress = EditInProgress = DeleteInProgress =
      WriteInProgress = false;
  ForgetPreviousEntry();
  ClipboardItems.clear();
  ClipboardItemCount = 0;
  ClipboardHoldsCutItems = false;
  Settings = OpenJobSettings{};
}

void OpenJob::CountLine(int materialType, int delta) {
  // A line of a type out of range stays in the list uncounted, so the counts can add up to less
  // than the list's size.
  if (ValidMaterialType(materialType)) materialLines_[static_cast<std::size_t>(materialType)] += delta;
}

void OpenJob::InsertLines(int index, const std::vector<TMaterialItem>& items) {
  if (items.empty()) return;
  // The observers are given this clamped index, the place where the lines really went.
  index = std::clamp(index, 0, static_cast<int>(materialList_.size()));
  materialList_.insert(materialList_.begin() + index, items.begin(), items.end());
  // Counted before the views are told, so a view that reads the counts while being told finds them
  // matching the list.
  for (const TMaterialItem& item : items) CountLine(item.MaterialType, 1);
  Tell(lineObservers_, &OpenJobLineObserver::Inserted, index, static_cast<int>(items.size()));
}

void OpenJob::RemoveLines(const std::vector<int>& rows) {
  const int size = static_cast<int>(materialList_.size());
  std::vector<int> removed;
  removed.reserve(rows.size());
  // Every kept line moves once, however many rows go.
  std::size_t next = 0;
  // The next free place for a kept line. Taking rows 1 and 3 from five lines leaves row 0, moves
  // row 2 to 1 and row 4 to 2, and ends with kept at 3, the new size.
  std::size_t kept = 0;
  for (int row = 0; row < size; ++row) {
    while (next < rows.size() && rows[next] < row) ++next;
    TMaterialItem& line = materialList_[static_cast<std::size_t>(row)];
    if (next < rows.size() && rows[next] == row) {
      CountLine(line.MaterialType, -1);
      removed.push_back(row);
      continue;
    }
    // Until the first removal both positions are equal, and moving a line onto itself could lose
    // its contents.
    if (kept != static_cast<std::size_t>(row)) materialList_[kept] = std::move(line);
    ++kept;
  }
  materialList_.resize(kept);
  // Built from the rows actually found, so the views never hear of a row that lay outside the
  // list.
  if (!removed.empty()) Tell(lineObservers_, &OpenJobLineObserver::Removed, RowRunsFromLast(removed));
}

bool OpenJob::ReplaceLine(int index, const TMaterialItem& line) {
  if (index < 0 || index >= static_cast<int>(materialList_.size())) return false;
  TMaterialItem& stored = materialList_[static_cast<std::size_t>(index)];
  // Must come before the overwrite, because the new line may be of another type and the old one
  // would then be taken off the wrong count.
  CountLine(stored.MaterialType, -1);
  stored = line;
  CountLine(stored.MaterialType, 1);
  Tell(lineObservers_, &OpenJobLineObserver::Changed, index);
  return true;
}

void OpenJob::LoadLines(const JobFilesProgress& progress) {
  const TFolderAndJobCombo& open = Slot(kOpenJobSlot);
  int lineCount = 0;
  try {
    LoadJobMaterialFiles(RootDir, open.Folder.Index, open.Job.Index, materialList_, lineCount, materialLines_,
                         progress);
  } catch (...) {
    LinesChanged();
    throw;
  }
  LinesChanged();
}

void OpenJob::SaveLines(TTypesToWrite typesToWrite, const JobFilesProgress& progress) {
  // Covers only the start of the save; the fence handed over below asks again as the files are
  // written.
  RaiseUnlessHoldStands(JobWrite::Lines);
  const TFolderAndJobCombo& open = Slot(kOpenJobSlot);
  TTypesPresent typesToRewrite{};
  for (int type = 1; type <= kMaterialTypeCount; ++type)
    typesToRewrite[type] = TypeIsWritten(typesToWrite, type);
  const int lineCount = static_cast<int>(materialList_.size());
  // The save pads each line's sequence in place, which changes nothing the
  // list shows: no change of the lines.
  try {
    ChangeAllLines([&](TMaterialList& lines, TMaterialLineCount&) {
      SaveJobMaterialFiles(RootDir, open.Folder.Index, open.Job.Index, Settings.dimensionSystem, lines,
                           lineCount, Settings.typesPresentAtLastWrite, typesToRewrite, progress,
                           WriteFence(JobWrite::Lines));
      // Zero makes ChangeAllLines keep the padded lines without counting a change or telling the
      // views.
      return 0;
    });
  } catch (KvFolderMovedError& e) {
    e.SetMessage(e.Message() + "  The job's lines stay open here, with their changes unsaved.");
    throw;
  }
  // Reached only when nothing was raised, so a failed save leaves the unsaved count and the save
  // time alone.
  MarkJobSaved();
}

void OpenJob::ReplaceAllLines(TMaterialList lines, const TMaterialLineCount& counts) {
  materialList_ = std::move(lines);
  // Taken as given and not recounted, so the caller's counts must match the lines.
  materialLines_ = counts;
  LinesChanged();
}

void OpenJob::ClearLines() {
  materialList_.clear();
  materialLines_.fill(0);
  LinesChanged();
}

int OpenJob::ChangeAllLines(
    const std::function<int(TMaterialList& lines, TMaterialLineCount& counts)>& change) {
  // The change works on copies: one that raises part way must leave the
  // lines as they were, not half changed, uncounted and unseen by the views.
  TMaterialList lines = materialList_;
  TMaterialLineCount counts = materialLines_;
  const int changed = change(lines, counts);
  // Stored before the result is tested: a change that returns 0 still takes effect, only uncounted
  // and untold.
  materialList_ = std::move(lines);
  materialLines_ = counts;
  if (changed <= 0) return changed;
  unsavedChangeCount_ += changed;
  LinesChanged();
  return changed;
}

void OpenJob::RememberEntry(const TMaterialItem& accepted) {
  previousEntryItem_ = accepted;
  previousEntryAvailable_ = true;
}

void OpenJob::EnterLines(int index, const std::vector<TMaterialItem>& accepted) {
  // With no lines the previous entry stays as it was, and back() below needs at least one.
  if (accepted.empty()) return;
  InsertLines(index, accepted);
  unsavedChangeCount_ += static_cast<int>(accepted.size());
  RememberEntry(accepted.back());
}

bool OpenJob::EditLine(int index, const TMaterialItem& shown, const TMaterialItem& accepted) {
  // Done before the tests below, so a line accepted without changes still becomes the previous
  // entry.
  RememberEntry(accepted);
  if (index < 0 || index >= static_cast<int>(materialList_.size())) return false;
  // The form fills fields some records do not keep; those never count as a change.
  if (ItemRecordsAreEqual(accepted, shown)) return false;
  ReplaceLine(index, accepted);
  ++unsavedChangeCount_;
  return true;
}

void OpenJob::DeleteLines(const std::vector<int>& rows) {
  // The change is measured by how far the list shrinks, not by rows.size(): rows 8, 9 and 10 of a
  // ten-line list add 2.
  const std::size_t before = materialList_.size();
  RemoveLines(rows);
  unsavedChangeCount_ += static_cast<int>(before - materialList_.size());
}

void OpenJob::LinesChanged() const { Tell(lineObservers_, &OpenJobLineObserver::Reset); }

std::vector<std::pair<int, int>> RowRunsFromLast(const std::vector<int>& rows) {
  std::vector<std::pair<int, int>> runs;
  // Going backwards, 2, 3, 4, 7 first gives (7, 1), then 4 opens (4, 1), which 3 and 2 stretch to
  // (2, 3).
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    // The newest run's first row is the lowest seen so far, so only the row directly below it can
    // extend that run.
    if (!runs.empty() && runs.back().first == *it + 1) {
      --runs.back().first;
      ++runs.back().second;
    } else {
      runs.emplace_back(*it, 1);
    }
  }
  return runs;
}

}  // namespace kv
