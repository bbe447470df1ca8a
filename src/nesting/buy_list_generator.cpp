#include "nesting/buy_list_generator.h"

#include <map>

#include "nesting/length_nest_files.h"
#include "nesting/plate_nesting_files.h"
#include "shared/file_folder_ops.h"
#include "shared/kv_error.h"
#include "shared/retrying_file_ops.h"
#include "shared/string_routines.h"
#include "store/item_files.h"
#include "store/job_paths.h"
#include "store/material_types.h"
#include "store/metric_values.h"

namespace kv {
namespace {

constexpr int kPlateTypes[3] = {kTypePlate, kTypeCheckeredPlate, kTypeBarGrating};

bool IsPlateType(int type) { return type >= kTypePlate && type <= kTypeBarGrating; }

// Builds the buy list line by line; one per generation.
class BuyListBuilder {
 public:
  BuyListBuilder(const TBuyListSourceJob& job, const TBuyListIndicators& options,
                 const BuyListProgress& progress)
      : job_(job), options_(options), progress_(progress) {}

  TBuyList Take() { return std::move(list_); }

  void GenerateLengthNestingBuyList();
  void GeneratePlateNestingBuyList();
  void GenerateNonNestableItemsBuyList();

 private:
  bool Option(TBuyListOption option) const { return options_[static_cast<std::size_t>(option)]; }
  bool Metric() const { return job_.DimensionSystem == 'M'; }

  // The job's items of the type in the order of its item file; the nesting
  // results number them from 1.
  void ReadUnsortedItemsOfType(int type);
  const TMaterialItem& UnsortedItem(int itemNumber, const std::string& resultName) const;

  void AddStockLengthOrPlateToBuyListIfNecessary(const TMaterialItem& representing, int source, int quantity,
                                                 int length, int width, const std::string& resultName);
  void AddItemCopy(const TMaterialItem& item, int quantity, bool carryMarks, int task,
                   const std::string& resultName);
  void Append(TMaterialItem line, int task, const std::string& resultName);

