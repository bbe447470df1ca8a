#pragma once
// The plate-nesting values of a job: the stock plates that plate nesting may
// cut from and two shop limits on stock-sheet length; and the small routines
// on stock plates that the engine and the values editor share.
//
// File (the job's "PlatVals._0012" in its folder, or the system-wide
// "Nestvals.Plt" at the data root): signed 16-bit little-endian words. The
// count of plates (0..5000); for each plate 22 words: mattype, quantity,
// descrip1, descrip2, descrip3 (bar grating only) or nothing, length,
// grade_prefix (the character code), grade, the grade suffix as 12 words of
// one blank-padded character each, camber (plate and checkered plate only),
// cut_or_kerf, flip_indicator (1 true, 0 false); then AbsoluteLongestStock
// and PreferredLongestStock. Lengths are sixteenths of an inch.
//
// Failures: a job without its file reads the default file; a missing default
// file, a file that ends early or a count outside 0..5000 raise KvError
// naming the file. Writes are crash-safe and refuse (KvError, nothing
// written) a list of more than 5000 plates or a value a word cannot hold.
#include <functional>
#include <string>
#include <vector>

#include "store/material_item.h"
#include "store/stock_plate_record.h"
#include "store/store_types.h"

namespace kv {

constexpr int kMaxStockPlates = 5000;
constexpr int kWordsPerStockPlate = 22;
constexpr int kMaxStockQuantity = 32767;

struct TPlateNestingValues {
  std::vector<StockPlateRecord> Plates;
  int AbsoluteLongestStock = 0;   // sixteenths
  int PreferredLongestStock = 0;  // sixteenths
};

bool operator==(const TPlateNestingValues& a, const TPlateNestingValues& b);

// How far a read or a write has come, in plates: done of total. A read
// tells its start, every 20th plate and its end; a write the start and the
// end of each file, its total counting the plates once for each file.
using TPlateValuesProgress = std::function<void(int done, int total)>;

// The words of a whole file, and back; name is for messages.
std::string PlateNestingValuesBytes(const TPlateNestingValues& values, const std::string& name = {});
TPlateNestingValues ParsePlateNestingValues(const std::string& bytes, const std::string& name,
                                            const TPlateValuesProgress& progress = {});

// The job's file when it exists, else the default file.
TPlateNestingValues ReadPlateNestingValues(const std::string& dataRoot, int folderNumber, int jobNumber,
                                           const TPlateValuesProgress& progress = {});
// The job's file, and with makeDefault the default file too.
void WritePlateNestingValues(const std::string& dataRoot, int folderNumber, int jobNumber,
                             const TPlateNestingValues& values, bool makeDefault,
                             const TPlateValuesProgress& progress = {});

// A plate of plate.mattype (set by the caller) with quantity 1, every size,
// camber and kerf 0, no flips, and the type's default grade.
void NewStockPlateWithDefaultGrades(StockPlateRecord& plate, const TDefaultGradePrefixList& prefixes,
                                    const TDefaultGradeList& grades, const TDefaultGradeSuffixList& suffixes);

// Every field equal, the suffix exactly (case included); the quantity left
// out with ignoreQuantity.
bool StockPlatesAreEqual(const StockPlateRecord& a, const StockPlateRecord& b, bool ignoreQuantity);

// A new material line of the plate's type with its quantity, sizes and
// grade; kerf and flips are not carried.
void StockPlateToMaterialItem(const StockPlateRecord& plate, const TDefaultGradePrefixList& prefixes,
                              const TDefaultGradeList& grades, const TDefaultGradeSuffixList& suffixes,
                              TMaterialItem& item);

// The editor's order: type, then thickest, highest grade, prefix, suffix
// (natural order, case ignored), most camber, designation, widest, longest,
// widest kerf, flips allowed first. Plates of equal keys keep their order.
void SortStockPlates(std::vector<StockPlateRecord>& plates);
// Adjacent plates equal but for the quantity become one; a sum above 32767
// leaves 32767 in the first and the rest in the second.
void MergeEqualStockPlates(std::vector<StockPlateRecord>& plates);

}  // namespace kv
