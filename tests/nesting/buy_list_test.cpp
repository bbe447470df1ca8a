#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <map>
#include <random>

#include "files/file_folder_ops.h"
#include "nesting/buy_list_files.h"
#include "nesting/buy_list_generator.h"
#include "nesting/buy_list_options.h"
#include "nesting/helpers/buy_list_sample.h"
#include "nesting/length_nest_files.h"
#include "nesting/plate_nesting_files.h"
#include "platform/posix_io.h"
#include "processing/sorting_engine.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "store/data_tree.h"
#include "store/job_files.h"
#include "store/job_locks.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "store/metric_values.h"
#include "support/error_message_of.h"
#include "support/fake_sleeper.h"
#include "support/folder_directory.h"
#include "support/members_link_at_every_call.h"
#include "support/stat_fault_sweep.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

constexpr int kFolder = 1;
constexpr int kNestedJob = 6;
constexpr int kBuyListJob = 7;
constexpr int kFoot = 192;

TMaterialItem Line(int type, const std::string& mark, int quantity, int length, int desc2 = 0) {
  TMaterialItem line;
  line.MaterialType = type;
  line.PieceMark = mark;
  line.Quantity = quantity;
  line.Desc1 = 8;
  line.Desc2 = desc2;
  line.Desc3 = 3;
  line.ItemLength = length;
  line.Grade = 50;
  line.Camber = type == kTypeMiscItem ? 0 : 5;
  line.MillMark = "MM";
  line.Remarks = "REM " + mark;
  line.Sequence = "S1";
  line.WholePrice = 12;
  line.DecimalPrice = 34;
  line.WholeShop = 2;
  line.DecimalShop = 50;
  line.WholeField = 1;
  line.WholeEquipment = 1;
  line.WholeCrane = 1;
  line.DecimalCrane = 5;
  return line;
}

TLengthNestPattern Pattern(int stockIndex, int source, std::vector<int> items) {
  TLengthNestPattern p;
  p.StockIndex = stockIndex;
  p.Source = source;
  p.ItemNumbers = std::move(items);
  p.UsedLength = 100;
  return p;
}

// The plate-nesting result's words, as the engine writes them.
std::string EncodePlateResult(const PlateNestingResult& result) {
  PlateWordWriter words;
  for (bool present : result.TypesPresent) words.Put(present ? 1 : 0, "presence");
  for (const auto& groups : result.Groups) {
    for (const PlateResultGroup& group : groups) {
      words.Put(static_cast<long long>(group.Stocks.size()), "stocks");
      for (const PlateResultStock& s : group.Stocks) {
        words.Put(s.Width, "width");
        words.Put(s.Length, "length");
        words.Put(s.Flip ? 1 : 0, "flip");
        words.Put(s.Kerf, "kerf");
      }
      for (const PlateResultLayout& layout : group.Layouts) PutPlateLayout(words, layout);
      words.Put(kEndOfPlateLayouts, "end of layouts");
      for (const auto* rows : {&group.Unnested, &group.NonNestable}) {
        words.Put(static_cast<long long>(rows->size()), "rows");
        for (const PlateResultRow& row : *rows) {
          words.Put(row.ItemNumber, "item");
          words.Put(row.Quantity, "quantity");
          words.Put(row.Reason, "reason");
        }
      }
    }
    words.Put(kEndOfPlateType, "end of type");
  }
  return words.TakeBytes();
}

class BuyListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ForceDirectoriesWithRetries(Root() + "/Data");
    test::CreateFolderDirectory(Root(), kFolder);
  }

  std::string Root() const { return root_.Path(); }

  void WriteJob(int job, TMaterialList lines, char dimension = 'E') {
    WriteEmptyJobTypes(Root(), kFolder, job, dimension);
    TTypesPresent before{};
    TTypesPresent all;
    all.fill(true);
    SaveJobMaterialFiles(Root(), kFolder, job, dimension, lines, static_cast<int>(lines.size()), before, all);
  }

  // The nested job with its lines, which the generation also reads in memory.
  void WriteNestedJob(TMaterialList lines, char dimension = 'E') {
    jobLines_ = lines;
    dimension_ = dimension;
    WriteJob(kNestedJob, std::move(lines), dimension);
  }

  void WriteLengthResult(const TLengthNestResultFile& result) {
    WriteLengthResultBytes(EncodeLengthNestResult(result));
  }
  void WriteLengthResultBytes(const std::string& bytes) {
    test::WriteFileBytes(LengthNestingResultFileName(Root(), kFolder, kNestedJob), bytes);
  }
  void WritePlateResult(const PlateNestingResult& result) {
    WritePlateResultBytes(EncodePlateResult(result));
  }
  void WritePlateResultBytes(const std::string& bytes) {
    test::WriteFileBytes(PlateNestingResultFileName(Root(), kFolder, kNestedJob), bytes);
  }

  TBuyList Generate(const TBuyListIndicators& options = AllBuyListOptionsSet()) {
    TBuyListSourceJob job;
    job.DataRoot = Root();
    job.FolderNumber = kFolder;
    job.JobNumber = kNestedJob;
    job.DimensionSystem = dimension_;
    job.Lines = &jobLines_;
    job.LineCount = static_cast<int>(jobLines_.size());
    return GenerateBuyList(job, options, {});
  }

  TMaterialList ReadBuyListJob() {
    TMaterialList lines;
    int count = 0;
    TMaterialLineCount counts{};
    LoadJobMaterialFiles(Root(), kFolder, kBuyListJob, lines, count, counts);
    return lines;
  }

  test::TempFolder root_;
  TMaterialList jobLines_;
  char dimension_ = 'E';
};

