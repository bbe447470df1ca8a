#include "launcher/main_program_launch.h"

#include <cerrno>
#include <system_error>

#include "files/opened_folder.h"
#include "hold/program_mutex.h"
#include "shared/clock.h"
#include "shared/kv_error.h"
#include "start/program_to_start.h"

namespace kv {

bool TMainProgramLaunch::Start(const TLaunchPlan& plan) {
  plan_ = plan;
  refusal_.clear();
  startError_ = 0;
  try {
    // The system folder is the group's (its members replace the shared
    // files at its root by renaming), so what counts is what is opened
    // beneath it; a local copy lies in the user's own private folder.
    const OpenedFolder base(plan.BaseFolder);
    const TProgramOwners owners =
        plan.BaseFolder == plan.SystemFolder ? SystemProgramOwners(base) : OwnProgramOwners();
    TProgramToStart program;
    try {
      program = OpenProgramToStartWithRetries(base, plan.Program, owners, false);
    } catch (const KvInOutError& e) {
      // A program that could not be opened: told as every failed start is.
      startError_ = e.ErrorCode() != 0 ? e.ErrorCode() : EIO;
    }
    refusal_ = program.Refusal();
    if (program.Safe())
      startError_ = child_.StartOpenedProgram(program.Descriptor(), plan.ProgramPath(), plan.Arguments(),
                                              plan.SystemFolder);
    else if (!refusal_.empty())
      startError_ = program.Error();
  } catch (const KvError& e) {
    // A look that failed: nothing is started, and the user is told why.
    refusal_ = e.what();
    startError_ = e.ErrorCode() != 0 ? e.ErrorCode() : EIO;
  }
  if (startError_ != 0) {
    state_ = TLaunchState::NotStarted;
    return false;
  }
  state_ = TLaunchState::Waiting;
  startedAt_ = CurrentClock().SteadyMilliseconds();
  return true;
}

TLaunchState TMainProgramLaunch::Poll() {
  if (state_ != TLaunchState::Waiting) return state_;
  // The mutex first: a program that signalled and ended at once has run.
  if (NamedProgramMutexExists(plan_.MutexName)) {
    state_ = TLaunchState::Signalled;
  } else if (child_.WaitForExit(0)) {
    // It may have signalled in between.
    state_ = NamedProgramMutexExists(plan_.MutexName) ? TLaunchState::Signalled : TLaunchState::ChildEnded;
  } else if (CurrentClock().SteadyMilliseconds() - startedAt_ >= kLauncherWaitLimitMilliseconds) {
    state_ = TLaunchState::TimedOut;
  }
  return state_;
}

std::string LaunchFailedMessage(const TLaunchPlan& plan) {
  return "The program at " + plan.ProgramPath() + " could not be launched.";
}

std::string EndedBeforeSignalMessage(const TLaunchPlan& plan, int exitCode, int waitError) {
  const std::string ended = "The program at " + plan.ProgramPath() + " ended before it had started";
  if (waitError != 0)
    return ended + "; how it ended could not be read (" + std::generic_category().message(waitError) + ").";
  return ended + " (exit code " + std::to_string(exitCode) + ").";
}

}  // namespace kv
