// Every result of a hundred generated shop jobs is checked by a reader of
// its own (not the engine's decoder): each piece cut or set aside exactly
// once, kerf and capacity held, only offered stocks used, inventory counts
// respected. Runs use a step budget, so they repeat exactly.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "nesting/length_nest_files.h"
#include "nesting/length_nesting.h"
#include "shop_job_generator.h"

namespace kv {
namespace {

struct Words {
  std::string bytes;
  std::size_t at = 0;
  bool AtEnd() const { return at >= bytes.size(); }
  int Next() {
    EXPECT_LT(at + 1, bytes.size());
    if (at + 1 >= bytes.size()) return -30000;
    const int w = static_cast<std::int16_t>(static_cast<std::uint16_t>(
        static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8)));
    at += 2;
    return w;
  }
};

int NestLengthOf(const TMaterialItem& item, int mill) {
  return item.ItemLength + (item.Remarks == "MILL 2 ENDS" ? 2 * mill : 0);
}

// Checks one W-shape result against the job it came from.
void CheckResult(const TLengthNestingJob& job, const std::string& bytes) {
  const int kerf = job.Values.CutWidth[1], buffer = job.Values.SafetyBuffer[1];
  std::map<int, const TMaterialItem*> items;
  for (const auto& line : job.SortedLines[1]) items[line.ItemNumber] = &line.Item;
  std::set<int> standard;
  for (int length : job.Values.StockLengths[1])
    if (length > 0) standard.insert(length);
  std::map<std::pair<int, int>, int> inventory;  // (Desc1, length) -> quantity
  for (const auto& s : job.InHouseStocks[1]) inventory[{s.Desc1, s.ItemLength}] += s.Quantity;
  const bool inHouseFirst =
      job.Options.InventorySource == TInventorySource::InHouseInventoryThenStandardStocks;

  std::map<int, int> accounted;  // item -> pieces cut or set aside
  Words w{bytes};
  ASSERT_EQ(w.Next(), 1);
  ASSERT_EQ(w.Next(), 1);  // type W
  for (int i = 0; i < 5; ++i) w.Next();
  for (int n = w.Next(); n != -30000; n = w.Next()) {
    ASSERT_GT(n, 0);
    std::vector<int> lengths;
    for (int i = 0; i < n; ++i) lengths.push_back(w.Next());
    std::map<int, int> inHouseUsed;  // length -> stocks cut
    int groupDesc1 = -1, previousLength = 0;
    for (int index = w.Next(); index != -31000; index = w.Next()) {
      ASSERT_GE(index, 1);
      ASSERT_LE(index, n);
      const int stock = lengths[static_cast<std::size_t>(index - 1)];
      EXPECT_GE(stock, previousLength) << "patterns shortest stock first";
      previousLength = stock;
      const int source = w.Next();
      std::int64_t sum = 0;
      int pieces = 0, word = w.Next();
      for (; word > 0; word = w.Next()) {
        ASSERT_TRUE(items.count(word)) << "unknown item " << word;
        const TMaterialItem& item = *items[word];
        if (groupDesc1 < 0) groupDesc1 = item.Desc1;
        EXPECT_EQ(item.Desc1, groupDesc1) << "a piece of another group";
        sum += NestLengthOf(item, job.Values.MillingClearance[1]);
        ++pieces;
        ++accounted[word];
      }
      ASSERT_GT(pieces, 0);
      const int used = -word, drop = w.Next();
      const std::int64_t capacity = stock - buffer;
      EXPECT_LE(sum + (pieces - 1) * kerf, capacity) << "pieces and kerfs exceed the stock";
      EXPECT_EQ(used, std::min<std::int64_t>(sum + pieces * kerf, capacity));
      EXPECT_EQ(drop, stock - used);
      if (source == 2) {
        EXPECT_TRUE(inHouseFirst);
        ++inHouseUsed[stock];
      } else {
        EXPECT_EQ(source, 1);
        EXPECT_TRUE(standard.count(stock)) << "stock " << stock << " was not offered";
      }
    }
    for (auto [length, used] : inHouseUsed)
      EXPECT_LE(used, (inventory[std::make_pair(groupDesc1, length)]))
          << "more in-house stocks of " << length << " than on hand";
    const int count = w.Next();
    for (int i = 0; i < count; ++i) {
      const int item = w.Next(), quantity = w.Next(), reason = w.Next();
      ASSERT_TRUE(items.count(item));
      EXPECT_EQ(reason, 2);
      const int longest = *standard.rbegin();
      EXPECT_GT(NestLengthOf(*items[item], job.Values.MillingClearance[1]) + buffer, longest - 0)
          << "item " << item << " set aside though a stock holds it";
      accounted[item] += quantity;
    }
  }
  EXPECT_TRUE(w.AtEnd());
  for (const auto& [number, item] : items) EXPECT_EQ(accounted[number], item->Quantity) << "item " << number;
}

TLengthNestingRunControl Budget() {
  TLengthNestingRunControl control;
  control.Limits.StepsPerSecond = 50;
  return control;
}

// A hundred generated jobs in ten programs of ten, so that each stays short.
class LengthNestingValidity : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(LengthNestingValidity, GeneratedShopJobs) {
  for (std::uint32_t seed = GetParam(); seed < GetParam() + 10; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    test::TShopJobShape shape;
    shape.distinctLengths = 5 + static_cast<int>(seed % 20);
    shape.maxQuantity = 1 + static_cast<int>(seed % 8);
    shape.groups = 1 + static_cast<int>(seed % 3);
    shape.inventory = seed % 4 == 0;
    shape.intensity = 1 + static_cast<int>(seed % 5);
    const TLengthNestingJob job = test::GenerateShopJob(seed, shape);
    const TLengthNestingOutcome outcome = NestJobLengths(job, Budget());
    ASSERT_FALSE(outcome.Aborted) << outcome.AbortMessage;
    CheckResult(job, EncodeLengthNestResult(outcome.Result));
  }
}

INSTANTIATE_TEST_SUITE_P(HundredJobs, LengthNestingValidity, ::testing::Range(1u, 101u, 10u));

// Nest length over stock length of a W-shape result, both in sixteenths.
std::pair<std::int64_t, std::int64_t> NestAndStockLength(const TLengthNestingJob& job,
                                                         const TLengthNestingOutcome& outcome) {
  std::map<int, const TMaterialItem*> items;
  for (const auto& line : job.SortedLines[1]) items[line.ItemNumber] = &line.Item;
  std::int64_t nest = 0, stock = 0;
  for (const auto& type : outcome.Result.Types)
    for (const auto& group : type.Groups)
      for (const auto& p : group.Patterns) {
        stock += group.StockLengths[static_cast<std::size_t>(p.StockIndex - 1)];
        for (int item : p.ItemNumbers) nest += NestLengthOf(*items[item], job.Values.MillingClearance[1]);
      }
  return {nest, stock};
}

// Many lengths from three standard stocks: cut length by length, the short
// pieces went early and left long pieces alone on a stock (up to 7.7 % above
// the nest length); the plan is re-nested to within 2 % of it.
TEST(LengthNestingPlanPass, ManyLengthsEndNearTheirNestLength) {
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    test::TShopJobShape shape;
    shape.distinctLengths = 100;
    shape.maxQuantity = 10;
    const TLengthNestingJob job = test::GenerateShopJob(seed, shape);
    const TLengthNestingOutcome outcome = NestJobLengths(job, Budget());
    ASSERT_FALSE(outcome.Aborted) << outcome.AbortMessage;
    CheckResult(job, EncodeLengthNestResult(outcome.Result));
    const auto [nest, stock] = NestAndStockLength(job, outcome);
    EXPECT_LT(static_cast<double>(stock), 1.02 * static_cast<double>(nest));
  }
}

