#pragma once
// The plate-nesting result of a job and the engine's work files.
//
// Result ("Plates_0012.Nst" in the job's folder), 16-bit words as
// plate_word_file.h: three presence words for types 10, 11, 12 (1 when the
// job has items of the type); then for each of the three types its groups
// and the end-of-type word -32001. A group: the count m of its stock sheets
// and for each width, length, flip (1/0), kerf; then its sheet layouts, each
// the repeat count r (r sheets cut alike), the stock index 1..m, the piece
// count n and n pieces of item number, rotated (1 when the item's width lies
// along the sheet's length), x, y; then -32000; the unnested pieces (a count,
// then rows of item number, pieces left, 3); the non-nestable items (a count,
// then rows of item number, quantity, reason 1 no sheet holds it or no
// sheet at all, 2 narrower or shorter than one inch). Item numbers count
// from 1 in the item file of the type, in the job's own order.
//
// Work files in the run's work folder (names in job_paths.h): ".Wip" the
// layouts of the attempt in progress, followed by -32000 and the unnested
// block once the attempt is complete; ".Bst" the best complete attempt;
// ".Non" the group's non-nestable rows without their count.
//
// Failures: the file layer's errors; a result that ends early or holds a
// count that cannot be raises KvError naming the file.
#include <array>
#include <string>
#include <vector>

#include "files/file_variable.h"
#include "nesting/plate_word_file.h"

namespace kv {

constexpr int kEndOfPlateLayouts = -32000;
constexpr int kEndOfPlateType = -32001;
constexpr int kUnnestedNoStockLeft = 3;
constexpr int kNonNestableNoSheetHoldsIt = 1;
constexpr int kNonNestableUnderOneInch = 2;

struct PlateResultStock {
  int Width = 0;
  int Length = 0;
  bool Flip = false;
  int Kerf = 0;
};

struct PlateResultPiece {
  int ItemNumber = 0;
  bool Rotated = false;
  int X = 0;
  int Y = 0;
};

struct PlateResultLayout {
  int Repeats = 0;
  int StockIndex = 0;  // 1-based into the group's stocks
  std::vector<PlateResultPiece> Pieces;
};

struct PlateResultRow {
  int ItemNumber = 0;
  int Quantity = 0;
  int Reason = 0;
};

struct PlateResultGroup {
  std::vector<PlateResultStock> Stocks;
  std::vector<PlateResultLayout> Layouts;
  std::vector<PlateResultRow> Unnested;
  std::vector<PlateResultRow> NonNestable;
};

struct PlateNestingResult {
  std::array<bool, 3> TypesPresent{};  // types 10, 11, 12
  std::array<std::vector<PlateResultGroup>, 3> Groups;
};

PlateNestingResult ParsePlateNestingResult(const std::string& bytes, const std::string& name);
PlateNestingResult ReadPlateNestingResult(const std::string& name);

// One layout record, as the result and the attempt files hold it.
void PutPlateLayout(PlateWordWriter& words, const PlateResultLayout& layout);

// A work file of words, written through the retrying file layer.
class PlateWorkFile {
 public:
  explicit PlateWorkFile(std::string name);
  ~PlateWorkFile();
  PlateWorkFile(const PlateWorkFile&) = delete;
  PlateWorkFile& operator=(const PlateWorkFile&) = delete;

  const std::string& Name() const { return name_; }
  bool IsOpen() const { return file_.IsOpen(); }
  // Deletes an old file of the name and makes it anew, empty; a link at the
  // name is refused, naming its owner.
  void Create();
  void Append(const PlateWordWriter& words);
  void Close();
  // Closes it when open and deletes it when present.
  void Drop();

 private:
  std::string name_;
  FileVariable file_;
};

// The whole work file's bytes, the file deleted afterwards.
std::string TakeWorkFileBytes(const std::string& name);

}  // namespace kv
