/*
 * Collects the lines of a buy list in memory from the two nesting results and the job's own list.
 * Reading the results comes first, because it also sets the flags that decide whether the job's
 * own lineal and plate lines are taken. The lines are then counted against the limit, and three
 * passes add them: length nesting, plate nesting, the job's list. Item numbers in a result are
 * looked up in a table that holds one material type at a time, so each type's items are loaded
 * before its groups are handled. Every line enters through Append, which keeps the totals.
 */
#include "nesting/buy_list_generator.h"

#include <map>
#include <optional>

#include "files/file_folder_ops.h"
#include "files/retrying_file_ops.h"
#include "nesting/length_nest_files.h"
#include "nesting/plate_nesting_files.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "store/item_files.h"
#include "store/job_paths.h"
#include "store/material_types.h"
#include "store/metric_values.h"
#include "store/opened_job_folder.h"

namespace kv {
namespace {

// In the order of the plate result's own tables: index t here belongs to Groups[t] and
// TypesPresent[t].
constexpr int kPlateTypes[3] = {kTypePlate, kTypeCheckeredPlate, kTypeBarGrating};

// A range test, which relies on the plate type numbers being consecutive with no other type
// between them.
bool IsPlateType(int type) { return type >= kTypePlate && type <= kTypeBarGrating; }

std::string TooManyLinesMessage() {
  return "The buy list would hold more than " + std::to_string(kMaxMaterialListLines) +
         " items, more than a job can hold.  Nothing was written.";
}

// For each stock a group's patterns cut from (by stock index): the number of
// patterns and the source of the last of them.
std::map<int, std::pair<int, int>> CutsAndSourceByStock(const TLengthNestGroupResult& group) {
  // The map is ordered, so a group's stock lines come out by ascending stock index, whatever the
  // order of its patterns. Patterns cut from stocks 2, 1, 2 give stock 1 with one cut and stock 2
  // with two cuts and the source of the third pattern.
  std::map<int, std::pair<int, int>> cutsAndSource;
  for (const TLengthNestPattern& pattern : group.Patterns) {
    auto& [cuts, source] = cutsAndSource[pattern.StockIndex];
    ++cuts;
    source = pattern.Source;
  }
  return cutsAndSource;
}

// Builds the buy list line by line; one per generation. The nesting results
// are read first, so that the lines can be counted before any is built.
class BuyListBuilder {
 public:
  BuyListBuilder(const TBuyListSourceJob& job, const TBuyListIndicators& options,
                 const BuyListProgress& progress)
      : job_(job), options_(options), progress_(progress) {}

  // Moves the list out, so it is the last call on a builder.
  TBuyList Take() { return std::move(list_); }

  void ReadNestingResults();
  // Raises KvError when the list would hold more lines than a job can.
  void RefuseAListTooLong() const;
  void GenerateLengthNestingBuyList();
  void GeneratePlateNestingBuyList();
  void GenerateNonNestableItemsBuyList();

 private:
  bool Option(TBuyListOption option) const { return options_[static_cast<std::size_t>(option)]; }
  bool Metric() const { return job_.DimensionSystem == 'M'; }
  // Any source other than the supplier one counts as in-house.
  bool TakesStock(int source) const {
    return Option(source == kSourceSupplierOrStandard ? kBuySupplierStocks : kBuyInHouseStocks);
  }
  // Whether a line of the job's own list goes into the buy list.
  bool TakesJobLine(const TMaterialItem& item) const;

  // The job's items of the type in the order of its item file; the nesting
  // results number them from 1.
  void ReadUnsortedItemsOfType(int type);
  const TMaterialItem& UnsortedItem(int itemNumber, const std::string& resultName) const;

  void AddStockLengthOrPlateToBuyListIfNecessary(const TMaterialItem& representing, int source, int quantity,
                                                 int length, int width, const std::string& resultName);
  void AddItemCopy(const TMaterialItem& item, int quantity, bool carryMarks, int task,
                   const std::string& resultName);
  void Append(TMaterialItem line, int task, const std::string& resultName);

