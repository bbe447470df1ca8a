#pragma once
// The checks the main program makes before it builds anything: a supported
// operating system, a program folder and data root taken from the command
// line, both holding a complete system of the current version, and both
// writable. Before the system's files are looked at, a removal of the system
// or setup's installation over it (their marks, system_removal_hold.h) is
// told as such. Every refusal is explained to the user, followed by the notice
// that the program will shut down.
#include <string>
#include <vector>

namespace kv {

// Set by PerformStartupChecks (or SetProgramFolder, start-up only) and read
// for the rest of the run. The data root the checks find goes to the
// caller, which hands it to the open job.
extern const std::string& ProgramFolder;
void SetProgramFolder(std::string folder);
// The launcher asked for the background copy of program files; the main
// window starts it once, after the first job is opened, and clears this.
extern bool BackgroundCopyRequested;

// Linux with a kernel of at least 3.15 (open-file-description locks). With
// showMessage, a refusal shows why.
bool OperatingSystemIsSupported(bool showMessage);

// The program folder must be an absolute path below the root whose first
// name begins with a letter or a digit.
bool ProgramFolderPassesLocationTest(const std::string& folder);
std::string LocationMessage(const std::string& programFolder);
std::string ProgramFolderComponentsMessage(const std::string& programFolder);
std::string DataFolderComponentsMessage(const std::string& dataRoot, const std::string& programFolder);
inline constexpr const char* kShutDownNotice = "The program will now be shut down.";
inline constexpr const char* kDoBackgroundCopyArgument = "DoBackgroundCopy";

// The folder the program runs from: the parent of the running program's
// folder (the programs lie in subfolders of the system folder).
std::string DefaultProgramFolder(const std::string& runningProgram);

// arguments are the command-line arguments after the program's own name:
// the mutex name, the program folder, the data root and "DoBackgroundCopy"
// (or anything else), each optional from the end. Sets ProgramFolder and
// BackgroundCopyRequested, and dataRoot to the data root it checked (empty
// when the checks stop before it). Returns true when the program must shut
// down.
bool PerformStartupChecks(const std::vector<std::string>& arguments, const std::string& runningProgram,
                          std::string& dataRoot);
bool PerformStartupChecks(const std::vector<std::string>& arguments, std::string& dataRoot);

}  // namespace kv
