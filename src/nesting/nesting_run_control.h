#pragma once
// What a nesting engine is handed besides its data: where to report
// progress, the flag that aborts it, the clock it measures its time budgets
// with, and, for runs that must give the same answer every time, a work
// budget counted in search steps instead of seconds.
//
// With WorkStepsPerSecond above 0 every time budget of an engine ("T
// seconds") becomes T x WorkStepsPerSecond search steps and the clock is not
// read at all: the result depends only on the input. With 0 the budgets are
// seconds of the clock, as users run a nest.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>

#include "shared/clock.h"

namespace kv {

struct NestingProgress {
  int MaterialType = 0;
  // Pieces of the material type dealt with (nested, left over or not
  // nestable) and in all.
  int PiecesDone = 0;
  int PiecesTotal = 0;
  // Pieces of the group being nested.
  int GroupPieces = 0;
  // Search steps of the whole run so far.
  std::int64_t RunSteps = 0;
  // How much of the group's budget is spent, in thousandths: the gauge moves
  // on through a group's search by this share of its pieces. It never falls
  // within a group, time added to the budget included.
  int GroupBudgetPermille = 0;
};

// The pieces of the type the gauge shows: those dealt with, and of the
// group being searched the share of its budget spent.
inline int PiecesShownOnGauge(const NestingProgress& p) {
  return p.PiecesDone +
         static_cast<int>(static_cast<std::int64_t>(p.GroupPieces) * p.GroupBudgetPermille / 1000);
}

using NestingProgressCallback = std::function<void(const NestingProgress&)>;

struct NestingRunControl {
  // Called from the engine's own thread; may be empty.
  NestingProgressCallback Progress;
  // Set by another thread to stop the run; may be null.
  const std::atomic<bool>* Abort = nullptr;
  // The clock of the time budgets; null means CurrentClock().
  Clock* TimeSource = nullptr;
  // Search steps per second of budget; 0 measures budgets in real time.
  std::int64_t WorkStepsPerSecond = 0;
  // Called from the engine's own thread right before it deletes or writes
  // the job's result; may be empty. It may wait (for the open job's hold to
  // be asked on the GUI thread) and raises where nothing may be written. An
  // abort set meanwhile still stops the write.
  std::function<void()> BeforeWritingResult;

  bool Aborted() const { return Abort != nullptr && Abort->load(std::memory_order_relaxed); }
};

// The elapsed time of one budget, in milliseconds of the clock or in steps
// turned into milliseconds. Steps are counted by whoever owns the counter.
class NestingStopwatch {
 public:
  NestingStopwatch(const NestingRunControl& control, const std::int64_t& stepCounter)
      : control_(control), steps_(stepCounter) {
    Restart();
  }
  void Restart() {
    startSteps_ = steps_;
    startMs_ = control_.WorkStepsPerSecond > 0 ? 0 : Source().SteadyMilliseconds();
  }
  std::int64_t ElapsedMilliseconds() const {
    if (control_.WorkStepsPerSecond > 0) return (steps_ - startSteps_) * 1000 / control_.WorkStepsPerSecond;
    return Source().SteadyMilliseconds() - startMs_;
  }
  bool MillisecondsPassed(std::int64_t milliseconds) const { return ElapsedMilliseconds() >= milliseconds; }

 private:
  Clock& Source() const { return control_.TimeSource != nullptr ? *control_.TimeSource : CurrentClock(); }

  const NestingRunControl& control_;
  const std::int64_t& steps_;
  std::int64_t startSteps_ = 0;
  std::int64_t startMs_ = 0;
};

// A budget that several searches spend from, one after another: the time
// (or the steps) of a whole group. Whoever counts a step asks Spent() after
// it, so the budget is never overrun by more than one step.
class NestingBudget {
 public:
  NestingBudget(const NestingRunControl& control, const std::int64_t& stepCounter, std::int64_t milliseconds)
      : watch_(control, stepCounter), total_(milliseconds) {}
  std::int64_t TotalMilliseconds() const { return total_; }
  // More time for the searches still to come. The share spent goes on from
  // where it stands, through what is left of the old time and the new, so
  // that a gauge following it never steps back.
  void Extend(std::int64_t milliseconds) {
    permilleAtExtension_ = SpentPermille();
    elapsedAtExtension_ = watch_.ElapsedMilliseconds();
    total_ += milliseconds;
  }
  std::int64_t LeftMilliseconds() const {
    return std::max<std::int64_t>(0, total_ - watch_.ElapsedMilliseconds());
  }
  bool Spent() const { return watch_.MillisecondsPassed(total_); }
  // 0 at the start, 1000 once the budget is spent; it never falls.
  int SpentPermille() const {
    const std::int64_t span = total_ - elapsedAtExtension_;
    if (span <= 0) return 1000;
    const std::int64_t spent =
        std::clamp<std::int64_t>(watch_.ElapsedMilliseconds() - elapsedAtExtension_, 0, span);
    return permilleAtExtension_ + static_cast<int>((1000 - permilleAtExtension_) * spent / span);
  }

 private:
  NestingStopwatch watch_;
  std::int64_t total_;
  int permilleAtExtension_ = 0;
  std::int64_t elapsedAtExtension_ = 0;
};

}  // namespace kv
