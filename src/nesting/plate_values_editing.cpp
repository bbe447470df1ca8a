/*
 * Edits the list of stock plates behind the plate-nesting values: inserting, changing, removing,
 * copying and cutting rows, with the texts for the questions and refusals that go with them.
 * DeterminePlateInsertionPoint turns a selection into an index for InsertStockPlate, and the limit
 * checks are separate calls to make before inserting, since inserting does not check the limit.
 * Edits that alter the list raise ChangeCounter and set Changed, and AutoSaveDue reads the
 * counter. The last function fills a job's values from the stored defaults.
 */
#include "nesting/plate_values_editing.h"

#include <algorithm>

namespace kv {

// The result is an index to insert before, from 0 to rowCount as long as the selected rows are in
// range; rowCount means append. The focused row counts only when nothing is selected.
int DeterminePlateInsertionPoint(int rowCount, const std::vector<int>& selectedRows, int focusedRow,
                                 TPlateInsertPosition position) {
  if (rowCount == 0) return 0;
  if (position == TPlateInsertPosition::EndOfList) return rowCount;
  if (selectedRows.empty()) {
    // Without a usable focus the new plate goes to the top, whichever side was asked for.
    if (focusedRow < 0 || focusedRow >= rowCount) return 0;
    return position == TPlateInsertPosition::AboveSelection ? focusedRow : focusedRow + 1;
  }
  // The selection may be unsorted and have gaps. Rows 4 and 2 give 2 for above and 5 for below, so
  // a new plate never lands between selected rows.
  const auto [first, last] = std::minmax_element(selectedRows.begin(), selectedRows.end());
  return position == TPlateInsertPosition::AboveSelection ? *first : *last + 1;
}

// Asks about one more plate: a list already at the maximum is refused, one plate below it passes.
TPlateLimitsError TPlateValuesEditing::CheckLimitsBeforeAddingNewStockPlate() const {
  return Count() >= kMaxStockPlates ? TPlateLimitsError::TooManyPlateNestingStocks
                                    : TPlateLimitsError::NoLimitsError;
}

// A paste is judged as a whole, so the list may end exactly at the maximum.
bool TPlateValuesEditing::ClipboardFitsAllAtOnce() const {
  return Count() + static_cast<int>(Clipboard.size()) <= kMaxStockPlates;
}

void TPlateValuesEditing::InsertStockPlate(int index, const StockPlateRecord& plate) {
  // An index outside the list is moved to the nearest end instead of being refused, because a
  // vector insert past the end is undefined.
  index = std::clamp(index, 0, Count());
  Values.Plates.insert(Values.Plates.begin() + index, plate);
  ++ChangeCounter;
  Changed = true;
}

// False means nothing was stored, either because the index is out of range or because the plate is
// equal to the one there. An unchanged edit therefore does not count towards an automatic save.
bool TPlateValuesEditing::StoreEditedStockPlate(int index, const StockPlateRecord& plate) {
  if (index < 0 || index >= Count()) return false;
  StockPlateRecord& stored = Values.Plates[static_cast<std::size_t>(index)];
  if (StockPlatesAreEqual(stored, plate, false)) return false;
  stored = plate;
  ++ChangeCounter;
  Changed = true;
  return true;
}

// Returns the row to select afterwards, or -1 when the list is empty. The rows are taken by value
// because they are sorted and thinned out here.
int TPlateValuesEditing::RemoveStockPlates(std::vector<int> selectedRows, bool cutToClipboard) {
  std::sort(selectedRows.begin(), selectedRows.end());
  // unique drops only neighbouring duplicates, so it relies on the sort. A row left in twice would
  // erase the plate that moved into its place.
  selectedRows.erase(std::unique(selectedRows.begin(), selectedRows.end()), selectedRows.end());
  std::erase_if(selectedRows, [this](int row) { return row < 0 || row >= Count(); });
  // With no valid row, the clipboard, the counter and the list stay as they are, even for a cut.
  if (selectedRows.empty()) return Count() == 0 ? -1 : 0;
  const int firstSelected = selectedRows.front();
  const int n = static_cast<int>(selectedRows.size());
  // Each removed row counts as one change, so a large deletion can make an automatic save due by
  // itself.
  ChangeCounter += n;
  Changed = true;
  // The plates must be copied before the erasing below, and they go to the clipboard in list
  // order.
  if (cutToClipboard) {
    CutItems = true;
    Clipboard.clear();
    for (const int row : selectedRows) Clipboard.push_back(Values.Plates[static_cast<std::size_t>(row)]);
  }
  // Erases from the highest row down so that the lower indexes stay valid. Removing rows 1 and 3
  // in rising order would take the old row 4 instead of 3.
  for (auto row = selectedRows.rbegin(); row != selectedRows.rend(); ++row) {
    Values.Plates.erase(Values.Plates.begin() + *row);
  }
  if (Count() == 0) return -1;
  // The row that moved into the first gap is chosen, or the last one left: removing rows 3 and 4
  // of five gives min(3, 2) = 2.
  return std::min(firstSelected, Count() - 1);
}

void TPlateValuesEditing::CopyStockPlates(std::vector<int> selectedRows) {
  std::sort(selectedRows.begin(), selectedRows.end());
  selectedRows.erase(std::unique(selectedRows.begin(), selectedRows.end()), selectedRows.end());
  // Cleared before the rows are checked, so a copy with no valid row leaves an empty clipboard,
  // unlike a cut.
  Clipboard.clear();
  for (const int row : selectedRows) {
    if (row >= 0 && row < Count()) Clipboard.push_back(Values.Plates[static_cast<std::size_t>(row)]);
  }
  // Copied plates are still in the list, so replacing them on the clipboard loses nothing;
  // CutItems marks the opposite case.
  CutItems = false;
}

bool TPlateValuesEditing::AutoSaveDue(int secondsSinceLastWrite) const {
  // Fifty changes are enough at once; fewer wait until more than 900 seconds, a quarter of an
  // hour, have passed. Without changes it is never due.
  return ChangeCounter >= 50 || (ChangeCounter > 0 && secondsSinceLastWrite > 900);
}

std::string TooManyStockPlatesText() {
  return "No new stock plates can be added.  Adding another stock would cause the list to exceed the maximum "
         "of " +
         std::to_string(kMaxStockPlates) + " stock plates.";
}

std::string PasteWouldExceedLimitText(int count, int clipboardCount) {
  return "No new stock plates can be added.  The list already has " + std::to_string(count) +
         " stock plates.  Adding the " + std::to_string(clipboardCount) +
         " lines on the clipboard would cause the " + "list to exceed the maximum of " +
         std::to_string(kMaxStockPlates) + " stock plates.";
}

// The argument tells which operation is about to replace the cut plates; both the warning and the
// closing question follow it.
std::string ReplaceCutPlatesQuestion(bool cutting) {
  std::string text =
      "The clipboard currently contains one or more stock plates that were cut from the material list.  "
      "These "
      "stocks have not yet been pasted back into the list.  ";
  if (cutting) {
    text +=
        "Any new stock plates that you cut to the clipbard will replace those previously-cut items so that "
        "they "
        "cannot be retrieved.";
  } else {
    text +=
        "Any stock plates that you copy to the clipbard will replace the stocks that were previously cut so "
        "that "
        "they cannot be retrieved.";
  }
  text += "\r\n\r\n";
  text += cutting ? "Do you want to continue with this cut-to-clipboard operation?"
                  : "Do you want to continue with this copy-to-clipboard operation?";
  return text;
}

// Any count other than 1 gets the plural text, zero included, so callers check for an empty
// selection first if they want no question.
std::string DeleteStockPlatesQuestion(int selectedCount) {
  return selectedCount == 1 ? "Are you sure you want to delete the selected item from the material list?"
                            : "All selected items will be deleted.  Are you sure you want to delete them?";
}

const char* const kCutPlatesOnClipboardExitQuestion =
    "The clipboard currently contains one or more items that were cut from the material list.  These items "
    "have not "
    "yet been pasted back into the list.  If you exit the program now, these clipboard items will not be "
    "able to "
    "retrieved.\r\n\r\nAre you sure you want to exit?";

const char* const kSaveNestingValuesAsDefaultsQuestion =
    "Changes were just made to the nesting values.\r\n\r\n"
    "If you choose to save the new values as defaults, they will automatically apply to any new jobs you "
    "create "
    "from this point forward.  Existing jobs for which you've already set up job-specific nesting values "
    "will not "
    "be affected.\r\n\r\n"
    "Whether or not you save the values as the new defaults, they will be applied to the current nest, and "
    "they "
    "will be saved with this particular job.\r\n\r\n"
    "Do you want to save the changes as the new default values?";

const char* const kF2NeedsOnePlateText =
    "Sorry...the F2 shortcut for editing an item only applies when a single Plate-Nesting stock item is "
    "selected.  "
    "Select exactly one list item, and try again.";
const char* const kF3NeedsSelectionText =
    "Sorry...the F3 shortcut for deleting items only applies when one or more Plate-Nesting stock items are "
    "selected.  Make a list selection, and try again.";
const char* const kDeleteKeyNeedsSelectionText =
    "Sorry...the Delete key shortcut for deleting items only applies when one or more Plate-Nesting stock "
    "items "
    "are selected.  Make a list selection, and try again.";
const char* const kNoPreviousEntryText =
    "Sorry...no item has been entered or edited in this session.  Thus, the Repeat Previous Entry function "
    "is not "
    "yet available.";

}  // namespace kv

#include "files/file_folder_ops.h"
#include "files/read_in_system_folder.h"
#include "files/retrying_file_ops.h"
#include "shared/kv_error.h"
#include "store/job_paths.h"

namespace kv {

// Copies the default values into the job and returns the same values, so the caller need not read
// them back.
TPlateNestingValues LoadPlateNestingDefaultsIntoJob(const std::string& dataRoot, int folderNumber,
                                                    int jobNumber) {
  const std::string name = DefaultPlateStockFileName(dataRoot);
  // Through the system folder as opened: no link at its name or the file's is followed.
  TPlateNestingValues values = ReadInSystemFolder(name, [&](const std::string& through) {
    // The check and the read use the path handed in by ReadInSystemFolder, while messages use the
    // ordinary name that a user can recognise.
    if (FileExists(through).Absent())
      throw KvInOutError("The plate-nesting values file could not be found: " + name);
    std::string bytes;
    ReadFileStartWithRetries(through, -1, bytes);
    return ParsePlateNestingValues(bytes, name);
  });
  // Written only after reading and parsing have finished, so an exception from either leaves
  // before the job's values are touched.
  WritePlateNestingValues(dataRoot, folderNumber, jobNumber, values, false);
  return values;
}

}  // namespace kv