  const TBuyListSourceJob& job_;
  const TBuyListIndicators& options_;
  const BuyListProgress& progress_;
  TBuyList list_;
  int itemsType_ = 0;
  std::vector<TMaterialItem> unsortedItemsOfType_;
};

void BuyListBuilder::ReadUnsortedItemsOfType(int type) {
  itemsType_ = type;
  unsortedItemsOfType_.clear();
  const std::string path = GetMaterialFilePath(type, job_.DataRoot, job_.FolderNumber, job_.JobNumber);
  if (FileExists(path).Absent()) return;
  TMaterialItemFile file = ReadMaterialItemFile(path, type, true);
  if (file.Count > kMaxMaterialLinesOfOneType)
    throw KvError("The following file holds more than " + std::to_string(kMaxMaterialLinesOfOneType) +
                  " items and cannot be part of a job: " + LineBreak + path);
  unsortedItemsOfType_ = std::move(file.Items);
}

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
  if (line.Quantity < 0)
    throw KvError("The following nesting result holds a negative quantity and is damaged:" + LineBreak +
                  resultName);
  if (static_cast<int>(list_.Lines.size()) >= kMaxMaterialListLines)
    throw KvError("The buy list would hold more than " + std::to_string(kMaxMaterialListLines) +
                  " items, more than a job can hold.  Nothing was written.");
  list_.TotalQuantity += line.Quantity;
  ++list_.LinesOfType[static_cast<std::size_t>(line.MaterialType)];
  list_.Lines.push_back(std::move(line));
  if (progress_) progress_(task, list_.TotalQuantity);
}

void BuyListBuilder::AddStockLengthOrPlateToBuyListIfNecessary(const TMaterialItem& representing, int source,
                                                               int quantity, int length, int width,
                                                               const std::string& resultName) {
  const bool supplier = source == kSourceSupplierOrStandard;
  if (!Option(supplier ? kBuySupplierStocks : kBuyInHouseStocks)) return;
  TMaterialItem line = representing;
  line.Quantity = quantity;
  line.ItemLength = length;
  if (IsPlateType(line.MaterialType)) line.Desc2 = width;
  // A metric bar's size is millimetres like its copied lines; the stock's
  // length and width come from the nest, which works in sixteenths.
  if (Metric() && line.MaterialType == kTypeBar) line.Desc1 = MillimetersToSixteenths(line.Desc1);
  line.PieceMark.clear();
  line.MillMark.clear();
  line.Sequence.clear();
  line.Remarks.clear();
  if (Option(supplier ? kBuySupplierStockRemarks : kBuyInHouseStockRemarks))
    line.Remarks = supplier ? kSupplierStockRemarks : kInHouseStockRemarks;
  line.WholeShop = line.DecimalShop = line.WholeField = line.DecimalField = 0;
  line.WholeEquipment = line.DecimalEquipment = line.WholeCrane = line.DecimalCrane = 0;
  if (IsRolledShape(line.MaterialType) &&
      !Option(supplier ? kBuySupplierStockCamber : kBuyInHouseStockCamber))
    line.Camber = 0;
  Append(std::move(line), representing.MaterialType, resultName);
}

void BuyListBuilder::AddItemCopy(const TMaterialItem& item, int quantity, bool carryMarks, int task,
                                 const std::string& resultName) {
  TMaterialItem line = item;
  line.Quantity = quantity;
  if (!carryMarks) {
    line.PieceMark.clear();
    line.MillMark.clear();
    line.Sequence.clear();
    if (line.MaterialType != kTypeMiscItem) line.Remarks.clear();
  }
  line.WholeShop = line.DecimalShop = line.WholeField = line.DecimalField = 0;
  line.WholeEquipment = line.DecimalEquipment = line.WholeCrane = line.DecimalCrane = 0;
  if (Metric()) ConvertMetricItemToSixteenths(line);
  Append(std::move(line), task, resultName);
}

void BuyListBuilder::GenerateLengthNestingBuyList() {
  const std::string name = LengthNestingResultFileName(job_.DataRoot, job_.FolderNumber, job_.JobNumber);
  if (FileExists(name).Absent()) return;
  std::string bytes;
  ReadFileStartWithRetries(name, -1, bytes);
  // A result of its first word alone nested nothing.
  list_.LengthsWereNested = bytes.size() > 2;
  TLengthNestResultFile result;
  try {
    result = DecodeLengthNestResult(bytes);
  } catch (const KvError& e) {
    throw KvError(std::string(e.what()) + LineBreak + name);
  }
  for (const TLengthNestTypeResult& type : result.Types) {
    if (progress_) progress_(type.MaterialType, list_.TotalQuantity);
    ReadUnsortedItemsOfType(type.MaterialType);
    for (const TLengthNestGroupResult& group : type.Groups) {
      if (group.Patterns.empty()) continue;
      // Patterns cut from each stock of the group, and the source of each.
      std::map<int, std::pair<int, int>> cutsAndSource;
      for (const TLengthNestPattern& pattern : group.Patterns) {
        auto& [cuts, source] = cutsAndSource[pattern.StockIndex];
        ++cuts;
        source = pattern.Source;
      }
      const TMaterialItem& representing = UnsortedItem(group.Patterns.back().ItemNumbers.back(), name);
      for (const auto& [stockIndex, counted] : cutsAndSource) {
        AddStockLengthOrPlateToBuyListIfNecessary(
            representing, counted.second, counted.first,
            group.StockLengths[static_cast<std::size_t>(stockIndex - 1)], 0, name);
      }
    }
    if (!Option(kBuyItemsShortOfStock)) continue;
    for (const TLengthNestGroupResult& group : type.Groups) {
      for (const TNonNestableEntry& entry : group.NonNestable) {
        AddItemCopy(UnsortedItem(entry.ItemNumber, name), entry.Quantity, Option(kBuyItemsShortOfStockMarks),
                    type.MaterialType, name);
      }
    }
  }
}

void BuyListBuilder::GeneratePlateNestingBuyList() {
  const std::string name = PlateNestingResultFileName(job_.DataRoot, job_.FolderNumber, job_.JobNumber);
  if (FileExists(name).Absent()) return;
  list_.PlatesWereNested = true;
  const PlateNestingResult result = ReadPlateNestingResult(name);
  for (std::size_t t = 0; t < 3; ++t) {
    const int type = kPlateTypes[t];
    const std::vector<PlateResultGroup>& groups = result.Groups[t];
    // A type the result marks absent still has its items read when it
    // lists groups, so that no number is looked up in another type's items.
    if (!result.TypesPresent[t] && groups.empty()) continue;
    if (progress_) progress_(type, list_.TotalQuantity);
    ReadUnsortedItemsOfType(type);
    for (const PlateResultGroup& group : groups) {
      if (!Option(kBuyItemsShortOfStock)) continue;
      for (const auto* rows : {&group.Unnested, &group.NonNestable}) {
        for (const PlateResultRow& row : *rows)
          AddItemCopy(UnsortedItem(row.ItemNumber, name), row.Quantity, Option(kBuyItemsShortOfStockMarks),
                      type, name);
      }
    }
    for (const PlateResultGroup& group : groups) {
      for (const PlateResultLayout& layout : group.Layouts) {
        if (layout.Pieces.empty())
          throw KvError(
              "The following nesting result holds a sheet without pieces and is damaged:" + LineBreak + name);
        const PlateResultStock& stock = group.Stocks[static_cast<std::size_t>(layout.StockIndex - 1)];
        AddStockLengthOrPlateToBuyListIfNecessary(UnsortedItem(layout.Pieces.front().ItemNumber, name),
                                                  kSourceSupplierOrStandard, layout.Repeats, stock.Length,
                                                  stock.Width, name);
      }
    }
  }
}

void BuyListBuilder::GenerateNonNestableItemsBuyList() {
  if (progress_) progress_(0, list_.TotalQuantity);
  const std::string name = "the job's list";
  for (int i = 0; i < job_.LineCount; ++i) {
    const TMaterialItem& item = (*job_.Lines)[static_cast<std::size_t>(i)];
    const int type = item.MaterialType;
    if (type == kTypeMainMember || !IsValidMaterialType(type)) continue;
    if (type == kTypeMiscItem) {
      if (Option(kBuyMiscItems)) AddItemCopy(item, item.Quantity, Option(kBuyMiscItemsMarks), 0, name);
    } else if (type == kTypeBolt) {
      if (Option(kBuyBolts)) AddItemCopy(item, item.Quantity, Option(kBuyBoltsMarks), 0, name);
    } else if (IsPlateType(type)) {
      if (!list_.PlatesWereNested && Option(kBuyPlateItemsNotNested))
        AddItemCopy(item, item.Quantity, Option(kBuyPlateItemsNotNestedMarks), 0, name);
    } else if (!list_.LengthsWereNested && Option(kBuyLinealItemsNotNested)) {
      AddItemCopy(item, item.Quantity, Option(kBuyLinealItemsNotNestedMarks), 0, name);
    }
  }
}

}  // namespace

void ConvertMetricItemToSixteenths(TMaterialItem& item) {
  if (item.MaterialType == kTypeBar) item.Desc1 = MillimetersToSixteenths(item.Desc1);
  if (IsPlateType(item.MaterialType)) item.Desc2 = MillimetersToSixteenths(item.Desc2);
  if (item.MaterialType != kTypeBolt) item.ItemLength = MillimetersToSixteenths(item.ItemLength);
}

TBuyList GenerateBuyList(const TBuyListSourceJob& job, const TBuyListIndicators& options,
                         const BuyListProgress& progress) {
  BuyListBuilder builder(job, options, progress);
  builder.GenerateLengthNestingBuyList();
  builder.GeneratePlateNestingBuyList();
  builder.GenerateNonNestableItemsBuyList();
  return builder.Take();
}

}  // namespace kv