// A W group cut from 40'-0 by supplier (10 patterns alike) and from 50'-0 of
// the in-house inventory, with one item left over for want of stock.
TLengthNestResultFile WGroupResult() {
  TLengthNestResultFile result;
  TLengthNestTypeResult type;
  type.MaterialType = kTypeW;
  TLengthNestGroupResult group;
  group.StockLengths = {40 * kFoot, 50 * kFoot};
  for (int i = 0; i < 10; ++i) group.Patterns.push_back(Pattern(1, kSourceSupplierOrStandard, {1, 2}));
  group.Patterns.push_back(Pattern(2, kSourceInHouse, {1}));
  group.Patterns.push_back(Pattern(2, kSourceInHouse, {2}));
  group.NonNestable.push_back({1, 3, kReasonLongerThanStock});
  type.Groups.push_back(group);
  result.Types.push_back(type);
  return result;
}

TEST_F(BuyListTest, EqualPatternsOfAStockBecomeOneLineAndItemsShortOfStockFollow) {
  WriteNestedJob({Line(kTypeW, "B1", 4, 3000), Line(kTypeW, "B2", 20, 2000), Line(kTypeAngle, "L1", 2, 900)});
  WriteLengthResult(WGroupResult());

  const TBuyList list = Generate();

  ASSERT_EQ(list.Lines.size(), 3u);
  const TMaterialItem& supplier = list.Lines[0];
  EXPECT_EQ(supplier.Quantity, 10);
  EXPECT_EQ(supplier.ItemLength, 7680);
  // A copy of the group's last piece: its size, grade, camber and price stay.
  EXPECT_EQ(supplier.MaterialType, kTypeW);
  EXPECT_EQ(supplier.Desc1, 8);
  EXPECT_EQ(supplier.Grade, 50);
  EXPECT_EQ(supplier.Camber, 5);
  EXPECT_EQ(supplier.WholePrice, 12);
  EXPECT_EQ(supplier.DecimalPrice, 34);
  EXPECT_EQ(supplier.PieceMark, "");
  EXPECT_EQ(supplier.MillMark, "");
  EXPECT_EQ(supplier.Sequence, "");
  EXPECT_EQ(supplier.Remarks, kSupplierStockRemarks);
  EXPECT_EQ(supplier.WholeShop + supplier.DecimalShop + supplier.WholeField + supplier.WholeEquipment +
                supplier.WholeCrane + supplier.DecimalCrane,
            0);
  const TMaterialItem& inHouse = list.Lines[1];
  EXPECT_EQ(inHouse.Quantity, 2);
  EXPECT_EQ(inHouse.ItemLength, 50 * kFoot);
  EXPECT_EQ(inHouse.Remarks, kInHouseStockRemarks);
  // The item left over keeps its marks (carry option set) with the listed quantity.
  const TMaterialItem& leftOver = list.Lines[2];
  EXPECT_EQ(leftOver.Quantity, 3);
  EXPECT_EQ(leftOver.ItemLength, 3000);
  EXPECT_EQ(leftOver.PieceMark, "B1");
  EXPECT_EQ(leftOver.Remarks, "REM B1");
  EXPECT_EQ(leftOver.WholeShop, 0);
  // The angle of the job's list is not copied: lineal material was nested.
  EXPECT_TRUE(list.LengthsWereNested);
  EXPECT_FALSE(list.PlatesWereNested);
  EXPECT_EQ(list.TotalQuantity, 15);
  EXPECT_EQ(list.LinesOfType[kTypeW], 3);
}

