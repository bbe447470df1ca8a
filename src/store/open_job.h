#pragma once
// The open job: the one object that owns what belongs to the job the user
// has open, from the data root and the three job slots with their locks to
// the lines, the unsaved-change count, the printout options and the
// shipping workspace. The main window owns the only one and hands it (or
// the part a routine needs) to what it calls; nothing reaches it through a
// process-wide variable. Its lines, their counts, the unsaved-change count
// and the previous entry are its own: others read them, and change them
// only through its routines, which tell the views what changed (rows put
// in, taken out or replaced, or the whole list), the way a document tells
// its views it changed.
//
// It belongs to the GUI thread. Work done on another thread gets a copy of
// the lines it needs before it starts.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "files/file_variable.h"
#include "hold/lock_file_hold.h"
#include "shared/date_time.h"
#include "store/function_key_texts.h"
#include "store/job_hold_lost.h"
#include "store/job_save.h"
#include "store/price_units.h"
#include "store/printout_info_record.h"
#include "store/shipping_workspace.h"
#include "store/store_types.h"

namespace kv {

// Slot 1 the open job; 2 the second job of a copy, merge, sequence
// extraction or buy list, or the master price or in-house stock list; 3 the
// supplier-stock list. Element 0 of the slot arrays is unused.
constexpr int kJobSlotCount = 3;
constexpr int kOpenJobSlot = 1;
constexpr int kSecondJobSlot = 2;
constexpr int kSupplierStockSlot = 3;

// Which item files a write rewrites; the entry-order and type-presence files
// are rewritten whatever the choice.
enum class TTypesToWrite { AllTypes, OnlyPlates, OnlyBars, OnlyPlatesAndBars, OnlyTSAndSquareRectHSS };
bool TypeIsWritten(TTypesToWrite typesToWrite, int materialType);

// The open job's settings, read when the job is opened.
struct OpenJobSettings {
  TTypesPresent typesPresentAtLastWrite{};
  char dimensionSystem = 'E';  // 'E' feet and inches, 'I' inches, 'M' millimetres
  bool metric = false;
  bool inchesOnly = false;
  sequence_type defaultSequence = ToFixedChars<kSequenceWidth>("");
  TDefaultGradePrefixList defaultGradePrefixes{};
  TDefaultGradeList defaultGrades{};
  TDefaultGradeSuffixList defaultGradeSuffixes{};
  TPriceUnitArray priceUnits{};
  // The texts Alt+F1..F12 type, from the job's file; they stay after the
  // job is closed until another job is opened.
  TAltFunctionKeyTexts altFunctionKeyTexts{};
};

// What a view of the lines is told, after each change. Rows are 0-based
// positions in OpenJob::MaterialList. A view without a routine for a kind
// of change is told of it as a change of the whole list.
struct OpenJobLineObserver {
  // Rows [first, first + count) were put in.
  std::function<void(int first, int count)> Inserted;
  // Runs of rows were taken out, as (first, count) from the last run to the
  // first, so the rows of runs still to come keep their places.
  std::function<void(const std::vector<std::pair<int, int>>& runsFromLast)> Removed;
  // The line at row was replaced.
  std::function<void(int row)> Changed;
  // The lines changed wholesale (read, cleared, converted).
  std::function<void()> Reset;
};

class OpenJob {
 public:
  OpenJob() = default;
  OpenJob(const OpenJob&) = delete;
  OpenJob& operator=(const OpenJob&) = delete;

  // The folder that holds folders.txt and the Data directory, with "/"
  // separators; set once at start-up.
  std::string RootDir;
  // The shop's name and address under RootDir (SiteInfo.Txt), read at start-up.
  TOruSystemInfo OruSystemInfo;

