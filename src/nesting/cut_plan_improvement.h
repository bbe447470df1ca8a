#pragma once
// A last look at a group's finished cutting plan from unlimited (standard)
// stock lengths. The stock choice cuts its best patterns one length at a
// time and spends the short filler pieces early, so the last stocks of a
// group often hold one long piece each. This pass re-nests the plan and
// keeps a new one only when its total stock length is smaller:
// - the whole plan again, best fit decreasing into stocks of each offered
//   length in turn, every stock then cut from the shortest length that
//   holds its pieces;
// - then, repeatedly, the pieces of the worst-yield stocks together with
//   those of a few others, re-nested with the best combination for each
//   stock length (longest piece forced, the length of best yield kept).
// Every stock of a plan holds its pieces with their kerfs within the stock
// length less the safety buffer, and only listed lengths are used.
//
// Work is counted on the nest's meter: the pass stops on its own step
// budget, on its time limit and on abort, keeping the best plan found so
// far (each plan kept is complete), so the same input and budget give the
// same plan on any machine.
#include <cstdint>
#include <vector>

#include "nesting/nest_work_meter.h"

namespace kv {

struct TCutPiece {
  int Length = 0;  // nest length, sixteenths
  int Item = 0;    // item number
};

struct TCutStock {
  int StockIndex = 0;             // 0-based in the list of lengths
  std::vector<TCutPiece> Pieces;  // longest first
};

struct TCutPlanRules {
  std::vector<int> StockLengths;  // ascending, each in unlimited supply
  int Kerf = 0;
  int SafetyBuffer = 0;
  std::int64_t StepBudget = 0;  // search steps the pass may spend
  double SecondsBudget = 0;     // time limit on the meter's scale
};

// Total stock length of a plan.
std::int64_t PlanStockLength(const std::vector<TCutStock>& plan, const std::vector<int>& stockLengths);

// True when the plan was replaced by one of smaller total stock length.
bool ImproveCutPlan(std::vector<TCutStock>& plan, const TCutPlanRules& rules, NestWorkMeter& meter);

}  // namespace kv
