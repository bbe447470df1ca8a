#pragma once
// The uninstaller's first stage, Remove: it finds the system it belongs to,
// checks that the folder can be written and that nobody runs the system,
// warns, and hands the removal to the second stage, Dravik, which it starts
// with the system folder as its one argument and does not wait for.
//
// Dravik runs from a copy in the user's private temporary folder, outside
// the system: a server of a share refuses to delete a program file while it
// runs, so a Dravik running inside the system folder would keep its own file
// and the folder. The system folder is the folder of Remove's own program
// file (a desktop entry's working folder is not reliable); the in-use test
// is the system's in-use lock, with the server's refusals where the lock
// stays on this computer (hold/system_in_use.h).
#include <string>

#include "platform/posix_process.h"
#include "uninstall/system_data_count.h"
#include "uninstall/system_removal.h"

namespace kv {

inline constexpr const char* kFirstStageProgramName = "Remove.Exe";
inline constexpr const char* kSecondStageProgramName = "Dravik.Exe";

// The folder of the program file, without a trailing "/".
std::string SystemLocationOfProgram(const std::string& runningProgram);

std::string SystemInUseMessage();
// The warning before the removal, for a system on a network drive or on a
// local one, then what this user's removal deletes (the shop's jobs and
// backups under the location, and the programs with them, or, for a
// member, the users' settings while the programs stay for the installer),
// ending in the question.
std::string RemovalWarning(bool remoteDrive, const std::string& location, const TSystemDataCount& data,
                           const TRemoverOfSystem& remover = {});
// Told instead of the question where the removal cannot tell who installed
// the system, so would remove nothing.
std::string NothingCanBeRemovedMessage(const std::string& location);
inline constexpr const char* kSecondStageNotStartedMessage =
    "The program that actually carries out the system removal could not be executed.";
inline constexpr const char* kSystemNotRemovedMessage = "The system has not been removed.";

enum class TRemovalCheck {
  Passed,
  NotWritable,
  InUse,
  // The in-use test could not be made: its error was shown.
  UseNotKnown,
};
bool RemovalMayGoOn(TRemovalCheck check);

// A removal or setup's installation at work on the system is told first
// (hold/system_removal_hold.h); then the write test of the folder (its own
// message on failure), then the in-use test (SystemInUseMessage on failure,
// or the error that kept it from being made).
TRemovalCheck CheckSystemMayBeRemoved(const std::string& location);

// Copies location/Dravik.Exe into the user's private temporary folder
// (GetUserTempFolder: this user's alone, never a link), under a name of its
// own first and then as Dravik.Exe, runnable by the user alone. Only a
// program safe to start is copied (start/program_to_start.h: of root or
// the system's installer, and no other user may change it), and the copy is
// made from the very file opened and judged, whatever its name names by
// then. Returns the copy's path; empty after an error message that names
// the files and the reason (a program of another user: its owner).
std::string CopySecondStageToTemporaryFolder(const std::string& location);

// Starts the copy with the location as its one argument, in the copy's
// folder: the file opened and found to be this user's alone (EPERM
// otherwise), whatever its name names by the time it runs. Returns 0, or the
// errno of the failed start (posix::ChildProcess::StartOwnProgram), after
// which the copy is deleted: nothing is left of a removal that did not start.
int StartSecondStage(const std::string& copy, const std::string& location, posix::ChildProcess& child);
// kSecondStageNotStartedMessage, then the copy and why it did not start.
std::string SecondStageNotStartedMessage(const std::string& copy, int error);

}  // namespace kv
