#pragma once
// The launcher's start of the main program and its wait for the program's
// signal. The main program signals that it runs by creating the mutex named
// on its command line (hold/program_mutex.h). The launcher looks for it
// and, at each look, also at the child itself: a child that ends before it
// signalled is reported, and a child that neither signals nor ends within
// the time limit is left to run while the launcher gives up waiting. So the
// launcher never waits forever.
#include <cstdint>
#include <string>

#include "launcher/launch_plan.h"
#include "platform/posix_process.h"

namespace kv {

// Between two looks.
inline constexpr int kLauncherPollMilliseconds = 333;
// The longest the launcher waits for the signal.
inline constexpr std::int64_t kLauncherWaitLimitMilliseconds = 120'000;

enum class TLaunchState { NotStarted, Waiting, Signalled, ChildEnded, TimedOut };

class TMainProgramLaunch {
 public:
  // Starts the plan's program with its arguments in the system folder (no
  // shell), only when it is safe to (start/program_to_start.h): of root or
  // the system's installer, or in the user's own local copy of the user's or
  // root's, and no other user may change it or a folder on its way below
  // the folder it starts from; what starts is the file judged, through its
  // descriptor. False when it was not started; StartError() says why, and
  // Refusal() tells a program judged unsafe to the user.
  bool Start(const TLaunchPlan& plan);
  // One look at the mutex and the child; the time comes from the clock in
  // effect (shared/clock.h).
  TLaunchState Poll();
  TLaunchState State() const { return state_; }
  int StartError() const { return startError_; }
  // Why the program was judged unsafe to start, naming it and its owner;
  // empty otherwise.
  const std::string& Refusal() const { return refusal_; }
  int ChildExitCode() const { return child_.ExitCode(); }
  // 0, or why the child's end could not be read (its exit code is then none).
  int ChildWaitError() const { return child_.WaitError(); }
  const TLaunchPlan& Plan() const { return plan_; }

 private:
  TLaunchPlan plan_;
  posix::ChildProcess child_;
  TLaunchState state_ = TLaunchState::NotStarted;
  int startError_ = 0;
  std::string refusal_;
  std::int64_t startedAt_ = 0;
};

// "The program at " + path + " could not be launched."
std::string LaunchFailedMessage(const TLaunchPlan& plan);
// The report of a program that ended before it signalled: its exit code, or
// the errno of a wait that could not read it.
std::string EndedBeforeSignalMessage(const TLaunchPlan& plan, int exitCode, int waitError = 0);

}  // namespace kv
