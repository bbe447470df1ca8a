#pragma once
// The plate-nesting values editor's own data and rules, apart from its
// window: the stock plates being edited, the editor's private clipboard,
// where the next plate goes, the 5000-plate limit, delete, cut and copy
// that keep the list order, and when the list is written without asking.
// The form shows this data and asks the user; these routines only count,
// move and decide, so every rule can be tried without a window.
#include <optional>
#include <string>
#include <vector>

#include "nesting/plate_nesting_values.h"

namespace kv {

enum class TPlateInsertPosition { AboveSelection, BelowSelection, EndOfList };
enum class TPlateLimitsError { NoLimitsError, TooManyPlateNestingStocks };

// 0-based index for the next plate. selectedRows in any order; focusedRow is
// -1 when no row has the focus mark.
int DeterminePlateInsertionPoint(int rowCount, const std::vector<int>& selectedRows, int focusedRow,
                                 TPlateInsertPosition position);

struct TPlateValuesEditing {
  TPlateNestingValues Values;
  std::vector<StockPlateRecord> Clipboard;
  bool CutItems = false;  // the clipboard holds plates cut and not yet pasted
  std::optional<StockPlateRecord> PreviousEntry;
  int ChangeCounter = 0;  // since the last write
  bool Changed = false;   // since the values were loaded; asked about on close

  int Count() const { return static_cast<int>(Values.Plates.size()); }
  // A 5001st plate is refused.
  TPlateLimitsError CheckLimitsBeforeAddingNewStockPlate() const;
  // A paste without review must fit as a whole.
  bool ClipboardFitsAllAtOnce() const;

  // Adds an accepted plate at index (0..Count()) and counts the change.
  void InsertStockPlate(int index, const StockPlateRecord& plate);
  // Stores an edited plate; counts a change only when a field differs
  // (quantity included). True when it differed.
  bool StoreEditedStockPlate(int index, const StockPlateRecord& plate);
  // Removes the selected rows; with cutToClipboard they replace the
  // clipboard in list order. Returns the row to select afterwards (the
  // first selected index, or the last row when that is past the end; -1
  // for an empty list).
  int RemoveStockPlates(std::vector<int> selectedRows, bool cutToClipboard);
  // The selected plates replace the clipboard in list order; the cut mark
  // goes.
  void CopyStockPlates(std::vector<int> selectedRows);
  // After a write: the counter restarts, the changed mark stays.
  void MarkWritten() { ChangeCounter = 0; }
  // 50 changes, or any change and more than 900 seconds since the last
  // write.
  bool AutoSaveDue(int secondsSinceLastWrite) const;
};

// The editor's texts.
std::string TooManyStockPlatesText();
std::string PasteWouldExceedLimitText(int count, int clipboardCount);
std::string ReplaceCutPlatesQuestion(bool cutting);
std::string DeleteStockPlatesQuestion(int selectedCount);
extern const char* const kCutPlatesOnClipboardExitQuestion;
extern const char* const kSaveNestingValuesAsDefaultsQuestion;
extern const char* const kF2NeedsOnePlateText;
extern const char* const kF3NeedsSelectionText;
extern const char* const kDeleteKeyNeedsSelectionText;
extern const char* const kNoPreviousEntryText;

}  // namespace kv

namespace kv {
// "Load Defaults": the system default values (Nestvals.Plt) become the
// job's. The default file is read and checked first and the job's file is
// replaced crash-safe, so a damaged or missing default file raises and
// leaves the job's values as they were. Returns the values now the job's.
TPlateNestingValues LoadPlateNestingDefaultsIntoJob(const std::string& dataRoot, int folderNumber,
                                                    int jobNumber);
}  // namespace kv
