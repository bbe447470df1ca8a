#include "launcher/launch_plan.h"

#include <algorithm>
#include <array>

#include "files/drives.h"
#include "files/environment.h"
#include "files/file_folder_ops.h"
#include "platform/posix_io.h"
#include "platform/posix_process.h"
#include "shared/kv_error.h"
#include "start/background_copy.h"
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

bool SameBytes(const std::string& systemFile, const std::string& localFile) {
  const posix::Result a = posix::Open(systemFile, posix::kOpenRead);
  if (!a.Ok()) return false;
  const posix::Result b = posix::Open(localFile, posix::kOpenRead | posix::kOpenNoFollow);
  if (!b.Ok()) {
    posix::Close(static_cast<int>(a.value));
    return false;
  }
  const int fa = static_cast<int>(a.value);
  const int fb = static_cast<int>(b.value);
  std::array<char, 65536> bufferA{};
  std::array<char, 65536> bufferB{};
  bool same = true;
  while (same) {
    const std::int64_t na = ReadFull(fa, bufferA.data(), bufferA.size());
    const std::int64_t nb = ReadFull(fb, bufferB.data(), bufferB.size());
    if (na < 0 || na != nb) {
      same = false;
    } else if (na == 0) {
      break;
    } else {
      same = std::equal(bufferA.begin(), bufferA.begin() + na, bufferB.begin());
    }
  }
  posix::Close(fa);
  posix::Close(fb);
  return same;
}

bool PairIsIdentical(const std::string& systemFile, const std::string& localFile) {
  try {
    if (LookUpName(localFile, false).Status().type != posix::FileType::Regular) return false;
    if (FileExists(systemFile).Absent()) return false;
    if (FileAgeWithRetries(systemFile) != FileAgeWithRetries(localFile)) return false;
    const std::int64_t size = FileSizeByName(systemFile);
    if (size < 0 || size != FileSizeByName(localFile)) return false;
  } catch (const KvError&) {
    return false;  // not shown identical: the copy is made afresh
  }
  return SameBytes(systemFile, localFile);
}

bool ListIsIdentical(const std::string& systemFolder, const std::string& localFolder, const char* subfolder,
                     const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const std::string relative = std::string("/") + subfolder + "/" + name;
    if (!PairIsIdentical(systemFolder + relative, localFolder + relative)) return false;
  }
  return true;
}

}  // namespace

std::string ChooseMainProgram(const std::vector<std::string>& launcherArguments, bool system64Bit) {
  const bool forced32 = !launcherArguments.empty() && launcherArguments.front() == kForce32BitArgument;
  return system64Bit && !forced32 ? kMainProgram64 : kMainProgram32;
}

bool ProgramFilesAreIdentical(const std::string& systemFolder, const std::string& localFolder) {
  const std::string a = WithoutTrailingSlash(systemFolder);
  const std::string b = WithoutTrailingSlash(localFolder);
  return ListIsIdentical(a, b, kProgramFolder32, ProgramFiles32()) &&
         ListIsIdentical(a, b, kProgramFolder64, ProgramFiles64());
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