TEST_F(BuyListTest, StockOptionsDecideSourceRemarksAndCamber) {
  struct Case {
    const char* what;
    int type;
    int source;
    std::vector<TBuyListOption> cleared;
    bool added;
    std::string remarks;
    int camber;
  } cases[] = {
      {"supplier stocks left out", kTypeW, kSourceSupplierOrStandard, {kBuySupplierStocks}, false, "", 0},
      {"in-house stocks left out", kTypeW, kSourceInHouse, {kBuyInHouseStocks}, false, "", 0},
      {"in-house kept, supplier left out",
       kTypeW,
       kSourceInHouse,
       {kBuySupplierStocks},
       true,
       kInHouseStockRemarks,
       5},
      {"no source remarks", kTypeC, kSourceSupplierOrStandard, {kBuySupplierStockRemarks}, true, "", 5},
      {"in-house W without in-house camber",
       kTypeW,
       kSourceInHouse,
       {kBuyInHouseStockCamber},
       true,
       kInHouseStockRemarks,
       0},
      {"in-house W keeps camber without the supplier option",
       kTypeW,
       kSourceInHouse,
       {kBuySupplierStockCamber},
       true,
       kInHouseStockRemarks,
       5},
      {"supplier channel with supplier camber",
       kTypeC,
       kSourceSupplierOrStandard,
       {kBuyInHouseStockCamber},
       true,
       kSupplierStockRemarks,
       5},
      {"supplier channel without supplier camber",
       kTypeC,
       kSourceSupplierOrStandard,
       {kBuySupplierStockCamber},
       true,
       kSupplierStockRemarks,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteNestedJob({Line(c.type, "P1", 1, 1000)});
    TLengthNestResultFile result;
    TLengthNestTypeResult type;
    type.MaterialType = c.type;
    TLengthNestGroupResult group;
    group.StockLengths = {20 * kFoot};
    group.Patterns.push_back(Pattern(1, c.source, {1}));
    type.Groups.push_back(group);
    result.Types.push_back(type);
    WriteLengthResult(result);
    TBuyListIndicators options = AllBuyListOptionsSet();
    for (TBuyListOption o : c.cleared) options[o] = false;

    const TBuyList list = Generate(options);

    ASSERT_EQ(list.Lines.size(), c.added ? 1u : 0u);
    if (!c.added) continue;
    EXPECT_EQ(list.Lines[0].Remarks, c.remarks);
    EXPECT_EQ(list.Lines[0].Camber, c.camber);
  }
}

TEST_F(BuyListTest, PlateLayoutsAreNotMergedAndItemsNotNestedComeFirst) {
  WriteNestedJob({Line(kTypePlate, "P1", 5, 24 * 16, 12 * 16), Line(kTypePlate, "P2", 2, 300, 96),
                  Line(kTypeW, "B1", 1, 1000)});
  PlateNestingResult result;
  result.TypesPresent = {true, false, false};
  PlateResultGroup group;
  group.Stocks = {{48 * 16, 96 * 16, true, 2}};
  group.Layouts.push_back({2, 1, {{1, false, 0, 0}, {1, false, 200, 0}}});
  group.Layouts.push_back({1, 1, {{2, false, 0, 0}, {1, true, 400, 0}}});
  group.Unnested.push_back({2, 1, kUnnestedNoStockLeft});
  group.NonNestable.push_back({1, 1, kNonNestableNoSheetHoldsIt});
  result.Groups[0].push_back(group);
  WritePlateResult(result);
  TBuyListIndicators options = AllBuyListOptionsSet();
  options[kBuyItemsShortOfStockMarks] = false;

  const TBuyList list = Generate(options);

  ASSERT_EQ(list.Lines.size(), 5u) << "2 rows not nested, 2 layouts, the W of a job without a length result";
  EXPECT_EQ(list.Lines[0].Quantity, 1);
  EXPECT_EQ(list.Lines[0].ItemLength, 300);
  EXPECT_EQ(list.Lines[0].PieceMark, "") << "marks are carried only with the carry option";
  EXPECT_EQ(list.Lines[1].ItemLength, 24 * 16);
  for (int i : {2, 3}) {
    const TMaterialItem& stock = list.Lines[static_cast<std::size_t>(i)];
    EXPECT_EQ(stock.MaterialType, kTypePlate);
    EXPECT_EQ(stock.Desc2, 48 * 16);
    EXPECT_EQ(stock.ItemLength, 96 * 16);
    EXPECT_EQ(stock.Remarks, kSupplierStockRemarks);
  }
  EXPECT_EQ(list.Lines[2].Quantity, 2);
  EXPECT_EQ(list.Lines[3].Quantity, 1);
  EXPECT_EQ(list.Lines[4].MaterialType, kTypeW);
  EXPECT_TRUE(list.PlatesWereNested);
  EXPECT_FALSE(list.LengthsWereNested);
}

TEST_F(BuyListTest, ItemsOfTheJobsListFollowTheOptions) {
  TMaterialItem misc = Line(kTypeMiscItem, "X1", 3, 0);
  misc.Remarks = "PAINT";
  WriteNestedJob({Line(kTypeW, "B1", 2, 1000), Line(kTypePlate, "P1", 1, 200, 100),
                  Line(kTypeBolt, "BT", 40, 48), misc, Line(kTypeMainMember, "MAIN", 1, 0),
                  Line(kTypeAngle, "L1", 6, 500)});
  // Nested for plates only; a length result of its first word alone nested nothing.
  PlateNestingResult plates;
  WritePlateResult(plates);
  WriteLengthResultBytes(std::string("\x01\x00", 2));

  TBuyListIndicators options = AllBuyListOptionsSet();
  options[kBuyLinealItemsNotNestedMarks] = false;
  options[kBuyMiscItemsMarks] = false;
  const TBuyList list = Generate(options);

  std::vector<std::string> marks;
  for (const TMaterialItem& line : list.Lines)
    marks.push_back(std::to_string(line.MaterialType) + ":" + line.PieceMark);
  EXPECT_EQ(marks, (std::vector<std::string>{"1:", "22:BT", "23:", "14:"}));
  EXPECT_EQ(list.Lines[2].Remarks, "PAINT") << "a miscellaneous item keeps its remarks";
  EXPECT_EQ(list.Lines[2].Sequence, "");
  EXPECT_EQ(list.Lines[0].Remarks, "");
  EXPECT_EQ(list.Lines[1].Remarks, "REM BT");
  EXPECT_EQ(list.TotalQuantity, 2 + 40 + 3 + 6);

  options[kBuyLinealItemsNotNested] = false;
  options[kBuyBolts] = false;
  options[kBuyMiscItems] = false;
  EXPECT_TRUE(Generate(options).Lines.empty());
}

TEST_F(BuyListTest, MetricItemsAreConvertedAndStocksAreNot) {
  TMaterialItem bar = Line(kTypeBar, "BAR", 2, 3000);
  bar.Desc1 = 50;  // millimetres wide
  WriteNestedJob({Line(kTypePlate, "P1", 1, 2438, 1219), bar}, 'M');
  TLengthNestResultFile result;
  TLengthNestTypeResult type;
  type.MaterialType = kTypeBar;
  TLengthNestGroupResult group;
  group.StockLengths = {20 * kFoot};
  group.Patterns.push_back(Pattern(1, kSourceSupplierOrStandard, {1}));
  type.Groups.push_back(group);
  result.Types.push_back(type);
  WriteLengthResult(result);

  const TBuyList list = Generate();

  ASSERT_EQ(list.Lines.size(), 2u);
  EXPECT_EQ(list.Lines[0].ItemLength, 20 * kFoot) << "the nest's lengths are sixteenths already";
  EXPECT_EQ(list.Lines[0].Desc1, MillimetersToSixteenths(50));
  EXPECT_EQ(list.Lines[1].MaterialType, kTypePlate);
  EXPECT_EQ(list.Lines[1].Desc2, MillimetersToSixteenths(1219));
  EXPECT_EQ(list.Lines[1].ItemLength, MillimetersToSixteenths(2438));
}

TEST_F(BuyListTest, AResultNamingAnItemTheJobLacksIsRefused) {
  WriteNestedJob({Line(kTypeW, "B1", 1, 1000)});
  TLengthNestResultFile result = WGroupResult();  // names item 2
  WriteLengthResult(result);
  const std::string message = test::MessageOf([&] { Generate(); });
  EXPECT_NE(message.find("names item 2 of the"), std::string::npos) << message;
  EXPECT_NE(message.find("nest the job again"), std::string::npos) << message;
}

// Damaged results, cut short or with words changed at random, are refused
// with a KvError or read as what they say; never read past a table (the
// sanitizer build checks every access).
TEST_F(BuyListTest, DamagedResultsGiveAnErrorAndNeverReadPastATable) {
  WriteNestedJob({Line(kTypeW, "B1", 4, 3000), Line(kTypeW, "B2", 20, 2000),
                  Line(kTypePlate, "P1", 5, 384, 192), Line(kTypePlate, "P2", 2, 300, 96)});
  const std::string length = EncodeLengthNestResult(WGroupResult());
  PlateNestingResult plates;
  plates.TypesPresent = {true, false, true};
  PlateResultGroup group;
  group.Stocks = {{768, 1536, true, 2}, {960, 1920, false, 0}};
  group.Layouts.push_back({2, 2, {{1, false, 0, 0}, {2, false, 200, 0}}});
  group.Unnested.push_back({2, 1, kUnnestedNoStockLeft});
  plates.Groups[0].push_back(group);
  const std::string plate = EncodePlateResult(plates);

  const std::vector<int> nasty = {0,
                                  1,
                                  2,
                                  -1,
                                  3,
                                  351,
                                  1001,
                                  32767,
                                  -32768,
                                  kEndOfPlateLayouts,
                                  kEndOfPlateType,
                                  kResultGroupEnd,
                                  kResultTypeEnd};
  std::mt19937 random(20240611);
  int refused = 0;
  int read = 0;
  for (int round = 0; round < 600; ++round) {
    const bool damageLength = round % 2 == 0;
    std::string bytes = damageLength ? length : plate;
    const std::size_t words = bytes.size() / 2;
    switch (round % 3) {
      case 0:  // cut short, sometimes inside a word
        bytes.resize(random() % bytes.size());
        break;
      default: {  // one to three words changed
        for (int n = 0; n < 1 + static_cast<int>(random() % 3); ++n) {
          const std::size_t at = random() % words;
          const int value =
              random() % 2 ? nasty[random() % nasty.size()] : static_cast<int>(random() % 65536) - 32768;
          bytes[at * 2] = static_cast<char>(value & 0xFF);
          bytes[at * 2 + 1] = static_cast<char>((value >> 8) & 0xFF);
        }
      }
    }
    if (damageLength) {
      WriteLengthResultBytes(bytes);
      std::filesystem::remove(PlateNestingResultFileName(Root(), kFolder, kNestedJob));
    } else {
      WritePlateResultBytes(bytes);
      std::filesystem::remove(LengthNestingResultFileName(Root(), kFolder, kNestedJob));
    }
    try {
      const TBuyList list = Generate();
      ++read;
      for (const TMaterialItem& line : list.Lines) ASSERT_TRUE(IsValidMaterialType(line.MaterialType));
    } catch (const KvError& e) {
      ++refused;
      EXPECT_FALSE(std::string(e.what()).empty());
    }
  }
  // Both outcomes occur, so the damage reached the readers' checks.
  EXPECT_GT(refused, 0);
  EXPECT_GT(read, 0);
}

TEST_F(BuyListTest, AppendingAddsAfterTheOldLinesUnderTheSummedCount) {
  TMaterialList old;
  for (int i = 1; i <= 12; ++i) old.push_back(Line(kTypeW, "OLD" + std::to_string(i), 1, 1000));
  old.push_back(Line(kTypeAngle, "OLDL", 1, 500));
  WriteJob(kBuyListJob, old);
  TBuyList list;
  for (int i = 1; i <= 3; ++i) list.Lines.push_back(Line(kTypeW, "NEW" + std::to_string(i), 1, 7680));
  list.Lines.push_back(Line(kTypePlate, "NEWP", 1, 100, 50));

  const TTypesPresent present = WriteBuyListFiles(Root(), kFolder, kBuyListJob, list, false);

  const std::string items = test::ReadFileBytes(GetMaterialFilePath(kTypeW, Root(), kFolder, kBuyListJob));
  EXPECT_EQ(items.substr(0, 2), std::string("\x00\x0F", 2));
  const TMaterialList lines = ReadBuyListJob();
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[0].PieceMark, "OLD1");
  EXPECT_EQ(lines[12].PieceMark, "OLDL");
  EXPECT_EQ(lines[13].PieceMark, "NEW1");
  EXPECT_EQ(lines[16].PieceMark, "NEWP");
  EXPECT_TRUE(present[kTypeW] && present[kTypeAngle] && present[kTypePlate]);
}

