#pragma once
// What the launcher starts: the 64-bit or the 32-bit build of the main
// program, from the system folder or from the user's own local copy of it,
// with the command line the main program's start-up reads: the mutex name,
// the system folder as program folder and again as data folder, and
// "DoBackgroundCopy" or "NoBackgroundCopyNeeded".
//
// A local copy is used only for a system on a network drive, and only when
// it is current: every program file of both builds must exist in both
// places with the same date and size (the cheap test, made first) and the
// same bytes. So a copy that anybody changed is never run; the main program
// is then started from the system folder and asked for the background copy,
// which replaces the local copy. Local copies live only in the user's
// private cache folder (mode 0700, the user's own), never in a folder that
// other users can write to. Nothing here raises.
#include <string>
#include <vector>

namespace kv {

inline constexpr const char* kMainProgram64 = "Oru64/Oru64.Exe";
inline constexpr const char* kMainProgram32 = "Oru32/Oru32.Exe";
inline constexpr const char* kForce32BitArgument = "32";
inline constexpr const char* kNoBackgroundCopyNeededArgument = "NoBackgroundCopyNeeded";

struct TLaunchPlan {
  std::string SystemFolder;  // working folder, program folder and data folder
  std::string BaseFolder;    // the folder the program is started from
  std::string Program;       // kMainProgram64 or kMainProgram32
  std::string MutexName;
  std::string BackgroundCopyWord;

  std::string ProgramPath() const { return BaseFolder + "/" + Program; }
  // The main program's arguments, each one whole (a folder with blanks
  // stays one argument).
  std::vector<std::string> Arguments() const {
    return {MutexName, SystemFolder, SystemFolder, BackgroundCopyWord};
  }
};

// What the plan depends on besides the arguments.
struct TLaunchSurroundings {
  bool System64Bit = true;
  bool SystemIsRemote = false;
  // The user's local folders that may hold copies, in the order of
  // preference.
  std::vector<std::string> LocalFolders;
};

// "Oru32/Oru32.Exe" when the first argument is exactly "32" or the system is
// not a 64-bit one, else "Oru64/Oru64.Exe". Later arguments are ignored.
std::string ChooseMainProgram(const std::vector<std::string>& launcherArguments, bool system64Bit);

// True when every file of the 32-bit list exists in systemFolder/Oru32 and
// localFolder/Oru32, and every file of the 64-bit list in the two Oru64
// folders, each pair with the same date, size and contents. The local files
// must be plain files (a link is never followed there). Each system file is
// opened through the system folder as opened and judged as the launcher
// judges what it starts (start/program_to_start.h): one of a member who did
// not install the system, or in a folder others may change, is no program
// of the system's, so the local copy of it never runs in its place.
bool ProgramFilesAreIdentical(const std::string& systemFolder, const std::string& localFolder);

// "Oru_" + the time-of-day digits + "_" + the process id + "_main": the id
// keeps two launches in the same tenth of a second apart.
std::string NewMainProgramMutexName();

// The launcher's system folder: the folder of its own program file.
std::string LauncherSystemFolder(const std::string& runningProgram);

TLaunchSurroundings LaunchSurroundingsOf(const std::string& systemFolder);

TLaunchPlan PlanLaunch(const std::string& systemFolder, const std::vector<std::string>& launcherArguments,
                       const TLaunchSurroundings& surroundings, const std::string& mutexName);

}  // namespace kv
