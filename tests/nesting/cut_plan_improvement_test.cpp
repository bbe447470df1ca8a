/*
 * Exercises ImproveCutPlan, which reworks a plan of stocks and pieces in place and returns whether
 * the total stock length fell. Each test builds a plan and its rules, keeps an untouched copy,
 * runs the call with a fresh meter and compares the result with that copy. Fixed cases pin known
 * totals, plans that cannot get shorter, and runs stopped by their budget or an abort. Seeded
 * random plans then check validity and repeatability.
 */
#include "nesting/cut_plan_improvement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace kv {
namespace {

NestWorkMeter Meter(std::function<bool()> abort = {}) {
  return NestWorkMeter(TNestWorkLimits{}, std::move(abort));
}

// The seconds budget is far longer than a test run, so elapsed time should not decide where a
// search stops, and repeated runs can be compared.
TCutPlanRules Rules(std::vector<int> lengths, int kerf = 0, int buffer = 0) {
  TCutPlanRules rules;
  rules.StockLengths = std::move(lengths);
  rules.Kerf = kerf;
  rules.SafetyBuffer = buffer;
  rules.StepBudget = 1000000;
  rules.SecondsBudget = 1e9;
  return rules;
}

// Stocks of pieces given by length; item numbers count up from 1.
std::vector<TCutStock> Plan(std::initializer_list<std::pair<int, std::vector<int>>> stocks) {
  std::vector<TCutStock> plan;
  // Declared outside the loop so that numbering runs on across stocks: {70}, {30, 30} gives items
  // 1, 2 and 3. Pieces of equal length therefore stay distinguishable in PiecesOf.
  int item = 0;
  for (const auto& [index, lengths] : stocks) {
    TCutStock s{index, {}};
    for (int length : lengths) s.Pieces.push_back({length, ++item});
    plan.push_back(s);
  }
  return plan;
}

// Sorting by item discards which stock a piece lies in and its place there, so two plans compare
// equal when they cut the same pieces. Duplicates are kept, so a piece lost or cut twice shows up
// as a difference.
std::vector<std::pair<int, int>> PiecesOf(const std::vector<TCutStock>& plan) {
  std::vector<std::pair<int, int>> pieces;
  for (const auto& s : plan)
    for (const auto& p : s.Pieces) pieces.push_back({p.Item, p.Length});
  std::sort(pieces.begin(), pieces.end());
  return pieces;
}

// Every piece once, each stock a listed length holding its pieces and kerfs
// within the length less the safety buffer, pieces longest first.
void ExpectValid(const std::vector<TCutStock>& before, const std::vector<TCutStock>& after,
                 const TCutPlanRules& rules) {
  EXPECT_EQ(PiecesOf(after), PiecesOf(before));
  for (const auto& s : after) {
    // These bounds must be asserted before the index is used below; a failed ASSERT leaves this
    // helper at once, though not the test that called it.
    ASSERT_GE(s.StockIndex, 0);
    ASSERT_LT(s.StockIndex, static_cast<int>(rules.StockLengths.size()));
    ASSERT_FALSE(s.Pieces.empty());
    // Starts one kerf below zero because n pieces need only n - 1 kerfs between them. With kerf 1,
    // pieces 49 and 48 use -1 + 50 + 49 = 98, which just fits a stock of 100 with a buffer of 2.
    std::int64_t used = -rules.Kerf;
    for (const auto& p : s.Pieces) used += p.Length + rules.Kerf;
    EXPECT_LE(used, rules.StockLengths[static_cast<std::size_t>(s.StockIndex)] - rules.SafetyBuffer);
    EXPECT_TRUE(std::is_sorted(s.Pieces.begin(), s.Pieces.end(),
                               [](const TCutPiece& a, const TCutPiece& b) { return a.Length > b.Length; }));
  }
}

TEST(CutPlanImprovement, ReNestsIntoLessStockLength) {
  struct Case {
    const char* name;
    std::vector<int> lengths;
    int kerf, buffer;
    std::vector<TCutStock> plan;
    std::int64_t total;  // the least total stock length of these pieces
  };
  // Each plan starts above its total. The first uses three stocks of 100 and ends at 200, as 70 +
  // 30 fills a stock twice; the last goes from four stocks of 60, 240 in all, to two of 100
  // holding 55 + 45 and 52 + 48.
  const Case cases[] = {
      {"fillers spent on one stock, long pieces alone",
       {100},
       0,
       0,
       Plan({{0, {70}}, {0, {70}}, {0, {30, 30}}}),
       200},
      {"a stock whose pieces a shorter length holds", {100, 200}, 0, 0, Plan({{1, {90}}, {0, {60}}}), 200},
      {"two halves meet with their kerf inside the buffer", {100}, 1, 2, Plan({{0, {49}}, {0, {48}}}), 100},
      {"long pieces with the short ones of a full stock",
       {100, 150},
       0,
       0,
       Plan({{1, {50, 50, 25, 25}}, {0, {75}}, {0, {75}}}),
       300},
      {"the longer stock pairs what the shorter cannot",
       {60, 100},
       0,
       0,
       Plan({{0, {55}}, {0, {45}}, {0, {52}}, {0, {48}}}),
       200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TCutPlanRules rules = Rules(c.lengths, c.kerf, c.buffer);
    std::vector<TCutStock> plan = c.plan;
    NestWorkMeter meter = Meter();
    EXPECT_TRUE(ImproveCutPlan(plan, rules, meter));
    EXPECT_EQ(PlanStockLength(plan, rules.StockLengths), c.total);
    ExpectValid(c.plan, plan, rules);
  }
}

TEST(CutPlanImprovement, KeepsAPlanItCannotBeat) {
  // The first plan fills both stocks exactly, the second has a single piece on the only length,
  // and in the third 51 + 51 = 102 exceeds 100.
  const std::vector<std::vector<TCutStock>> plans = {
      Plan({{0, {70, 30}}, {0, {70, 30}}}), Plan({{0, {60}}}),
      Plan({{0, {51}}, {0, {51}}}),  // no two fit one stock
  };
  for (const auto& original : plans) {
    std::vector<TCutStock> plan = original;
    NestWorkMeter meter = Meter();
    EXPECT_FALSE(ImproveCutPlan(plan, Rules({100}), meter));
    EXPECT_EQ(PiecesOf(plan), PiecesOf(original));
    // PiecesOf ignores stocks, so their number is checked separately.
    EXPECT_EQ(plan.size(), original.size());
  }
}

TEST(CutPlanImprovement, NoBudgetOrAnAbortLeavesThePlan) {
  const std::vector<TCutStock> original = Plan({{0, {70}}, {0, {70}}, {0, {30, 30}}});
  TCutPlanRules rules = Rules({100});
  // The same plan drops from 300 to 200 when given a budget, so an unchanged 300 here comes from
  // the budget alone.
  rules.StepBudget = 0;
  std::vector<TCutStock> plan = original;
  NestWorkMeter meter = Meter();
  EXPECT_FALSE(ImproveCutPlan(plan, rules, meter));
  EXPECT_EQ(PlanStockLength(plan, rules.StockLengths), 300);

  // Restores the full step budget, leaving the abort as the only thing that can stop this second
  // run.
  rules = Rules({100});
  NestWorkMeter aborting = Meter([] { return true; });
  EXPECT_FALSE(ImproveCutPlan(plan, rules, aborting));
  EXPECT_EQ(PlanStockLength(plan, rules.StockLengths), 300);
}

// Random plans of one piece per stock: every result is a valid plan of no
// more stock length, and the same input gives the same plan.
TEST(CutPlanImprovement, RandomPlansStayValidAndRepeat) {
  // A fixed seed gives the same sequence on every run, so a round number reported by SCOPED_TRACE
  // can be reproduced.
  std::mt19937 random(11);
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    const int kerf = static_cast<int>(random() % 3), buffer = static_cast<int>(random() % 5);
    std::vector<int> lengths = {200 + static_cast<int>(random() % 100)};
    // Each added length is 50 to 249 longer than the one before, which keeps the list ascending
    // with the longest stock last.
    if (random() % 2) lengths.push_back(lengths.back() + 50 + static_cast<int>(random() % 200));
    if (random() % 2) lengths.push_back(lengths.back() + 50 + static_cast<int>(random() % 200));
    const TCutPlanRules rules = Rules(lengths, kerf, buffer);
    std::vector<TCutStock> original;
    const int pieces = 2 + static_cast<int>(random() % 40);
    for (int i = 0; i < pieces; ++i) {
      // Lengths run from 1 to the shortest stock less the buffer, so any piece fits any stock on
      // its own. The modulus stays positive, being at least 200 - 4 = 196.
      const int length = 1 + static_cast<int>(random() % static_cast<unsigned>(lengths.front() - buffer));
      // Every piece starts alone on the longest stock, which usually leaves plenty to gain.
      original.push_back({static_cast<int>(lengths.size()) - 1, {{length, i + 1}}});
    }
    std::vector<TCutStock> plan = original, again = original;
    NestWorkMeter meter = Meter(), meter2 = Meter();
    const bool improved = ImproveCutPlan(plan, rules, meter);
    ImproveCutPlan(again, rules, meter2);
    ExpectValid(original, plan, rules);
    const auto before = PlanStockLength(original, rules.StockLengths);
    const auto after = PlanStockLength(plan, rules.StockLengths);
    // The return value must mean strictly shorter: a result of equal length has to report false.
    EXPECT_EQ(improved, after < before);
    EXPECT_LE(after, before);
    // Sizes must match before the loop indexes both plans by the same position.
    ASSERT_EQ(again.size(), plan.size());
    for (std::size_t i = 0; i < plan.size(); ++i) {
      EXPECT_EQ(again[i].StockIndex, plan[i].StockIndex);
      EXPECT_EQ(again[i].Pieces.size(), plan[i].Pieces.size());
    }
  }
}

}  // namespace
}  // namespace kv