// Another member of the shop's group renames the buy list job's folder away
// just as its kept items are read, puts at its name a link to a folder of
// theirs where the job holds other items, and puts the folder back once the
// read is done: the buy list keeps the job's own items, none of theirs.
TEST_F(BuyListTest, AppendingKeepsTheJobsOwnItemsWhateverAMembersLinkLeadsTo) {
  WriteJob(kBuyListJob, {Line(kTypeW, "OURS", 1, 600)});
  test::TempFolder theirs;
  ForceDirectoriesWithRetries(theirs.Path() + "/Data");
  test::CreateFolderDirectory(theirs.Path(), kFolder);
  WriteEmptyJobTypes(theirs.Path(), kFolder, kBuyListJob, 'E');
  TTypesPresent all;
  all.fill(true);
  TMaterialList their = {Line(kTypeW, "THEIRS", 1, 600)};
  TTypesPresent before{};
  SaveJobMaterialFiles(theirs.Path(), kFolder, kBuyListJob, 'E', their, 1, before, all);
  const std::string folder = GetFolderDirectory(Root(), kFolder);
  const std::string items = FileNameOfPath(GetMaterialFilePath(kTypeW, Root(), kFolder, kBuyListJob));
  TBuyList list;
  list.Lines.push_back(Line(kTypeW, "NEW", 1, 7680));
  bool restored = false;
  {
    posix::FaultInjector faults;
    faults.Before(
        posix::Call::Open,
        [&] {
          test::PutMembersLink(Root(), "Data/" + FileNameOfPath(folder), theirs.Path());
          faults.Before(posix::Call::Close, [&] {
            std::filesystem::remove(folder);
            std::filesystem::rename(folder + " moved", folder);
            restored = true;
          });
        },
        0, items);
    WriteBuyListFiles(Root(), kFolder, kBuyListJob, list, false);
  }
  EXPECT_TRUE(restored);
  const TMaterialList lines = ReadBuyListJob();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].PieceMark, "OURS");
  EXPECT_EQ(lines[1].PieceMark, "NEW");
}

