/*
 * Converts length-nesting values between sixteenths of an inch and what a grid and a pair of
 * selection lists show, and tidies and checks the stock lengths of one material type. The list
 * builders and the index conversions depend on each other: a position in a list is turned into a
 * length by arithmetic, not by lookup. Loading defaults works on disk instead, hiding the job's
 * own file under another name so that the read cannot find it, then giving the name back.
 */
#include "nesting/length_values_editing.h"

#include "dimensions/line_writers.h"
#include "files/file_folder_ops.h"
#include "nesting/length_nesting_values.h"
#include "store/job_paths.h"
#include "store/material_types.h"
#include "store/opened_job_folder.h"

namespace kv {

// Types 10 to 12 have no row: row 8 gives type 9 and row 9 gives type 13. The row is not
// range-checked.
int LengthNestingGridType(int row) { return row <= 8 ? row + 1 : row + 4; }

// Expects the lengths sorted ascending, so that unused zeros come first and the last slot holds
// the longest. With 20, 30, 40 and 60 feet in slots 5 to 8, the loop writes the first two, slot 7
// adds the "and", and slot 8 ends the text. All zeros give "0'". The division drops any part of a
// foot.
std::string StockLengthsColumnText(const std::array<int, kStandardStockLengthsPerType>& lengths) {
  std::string text;
  for (int k = 0; k < 7; ++k) {
    if (lengths[static_cast<std::size_t>(k)] != 0) {
      text += std::to_string(lengths[static_cast<std::size_t>(k)] / kSixteenthsPerFoot) + "', ";
    }
  }
  if (lengths[7] != 0) text += std::to_string(lengths[7] / kSixteenthsPerFoot) + "' and ";
  text += std::to_string(lengths[8] / kSixteenthsPerFoot) + "'";
  return text;
}

std::array<std::string, 8> LengthNestingGridRowTexts(const TLengthNestingValues& v, int type) {
  const auto t = static_cast<std::size_t>(type);
  const auto inches = [](int sixteenths) { return SixteenthsToInchesString(sixteenths, false, true); };
  return {MaterialTypeName(type, true, false, false),
          StockLengthsColumnText(v.StockLengths[t]),
          std::to_string(v.PreferredStock[t] / kSixteenthsPerFoot) + "'",
          inches(v.CutWidth[t]),
          inches(v.MillingClearance[t]),
          inches(v.SquaringClearance[t]),
          inches(v.SafetyBuffer[t]),
          type <= 9 ? (v.NestCamberedItems[t] ? "Yes" : "No") : "N/A"};
}

const std::vector<std::string>& StockLengthEntries() {
  static const std::vector<std::string> entries = [] {
    std::vector<std::string> list{"Not used"};
    // Position 1 is 5 feet and position 101 is 105 feet. The offset of 4 in the two conversions
    // below follows from this start, so all three must change together.
    for (int feet = 5; feet <= 105; ++feet) list.push_back(std::to_string(feet) + "'-0");
    return list;
  }();
  return entries;
}

// 20 feet gives position 16, while 20 feet 6 inches gives -1 because the list holds whole feet
// only.
int StockLengthEntryIndex(int sixteenths) {
  if (sixteenths == 0) return 0;
  if (sixteenths < 0 || sixteenths % kSixteenthsPerFoot != 0) return -1;
  const int feet = sixteenths / kSixteenthsPerFoot;
  return feet >= 5 && feet <= 105 ? feet - 4 : -1;
}

// A negative index, such as -1 for no entry, also becomes 0, so a length outside the list does not
// survive the round trip.
int StockLengthOfEntry(int index) { return index <= 0 ? 0 : (index + 4) * kSixteenthsPerFoot; }

const std::vector<std::string>& ClearanceEntries() {
  static const std::vector<std::string> entries = [] {
    std::vector<std::string> list;
    for (int i = 0; i < 256; ++i) list.push_back(SixteenthsToInchesString(i, true, false));
    return list;
  }();
  return entries;
}

void SortStockLengths(std::array<int, kStandardStockLengthsPerType>& lengths) {
  // The last pass, with gap 1, is a plain insertion sort and guarantees the order; the wider gaps
  // only shorten its moves.
  for (const int gap : {8, 4, 2, 1}) {
    for (int i = gap; i < kStandardStockLengthsPerType; ++i) {
      for (int j = i - gap;
           j >= 0 && lengths[static_cast<std::size_t>(j)] > lengths[static_cast<std::size_t>(j + gap)];
           j -= gap) {
        std::swap(lengths[static_cast<std::size_t>(j)], lengths[static_cast<std::size_t>(j + gap)]);
      }
    }
  }
}

void SortAndRemoveDuplicateStockLengths(std::array<int, kStandardStockLengthsPerType>& lengths) {
  SortStockLengths(lengths);
  bool cleared = false;
  for (std::size_t k = 0; k + 1 < lengths.size(); ++k) {
    // Clearing the earlier of two equal neighbours leaves the last of a run standing, so three
    // equal lengths shrink to one.
    if (lengths[k] > 0 && lengths[k] == lengths[k + 1]) {
      lengths[k] = 0;
      cleared = true;
    }
  }
  // The new zeros lie among the set lengths: 20, 30, 30, 40 became 20, 0, 30, 40, and sorting
  // again gives 0, 20, 30, 40.
  if (cleared) SortStockLengths(lengths);
}

TStockLengthsCheck CheckStockLengthsOnOk(const std::array<int, kStandardStockLengthsPerType>& lengths,
                                         int preferredStock) {
  bool anyUsed = false;
  for (const int length : lengths) anyUsed = anyUsed || length != 0;
  // Tested before the preferred stock, since with no lengths in use a preferred stock of 0 is
  // acceptable.
  if (!anyUsed) return TStockLengthsCheck::AcceptedNoneUsed;
  if (preferredStock == 0) return TStockLengthsCheck::PreferredNotUsed;
  return TStockLengthsCheck::Accepted;
}

LengthNestingValuesSource LoadLengthNestingDefaults(const std::string& dataRoot, int folderNumber,
                                                    int jobNumber, TLengthNestingValues& values,
                                                    std::string* unreadableReason) {
  // The job's file is set aside and put back through its folder as opened
  // once for the load: a member's link at the folder's name gets nothing of
  // it renamed or deleted, and the load stops once the folder left its name.
  const auto opened = OpenJobFolderWherePresent(dataRoot, folderNumber);
  if (!opened)
    return ReadLengthNestingValuesIn(nullptr, dataRoot, folderNumber, jobNumber, values, unreadableReason);
  const OpenedJobFolder& folder = *opened;
  const std::string jobFile = folder.PathOf(GetLengthNestingValuesPath(dataRoot, folderNumber, jobNumber));
  std::string asideFile = jobFile;
  asideFile.back() = '~';
  return NamingTheJobFolder(folder, [&] {
    if (FileExists(asideFile).Present()) {
      // A set-aside file without its job file is the job's only copy (an
      // earlier load that never finished): it gets its name back, never
      // deleted.
      folder.StopUnlessAtItsName();
      if (FileExists(jobFile).Absent()) {
        RenameFileWithRetries(asideFile, jobFile, false);
      } else {
        DeleteFileVerified(asideFile, true);
      }
    }
    // Looked up afresh, because the step above may just have given the job's file its name back.
    const bool setAside = FileExists(jobFile).Present();
    if (setAside) {
      folder.StopUnlessAtItsName();
      RenameFileWithRetries(jobFile, asideFile, false);
    }
    // The job's file is put back in the folder as opened, wherever that now
    // stands, so the load never leaves it set aside; the last look after
    // tells a folder that left its name.
    LengthNestingValuesSource source;
    try {
      source =
          ReadLengthNestingValuesIn(&folder, dataRoot, folderNumber, jobNumber, values, unreadableReason);
    } catch (...) {
      if (setAside) RenameFileWithRetries(asideFile, jobFile, false);
      throw;
    }
    if (setAside) RenameFileWithRetries(asideFile, jobFile, false);
    LookLastAtJobFolder(folder);
    return source;
  });
}

const char* const kDiscardChangesAndLoadDefaultsQuestion =
    "You have already made changes to the nesting values.  Loading the default nesting values will cause "
    "those "
    "changes to be lost.  Do you wish to discard the changes and continue with loading the defaults?";
const char* const kCancelLengthNestingChangesQuestion =
    "You have made changes to the Length-Nesting values, and those changes will be lost if you cancel now.  "
    "Are you "
    "sure you want to cancel?";
const char* const kAllStockLengthsNotUsedText =
    "All stock lengths are set to \"Not used.\"  That is not an error, but please be advised that since no "
    "stock "
    "lengths have been specified for this material type, all items for this type will be considered "
    "non-nestable.";
const char* const kPreferredStockNotUsedText =
    "The Preferred Stock currently corresponds to a stock length that is set to \"Not used.\"  Before the "
    "Edit "
    "Length-Nesting Values dialog can be closed, you must select a valid stock length as the preferred "
    "stock.";

}  // namespace kv
