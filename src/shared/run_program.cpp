/*
 * Starts another program, raised to root through pkexec when asked, and optionally waits for its
 * exit code. The public forms all end in Launch, which hides the caller's form, starts the child,
 * and waits in short steps so that an installed pump can run in between. A failed start is both
 * shown to the user and thrown. The pump is shared by all threads and guarded by a mutex.
 */
#include "shared/run_program.h"

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/posix_environment.h"
#include "platform/posix_process.h"
#include "shared/kv_error.h"
#include "shared/scope_exit.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"

namespace kv {
namespace {

// The longest single wait for the child between two calls of the pump.
constexpr int kWaitStepMs = 50;

std::mutex pumpMutex;
std::function<bool()> installedPump;

// Returns a copy, so the mutex is free while the pump runs and a pump may itself call
// SetProgramWaitPump without a deadlock.
std::function<bool()> CurrentPump() {
  std::lock_guard lock(pumpMutex);
  return installedPump;
}

[[noreturn]] void ReportStartFailure(const std::string& launcherName, int error,
                                     const std::string& programFile) {
  // Shown before the throw, so a hidden form comes back only after this call has returned and the
  // stack unwinds.
  ShowErrorMessage(StartFailureMessage(launcherName, error, programFile));
  throw KvError("System Error.  Code: " + std::to_string(error) + "." + LineBreak +
                    std::generic_category().message(error),
                error);
}

int Launch(const std::string& launcherName, const std::string& programFile,
           const std::vector<std::string>& parameters, const std::string& workingFolder, bool elevate,
           bool waitForExit, const RunProgramForm* form, bool hideForm) {
  // The caller's form shows again on every way out of the launcher.
  const RunProgramForm* hidden = hideForm ? form : nullptr;
  if (hidden && hidden->hide) hidden->hide();
  // Set up after hide has run, so a hide that throws is not followed by show. form must stay valid
  // until Launch returns.
  const ScopeExit showAgain([hidden] {
    if (hidden && hidden->show) hidden->show();
  });

  std::string program = programFile;
  std::vector<std::string> arguments = parameters;
  // A process that is already root starts the program directly, without pkexec.
  if (elevate && !posix::EffectiveUserIsRoot()) {
    // pkexec runs only absolute paths, and looks nothing up itself.
    std::string resolved = posix::FindExecutable(programFile);
    if (resolved.empty()) ReportStartFailure(launcherName, ENOENT, programFile);
    // A relative result is completed from this process's current folder, not from workingFolder.
    resolved = std::filesystem::absolute(resolved).lexically_normal().string();
    // The program becomes pkexec's first argument: "tool" with "-a" runs as pkexec "/usr/bin/tool"
    // "-a", if it was found there.
    arguments.insert(arguments.begin(), resolved);
    program = posix::FindExecutable("pkexec");
    if (program.empty()) ReportStartFailure(launcherName, ENOENT, programFile);
  }

  posix::ChildProcess child;
  const int error = child.Start(program, arguments, workingFolder);
  if (error != 0) ReportStartFailure(launcherName, error, programFile);
  if (!waitForExit) return kProgramNotWaitedFor;

  const std::function<bool()> pump = CurrentPump();
  while (!child.WaitForExit(kWaitStepMs)) {
    // A pump that returns false ends the wait, not necessarily the program; the caller gets the
    // same value as when no wait was asked for. The pump was copied once, so one installed during
    // the wait takes effect at the next launch.
    if (pump && !pump()) return kProgramNotWaitedFor;
  }
  // Looked at before the exit code, so a wait that failed is raised instead of passing for a
  // result of the program.
  if (const int error = child.WaitError(); error != 0)
    throw KvError(launcherName + " could not learn how the following application ended: " + programFile +
                      "." + LineBreak + std::generic_category().message(error),
                  error);
  return child.ExitCode();
}

}  // namespace

std::string StartFailureMessage(const std::string& launcherName, int error, const std::string& programFile) {
  return launcherName + " encountered the following error: " + std::to_string(error) + "." + DoubleLineBreak +
         "This occurred when trying to invoke the following application: " + programFile + ".";
}

int RunProgram(const std::string& programFile, const std::vector<std::string>& parameters,
               const std::string& workingFolder, bool elevate, bool waitForExit, const RunProgramForm* form,
               bool hideForm) {
  // The choice also sets the launcher name that error messages carry. With elevate false, both
  // launchers start the program in the same way.
  if (elevate) {
    return RunProgramWithShellExecute(programFile, parameters, workingFolder, elevate, waitForExit, form,
                                      hideForm);
  }
  return RunProgramWithCreateProcess(programFile, parameters, workingFolder, waitForExit, form, hideForm);
}

int RunProgramWithCreateProcess(const std::string& programFile, const std::vector<std::string>& parameters,
                                const std::string& workingFolder, bool waitForExit,
                                const RunProgramForm* form, bool hideForm) {
  return Launch(kCreateProcessName, programFile, parameters, workingFolder, false, waitForExit, form,
                hideForm);
}

int RunProgramWithShellExecute(const std::string& programFile, const std::vector<std::string>& parameters,
                               const std::string& workingFolder, bool elevate, bool waitForExit,
                               const RunProgramForm* form, bool hideForm) {
  return Launch(kShellExecuteName, programFile, parameters, workingFolder, elevate, waitForExit, form,
                hideForm);
}

void SetProgramWaitPump(std::function<bool()> pump) {
  // An empty function removes the pump; waits then go on until the program ends.
  std::lock_guard lock(pumpMutex);
  installedPump = std::move(pump);
}

}  // namespace kv