// A re-nested plan brings its own drops: one Stocks record for each stock
// cut with a drop, none left from the plan it replaced.
TEST(LengthNestingPlanPass, StocksRecordsFollowTheFinalPlan) {
  test::TShopJobShape shape;
  shape.distinctLengths = 20;
  shape.maxQuantity = 3;
  TLengthNestingJob job = test::GenerateShopJob(2, shape);
  job.Options.RemoveInHouseStocks = true;
  job.Options.InventoryAddBackMode = TInventoryAddBackMode::InHouseAndSupplierDrops;
  job.Options.MinDropLengthToAddBackInFeet = 0;
  const TLengthNestingOutcome outcome = NestJobLengths(job, Budget());
  ASSERT_FALSE(outcome.Aborted) << outcome.AbortMessage;
  std::multiset<int> drops, recorded;
  for (const auto& p : outcome.Result.Types.at(0).Groups.at(0).Patterns)
    if (p.Drop > 0) drops.insert(p.Drop);
  for (const auto& r : outcome.Stocks) {
    EXPECT_EQ(r.StockLengthUsed, 0) << "standard stock is not taken from the inventory";
    recorded.insert(r.DropLength);
  }
  EXPECT_FALSE(drops.empty());
  EXPECT_EQ(recorded, drops);
}

TEST(LengthNestingRepeatability, SameInputAndBudgetGiveTheSameResult) {
  test::TShopJobShape shape;
  shape.distinctLengths = 30;
  shape.maxQuantity = 10;
  shape.intensity = 5;
  const TLengthNestingJob job = test::GenerateShopJob(77, shape);
  const TLengthNestingOutcome first = NestJobLengths(job, Budget());
  const TLengthNestingOutcome second = NestJobLengths(job, Budget());
  EXPECT_EQ(EncodeLengthNestResult(first.Result), EncodeLengthNestResult(second.Result));
  EXPECT_EQ(first.Steps, second.Steps);
}

}  // namespace
}  // namespace kv