TEST_F(BuyListTest, WritingAnewReplacesTheLinesAndDropsTypesAndHistory) {
  WriteJob(kBuyListJob, {Line(kTypeAngle, "L1", 1, 500), Line(kTypeW, "W1", 1, 600)}, 'I');
  const std::string history = GetShippedHistoryPath(Root(), kFolder, kBuyListJob);
  test::WriteFileBytes(history, "history");
  TBuyList list;
  list.Lines.push_back(Line(kTypeW, "NEW", 4, 7680));

  WriteBuyListFiles(Root(), kFolder, kBuyListJob, list, true);

  EXPECT_FALSE(FileExists(GetMaterialFilePath(kTypeAngle, Root(), kFolder, kBuyListJob)).Present());
  EXPECT_FALSE(FileExists(history).Present());
  char dimension = ' ';
  TTypesPresent present{};
  ReadJobTypes(Root(), kFolder, kBuyListJob, dimension, present);
  EXPECT_EQ(dimension, 'I') << "the buy list keeps its own dimension system";
  TTypesPresent onlyW{};
  onlyW[kTypeW] = true;
  EXPECT_EQ(present, onlyW);
  const TMaterialList lines = ReadBuyListJob();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].PieceMark, "NEW");
  EXPECT_EQ(lines[0].Quantity, 4);
}

