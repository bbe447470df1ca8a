#pragma once
// The files of a length nest: the job's result ("Linnest_0012" in the job's
// folder), the per-stock-length work file ("<tag>_7680" in the work folder)
// and the Stocks file ("<tag>_Stocks._0012") that the inventory update reads.
//
// All three are sequences of signed 16-bit little-endian words. Result:
//   1; then per material type in increasing order: the type, its cut width,
//   milling and squaring clearances and safety buffer, and for types 1..9 the
//   nest-cambered word (1/0); then per group: N, N stock lengths (primary
//   list ascending, then the secondary list ascending), the patterns, -31000,
//   C, and C triples (item number, quantity, reason 1 cambered / 2 too long);
//   after the type's last group -30000.
// One pattern (one stock cut once): stock index 1..N, source (2 in-house
//   inventory, 1 supplier or standard), the item number of each piece
//   (longest first, always positive), -used length, drop. A work file holds
//   patterns in this layout. A Stocks record is 21 words: type, in-house stock
//   length used (or 0), drop to add back (or 0), Desc1..3, grade prefix,
//   grade, 12 grade-suffix characters, camber.
//
// Encoders refuse (KvError) a value that its word cannot hold; decoders take
// any length of input into growing containers and refuse (KvError naming the
// word) values past the limits below, so a damaged file never overruns a
// reader's tables.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

constexpr int kResultTypeEnd = -30000;
constexpr int kResultGroupEnd = -31000;
constexpr int kMaxNestLength = 20160;        // 105 feet in sixteenths
constexpr int kMaxStocksPerGroupList = 250;  // matching inventory stocks of one source
constexpr int kMaxStocksInGroupHeader = 2 * kMaxStocksPerGroupList;
constexpr int kMaxNonNestablePerGroup = 1000;
constexpr int kMaxPiecesPerPattern = 500;
constexpr int kMaxNestItemNumber = 32767;
constexpr int kStocksRecordWords = 21;

enum NonNestableReason : int { kReasonCamberedNotNested = 1, kReasonLongerThanStock = 2 };
enum StockSourceWord : int { kSourceSupplierOrStandard = 1, kSourceInHouse = 2 };

struct TLengthNestPattern {
  int StockIndex = 0;  // 1-based in the group's list of N lengths
  int Source = kSourceSupplierOrStandard;
  std::vector<int> ItemNumbers;  // longest piece first
  int UsedLength = 0;
  int Drop = 0;
  bool operator==(const TLengthNestPattern&) const = default;
};

struct TNonNestableEntry {
  int ItemNumber = 0;
  int Quantity = 0;
  int Reason = 0;
  bool operator==(const TNonNestableEntry&) const = default;
};

struct TLengthNestGroupResult {
  std::vector<int> StockLengths;  // primary ascending, then secondary ascending
  std::vector<TLengthNestPattern> Patterns;
  std::vector<TNonNestableEntry> NonNestable;
  bool operator==(const TLengthNestGroupResult&) const = default;
};

struct TLengthNestTypeResult {
  int MaterialType = 0;
  int CutWidth = 0;
  int MillingClearance = 0;
  int SquaringClearance = 0;
  int SafetyBuffer = 0;
  bool NestCamberedItems = false;  // written for types 1..9 only
  std::vector<TLengthNestGroupResult> Groups;
  bool operator==(const TLengthNestTypeResult&) const = default;
};

struct TLengthNestResultFile {
  std::vector<TLengthNestTypeResult> Types;
  bool operator==(const TLengthNestResultFile&) const = default;
};

struct TStocksRecord {
  int MaterialType = 0;
  int StockLengthUsed = 0;  // from the in-house inventory; 0 when from elsewhere
  int DropLength = 0;       // to add to the in-house inventory; 0 for none
  int Desc1 = 0, Desc2 = 0, Desc3 = 0;
  char GradePrefix = ' ';
  int Grade = 0;
  std::string GradeSuffix;  // at most 12 characters, blank-padded on disk
  int Camber = 0;
  bool operator==(const TStocksRecord&) const = default;
};

std::string EncodeLengthNestResult(const TLengthNestResultFile& result);
TLengthNestResultFile DecodeLengthNestResult(std::string_view bytes);

std::string EncodeStockWorkFile(const std::vector<TLengthNestPattern>& patterns);
// groupStockCount bounds the stock indexes a pattern may carry.
std::vector<TLengthNestPattern> DecodeStockWorkFile(std::string_view bytes, int groupStockCount);

std::string EncodeStocksRecords(const std::vector<TStocksRecord>& records);
// Trailing blanks of the grade suffix are kept as read (12 characters).
std::vector<TStocksRecord> DecodeStocksRecords(std::string_view bytes);

// The folder for a nest's work files: the job's folder when it is local and
// writable, else the user's private temporary folder when that is writable,
// else the job's folder after all.
std::string ChooseNestingWorkFolder(const std::string& jobFolder);

// Crash-safe writes of the whole files.
void WriteLengthNestResultFile(const std::string& path, const TLengthNestResultFile& result);
void WriteStocksFile(const std::string& path, const std::vector<TStocksRecord>& records);

}  // namespace kv
