#pragma once
// The 16 options that say what goes into a job's buy list: which stocks,
// which items that were never nested, whether marks travel with them and
// whether beams and channels keep their camber.
//
// File (the job's "BuyList_0012.Def" in its folder, or the system-wide
// "BuyList.Def" at the data root): exactly 16 bytes, one per option in the
// order of TBuyListOption, "1" for set and "0" for clear; no header, no line
// end. A reader takes any byte other than "0" as set.
//
// Failures: no file at all is not one (every option set). A job's file that
// cannot be opened is passed over for the defaults; a default file that
// cannot be opened is reported by the caller (DefaultUnreadable). A file
// shorter than 16 bytes raises the file layer's read failure naming it.
// Writes are crash-safe.
#include <array>
#include <string>
#include <string_view>

namespace kv {

enum TBuyListOption : int {
  kBuySupplierStocks = 0,        // stocks from outside suppliers (and standard lengths)
  kBuySupplierStockRemarks = 1,  // "Source: Supplier Stock" as remarks
  kBuyInHouseStocks = 2,         // stocks from the in-house inventory
  kBuyInHouseStockRemarks = 3,   // "Source: In-House Stock" as remarks
  kBuyItemsShortOfStock = 4,     // items a nesting result lists as not nested
  kBuyItemsShortOfStockMarks = 5,
  kBuyLinealItemsNotNested = 6,  // lineal items of a job without a length-nesting result
  kBuyLinealItemsNotNestedMarks = 7,
  kBuyPlateItemsNotNested = 8,  // plate items of a job without a plate-nesting result
  kBuyPlateItemsNotNestedMarks = 9,
  kBuyBolts = 10,
  kBuyBoltsMarks = 11,
  kBuyMiscItems = 12,
  kBuyMiscItemsMarks = 13,
  kBuyInHouseStockCamber = 14,   // in-house beam and channel stocks keep the item's camber
  kBuySupplierStockCamber = 15,  // the same for supplier stocks
};
constexpr int kBuyListOptionCount = 16;

using TBuyListIndicators = std::array<bool, kBuyListOptionCount>;

constexpr TBuyListIndicators AllBuyListOptionsSet() {
  TBuyListIndicators all{};
  for (bool& option : all) option = true;
  return all;
}

// The 16 bytes of the file.
std::string BuyListIndicatorsBytes(const TBuyListIndicators& indicators);
// The first 16 bytes; false (nothing changed) when there are fewer.
bool ParseBuyListIndicators(std::string_view bytes, TBuyListIndicators& indicators);

enum class BuyListOptionsSource {
  JobFile,            // read from the job's own file
  DefaultFile,        // read from the system-wide file
  BuiltIn,            // neither file exists: every option set
  DefaultUnreadable,  // the default file exists but could not be opened: every option set
};

// The job's file when it exists and can be opened, else the default file
// (opened for reading with others denied writing, up to 3 attempts 250 ms
// apart), else every option set.
// For DefaultUnreadable the reason of the failure goes to unreadableReason
// when one is given.
BuyListOptionsSource ReadBuyListIndicators(const std::string& dataRoot, int folderNumber, int jobNumber,
                                           TBuyListIndicators& indicators,
                                           std::string* unreadableReason = nullptr);
// The message for DefaultUnreadable: the file's path on a line of its own,
// then the reason after a blank line when there is one.
std::string BuyListOptionsUnreadableText(const std::string& dataRoot, const std::string& reason = {});

// Writes the job's file and, with writeDefaultsToo, the default file with
// the same bytes (3 attempts 250 ms apart). The default file's failure reads
// "The following file could not be opened for writing: " and its path; the
// job's own failure is raised after the defaults were written.
void WriteBuyListIndicators(const std::string& dataRoot, int folderNumber, int jobNumber,
                            const TBuyListIndicators& indicators, bool writeDefaultsToo);

}  // namespace kv