// The looks at the files a buy list's generation and writing decide on,
// failing once or always, or every look pretended: the buy list ends as the clean run's, or the
// run raises naming a file with both jobs as they were (or with a journal
// that completes the write). A nest result taken for absent used to give a
// buy list of the nested pieces, an old buy list's files taken for absent
// one that lost old lines.
TEST_F(BuyListTest, AFailedLookNeverPassesForAnAbsentFile) {
  test::FakeSleeper sleeper;
  WriteNestedJob({Line(kTypeW, "B1", 4, 3000), Line(kTypeW, "B2", 20, 2000), Line(kTypeAngle, "L1", 2, 900)});
  WriteLengthResult(WGroupResult());
  WriteJob(kBuyListJob, {Line(kTypeW, "OLD1", 1, 1000), Line(kTypeAngle, "OLDL", 1, 500)});
  for (const bool anew : {true, false}) {
    const test::StatSweepCounts counts = test::SweepStatFaults(
        Root(),
        {LengthNestingResultFileName(Root(), kFolder, kNestedJob),
         GetUnsortPath(Root(), kFolder, kBuyListJob),
         GetMaterialFilePath(kTypeW, Root(), kFolder, kBuyListJob)},
        [&] { WriteBuyListFiles(Root(), kFolder, kBuyListJob, Generate(), anew); },
        [&] {
          // As the job's next open does.
          CompleteInterruptedJobSave(Root(), kFolder, kBuyListJob);
          RemoveAbandonedJobSaveFiles(Root(), kFolder, kBuyListJob);
        });
    EXPECT_GT(counts.errors, 0) << (anew ? "new" : "appended");
  }
}

TEST_F(BuyListTest, AppendingPastTheLimitOfATypeChangesNothing) {
  WriteJob(kBuyListJob, {Line(kTypeW, "W1", 1, 600)});
  // A W file that says it holds 34,999 lines; the writer reads only its count.
  const std::string itemPath = GetMaterialFilePath(kTypeW, Root(), kFolder, kBuyListJob);
  const std::string itemBytes = std::string("\x88\xB7", 2) + test::ReadFileBytes(itemPath).substr(2);
  test::WriteFileBytes(itemPath, itemBytes);
  const std::string order = test::ReadFileBytes(GetUnsortPath(Root(), kFolder, kBuyListJob));
  TBuyList list;
  for (int i = 0; i < 2; ++i) list.Lines.push_back(Line(kTypeW, "NEW", 1, 7680));

  const std::string message =
      test::MessageOf([&] { WriteBuyListFiles(Root(), kFolder, kBuyListJob, list, false); });

  EXPECT_NE(message.find("35001"), std::string::npos) << message;
  EXPECT_EQ(test::ReadFileBytes(itemPath), itemBytes);
  EXPECT_EQ(test::ReadFileBytes(GetUnsortPath(Root(), kFolder, kBuyListJob)), order);
}

