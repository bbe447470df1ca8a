#pragma once
// The length-nesting values: which stock lengths each lineal material type is
// cut from, what every cut and prepared end consumes, whether cambered beams
// and channels may be nested, and the shop's two limits on stock length. A
// job keeps its own file, "LenVals._0012" in its folder; jobs without one use
// "Nestvals.Len" at the data root.
//
// Both files are exactly 263 unsigned bytes, no header: the absolute and the
// preferred longest stock (whole feet), then one block per type 1..9 (15
// bytes) and 13..21 (14 bytes): nine stock lengths and the preferred stock in
// whole feet (0 = not used), cut width, milling clearance, squaring clearance
// and safety buffer in sixteenths, and for types 1..9 the nest-cambered flag
// as the character "1" or "0" (any byte but "0" reads as yes).
//
// In memory every length is in sixteenths (a foot is 192). Writing drops the
// inches of a length; a value that does not fit its byte is refused before
// anything is written. Files are replaced crash-safe.
#include <array>
#include <string>
#include <string_view>

#include "dimensions/lengths.h"
#include "store/material_item.h"

namespace kv {

class OpenedJobFolder;

constexpr int kLengthNestingValuesFileBytes = 263;
constexpr int kStandardStockLengthsPerType = 9;

// Indexed by material type 1..21; types 10..12 carry nothing.
using TLengthNestingIntegerParameterList = std::array<int, 22>;

struct TLengthNestingValues {
  std::array<std::array<int, kStandardStockLengthsPerType>, 22> StockLengths{};
  TLengthNestingIntegerParameterList PreferredStock{};
  TLengthNestingIntegerParameterList CutWidth{};
  TLengthNestingIntegerParameterList MillingClearance{};
  TLengthNestingIntegerParameterList SquaringClearance{};
  TLengthNestingIntegerParameterList SafetyBuffer{};
  std::array<bool, 22> NestCamberedItems{};
  int AbsoluteLongestStock = 0;
  int PreferredLongestStock = 0;

  bool operator==(const TLengthNestingValues&) const = default;
};

// The lineal types that have a block in the file, in file order.
bool HasLengthNestingBlock(int materialType);

// The 263 bytes. Raises KvError, naming the value, for a length above 255
// feet or a clearance outside 0..255 sixteenths.
std::string EncodeLengthNestingValues(const TLengthNestingValues& values);
// Fills values in file order from bytes; the entries of types 10..12 are left
// as they were. Returns false when bytes end early: what was read before the
// end keeps its new value.
bool DecodeLengthNestingValues(std::string_view bytes, TLengthNestingValues& values);

enum class LengthNestingValuesSource {
  JobFile,            // read from the job's own file
  DefaultFile,        // the job has none; read from the system-wide file
  JobFileUnreadable,  // the job's file exists but could not be opened: nothing read
  DefaultUnreadable,  // neither could be read: nothing read
};

// The job's file when it exists, else the default file (opened for reading
// with others denied writing, up to 3 attempts 250 ms apart). A job with a
// file of its own never gets the default values, even when its file cannot
// be opened. Values not read keep what the caller put there. A file shorter
// than 263 bytes raises the file layer's read failure naming it; the values
// read before the end keep their new values. For the two unreadable results
// the reason of the failure goes to unreadableReason when one is given.
LengthNestingValuesSource ReadLengthNestingValues(const std::string& dataRoot, int folderNumber,
                                                  int jobNumber, TLengthNestingValues& values,
                                                  std::string* unreadableReason = nullptr);
// The same with the job's folder as the caller's run opened it (none where
// no folder stands at its name), for a run that works on the job's files too.
LengthNestingValuesSource ReadLengthNestingValuesIn(const OpenedJobFolder* jobFolder,
                                                    const std::string& dataRoot, int folderNumber,
                                                    int jobNumber, TLengthNestingValues& values,
                                                    std::string* unreadableReason = nullptr);
// The messages for DefaultUnreadable and JobFileUnreadable: the file's path
// on a line of its own, then the reason after a blank line when there is one.
std::string LengthNestingValuesUnreadableText(const std::string& dataRoot, const std::string& reason = {});
std::string LengthNestingJobValuesUnreadableText(const std::string& dataRoot, int folderNumber, int jobNumber,
                                                 const std::string& reason = {});

// Writes the job's file and, with writeDefaultsToo, the default file with the
// same bytes. Raises KvError before anything is written when a value does not
// fit; raises the file layer's failure when a file cannot be replaced (the
// default file is still written when the job's file failed; the default
// file's failure reads "The following file could not be opened for writing: ").
void WriteLengthNestingValues(const std::string& dataRoot, int folderNumber, int jobNumber,
                              const TLengthNestingValues& values, bool writeDefaultsToo);

// Sorts keys[1..count] ascending and moves companions[i] with keys[i]: a
// Shell sort whose gap starts at count - 1 and halves; equal keys are never
// swapped. Both arrays are indexed from 1 (element 0 is not touched).
void ShellSortIntegersWithCompanion(int count, int* keys, int* companions);

}  // namespace kv