  std::array<TFolderAndJobCombo, kJobSlotCount + 1> FolderAndJobSlots{};
  // The open lock file of each job slot; LockJob and UnlockJob keep them.
  std::array<FileVariable, kJobSlotCount + 1> JobLockFiles;
  // What each slot's hold is known by, read as LockJob took it; it goes
  // wherever the slot's lock file goes. Every writer of the open job's files
  // asks with it whether the hold still stands (RaiseUnlessHoldStands).
  std::array<HeldLockFileMark, kJobSlotCount + 1> JobLockMarks{};

  OpenJobSettings Settings;

  bool CutInProgress = false;
  bool CopyInProgress = false;
  bool PasteInProgress = false;
  bool InsertInProgress = false;
  bool EditInProgress = false;
  bool DeleteInProgress = false;
  bool WriteInProgress = false;
  // The program's own clipboard: lines 1..ClipboardItemCount of
  // ClipboardItems, in list order. Opening and closing jobs leave it alone.
  TMaterialList ClipboardItems;
  int ClipboardItemCount = 0;
  bool ClipboardHoldsCutItems = false;

  // The printout options every report dialog loads.
  TPrintoutInfo PrintoutInfo;
  ShippingWorkspace Shipping;

  const TFolderAndJobCombo& Slot(int slot) const { return FolderAndJobSlots[static_cast<std::size_t>(slot)]; }
  // A job is open in slot 1 (opening sets both numbers, closing clears both).
  bool IsOpen() const;
  // A writer found this program's hold on the open job lost: the
  // job is open while its lock file is no longer ours. Nothing of it may be
  // written any more; closing it lets go of nothing but the lines.
  bool HoldLost() const;
  // Asked right before anything writes or deletes a file of the open job:
  // whether this program's hold on it still stands (HeldLockFileStands,
  // which holds it again where smbnetfs let go of it unseen). Where it was
  // lost, another computer may have opened the job and written it since:
  // the lock file is let go (never deleted) and KvJobHoldLostError is
  // raised, telling the user what was not written (JobHoldLostText), so the
  // writer writes nothing. A failed look raises as the file layer's looks
  // do. It touches the slot's lock file: only the GUI thread asks. A hold
  // whose last known renewal is past its deadline (hold_deadline.h) is lost
  // too.
  void RaiseUnlessHoldStands(JobWrite what);
  // The fence of a writer of the open job's files, passed before each of
  // its steps: it raises as RaiseUnlessHoldStands does, asking again only
  // before a rename or where the renewals may have lapsed.
  HoldFence WriteFence(JobWrite what);
  // The same ask for a writer handed the job's numbers (job_hold_lost.h);
  // it refers to this job, which must outlive it.
  JobHoldCheck HoldCheck();
  // The same ask for the job held in another slot that a command writes
  // into (a buy list's job, the in-house inventory a nest updates): where
  // the slot holds no lock, or its hold was lost, KvJobHoldLostError tells
  // that nothing was written into that job (TargetJobHoldLostText). The
  // open job's slot asks as HoldCheck does.
  JobHoldCheck SlotHoldCheck(int slot);

  // The lines in entry order; the size is the line count. They change only
  // through the routines below, so the views and the counts follow.
  const TMaterialList& MaterialList() const { return materialList_; }
  // The lines of each type, by material type (element 0 unused).
  const TMaterialLineCount& MaterialLines() const { return materialLines_; }
  // Changes to the lines in memory since they were last read or written,
  // and when that was.
  int UnsavedChangeCount() const { return unsavedChangeCount_; }
  const TDateTime& LastSaveTime() const { return lastSaveTime_; }
  // The last line the entry form accepted, in any job of this run, when
  // there was one.
  bool PreviousEntryAvailable() const { return previousEntryAvailable_; }
  const TMaterialItem& PreviousEntryItem() const { return previousEntryItem_; }