// A list longer than a job holds is counted from the results and the options
// and refused before any line of it is built (the progress, told of every
// line and of every type started, never hears of one); the count follows the
// options, and a list of exactly the limit is built.
TEST_F(BuyListTest, AListLongerThanAJobHoldsIsRefusedBeforeItIsBuilt) {
  WriteNestedJob({Line(kTypeW, "B1", 1, 3000), Line(kTypeBolt, "BOLT", 40, 0)});
  // 500 groups of 100 stock lengths, each cut once: 50,000 stock lines.
  TLengthNestResultFile result;
  TLengthNestTypeResult type;
  type.MaterialType = kTypeW;
  for (int g = 0; g < 500; ++g) {
    TLengthNestGroupResult group;
    for (int s = 1; s <= 100; ++s) {
      group.StockLengths.push_back(3200 + s);
      group.Patterns.push_back(Pattern(s, kSourceSupplierOrStandard, {1}));
    }
    type.Groups.push_back(std::move(group));
  }
  result.Types.push_back(std::move(type));
  WriteLengthResult(result);

  struct Case {
    const char* what;
    bool bolts;
    bool supplierStocks;
    std::size_t lines;  // 0: refused
  };
  const Case cases[] = {
      {"the stocks alone: exactly the limit", false, true, 50000},
      {"the stocks and the bolt: one past it", true, true, 0},
      {"the bolt alone: stocks not bought", true, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBuyListIndicators options = AllBuyListOptionsSet();
    options[kBuyBolts] = c.bolts;
    options[kBuySupplierStocks] = c.supplierStocks;
    TBuyListSourceJob job;
    job.DataRoot = Root();
    job.FolderNumber = kFolder;
    job.JobNumber = kNestedJob;
    job.Lines = &jobLines_;
    job.LineCount = static_cast<int>(jobLines_.size());
    int progressCalls = 0;
    const auto progress = [&](int, long long) { ++progressCalls; };
    if (c.lines == 0) {
      EXPECT_EQ(
          test::MessageOf([&] { GenerateBuyList(job, options, progress); }),
          "The buy list would hold more than 50000 items, more than a job can hold.  Nothing was written.");
      EXPECT_EQ(progressCalls, 0);
    } else {
      EXPECT_EQ(GenerateBuyList(job, options, progress).Lines.size(), c.lines);
    }
  }
}

// The buy-list job's files by name; the lock file is the holder's.
std::map<std::string, std::string> JobFolderContent(const std::string& folder) {
  std::map<std::string, std::string> content;
  for (const FolderEntry& entry : ListFolderEntries(folder))
    if (!entry.isFolder && entry.name.find(".Lck") == std::string::npos)
      content[entry.name] = test::ReadFileBytes(folder + "/" + entry.name);
  return content;
}

void ReplaceJobFolderContent(const std::string& folder, const std::map<std::string, std::string>& content) {
  for (const FolderEntry& entry : ListFolderEntries(folder))
    if (!entry.isFolder && entry.name.find(".Lck") == std::string::npos)
      std::filesystem::remove(folder + "/" + entry.name);
  for (const auto& [name, bytes] : content) test::WriteFileBytes(folder + "/" + name, bytes);
}

// Written and sorted as one change, the buy list's files are those the write
// and then the sort by size gave as two: sorted, alike lines combined.
TEST_F(BuyListTest, ASortedBuyListIsTheWriteAndTheSortInOne) {
  constexpr int kTwoSteps = 8;
  for (const bool anew : {false, true}) {
    SCOPED_TRACE(anew ? "anew" : "appended");
    WriteJob(kBuyListJob, test::OldBuyListLines());
    WriteJob(kTwoSteps, test::OldBuyListLines());
    WriteBuyListFiles(Root(), kFolder, kTwoSteps, test::SampleBuyList(), anew);
    ASSERT_EQ(SortJob({Root(), kFolder, kTwoSteps, true}, TSortingMethod::PhysicallyBySize).Outcome,
              TSortingOutcome::Sorted);
    const TSortingResult sorted =
        WriteSortedBuyListFiles({Root(), kFolder, kBuyListJob, true}, test::SampleBuyList(), anew);
    EXPECT_EQ(sorted.Outcome, TSortingOutcome::Sorted);
    std::map<std::string, std::string> oneStep, twoSteps;
    for (const auto& [name, bytes] : JobFolderContent(GetFolderDirectory(Root(), kFolder))) {
      if (name.ends_with(GetJobFileSuffix(kBuyListJob))) oneStep[name.substr(0, name.size() - 4)] = bytes;
      if (name.ends_with(GetJobFileSuffix(kTwoSteps))) twoSteps[name.substr(0, name.size() - 4)] = bytes;
    }
    EXPECT_EQ(oneStep, twoSteps);
    const TMaterialList lines = ReadBuyListJob();
    ASSERT_EQ(lines.size(), anew ? 5u : 8u);
    EXPECT_EQ(GetJobProcessingState(Root(), kFolder, kBuyListJob), kJobSorted);
  }
}

// The write and the sort in a process of their own, killed before the
// renames they make: the next holder of the job's lock finds the old buy list
// or the new one sorted, never the new one unsorted (an append run again
// would add its lines twice).
TEST_F(BuyListTest, AKilledSortedWriteLeavesTheOldBuyListOrTheNewOneSorted) {
  const std::string folder = GetFolderDirectory(Root(), kFolder);
  const QString helper = QStringLiteral(KV_TEST_HELPERS_DIR "/kv_inventoryop");
  for (const bool anew : {false, true}) {
    SCOPED_TRACE(anew ? "anew" : "appended");
    WriteJob(kBuyListJob, test::OldBuyListLines());
    const auto oldJob = JobFolderContent(folder);
    int renames = 0;
    {
      posix::FaultInjector counter;
      WriteSortedBuyListFiles({Root(), kFolder, kBuyListJob, true}, test::SampleBuyList(), anew);
      renames = counter.Calls(posix::Call::Rename);
    }
    const auto newJob = JobFolderContent(folder);
    ASSERT_NE(oldJob, newJob);
    ASSERT_GT(renames, 3);
    // Every third rename of an append (each crash-safe save's, the
    // journal's, each file's put in place) and a few of a new buy list, whose
    // change differs only in what it holds; and one past the last.
    std::vector<int> kills;
    for (int n = 1; n <= renames; n += anew ? renames / 4 : 3) kills.push_back(n);
    kills.push_back(renames + 1);
    int oldSeen = 0, newSeen = 0;
    for (const int n : kills) {
      ReplaceJobFolderContent(folder, oldJob);
      QProcess process;
      process.start(helper, {"buy-list-kill", QString::fromStdString(Root()), QString::number(kFolder),
                             QString::number(kBuyListJob), anew ? "1" : "0", QString::number(n)});
      ASSERT_TRUE(process.waitForFinished(60000));
      ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
      EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()).trimmed() == "written", n > renames);
      FileVariable lock;
      ASSERT_TRUE(LockJob(Root(), kFolder, kBuyListJob, lock));
      const auto after = JobFolderContent(folder);
      oldSeen += after == oldJob;
      newSeen += after == newJob;
      EXPECT_TRUE(after == oldJob || after == newJob) << "killed before rename " << n;
      TFolderAndJobCombo record;
      record.Folder.Index = kFolder;
      record.Job.Index = kBuyListJob;
      UnlockJob(record, lock);
    }
    EXPECT_GT(oldSeen, 0);
    EXPECT_GT(newSeen, 1) << "no kill fell after the journal and before the end";
  }
}

