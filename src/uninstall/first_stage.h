#pragma once
// The uninstaller's first stage, Remove: it finds the system it belongs to,
// checks that the folder can be written and that nobody runs the system,
// warns, and hands the removal to the second stage, Dravik, which it starts
// with the system folder as its one argument and does not wait for.
//
// Linux needs no copy of the second stage outside the system: a running
// program's file can be deleted, so Dravik runs from the system folder and
// removes itself with the rest. The system folder is the folder of Remove's
// own program file (a desktop entry's working folder is not reliable); the
// in-use test is the system's in-use lock (shared/system_in_use.h).
#include <string>

#include "uninstall/system_data_count.h"

namespace kv {

inline constexpr const char* kFirstStageProgramName = "Remove.Exe";
inline constexpr const char* kSecondStageProgramName = "Dravik.Exe";

// The folder of the program file, without a trailing "/".
std::string SystemLocationOfProgram(const std::string& runningProgram);

std::string SystemInUseMessage();
// The warning before the removal, for a system on a network drive or on a
// local one, then what is deleted with it (the shop's jobs and backups
// under the location), ending in the question.
std::string RemovalWarning(bool remoteDrive, const std::string& location, const TSystemDataCount& data);
inline constexpr const char* kSecondStageNotStartedMessage =
    "The program that actually carries out the system removal could not be executed.";
inline constexpr const char* kSystemNotRemovedMessage = "The system has not been removed.";

enum class TRemovalCheck { Passed, NotWritable, InUse };

// The write test of the folder (its own message on failure), then the in-use
// test (SystemInUseMessage on failure).
TRemovalCheck CheckSystemMayBeRemoved(const std::string& location);

// Starts location/Dravik.Exe with the location as its one argument, in the
// user's home folder (never inside the folder it removes). Returns 0, or the
// errno of the failed start.
int StartSecondStage(const std::string& location);

}  // namespace kv
