// The last pass over a group's plan from standard stock lengths: the
// patterns NestGroup cut are handed to the plan improvement as stocks of
// pieces, and a plan of less total stock length takes their place in the
// output, with its own Stocks records. Inventory stocks are left to the
// limited-stock optimisation, whose counts this pass does not weigh.
#include <map>

#include "nesting/cut_plan_improvement.h"
#include "nesting/length_group_nester.h"

namespace kv {

void LengthGroupNester::ImproveCutPlan() {
  const auto source = settings_.Options.InventorySource;
  const bool standard =
      source == TInventorySource::StandardStocks ||
      (source == TInventorySource::InHouseInventoryThenStandardStocks && settings_.Pass == 2);
  if (!standard || meter_.Aborted() || out_.NonNestableOverflow || activeStocks_ <= 0) return;
  const int offset = settings_.Pass == 2 ? settings_.PrimaryCount : 0;

  std::map<int, int> nestLengthOfItem;
  std::int64_t pieces = 0;
  for (const auto& e : entries_) {
    const auto [at, added] = nestLengthOfItem.emplace(e.ItemNumber, e.NestLength);
    if (!added && at->second != e.NestLength) return;  // one item number, two lengths: leave the plan alone
  }
  std::vector<TCutStock> plan;
  std::vector<int> usedBefore(static_cast<std::size_t>(activeStocks_), 0);
  for (const auto& [length, patterns] : out_.PatternsByStockLength) {
    const auto start = planPatternsStart_.find(length);
    for (std::size_t i = start == planPatternsStart_.end() ? 0 : start->second; i < patterns.size(); ++i) {
      TCutStock stock;
      stock.StockIndex = patterns[i].StockIndex - 1 - offset;
      if (stock.StockIndex < 0 || stock.StockIndex >= activeStocks_) return;
      for (int item : patterns[i].ItemNumbers) {
        const auto it = nestLengthOfItem.find(item);
        if (it == nestLengthOfItem.end()) return;
        stock.Pieces.push_back({it->second, item});
      }
      pieces += static_cast<std::int64_t>(stock.Pieces.size());
      ++usedBefore[static_cast<std::size_t>(stock.StockIndex)];
      plan.push_back(std::move(stock));
    }
  }
  if (plan.size() < 2) return;

  TCutPlanRules rules;
  for (int k = 0; k < activeStocks_; ++k)
    rules.StockLengths.push_back(stocks_[static_cast<std::size_t>(k)].Length);
  rules.Kerf = settings_.Kerf;
  rules.SafetyBuffer = settings_.SafetyBuffer;
  rules.StepBudget = OptimisationStepBudget(pieces, settings_.IntensityLevel);
  rules.SecondsBudget = 60.0 + (settings_.IntensityLevel - 1) * 22.0;
  if (!kv::ImproveCutPlan(plan, rules, meter_) || meter_.Aborted()) return;

  // The supply of each length still holds the new plan.
  std::vector<int> usedAfter(static_cast<std::size_t>(activeStocks_), 0);
  for (const auto& s : plan) ++usedAfter[static_cast<std::size_t>(s.StockIndex)];
  for (std::size_t k = 0; k < usedAfter.size(); ++k)
    if (usedAfter[k] > stocks_[k].Quantity + usedBefore[k]) return;

  for (auto& [length, patterns] : out_.PatternsByStockLength) {
    const auto start = planPatternsStart_.find(length);
    patterns.resize(start == planPatternsStart_.end() ? 0 : start->second);
  }
  out_.Stocks.resize(planStocksStart_);
  for (std::size_t k = 0; k < usedAfter.size(); ++k) stocks_[k].Quantity += usedBefore[k] - usedAfter[k];
  std::stable_sort(plan.begin(), plan.end(),
                   [](const TCutStock& a, const TCutStock& b) { return a.StockIndex < b.StockIndex; });
  for (const auto& s : plan) {
    std::vector<int> items;
    std::int64_t sum = 0;
    for (const auto& p : s.Pieces) {
      items.push_back(p.Item);
      sum += p.Length;
    }
    const int usable = UsableLength(s.StockIndex);
    const int used = static_cast<int>(
        std::min<std::int64_t>(sum + static_cast<std::int64_t>(items.size()) * settings_.Kerf, usable));
    PlacePattern(s.StockIndex, items, used, stocks_[static_cast<std::size_t>(s.StockIndex)].Length - used);
  }
}

}  // namespace kv