TEST_F(BuyListTest, OptionsFilesRoundTripAndFallBack) {
  TBuyListIndicators read{};
  EXPECT_EQ(ReadBuyListIndicators(Root(), kFolder, kNestedJob, read), BuyListOptionsSource::BuiltIn);
  EXPECT_EQ(read, AllBuyListOptionsSet());
  EXPECT_FALSE(FileExists(BuyListOptionsFileName(Root(), kFolder, kNestedJob)).Present());

  TBuyListIndicators mixed = AllBuyListOptionsSet();
  for (TBuyListOption o : {kBuySupplierStockRemarks, kBuyBoltsMarks, kBuySupplierStockCamber})
    mixed[o] = false;
  WriteBuyListIndicators(Root(), kFolder, kNestedJob, mixed, true);
  EXPECT_EQ(test::ReadFileBytes(BuyListOptionsFileName(Root(), kFolder, kNestedJob)), "1011111111101110");
  EXPECT_EQ(test::ReadFileBytes(DefaultBuyListOptionsFileName(Root())), "1011111111101110");
  EXPECT_EQ(ReadBuyListIndicators(Root(), kFolder, kNestedJob, read), BuyListOptionsSource::JobFile);
  EXPECT_EQ(read, mixed);

  // Another job without a file of its own takes the defaults; any byte but
  // "0" reads as set.
  test::WriteFileBytes(DefaultBuyListOptionsFileName(Root()), "0x 1000000000000");
  EXPECT_EQ(ReadBuyListIndicators(Root(), kFolder, kBuyListJob, read), BuyListOptionsSource::DefaultFile);
  TBuyListIndicators expected{};
  expected[1] = expected[2] = expected[3] = true;
  EXPECT_EQ(read, expected);

  test::WriteFileBytes(BuyListOptionsFileName(Root(), kFolder, kBuyListJob), "111");
  EXPECT_NE(test::MessageOf([&] {
              ReadBuyListIndicators(Root(), kFolder, kBuyListJob, read);
            }).find("BuyList_0007.Def"),
            std::string::npos);
}

}  // namespace
}  // namespace kv
