/*
 * Decides at start whether the main program may run, and tells the user why when it may not.
 * PerformStartupChecks tests the kernel version, the place of the program folder, a removal or
 * setup under way, the completeness of the program folder and data root, and last their write
 * access. The first failure shows its message and returns through ShutDown, whose true means
 * "stop". The program folder and the background copy request are kept process-wide; the data root
 * goes back to the caller. The operating-system values must have been read before, which
 * InitializeSharedUtilities does.
 */
#include "start/startup_checks.h"

#include <utility>

#include "files/drives.h"
#include "files/environment.h"
#include "files/file_folder_ops.h"
#include "files/folder_access_rights.h"
#include "files/system_folder.h"
#include "hold/system_removal_hold.h"
#include "platform/running_program.h"
#include "shared/ansi_codec.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"

namespace kv {

namespace {

std::string programFolderOfThisRun;

}  // namespace

// A read-only view of the string above: readers see each new value at once, but can change it only
// through SetProgramFolder.
const std::string& ProgramFolder = programFolderOfThisRun;

void SetProgramFolder(std::string folder) { programFolderOfThisRun = std::move(folder); }
bool BackgroundCopyRequested = false;

namespace {

constexpr int kMinimumKernelMajor = 3;
constexpr int kMinimumKernelMinor = 15;

// Compares plain ASCII ranges, so the answer does not depend on the locale and the bytes of an
// accented letter do not count.
bool IsAsciiLetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The write test of one folder; when it fails, an administrator's run
// repairs the rights first, and the second test explains any failure.
bool FolderPassesWriteTest(const std::string& folder) {
  if (TestFolderWriteAccess(folder, true, false)) return true;
  // Another user's run changes nothing here and goes on to the second test just for its message.
  // After a repair, the second test's result decides, so a successful one lets the start go on.
  if (UserIsAdministrator()) GrantEveryoneFullAccess(folder);
  return TestFolderWriteAccess(folder, true, true);
}

// Returns true in all cases, so that a failed check can show the notice and stop in one return
// statement.
bool ShutDown() {
  ShowInformationMessage(kShutDownNotice);
  return true;
}

}  // namespace

bool OperatingSystemIsSupported(bool showMessage) {
  // The minor number counts only when the major one is equal: 3.14 is refused, 3.15 passes, and
  // 4.0 passes although 0 is below 15.
  const bool supported = OperatingSystemMajorVersion > kMinimumKernelMajor ||
                         (OperatingSystemMajorVersion == kMinimumKernelMajor &&
                          OperatingSystemMinorVersion >= kMinimumKernelMinor);
  if (!supported && showMessage) {
    ShowErrorMessage(
        "Unsupported operating system detected.  Kelvatro is intended to be used with these operating "
        "systems:" +
        LineBreak + "      Linux with kernel 3.15 or later" + LineBreak +
        "      Debian 12 and other current Linux distributions" + DoubleLineBreak +
        "Contact Morvane if you need to run the system on a different platform.");
  }
  return supported;
}

bool ProgramFolderPassesLocationTest(const std::string& folder) {
  // The size test comes first and guards the reads of both characters. "/opt/Morvane" and
  // "/Morvane" pass; "/", "opt/Morvane", "//server" and "/.hidden" do not. This looks at the text
  // alone, not at whether the folder exists.
  return folder.size() >= 2 && folder[0] == '/' && IsAsciiLetterOrDigit(folder[1]);
}

std::string LocationMessage(const std::string& programFolder) {
  std::string text =
      "Kelvatro must be located in a /Path/Folder directory where \"/Path\" represents some local or mounted "
      "network location and \"Folder\" is any directory name.  Although \"Morvane\" is the folder name "
      "traditionally used, other choices are also valid." +
      DoubleLineBreak +
      "Your Kelvatro system cannot function since it is running from the following location: " + LineBreak +
      programFolder;
  // The root itself gets an added explanation of mounting one level higher, since a share mounted
  // directly as the system folder is the likely cause.
  if (programFolder == "/") {
    text +=
        DoubleLineBreak +
        "The system appears to be running in a root directory rather than in a sub-folder.  Root directory "
        "operation is not permitted.  If this is a network, you need to mount the network share that holds "
        "Kelvatro on the server." +
        DoubleLineBreak +
        "Suppose that Kelvatro resides in a folder named Morvane (the traditional choice for this "
        "application).  Note that you do not mount the server's Morvane folder but, rather, mount it one "
        "level higher: the drive or folder that contains the Morvane folder.  The path will then appear to "
        "be "
        "in the required /Path/Morvane format from the workstation's perspective regardless of where the "
        "Morvane folder actually resides on the server.";
  }
  text +=
      DoubleLineBreak +
      "Please refer to Section 3-7 of the User's Guide for complete details on this issue.  If you do not "
      "have "
      "a printed User's Guide, note that electronic versions of the book are available at the main screen of "
      "Kelvatro's Setup program; simply run the setup program, and view the User's Guide in either a PDF or "
      "HTML format.";
  return text;
}

namespace {
const std::string kComponentsMissing =
    "One or more of Kelvatro's components cannot be located or is outdated.  The program cannot run in this "
    "state.";
}

std::string ProgramFolderComponentsMessage(const std::string& programFolder) {
  return kComponentsMissing + DoubleLineBreak +
         "This error was detected while checking the following executable drive and path:" + programFolder +
         DoubleLineBreak +
         "You can solve this problem in most cases simply by reinstalling Kelvatro from the most recent "
         "installation media you received from Morvane.  " +
         DoubleLineBreak +
         "Important: Do NOT uninstall the system before reinstalling, as doing so would cause your existing "
         "jobs "
         "to be lost!  Intead, simply install over the existing system using the latest Flash drive.";
}

// States that the program folder was found in order, so it may be shown only after that folder has
// passed its own check.
std::string DataFolderComponentsMessage(const std::string& dataRoot, const std::string& programFolder) {
  return kComponentsMissing + DoubleLineBreak +
         "This error was detected while checking the following data drive and path:" + dataRoot +
         DoubleLineBreak +
         "It is important to note that no errors were found when checking this executable drive and path:" +
         programFolder + DoubleLineBreak +
         "The problem thus involves the data path rathe than the executable one.";
}

// Goes up two levels: "/opt/Morvane/Oru64/Oru64.Exe" gives "/opt/Morvane". Where a level has no
// parent, the last path reached is returned instead, and the location test then judges it like any
// other.
std::string DefaultProgramFolder(const std::string& runningProgram) {
  std::string programDirectory;
  bool noParent = false;
  SplitParentFolder(runningProgram, programDirectory, noParent);
  if (noParent) return runningProgram;
  std::string parent;
  SplitParentFolder(programDirectory, parent, noParent);
  return noParent ? programDirectory : parent;
}

bool PerformStartupChecks(const std::vector<std::string>& arguments, const std::string& runningProgram,
                          std::string& dataRoot) {
  // Cleared first, so that a stop before the data root is known leaves it empty and not with the
  // caller's old value.
  dataRoot.clear();
  if (!OperatingSystemIsSupported(true)) return ShutDown();

  // The folder is stored before it is tested, because the tests and messages below read it from
  // ProgramFolder. The first argument, the mutex name, is not used here.
  SetProgramFolder(arguments.size() >= 2 ? arguments[1] : DefaultProgramFolder(runningProgram));
  if (!ProgramFolderPassesLocationTest(ProgramFolder)) {
    ShowErrorMessage(LocationMessage(ProgramFolder));
    return ShutDown();
  }

  // With two arguments or fewer the data root equals the program folder, and the separate checks
  // for it below are skipped. The request for a background copy needs a fourth argument, so the
  // data root must be given along with it.
  dataRoot = arguments.size() >= 3 ? arguments[2] : ProgramFolder;
  if (arguments.size() >= 4 && arguments[3] == kDoBackgroundCopyArgument) BackgroundCopyRequested = true;

  // A folder that cannot be read (its version file another user's, say) is
  // told as its own error, naming the file, and shuts the program down too.
  try {
    // A removal deletes the system's files, and setup replaces them: told
    // as such first, not as files that cannot be located.
    if (const std::string work = SystemWorkAtStartText(ProgramFolder); !work.empty()) {
      ShowErrorMessage(work);
      return ShutDown();
    }
    if (!IsValidSystemFolder(ProgramFolder)) {
      ShowErrorMessage(ProgramFolderComponentsMessage(ProgramFolder));
      return ShutDown();
    }
    // The two are compared as text: the same folder spelled another way counts as separate and is
    // checked again.
    if (dataRoot != ProgramFolder && !IsValidSystemFolder(dataRoot)) {
      ShowErrorMessage(DataFolderComponentsMessage(dataRoot, ProgramFolder));
      return ShutDown();
    }
  } catch (const KvError& error) {
    ShowErrorMessage(error.Message());
    return ShutDown();
  }
  const bool separateDataRoot = dataRoot != ProgramFolder;
  // Runs after both folders have proved to be system folders, because a failed write test may open
  // their rights to everyone, which must not happen to some unrelated folder given by mistake.
  if (!FolderPassesWriteTest(ProgramFolder)) return ShutDown();
  if (separateDataRoot && !FolderPassesWriteTest(dataRoot)) return ShutDown();
  return false;
}

// Takes the path of the running program itself; the longer form lets the caller give another one.
bool PerformStartupChecks(const std::vector<std::string>& arguments, std::string& dataRoot) {
  return PerformStartupChecks(arguments, RunningProgramPath(), dataRoot);
}

}  // namespace kv
