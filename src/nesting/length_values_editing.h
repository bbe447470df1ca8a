#pragma once
// The length-nesting values editor's rules apart from its windows: which
// type each grid row shows and its texts, the entries of the per-type
// screen's lists, the checks of that screen's OK, the order of the stock
// lengths it hands back, and "Load Defaults", which reads the defaults into
// the editor's copy without touching the job's values.
#include <array>
#include <string>
#include <vector>

#include "nesting/length_nesting_values.h"

namespace kv {

constexpr int kLengthNestingGridRows = 18;
// Row 0..8: types 1..9; row 9..17: types 13..21.
int LengthNestingGridType(int row);

// The eight cells of a type's row: plural short name, stock lengths,
// preferred stock, cut width, milling and squaring clearance, safety buffer
// and "Yes", "No" or "N/A" for nesting cambered items.
std::array<std::string, 8> LengthNestingGridRowTexts(const TLengthNestingValues& values, int materialType);
// "20', 30', 40' and 60'": lengths 1..7 with "', " when set, the 8th with
// "' and " when set, the 9th always with "'".
std::string StockLengthsColumnText(const std::array<int, kStandardStockLengthsPerType>& lengths);

// The per-type screen's lists: "Not used" then "5'-0" .. "105'-0"; and the
// 256 clearances "0", "0 1/16" .. "15 15/16" whose position is their value.
const std::vector<std::string>& StockLengthEntries();
int StockLengthEntryIndex(int sixteenths);  // 0 for not used; -1 for no entry
int StockLengthOfEntry(int index);          // 0 for "Not used"
const std::vector<std::string>& ClearanceEntries();

// Ascending by the same diminishing-gap sort as the values file's, gaps
// 8, 4, 2, 1.
void SortStockLengths(std::array<int, kStandardStockLengthsPerType>& lengths);
// Sorted, a length met twice kept once: the unused (0) lengths first.
void SortAndRemoveDuplicateStockLengths(std::array<int, kStandardStockLengthsPerType>& lengths);

enum class TStockLengthsCheck { Accepted, AcceptedNoneUsed, PreferredNotUsed };
TStockLengthsCheck CheckStockLengthsOnOk(const std::array<int, kStandardStockLengthsPerType>& lengths,
                                         int preferredStock);

// Reads the default values into values as the job would get them if it had
// no file of its own. The job's file is set aside under its name with the
// last character replaced by "~" while the defaults are read, and is always
// given its name back, also when the read fails (the failure is raised
// afterwards). Returns what the read found, and the reason of a failure to
// unreadableReason when one is given. The job's folder is opened once for
// the load; KvFolderMovedError when it cannot be, or has left its name
// before a set-aside or by the load's end.
LengthNestingValuesSource LoadLengthNestingDefaults(const std::string& dataRoot, int folderNumber,
                                                    int jobNumber, TLengthNestingValues& values,
                                                    std::string* unreadableReason = nullptr);

extern const char* const kDiscardChangesAndLoadDefaultsQuestion;
extern const char* const kCancelLengthNestingChangesQuestion;
extern const char* const kAllStockLengthsNotUsedText;
extern const char* const kPreferredStockNotUsedText;

}  // namespace kv