  // The job, options and progress are references to the caller's objects, which must outlive the
  // builder.
  const TBuyListSourceJob& job_;
  const TBuyListIndicators& options_;
  const BuyListProgress& progress_;
  std::string lengthResultName_;
  std::optional<TLengthNestResultFile> lengthResult_;
  std::string plateResultName_;
  std::optional<PlateNestingResult> plateResult_;
  TBuyList list_;
  int itemsType_ = 0;
  std::vector<TMaterialItem> unsortedItemsOfType_;
};

void BuyListBuilder::ReadUnsortedItemsOfType(int type) {
  itemsType_ = type;
  // Cleared before the file is looked for, so that a missing file leaves an empty table and any
  // item number then raises an error instead of finding an item of the previous type.
  unsortedItemsOfType_.clear();
  const std::string path = GetMaterialFilePath(type, job_.DataRoot, job_.FolderNumber, job_.JobNumber);
  if (FileExists(path).Absent()) return;
  TMaterialItemFile file = ReadMaterialItemFile(path, type, true);
  if (file.Count > kMaxMaterialLinesOfOneType)
    throw KvError("The following file holds more than " + std::to_string(kMaxMaterialLinesOfOneType) +
                  " items and cannot be part of a job: " + LineBreak + path);
  unsortedItemsOfType_ = std::move(file.Items);
}

// Item numbers count from 1: with 12 items loaded, 12 gives index 11, while 0 and 13 raise the
// error. The returned reference points into the loaded table and is valid only until the next type
// is read.
const TMaterialItem& BuyListBuilder::UnsortedItem(int itemNumber, const std::string& resultName) const {
  if (itemNumber < 1 || itemNumber > static_cast<int>(unsortedItemsOfType_.size()))
    throw KvError("The following nesting result names item " + std::to_string(itemNumber) + " of the " +
                  MaterialTypeName(itemsType_, true, true, false) + ", but the job holds " +
                  std::to_string(unsortedItemsOfType_.size()) + " of them:" + LineBreak + resultName +
                  DoubleLineBreak +
                  "The job has changed since it was nested, or the file is damaged.  Please " +
                  "nest the job again before building its buy list.");
  return unsortedItemsOfType_[static_cast<std::size_t>(itemNumber - 1)];
}

void BuyListBuilder::Append(TMaterialItem line, int task, const std::string& resultName) {
  // A quantity of zero passes; only a negative one is refused.
  if (line.Quantity < 0)
    throw KvError("The following nesting result holds a negative quantity and is damaged:" + LineBreak +
                  resultName);
  if (static_cast<int>(list_.Lines.size()) >= kMaxMaterialListLines) throw KvError(TooManyLinesMessage());
  list_.TotalQuantity += line.Quantity;
  // The type is counted before the line is moved into the list, and progress is told last, so the
  // total it reports includes this line.
  ++list_.LinesOfType[static_cast<std::size_t>(line.MaterialType)];
  list_.Lines.push_back(std::move(line));
  if (progress_) progress_(task, list_.TotalQuantity);
}

void BuyListBuilder::AddStockLengthOrPlateToBuyListIfNecessary(const TMaterialItem& representing, int source,
                                                               int quantity, int length, int width,
                                                               const std::string& resultName) {
  const bool supplier = source == kSourceSupplierOrStandard;
  if (!TakesStock(source)) return;
  // Starts as a full copy, so that size and all fields not reset below come from the item that was
  // cut from this stock.
  TMaterialItem line = representing;
  line.Quantity = quantity;
  line.ItemLength = length;
  // Lineal stocks are passed with a width of 0, so the width is written for plate types only;
  // otherwise it would wipe the second size code of the others.
  if (IsPlateType(line.MaterialType)) line.Desc2 = width;
  // A metric bar's size is millimetres like its copied lines; the stock's
  // length and width come from the nest, which works in sixteenths.
  if (Metric() && line.MaterialType == kTypeBar) line.Desc1 = MillimetersToSixteenths(line.Desc1);
  line.PieceMark.clear();
  line.MillMark.clear();
  line.Sequence.clear();
  line.Remarks.clear();
  // The item's own remarks were cleared above, so with the option off the line has none.
  if (Option(supplier ? kBuySupplierStockRemarks : kBuyInHouseStockRemarks))
    line.Remarks = supplier ? kSupplierStockRemarks : kInHouseStockRemarks;
  line.WholeShop = line.DecimalShop = line.WholeField = line.DecimalField = 0;
  line.WholeEquipment = line.DecimalEquipment = line.WholeCrane = line.DecimalCrane = 0;
  // The copied camber belongs to one item; it stays on a rolled shape only if the option for this
  // stock's source asks for it.
  if (IsRolledShape(line.MaterialType) &&
      !Option(supplier ? kBuySupplierStockCamber : kBuyInHouseStockCamber))
    line.Camber = 0;
  Append(std::move(line), representing.MaterialType, resultName);
}

// Used both for items a nest could not place and for lines of the job's own list. Unlike a stock
// line, the copy still has the item's own measures, so in a metric job all of them are converted,
// not just a bar's size. The conversion works on the copy and leaves the source item as it was.
void BuyListBuilder::AddItemCopy(const TMaterialItem& item, int quantity, bool carryMarks, int task,
                                 const std::string& resultName) {
  TMaterialItem line = item;
  line.Quantity = quantity;
  if (!carryMarks) {
    line.PieceMark.clear();
    line.MillMark.clear();
    line.Sequence.clear();
    // A miscellaneous item keeps its remarks even when marks are not carried.
    if (line.MaterialType != kTypeMiscItem) line.Remarks.clear();
  }
  line.WholeShop = line.DecimalShop = line.WholeField = line.DecimalField = 0;
  line.WholeEquipment = line.DecimalEquipment = line.WholeCrane = line.DecimalCrane = 0;
  if (Metric()) ConvertMetricItemToSixteenths(line);
  Append(std::move(line), task, resultName);
}

void BuyListBuilder::ReadNestingResults() {
  lengthResultName_ = LengthNestingResultFileName(job_.DataRoot, job_.FolderNumber, job_.JobNumber);
  plateResultName_ = PlateNestingResultFileName(job_.DataRoot, job_.FolderNumber, job_.JobNumber);
  // The results are read through the job's folder as opened: a member's link
  // at the folder's name gets none of theirs read into the buy list. Without
  // the folder there is no result.
  const auto opened = OpenJobFolderWherePresent(job_.DataRoot, job_.FolderNumber);
  // Without the folder both results stay empty and both flags false: the two nesting passes return
  // at once, and the job's own lineal and plate lines are open to the options.
  if (!opened) return;
  const OpenedJobFolder& folder = *opened;
  NamingTheJobFolder(folder, [&] {
    const std::string lengthPath = folder.PathOf(lengthResultName_);
    if (FileExists(lengthPath).Present()) {
      std::string bytes;
      ReadFileStartWithRetries(lengthPath, -1, bytes);
      // A result of its first word alone nested nothing.
      list_.LengthsWereNested = bytes.size() > 2;
      try {
        lengthResult_ = DecodeLengthNestResult(bytes);
      } catch (const KvError& e) {
        // The decoder is given only bytes, so the file's name is added to its message here.
        throw KvError(std::string(e.what()) + LineBreak + lengthResultName_);
      }
    }
    const std::string platePath = folder.PathOf(plateResultName_);
    if (FileExists(platePath).Present()) {
      // For plates the presence of the file is enough to set the flag, whereas the length flag
      // also needs more than two bytes of content.
      list_.PlatesWereNested = true;
      plateResult_ = ReadPlateNestingResult(platePath);
    }
  });
}

// The same choices as the generation below, lines counted only.
void BuyListBuilder::RefuseAListTooLong() const {
  const bool shortOfStock = Option(kBuyItemsShortOfStock);
  long long lines = 0;
  if (lengthResult_) {
    for (const TLengthNestTypeResult& type : lengthResult_->Types) {
      for (const TLengthNestGroupResult& group : type.Groups) {
        // One line per distinct stock, however many patterns use it: five patterns cut from stocks
        // 1 and 3 count as two lines, or as one if the options take only one of the two sources.
        for (const auto& [stockIndex, counted] : CutsAndSourceByStock(group))
          lines += TakesStock(counted.second);
        if (shortOfStock) lines += static_cast<long long>(group.NonNestable.size());
      }
    }
  }
  if (plateResult_) {
    for (std::size_t t = 0; t < 3; ++t) {
      for (const PlateResultGroup& group : plateResult_->Groups[t]) {
        if (shortOfStock) lines += static_cast<long long>(group.Unnested.size() + group.NonNestable.size());
        // Sheets are booked as supplier stock throughout, so the in-house option has no say here,
        // just as in the plate pass.
        if (TakesStock(kSourceSupplierOrStandard)) lines += static_cast<long long>(group.Layouts.size());
      }
    }
  }
  // Depends on the nested flags, so the results must have been read before this count.
  for (int i = 0; i < job_.LineCount; ++i) lines += TakesJobLine((*job_.Lines)[static_cast<std::size_t>(i)]);
  if (lines > kMaxMaterialListLines) throw KvError(TooManyLinesMessage());
}

void BuyListBuilder::GenerateLengthNestingBuyList() {
  if (!lengthResult_) return;
  const std::string& name = lengthResultName_;
  for (const TLengthNestTypeResult& type : lengthResult_->Types) {
    if (progress_) progress_(type.MaterialType, list_.TotalQuantity);
    ReadUnsortedItemsOfType(type.MaterialType);
    for (const TLengthNestGroupResult& group : type.Groups) {
      // A group may hold only items that could not be nested. It gives no stock line and has no
      // last pattern to copy from; its items are still handled in the second loop.
      if (group.Patterns.empty()) continue;
      // One item, the last piece of the last pattern, stands for the whole group, so its stock
      // lines differ only in quantity, length and what depends on the source.
      const TMaterialItem& representing = UnsortedItem(group.Patterns.back().ItemNumbers.back(), name);
      // The stock index counts from 1: index 3 reads StockLengths[2]. The number of patterns cut
      // from the stock becomes the line's quantity.
      for (const auto& [stockIndex, counted] : CutsAndSourceByStock(group)) {
        AddStockLengthOrPlateToBuyListIfNecessary(
            representing, counted.second, counted.first,
            group.StockLengths[static_cast<std::size_t>(stockIndex - 1)], 0, name);
      }
    }
    if (!Option(kBuyItemsShortOfStock)) continue;
    // A second loop over the groups, so that the stock lines of all groups of this type come
    // before the first item short of stock.
    for (const TLengthNestGroupResult& group : type.Groups) {
      for (const TNonNestableEntry& entry : group.NonNestable) {
        AddItemCopy(UnsortedItem(entry.ItemNumber, name), entry.Quantity, Option(kBuyItemsShortOfStockMarks),
                    type.MaterialType, name);
      }
    }
  }
}

void BuyListBuilder::GeneratePlateNestingBuyList() {
  if (!plateResult_) return;
  const std::string& name = plateResultName_;
  const PlateNestingResult& result = *plateResult_;
  for (std::size_t t = 0; t < 3; ++t) {
    const int type = kPlateTypes[t];
    const std::vector<PlateResultGroup>& groups = result.Groups[t];
    // A type the result marks absent still has its items read when it
    // lists groups, so that no number is looked up in another type's items.
    if (!result.TypesPresent[t] && groups.empty()) continue;
    if (progress_) progress_(type, list_.TotalQuantity);
    ReadUnsortedItemsOfType(type);
    // Here the items left over come first and the sheets follow in the loop below, the reverse of
    // the length pass.
    for (const PlateResultGroup& group : groups) {
      if (!Option(kBuyItemsShortOfStock)) continue;
      // Within a group the unnested rows go before the non-nestable ones, under the same options.
      for (const auto* rows : {&group.Unnested, &group.NonNestable}) {
        for (const PlateResultRow& row : *rows)
          AddItemCopy(UnsortedItem(row.ItemNumber, name), row.Quantity, Option(kBuyItemsShortOfStockMarks),
                      type, name);
      }
    }
    for (const PlateResultGroup& group : groups) {
      for (const PlateResultLayout& layout : group.Layouts) {
        // Checked here because the first piece is read below as the item the sheet line is copied
        // from.
        if (layout.Pieces.empty())
          throw KvError(
              "The following nesting result holds a sheet without pieces and is damaged:" + LineBreak + name);
        // Stock indexes count from 1. A layout repeated 4 times becomes one line of quantity 4,
        // while two layouts on the same stock stay two lines.
        const PlateResultStock& stock = group.Stocks[static_cast<std::size_t>(layout.StockIndex - 1)];
        AddStockLengthOrPlateToBuyListIfNecessary(UnsortedItem(layout.Pieces.front().ItemNumber, name),
                                                  kSourceSupplierOrStandard, layout.Repeats, stock.Length,
                                                  stock.Width, name);
      }
    }
  }
}

// Decides for both the count and the generation, so the two cannot disagree about the job's own
// lines. The order of the tests matters: whatever is not a main member, miscellaneous item, bolt
// or plate type falls through to the lineal options. Once a nest of its kind exists, a plate or
// lineal line is left out, as the nesting passes deal with those items.
bool BuyListBuilder::TakesJobLine(const TMaterialItem& item) const {
  const int type = item.MaterialType;
  if (type == kTypeMainMember || !IsValidMaterialType(type)) return false;
  if (type == kTypeMiscItem) return Option(kBuyMiscItems);
  if (type == kTypeBolt) return Option(kBuyBolts);
  if (IsPlateType(type)) return !list_.PlatesWereNested && Option(kBuyPlateItemsNotNested);
  return !list_.LengthsWereNested && Option(kBuyLinealItemsNotNested);
}

void BuyListBuilder::GenerateNonNestableItemsBuyList() {
  if (progress_) progress_(0, list_.TotalQuantity);
  const std::string name = "the job's list";
  // Lines must point to a list of at least LineCount entries; its own size is not looked at.
  for (int i = 0; i < job_.LineCount; ++i) {
    const TMaterialItem& item = (*job_.Lines)[static_cast<std::size_t>(i)];
    if (!TakesJobLine(item)) continue;
    const int type = item.MaterialType;
    // The branches mirror those of TakesJobLine, so that each line's marks follow the option
    // paired with the one that let it in; a new kind of line needs a change in both.
    const TBuyListOption marks = type == kTypeMiscItem ? kBuyMiscItemsMarks
                                 : type == kTypeBolt   ? kBuyBoltsMarks
                                 : IsPlateType(type)   ? kBuyPlateItemsNotNestedMarks
                                                       : kBuyLinealItemsNotNestedMarks;
    AddItemCopy(item, item.Quantity, Option(marks), 0, name);
  }
}

}  // namespace

// Changes the item in place and does not record that it did, so it must run once per line: 254 mm
// becomes 160 sixteenths, and a second call would shrink that again. A bolt is left untouched.
void ConvertMetricItemToSixteenths(TMaterialItem& item) {
  if (item.MaterialType == kTypeBar) item.Desc1 = MillimetersToSixteenths(item.Desc1);
  if (IsPlateType(item.MaterialType)) item.Desc2 = MillimetersToSixteenths(item.Desc2);
  if (item.MaterialType != kTypeBolt) item.ItemLength = MillimetersToSixteenths(item.ItemLength);
}

TBuyList GenerateBuyList(const TBuyListSourceJob& job, const TBuyListIndicators& options,
                         const BuyListProgress& progress) {
  BuyListBuilder builder(job, options, progress);
  // The order of these calls is fixed: the count needs the results and flags read here, and the
  // three passes after it set the order of the lines in the list.
  builder.ReadNestingResults();
  builder.RefuseAListTooLong();
  builder.GenerateLengthNestingBuyList();
  builder.GeneratePlateNestingBuyList();
  builder.GenerateNonNestableItemsBuyList();
  return builder.Take();
}

}  // namespace kv
