#include "nesting/length_nesting.h"

#include <gtest/gtest.h>

#include "files/file_folder_ops.h"
#include "nesting/length_nesting_input.h"
#include "store/item_files.h"
#include "store/job_paths.h"
#include "store/sorted_item_file.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

constexpr int kFoot = 192;

TNestLine Line(int item, int type, int quantity, int length, int camber = 0, int desc2 = 22,
               const char* remarks = "") {
  TNestLine line;
  line.ItemNumber = item;
  line.Item.MaterialType = type;
  line.Item.Quantity = quantity;
  line.Item.ItemLength = length;
  line.Item.Desc1 = 14;
  line.Item.Desc2 = desc2;
  line.Item.Grade = 50;
  line.Item.Camber = camber;
  line.Item.Remarks = remarks;
  return line;
}

TMaterialItem Stock(int type, int quantity, int length) {
  TMaterialItem s = Line(0, type, quantity, length).Item;
  return s;
}

TLengthNestingJob Job(std::initializer_list<int> stockFeet, int type = 1) {
  TLengthNestingJob job;
  job.Values.AbsoluteLongestStock = 60 * kFoot;
  job.Values.PreferredLongestStock = 60 * kFoot;
  std::size_t i = 0;
  for (int f : stockFeet) job.Values.StockLengths[static_cast<std::size_t>(type)][i++] = f * kFoot;
  job.Values.PreferredStock[static_cast<std::size_t>(type)] = *stockFeet.begin() * kFoot;
  job.Values.MillingClearance[static_cast<std::size_t>(type)] = 4;
  return job;
}

TLengthNestingOutcome Nest(const TLengthNestingJob& job) {
  TLengthNestingRunControl control;
  control.Limits.StepsPerSecond = 1000;
  return NestJobLengths(job, control);
}

// A copy: callers pass the outcome as a temporary.
TLengthNestTypeResult OnlyType(const TLengthNestingOutcome& outcome) {
  EXPECT_FALSE(outcome.Aborted) << outcome.AbortMessage;
  EXPECT_EQ(outcome.Result.Types.size(), 1u);
  return outcome.Result.Types.at(0);
}

