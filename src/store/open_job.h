#pragma once
// The open job: the one object that owns what belongs to the job the user
// has open, from the data root and the three job slots with their locks to
// the lines, the unsaved-change count, the printout options and the
// shipping workspace. The main window owns the only one and hands it (or
// the part a routine needs) to what it calls; nothing reaches it through a
// process-wide variable. Views observe the lines through ObserveLines, the
// way a document tells its views it changed.
//
// It belongs to the GUI thread. Work done on another thread gets a copy of
// the lines it needs before it starts.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "shared/date_time.h"
#include "shared/file_variable.h"
#include "store/function_key_texts.h"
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

  OpenJobSettings Settings;
  TMaterialList MaterialList;  // in entry order; its size is the line count
  TMaterialLineCount MaterialLines{};

  // Changes to the lines in memory since they were last read or written,
  // and when that was.
  int UnsavedChangeCount = 0;
  TDateTime LastSaveTime;

  bool CutInProgress = false;
  bool CopyInProgress = false;
  bool PasteInProgress = false;
  bool InsertInProgress = false;
  bool EditInProgress = false;
  bool DeleteInProgress = false;
  bool WriteInProgress = false;
  bool PreviousEntryAvailable = false;
  // The last line the entry form accepted, in any job of this run.
  TMaterialItem PreviousEntryItem;
  // The program's own clipboard: lines 1..ClipboardItemCount of
  // ClipboardItems, in list order. Opening and closing jobs leave it alone.
  TMaterialList ClipboardItems;
  int ClipboardItemCount = 0;
  bool ClipboardHoldsCutItems = false;

  // The printout options every report dialog loads.
  TPrintoutInfo PrintoutInfo;
  ShippingWorkspace Shipping;

  const TFolderAndJobCombo& Slot(int slot) const { return FolderAndJobSlots[static_cast<std::size_t>(slot)]; }

  void MarkJobSaved();
  bool AnyItemOperationInProgress() const;
  // Auto-save after a line entered through the visible entry form: 50 or
  // more unsaved changes, or any when more than 900 seconds have passed
  // since the last save.
  bool AutoSaveIsDue() const;
  // The session values back to those of a program that has just started
  // (the data root, the slots and the lines stay).
  void ResetSession();

  // A view that shows the lines: told after they changed wholesale (read,
  // cleared, converted). Observers are told in the order they came.
  void ObserveLines(std::function<void()> observer) { lineObservers_.push_back(std::move(observer)); }
  void LinesChanged() const {
    for (const auto& observer : lineObservers_) observer();
  }

 private:
  std::vector<std::function<void()>> lineObservers_;
};

}  // namespace kv
