#pragma once
// The faults of a sweep over every system call of a run: each call of each
// kind in turn failing once (EIO), failing from then on, reported done but
// not done, and (reads and writes) moving one byte only. The calls of a clean
// run are counted first; a kind with many calls is tried at evenly spread
// positions, so that a sweep stays short.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "support/open_descriptors.h"

namespace kv::test {

enum class FaultMode { FailOnce, FailFromThenOn, Pretend, Short };

struct CallFault {
  posix::Call call;
  FaultMode mode;
  int position;  // calls of the kind that pass first

  std::string Describe() const {
    static const char* const kModes[] = {"failing once", "failing from then on", "pretended", "short"};
    return "call kind " + std::to_string(static_cast<int>(call)) + " number " + std::to_string(position) +
           " " + kModes[static_cast<int>(mode)];
  }
  void InjectInto(posix::FaultInjector& injector) const {
    switch (mode) {
      case FaultMode::FailOnce:
        injector.Fail(call, EIO, 1, position);
        break;
      case FaultMode::FailFromThenOn:
        injector.Fail(call, EIO, 1 << 30, position);
        break;
      case FaultMode::Pretend:
        injector.Pretend(call, 1, position);
        break;
      case FaultMode::Short:
        injector.Shorten(call, 1, 1, position);
        break;
    }
  }
};

// Flushes to the disk are pretended in every run of a sweep (they only cost
// time here); the sweep's own fault, added first, comes before that rule.
inline void PretendFlushes(posix::FaultInjector& injector) { injector.Pretend(posix::Call::Sync, 1 << 30); }

// The faults for a run, from the calls its clean run makes; at most
// positionsPerKind positions of each kind.
inline std::vector<CallFault> CallFaultsOf(const std::function<void()>& cleanRun, int positionsPerKind = 3) {
  using posix::Call;
  const Call kinds[] = {
      Call::Open, Call::Read,          Call::Write,           Call::Seek,         Call::Truncate,
      Call::Sync, Call::Close,         Call::Status,          Call::Unlink,       Call::Rename,
      Call::Lock, Call::MakeDirectory, Call::RemoveDirectory, Call::ListDirectory};
  std::vector<int> counts;
  {
    posix::FaultInjector counter;
    PretendFlushes(counter);
    cleanRun();
    for (Call kind : kinds) counts.push_back(counter.Calls(kind));
  }
  std::vector<CallFault> faults;
  for (std::size_t k = 0; k < std::size(kinds); ++k) {
    const int count = counts[k];
    const int step = count > positionsPerKind ? (count + positionsPerKind - 1) / positionsPerKind : 1;
    for (int position = 0; position < count; position += step) {
      faults.push_back({kinds[k], FaultMode::FailOnce, position});
      faults.push_back({kinds[k], FaultMode::FailFromThenOn, position});
      // An open or a look reported done without being done has no answer to
      // give; a close lets its descriptor go whatever it reports.
      if (kinds[k] != Call::Open && kinds[k] != Call::Status && kinds[k] != Call::Read &&
          kinds[k] != Call::ListDirectory && kinds[k] != Call::Seek && kinds[k] != Call::Close)
        faults.push_back({kinds[k], FaultMode::Pretend, position});
      if (kinds[k] == Call::Read || kinds[k] == Call::Write)
        faults.push_back({kinds[k], FaultMode::Short, position});
    }
  }
  return faults;
}

// Runs run with the fault (and flushes pretended): true when it answered
// true, false when it answered false or raised the file layer's KvError.
// Whatever failed, the run leaves no descriptor of this process open.
inline bool SucceedsWith(const CallFault& fault, const std::function<bool()>& run) {
  const std::set<std::string> before = OpenDescriptors();
  bool succeeded = false;
  {
    posix::FaultInjector injector;
    fault.InjectInto(injector);
    PretendFlushes(injector);
    try {
      succeeded = run();
    } catch (const KvError&) {
    }
  }
  EXPECT_EQ(OpenDescriptors(), before) << fault.Describe() << ": a descriptor was left open";
  return succeeded;
}

// What a sweep found, for the report of its figures.
struct SweepFigures {
  int runs = 0;
  int reportedFailures = 0;
  int falseSuccesses = 0;  // success reported without the new state
  int leftovers = 0;       // something left behind after the next start or opening
  std::string Describe() const {
    return std::to_string(runs) + " runs, " + std::to_string(reportedFailures) + " failures reported, " +
           std::to_string(falseSuccesses) + " false successes, " + std::to_string(leftovers) + " leftovers";
  }
};

}  // namespace kv::test
