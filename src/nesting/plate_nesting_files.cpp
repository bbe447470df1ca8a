/*
 * Reads the words of a plate-nesting result in one forward pass into types, groups, layouts and
 * pieces, and writes layout records and work files of words. The words carry no tags, so the order
 * of the Next and Put calls is the format: an order changed on one side makes the other misread
 * what follows. A work file is made by Create, filled by Append and ended by Close, after which
 * TakeWorkFileBytes can read and delete it.
 */
#include "nesting/plate_nesting_files.h"

#include "files/file_folder_ops.h"
#include "files/retrying_file_ops.h"
#include "shared/kv_error.h"

namespace kv {
namespace {

// A negative count would run its loop zero times and leave the reader at the wrong word, so it
// raises here; zero is a valid empty list.
int CountOf(NestingWordReader& words, const char* what) {
  const int count = words.Next();
  if (count < 0)
    throw KvError("The following file holds a negative " + std::string(what) +
                  " and is damaged: " + words.Name());
  return count;
}

std::vector<PlateResultRow> Rows(NestingWordReader& words, int count) {
  std::vector<PlateResultRow> rows;
  for (int i = 0; i < count; ++i) {
    PlateResultRow row;
    row.ItemNumber = words.Next();
    row.Quantity = words.Next();
    row.Reason = words.Next();
    rows.push_back(row);
  }
  return rows;
}

PlateResultGroup Group(NestingWordReader& words, int stockCount) {
  PlateResultGroup group;
  for (int i = 0; i < stockCount; ++i) {
    PlateResultStock stock;
    stock.Width = words.Next();
    stock.Length = words.Next();
    stock.Flip = words.Next() == 1;
    stock.Kerf = words.Next();
    group.Stocks.push_back(stock);
  }
  // The first word of a record is either the end marker or the repeat count. The words 3, 2, 1, 7,
  // 1, 0, 0 mean: cut three sheets of stock 2, each with one piece, item 7, rotated, at 0, 0.
  for (int word = words.Next(); word != kEndOfPlateLayouts; word = words.Next()) {
    PlateResultLayout layout;
    layout.Repeats = word;
    layout.StockIndex = words.Next();
    const int pieces = CountOf(words, "piece count");
    // Keeps StockIndex - 1 a valid index into Stocks for the report; a group without stock sheets
    // can therefore hold no layout.
    if (layout.Repeats < 1 || layout.StockIndex < 1 || layout.StockIndex > stockCount)
      throw KvError("The following file names a stock sheet it does not list and is damaged: " +
                    words.Name());
    for (int p = 0; p < pieces; ++p) {
      PlateResultPiece piece;
      piece.ItemNumber = words.Next();
      piece.Rotated = words.Next() == 1;
      piece.X = words.Next();
      piece.Y = words.Next();
      layout.Pieces.push_back(piece);
    }
    group.Layouts.push_back(std::move(layout));
  }
  group.Unnested = Rows(words, CountOf(words, "count of unnested items"));
  group.NonNestable = Rows(words, CountOf(words, "count of items that cannot be nested"));
  return group;
}

}  // namespace

PlateNestingResult ParsePlateNestingResult(const std::string& bytes, const std::string& name) {
  NestingWordReader words(bytes, name);
  PlateNestingResult result;
  for (bool& present : result.TypesPresent) present = words.Next() == 1;
  for (auto& groups : result.Groups) {
    // Zero is accepted as a group without stock sheets; a negative word other than the end marker
    // raises.
    for (int word = words.Next(); word != kEndOfPlateType; word = words.Next()) {
      if (word < 0) throw KvError("The following file holds a negative count of stock sheets: " + name);
      groups.push_back(Group(words, word));
    }
  }
  return result;
}

PlateNestingResult ReadPlateNestingResult(const std::string& name) {
  std::string bytes;
  ReadFileStartWithRetries(name, -1, bytes);
  return ParsePlateNestingResult(bytes, name);
}

void PutPlateLayout(PlateWordWriter& words, const PlateResultLayout& layout) {
  words.Put(layout.Repeats, "repeat count");
  words.Put(layout.StockIndex, "stock index");
  words.Put(static_cast<long long>(layout.Pieces.size()), "piece count");
  for (const PlateResultPiece& piece : layout.Pieces) {
    words.Put(piece.ItemNumber, "item number");
    words.Put(piece.Rotated ? 1 : 0, "rotated flag");
    words.Put(piece.X, "x");
    words.Put(piece.Y, "y");
  }
}

PlateWorkFile::PlateWorkFile(std::string name) : name_(std::move(name)), file_(FileKind::Untyped) {}

// Closes only; the file stays on disk unless Drop was called.
PlateWorkFile::~PlateWorkFile() {
  if (file_.IsOpen()) CloseFileIgnoringErrors(file_);
}

void PlateWorkFile::Create() {
  Drop();
  AssignFile(file_, name_);
  // Made anew, never opened where something stands: in a job's folder
  // another member may have put a link at the name since the old file went.
  RewriteNewWithRetries(file_, 2);
}

// The count passed is in words, matching the unit of 2 given when the file was made.
void PlateWorkFile::Append(const PlateWordWriter& words) {
  if (words.WordCount() > 0)
    BlockWriteWithRetries(file_, words.Bytes().data(), static_cast<std::int64_t>(words.WordCount()));
}

void PlateWorkFile::Close() {
  if (file_.IsOpen()) CloseFileWithRetries(file_);
}

void PlateWorkFile::Drop() {
  Close();
  if (FileExists(name_).Present()) DeleteFileVerified(name_, true);
}

// The delete follows the read, so a read that raises leaves the file in place.
std::string TakeWorkFileBytes(const std::string& name) {
  std::string bytes;
  ReadFileStartWithRetries(name, -1, bytes);
  DeleteFileVerified(name, true);
  return bytes;
}

}  // namespace kv