  void MarkJobSaved();
  // The lines in memory are no longer those of the job's files (a write
  // that failed part way): one unsaved change, so the next save writes them.
  void MarkJobUnsaved();
  // A new run of the program: no line has been accepted yet.
  void ForgetPreviousEntry();
  bool AnyItemOperationInProgress() const;
  // Auto-save after a line entered through the visible entry form: 50 or
  // more unsaved changes, or any when more than 900 seconds have passed
  // since the last save.
  bool AutoSaveIsDue() const;
  // The session values back to those of a program that has just started
  // (the data root, the slots and the lines stay).
  void ResetSession();

  // The changes of the lines. Each keeps the per-type counts and tells the
  // views; none touches the unsaved-change count or the previous entry.
  // Puts lines in at row index (clamped to 0..size) in the given order.
  void InsertLines(int index, const std::vector<TMaterialItem>& items);
  // Takes the given rows (ascending, no repeats) out in one pass over the list.
  void RemoveLines(const std::vector<int>& rows);
  // Replaces the line at index; false and nothing changed when there is none.
  bool ReplaceLine(int index, const TMaterialItem& line);
  // Reads the lines of the job in slot 1 from its files under RootDir in
  // place of those held. The views are told even when the read fails (it
  // leaves no lines, or those held when it failed before reading any), and
  // the error goes on to the caller.
  void LoadLines(const JobFilesProgress& progress = {});
  // Writes the lines as the files of the job in slot 1 (the item files of
  // the types typesToWrite selects; job_save.h) and marks the job saved.
  // It asks first (RaiseUnlessHoldStands): where the hold was lost nothing
  // is written, and the lines and the unsaved changes stay as they were.
  // So they do when the job's folder no longer stands at its name
  // (KvFolderMovedError, which says so and that the lines stay open).
  void SaveLines(TTypesToWrite typesToWrite, const JobFilesProgress& progress = {});
  // All lines and their counts at once (lines put back).
  void ReplaceAllLines(TMaterialList lines, const TMaterialLineCount& counts);
  void ClearLines();
  // A job-wide change worked out on a copy of the lines, kept only when the
  // change returns; change returns how many lines it changed, each an
  // unsaved change. The views are told only when one did.
  int ChangeAllLines(const std::function<int(TMaterialList& lines, TMaterialLineCount& counts)>& change);

  // What the user does to the lines, with the bookkeeping each needs:
  // lines accepted by the entry form (typed, repeated, pasted, imported) go
  // in at index, each an unsaved change, the last the previous entry.
  void EnterLines(int index, const std::vector<TMaterialItem>& accepted);
  // A line edited in the entry form: it becomes the previous entry, and the
  // line at index is replaced and counted when the form's line differs from
  // the one shown in what its record keeps. True when the line changed.
  bool EditLine(int index, const TMaterialItem& shown, const TMaterialItem& accepted);
  // Deleted or cut rows (ascending, no repeats): each an unsaved change.
  void DeleteLines(const std::vector<int>& rows);

  // A view that shows the lines. Observers are told in the order they came.
  void ObserveLineChanges(OpenJobLineObserver observer) { lineObservers_.push_back(std::move(observer)); }
  // A view told of every change as a change of the whole list.
  void ObserveLines(std::function<void()> observer) {
    OpenJobLineObserver wholesale;
    wholesale.Reset = std::move(observer);
    ObserveLineChanges(std::move(wholesale));
  }
  // Tells the views the lines changed wholesale.
  void LinesChanged() const;

 private:
  void CountLine(int materialType, int delta);
  void RememberEntry(const TMaterialItem& accepted);

  TMaterialList materialList_;
  TMaterialLineCount materialLines_{};
  int unsavedChangeCount_ = 0;
  TDateTime lastSaveTime_;
  bool previousEntryAvailable_ = false;
  TMaterialItem previousEntryItem_;
  std::vector<OpenJobLineObserver> lineObservers_;
};

// The runs of consecutive rows among the given ones (ascending), as (first,
// count), from the last run to the first.
std::vector<std::pair<int, int>> RowRunsFromLast(const std::vector<int>& rows);

}  // namespace kv