TEST(LengthNesting, GroupsSplitByCamberOnlyWhereItMatters) {
  struct Case {
    const char* name;
    int type;
    bool nestCambered;
    TInventorySource source;
    std::size_t groups;
    int setAsideCambered;
  } cases[] = {
      {"W, cambered nested, standard stocks", 1, true, TInventorySource::StandardStocks, 1, 0},
      {"W, cambered not nested", 1, false, TInventorySource::StandardStocks, 2, 1},
      {"W, cambered nested, inventory", 1, true, TInventorySource::InHouseInventory, 2, 0},
      {"angles never split by camber", 14, false, TInventorySource::StandardStocks, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLengthNestingJob job = Job({40}, c.type);
    const auto t = static_cast<std::size_t>(c.type);
    job.Values.NestCamberedItems[t] = c.nestCambered;
    job.Options.InventorySource = c.source;
    job.SortedLines[t] = {Line(1, c.type, 2, 10 * kFoot), Line(2, c.type, 1, 12 * kFoot, 16)};
    job.InHouseStocks[t] = {Stock(c.type, 5, 40 * kFoot)};
    job.InHouseStocks[t][0].Camber = 16;
    const auto type = OnlyType(Nest(job));
    EXPECT_EQ(type.Groups.size(), c.groups);
    int cambered = 0;
    for (const auto& g : type.Groups)
      for (const auto& e : g.NonNestable) cambered += e.Reason == kReasonCamberedNotNested ? e.Quantity : 0;
    EXPECT_EQ(cambered, c.setAsideCambered);
  }
}

TEST(LengthNesting, RodsOfOneDiameterAndGradeAreOneGroup) {
  TLengthNestingJob job = Job({20}, kTypeRod);
  job.SortedLines[kTypeRod] = {Line(1, kTypeRod, 1, 5 * kFoot, 0, 1), Line(2, kTypeRod, 1, 5 * kFoot, 0, 2)};
  const auto type = OnlyType(Nest(job));
  ASSERT_EQ(type.Groups.size(), 1u);
  ASSERT_EQ(type.Groups[0].Patterns.size(), 1u);
  EXPECT_EQ(type.Groups[0].Patterns[0].ItemNumbers.size(), 2u);
}

TEST(LengthNesting, MilledEndsLengthenAndResortThePieces) {
  TLengthNestingJob job = Job({20});
  job.SortedLines[1] = {Line(1, 1, 1, 1000), Line(2, 1, 1, 996, 0, 22, "MILL 2 ENDS")};
  const auto group = OnlyType(Nest(job)).Groups.at(0);
  ASSERT_EQ(group.Patterns.size(), 1u);
  EXPECT_EQ(group.Patterns[0].ItemNumbers, (std::vector<int>{2, 1}));  // 1004 before 1000
  EXPECT_EQ(group.Patterns[0].UsedLength, 2004);
}

TEST(LengthNesting, PiecesWithoutAStockAreSetAside) {
  TLengthNestingJob none = Job({40});
  none.Values.StockLengths[1] = {};  // no standard length in use
  none.SortedLines[1] = {Line(1, 1, 3, 10 * kFoot)};
  EXPECT_EQ(OnlyType(Nest(none)).Groups.at(0).NonNestable, (std::vector<TNonNestableEntry>{{1, 3, 2}}));

  TLengthNestingJob tooLong = Job({40});
  tooLong.Values.SafetyBuffer[1] = 8;
  tooLong.SortedLines[1] = {Line(1, 1, 1, 40 * kFoot - 4), Line(2, 1, 1, 30 * kFoot)};
  const auto group = OnlyType(Nest(tooLong)).Groups.at(0);
  EXPECT_EQ(group.NonNestable, (std::vector<TNonNestableEntry>{{1, 1, 2}}));
  EXPECT_EQ(group.Patterns.size(), 1u);
}

TEST(LengthNesting, StocksAboveTheAbsoluteLimitServeOnlyTheLongPieces) {
  TLengthNestingJob job = Job({40});
  job.Values.AbsoluteLongestStock = 40 * kFoot;
  job.Options.InventorySource = TInventorySource::InHouseInventory;
  job.SortedLines[1] = {Line(1, 1, 3, 45 * kFoot)};
  job.InHouseStocks[1] = {Stock(1, 5, 60 * kFoot), Stock(1, 1, 50 * kFoot)};
  const auto group = OnlyType(Nest(job)).Groups.at(0);
  EXPECT_EQ(group.StockLengths, (std::vector<int>{50 * kFoot, 60 * kFoot}));
  ASSERT_EQ(group.Patterns.size(), 3u);
  EXPECT_EQ(group.Patterns[0].StockIndex, 1);
  EXPECT_EQ(group.Patterns[1].StockIndex, 2);
  EXPECT_EQ(group.Patterns[2].StockIndex, 2);
  EXPECT_EQ(group.Patterns[0].Source, kSourceInHouse);
}

TEST(LengthNesting, InHouseStocksFirstThenSupplierStocks) {
  TLengthNestingJob job = Job({40});
  job.Options.InventorySource = TInventorySource::InHouseInventoryThenSupplierStock;
  job.SortedLines[1] = {Line(1, 1, 1, 35 * kFoot), Line(2, 1, 2, 18 * kFoot)};
  job.InHouseStocks[1] = {Stock(1, 1, 20 * kFoot), Stock(1, 1, 19 * kFoot)};
  job.SupplierStocks[1] = {Stock(1, 9, 40 * kFoot)};
  const auto group = OnlyType(Nest(job)).Groups.at(0);
  EXPECT_EQ(group.StockLengths, (std::vector<int>{19 * kFoot, 20 * kFoot, 40 * kFoot}));
  EXPECT_TRUE(group.NonNestable.empty());
  int inHouse = 0, supplier = 0;
  for (const auto& p : group.Patterns) {
    if (p.Source == kSourceInHouse) {
      ++inHouse;
      EXPECT_LE(p.StockIndex, 2);
    } else {
      ++supplier;
      EXPECT_EQ(p.StockIndex, 3);
      EXPECT_EQ(p.ItemNumbers, (std::vector<int>{1}));
    }
  }
  EXPECT_EQ(inHouse, 2);
  EXPECT_EQ(supplier, 1);
}

TEST(LengthNesting, PreferredStockWinsEqualYields) {
  for (int preferred : {20, 40}) {
    TLengthNestingJob job = Job({20, 40});
    job.Values.PreferredStock[1] = preferred * kFoot;
    job.SortedLines[1] = {Line(1, 1, 8, 10 * kFoot)};
    const auto group = OnlyType(Nest(job)).Groups.at(0);
    for (const auto& p : group.Patterns)
      EXPECT_EQ(group.StockLengths[static_cast<std::size_t>(p.StockIndex - 1)], preferred * kFoot)
          << preferred;
  }
}

TEST(LengthNesting, MoreThanFiveHundredPiecesOfOneLength) {
  TLengthNestingJob job = Job({20});
  job.SortedLines[1] = {Line(1, 1, 600, 5 * kFoot)};
  const auto group = OnlyType(Nest(job)).Groups.at(0);
  int pieces = 0;
  for (const auto& p : group.Patterns) pieces += static_cast<int>(p.ItemNumbers.size());
  EXPECT_EQ(pieces, 600);
  EXPECT_EQ(group.Patterns.size(), 150u);
}

TEST(LengthNesting, StocksRecordsForTheInventoryUpdate) {
  TLengthNestingJob job = Job({40});
  job.Options.InventorySource = TInventorySource::InHouseInventory;
  job.Options.RemoveInHouseStocks = true;
  job.Options.InventoryAddBackMode = TInventoryAddBackMode::InHouseDropsOnly;
  job.SortedLines[1] = {Line(1, 1, 1, 15 * kFoot + 1), Line(2, 1, 1, 10 * kFoot)};
  job.InHouseStocks[1] = {Stock(1, 1, 20 * kFoot), Stock(1, 1, 15 * kFoot)};
  const TLengthNestingOutcome outcome = Nest(job);
  ASSERT_FALSE(outcome.Aborted);
  EXPECT_TRUE(outcome.UpdateInventory);
  ASSERT_EQ(outcome.Stocks.size(), 2u);
  // 20'-0 holds the 15'-0 1/16 piece and drops 4'-11 15/16: not added back.
  // 15'-0 holds the 10'-0 piece and drops 5'-0: added back.
  std::map<int, int> dropOfStock;
  for (const auto& r : outcome.Stocks) dropOfStock[r.StockLengthUsed] = r.DropLength;
  EXPECT_EQ(dropOfStock[20 * kFoot], 0);
  EXPECT_EQ(dropOfStock[15 * kFoot], 5 * kFoot);
  EXPECT_EQ(outcome.Stocks[0].Desc1, 14);
}

TEST(LengthNesting, LimitsAbortTheNestWithTheirMessage) {
  struct Case {
    const char* name;
    std::function<void(TLengthNestingJob&)> make;
    const char* message;
  } cases[] = {
      {"inventory stock of 106 feet",
       [](TLengthNestingJob& j) {
         j.Options.InventorySource = TInventorySource::InHouseInventory;
         j.InHouseStocks[1] = {Stock(1, 1, 106 * kFoot)};
       },
       "An inventory stock length longer than 105'-0 was found."},
      {"251 matching stocks",
       [](TLengthNestingJob& j) {
         j.Options.InventorySource = TInventorySource::InHouseInventory;
         for (int i = 0; i < 251; ++i) j.InHouseStocks[1].push_back(Stock(1, 1, 20 * kFoot + i));
       },
       "Too many inventory stocks exist"},
      {"1501 items in a group",
       [](TLengthNestingJob& j) {
         for (int i = 2; i <= 1501; ++i) j.SortedLines[1].push_back(Line(i, 1, 1, 5 * kFoot));
       },
       "The maximum number of items per section size"},
      {"1001 items set aside",
       [](TLengthNestingJob& j) {
         for (int i = 2; i <= 1002; ++i) j.SortedLines[1].push_back(Line(i, 1, 1, 50 * kFoot));
       },
       "The maximum number of non-nestable items"},
      {"item number past 32767",
       [](TLengthNestingJob& j) { j.SortedLines[1].push_back(Line(32768, 1, 1, 5 * kFoot)); },
       "more than 32767 items"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLengthNestingJob job = Job({40});
    job.SortedLines[1] = {Line(1, 1, 1, 10 * kFoot)};
    c.make(job);
    const TLengthNestingOutcome outcome = Nest(job);
    EXPECT_TRUE(outcome.Aborted);
    EXPECT_NE(outcome.AbortMessage.find(c.message), std::string::npos) << outcome.AbortMessage;
    EXPECT_NE(outcome.AbortMessage.find("Click cancel to abort the nest..."), std::string::npos);
    EXPECT_TRUE(outcome.Result.Types.empty());
  }
}

TEST(LengthNesting, CancelStopsTheRunAndReportsProgressBefore) {
  TLengthNestingJob job = Job({20, 30, 40});
  for (int i = 1; i <= 60; ++i) job.SortedLines[1].push_back(Line(i, 1, 3, 2 * kFoot + 37 * i));
  int calls = 0, typesStarted = 0, itemsNested = 0;
  TLengthNestingRunControl control;
  control.Limits.StepsPerSecond = 1000;
  control.AbortRequested = [&] { return ++calls > 3; };
  control.Progress = [&](const TLengthNestingProgress& p) {
    if (p.What == TLengthNestingProgress::Event::TypeStarted) {
      ++typesStarted;
      EXPECT_EQ(p.TotalItemsOfType, 180);
    }
    itemsNested = std::max(itemsNested, p.ItemsNestedOfType);
  };
  const TLengthNestingOutcome outcome = NestJobLengths(job, control);
  EXPECT_TRUE(outcome.Aborted);
  EXPECT_TRUE(outcome.AbortMessage.empty());
  EXPECT_TRUE(outcome.Result.Types.empty());
  EXPECT_EQ(typesStarted, 1);
}

TEST(LengthNestingInput, SortedLinesComeWithItemNumbersAndCombinedQuantities) {
  test::TempFolder root;
  ForceDirectoriesWithRetries(GetFolderDirectory(root.Path(), 2));
  std::vector<TMaterialItem> items;
  for (int i = 1; i <= 3; ++i) {
    TMaterialItem item = Line(i, 1, i, i * 100).Item;
    item.PieceMark = "B" + std::to_string(i);
    item.Sequence = "1";
    items.push_back(item);
  }
  test::WriteFileBytes(GetMaterialFilePath(1, root.Path(), 2, 5), EncodeMaterialItemFile(1, items));
  WriteSortedItemFile(GetSortedMaterialFilePath(1, root.Path(), 2, 5), {{3, 0}, {1, 4}}, 3);
  const auto lines = ReadSortedLinesForNesting(root.Path(), 2, 5, 1);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].ItemNumber, 3);
  EXPECT_EQ(lines[0].Item.ItemLength, 300);
  EXPECT_EQ(lines[1].ItemNumber, 1);
  EXPECT_EQ(lines[1].Item.Quantity, 4);
  EXPECT_TRUE(ReadSortedLinesForNesting(root.Path(), 2, 5, 2).empty());
}

}  // namespace
}  // namespace kv
