#include "launcher/launch_plan.h"

#include <algorithm>
#include <array>

#include "files/drives.h"
#include "files/environment.h"
#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "files/opened_folder.h"
#include "platform/posix_io.h"
#include "platform/posix_process.h"
#include "shared/kv_error.h"
#include "start/background_copy.h"
#include "start/program_to_start.h"
#include "start/startup_checks.h"

namespace kv {
namespace {

std::string WithoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// Fills the buffer unless the file ends first; -1 on a read error.
std::int64_t ReadFull(int fd, char* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const posix::Result r = posix::Read(fd, buffer + done, size - done);
    if (!r.Ok()) return -1;
    if (r.value == 0) break;
    done += static_cast<std::size_t>(r.value);
  }
  return static_cast<std::int64_t>(done);
}

// Whether the system's program open at systemFd holds the bytes of the
// local file.
bool SameBytes(int systemFd, const std::string& localFile) {
  const posix::Result b = posix::Open(localFile, posix::kOpenRead | posix::kOpenNoFollow);
  if (!b.Ok()) return false;
  const int fb = static_cast<int>(b.value);
  std::array<char, 65536> bufferA{};
  std::array<char, 65536> bufferB{};
  bool same = true;
  while (same) {
    const std::int64_t na = ReadFull(systemFd, bufferA.data(), bufferA.size());
    const std::int64_t nb = ReadFull(fb, bufferB.data(), bufferB.size());
    if (na < 0 || na != nb) {
      same = false;
    } else if (na == 0) {
      break;
    } else {
      same = std::equal(bufferA.begin(), bufferA.begin() + na, bufferB.begin());
    }
  }
  posix::Close(fb);
  return same;
}

// The packed date of a last write, as FileAgeWithRetries gives it: the copy
// keeps its source's date to the two seconds a packed date holds.
std::int32_t PackedAge(const posix::FileStatus& status) {
  posix::LocalTime local;
  if (!posix::LocalTimeOf(status.modifiedSeconds, local)) return -1;
  return PackedFileDate(local.year, local.month, local.day, local.hour, local.minute, local.second);
}

// The system's program is opened through the system folder as opened and
// judged as the launcher judges what it starts: where the local copy is
// taken for it, the local copy runs, so a member's program put in the
// group's folder (in both the program folder and the shadow the copy is
// made from) must count as no program of the system's.
bool PairIsIdentical(const OpenedFolder& system, const TProgramOwners& owners, const std::string& relative,
                     const std::string& localFile) {
  try {
    const NameLook local = LookUpName(localFile, false);
    if (local.Status().type != posix::FileType::Regular) return false;
    const TProgramToStart program = OpenProgramToStart(system, relative, owners, true);
    if (!program.Safe()) return false;
    posix::FileStatus status;
    if (!posix::StatusOfDescriptor(program.Descriptor(), status).Ok()) return false;
    if (PackedAge(status) != PackedAge(local.Status()) || status.size != local.Status().size) return false;
    return SameBytes(program.Descriptor(), localFile);
  } catch (const KvError&) {
    return false;  // not shown identical: the copy is made afresh
  }
}

bool ListIsIdentical(const OpenedFolder& system, const TProgramOwners& owners, const std::string& localFolder,
                     const char* subfolder, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const std::string relative = std::string(subfolder) + "/" + name;
    if (!PairIsIdentical(system, owners, relative, localFolder + "/" + relative)) return false;
  }
  return true;
}

}  // namespace

std::string ChooseMainProgram(const std::vector<std::string>& launcherArguments, bool system64Bit) {
  const bool forced32 = !launcherArguments.empty() && launcherArguments.front() == kForce32BitArgument;
  return system64Bit && !forced32 ? kMainProgram64 : kMainProgram32;
}

bool ProgramFilesAreIdentical(const std::string& systemFolder, const std::string& localFolder) {
  const OpenedFolder system(WithoutTrailingSlash(systemFolder));
  if (!system.Opened()) return false;
  TProgramOwners owners;
  try {
    owners = SystemProgramOwners(system);
  } catch (const KvError&) {
    return false;
  }
  const std::string local = WithoutTrailingSlash(localFolder);
  return ListIsIdentical(system, owners, local, kProgramFolder32, ProgramFiles32()) &&
         ListIsIdentical(system, owners, local, kProgramFolder64, ProgramFiles64());
}

std::string NewMainProgramMutexName() {
  return "Oru_" + TimeOfDayDigits() + "_" + std::to_string(posix::CurrentProcessId()) + "_main";
}

std::string LauncherSystemFolder(const std::string& runningProgram) {
  std::string folder;
  bool noParent = false;
  SplitParentFolder(runningProgram, folder, noParent);
  return noParent ? std::string() : WithoutTrailingSlash(folder);
}

TLaunchSurroundings LaunchSurroundingsOf(const std::string& systemFolder) {
  TLaunchSurroundings surroundings;
  surroundings.System64Bit = IsRunningOn64BitWindows();
  surroundings.SystemIsRemote = DriveIsRemote(systemFolder);
  if (surroundings.SystemIsRemote) {
    // Both are the user's private cache folder here; each is asked once.
    for (const std::string& folder : {GetUserTempFolder(), GetWindowsTempFolder()}) {
      if (folder == "ERROR") continue;
      bool known = false;
      for (const std::string& seen : surroundings.LocalFolders) known = known || seen == folder;
      if (!known) surroundings.LocalFolders.push_back(folder);
    }
  }
  return surroundings;
}

TLaunchPlan PlanLaunch(const std::string& systemFolder, const std::vector<std::string>& launcherArguments,
                       const TLaunchSurroundings& surroundings, const std::string& mutexName) {
  TLaunchPlan plan;
  plan.SystemFolder = WithoutTrailingSlash(systemFolder);
  plan.Program = ChooseMainProgram(launcherArguments, surroundings.System64Bit);
  plan.MutexName = mutexName;
  plan.BaseFolder = plan.SystemFolder;
  plan.BackgroundCopyWord = kNoBackgroundCopyNeededArgument;
  if (!surroundings.SystemIsRemote) return plan;
  for (const std::string& local : surroundings.LocalFolders) {
    if (ProgramFilesAreIdentical(plan.SystemFolder, local)) {
      plan.BaseFolder = WithoutTrailingSlash(local);
      return plan;
    }
  }
  plan.BackgroundCopyWord = kDoBackgroundCopyArgument;
  return plan;
}

}  // namespace kv
