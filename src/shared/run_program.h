#pragma once
// Starting other programs. Parameters are a list, one element per argument:
// nothing is ever joined into a command line or given to a shell, so a
// parameter with blanks, quotes or ";" reaches the program as one argument.
#include <functional>
#include <string>
#include <vector>

namespace kv {

// The result of a launch that does not wait for the program to end.
inline constexpr int kProgramNotWaitedFor = -99;

// What a launcher needs of the caller's form: hiding it while the program
// runs, and showing it again.
struct RunProgramForm {
  std::function<void()> hide;
  std::function<void()> show;
};

// Starts programFile (a path, or a name found in PATH) with the parameters,
// in workingFolder (empty: the caller's current folder); elevate runs it as
// root through pkexec. With hideForm the form is hidden from the start until
// the launcher returns. Returns the program's exit code when waitForExit
// (128 + the signal number when a signal ended it), else
// kProgramNotWaitedFor; a wait cut short because the application is closing
// also gives kProgramNotWaitedFor. When the program cannot be started, an
// error dialog names it and KvError is raised with the system's error code.
int RunProgram(const std::string& programFile, const std::vector<std::string>& parameters,
               const std::string& workingFolder = {}, bool elevate = false, bool waitForExit = false,
               const RunProgramForm* form = nullptr, bool hideForm = false);
// The two launchers RunProgram chooses between: the second one elevates.
int RunProgramWithCreateProcess(const std::string& programFile, const std::vector<std::string>& parameters,
                                const std::string& workingFolder = {}, bool waitForExit = false,
                                const RunProgramForm* form = nullptr, bool hideForm = false);
int RunProgramWithShellExecute(const std::string& programFile, const std::vector<std::string>& parameters,
                               const std::string& workingFolder = {}, bool elevate = false,
                               bool waitForExit = false, const RunProgramForm* form = nullptr,
                               bool hideForm = false);

// The error dialog's text for a program a launcher could not start: the
// launcher's name (kCreateProcessName or kShellExecuteName), the system's
// error number and the program file.
inline constexpr char kCreateProcessName[] = "Create Process";
inline constexpr char kShellExecuteName[] = "ShellExecute";
std::string StartFailureMessage(const std::string& launcherName, int error, const std::string& programFile);

// While a launcher waits it calls the pump every 50 ms; the pump handles
// pending window events and returns false once the application is closing.
// The Qt application installs one; without it the launcher just waits.
void SetProgramWaitPump(std::function<bool()> pump);

}  // namespace kv
