#include "hold/system_in_use.h"

#include <cerrno>

#include "files/call_failure.h"
#include "files/file_polling.h"
#include "files/retry_loop.h"
#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "files/share_mode.h"
#include "platform/posix_io.h"
#include "shared/errno_error.h"
#include "shared/kv_error.h"

namespace kv {
namespace {

std::string SystemFile(const std::string& systemFolder, const char* name) {
  std::string folder = systemFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return (folder == "/" ? std::string() : folder) + "/" + name;
}

std::string TestFilePath(const std::string& systemFolder) {
  return SystemFile(systemFolder, kSystemInUseTestFileName);
}

std::string ShownFolder(const std::string& systemFolder) {
  const std::string inUse = SystemInUseFilePath(systemFolder);
  const std::size_t slash = inUse.rfind('/');
  return slash == 0 ? "/" : inUse.substr(0, slash);
}

// The system folder opened once, never through a link at its own name,
// for its whole hold, its in-use test included. Raises naming the folder.
std::unique_ptr<OpenedFolder> OpenSystemFolderOnce(const std::string& systemFolder) {
  auto opened = std::make_unique<OpenedFolder>(ShownFolder(systemFolder));
  if (!opened->Opened())
    throw KvInOutError("The folder " + opened->Path() + " could not be opened: " + opened->WhyNotOpened(),
                       opened->OpenError());
  return opened;
}

}  // namespace

std::string SystemInUseFilePath(const std::string& systemFolder) {
  return SystemFile(systemFolder, kSystemInUseFileName);
}

std::string SystemTestClaimHeldText(const std::string& systemFolder, const std::string& holder) {
  const std::string claim = TestFilePath(systemFolder);
  if (holder.empty())
    return "Kelvatro cannot be started now: the claim that setup and the uninstaller take while they work on "
           "this Kelvatro system (" +
           claim + ") stayed held while Kelvatro waited.  Please try again once it has been let go.";
  return "Kelvatro cannot be started now: " + holder +
         " holds this Kelvatro system with the claim that setup and the uninstaller take while they work on "
         "it (" +
         claim + ").  Please try again once " + holder + " has let it go.";
}

std::string SystemTestClaimHeldText(const std::string& systemFolder) {
  std::string holder;
  try {
    holder = HolderOfLockFile(TestFilePath(systemFolder));
  } catch (const KvError&) {
    // Told without a name: the claim was held through every wait all the same.
  }
  return SystemTestClaimHeldText(systemFolder, holder);
}

// A claim left where the place did not let it go keeps the others out
// until its lease has run out; a destructor has nobody to tell it to (a run
// that tells its user lets go itself).
SystemInUseLock::~SystemInUseLock() { Release(); }

bool SystemInUseLock::Held() const { return lease_.IsOpen() || testLock_.IsOpen(); }

int SystemInUseLock::OpenOwnFolder(const std::string& systemFolder) {
  ownFolder_ = OpenSystemFolderOnce(systemFolder);
  return ownFolder_->Descriptor();
}

void SystemInUseLock::TakeShared(const std::string& systemFolder) {
  Release();
  folderFd_ = OpenOwnFolder(systemFolder);
  try {
    TakeSharedHoldOnceAt(folderFd_, ShownFolder(systemFolder), kSystemInUseFileName, kSystemInUseTestFileName,
                         lease_);
  } catch (const KvError&) {
    Release();
    throw;
  }
  folder_ = systemFolder;
  shared_ = true;
  try {
    sharedMark_ = MarkOfHeldLockFile(lease_);
  } catch (const KvError&) {
    Release();
    throw;
  }
}

bool SystemInUseLock::HoldShared(const std::string& systemFolder) {
  try {
    TakeShared(systemFolder);
    return true;
  } catch (const KvError&) {
    return false;
  }
}

TProgramHold SystemInUseLock::HoldSharedForProgram(const std::string& systemFolder) {
  inTheWay_.clear();
  try {
    RetryWhileFailureCanPass(&RetryPolicy::probePauseMs, [&] { TakeShared(systemFolder); });
    return TProgramHold::Held;
  } catch (const KvNotAPlainFileError& error) {
    inTheWay_ = error.Message();
    folder_ = systemFolder;
    shared_ = true;
    return TProgramHold::CannotBeHad;
  } catch (const KvError& error) {
    // Remembered, so that RenewIfLost tries again.
    folder_ = systemFolder;
    shared_ = true;
    return error.ErrorCode() == SharingViolationError() ? TProgramHold::HeldBySetupOrRemoval
                                                        : TProgramHold::CannotBeHad;
  }
}

bool SystemInUseLock::RenewIfLost() {
  if (!shared_) return Held();
  try {
    if (HeldLockFileStands(lease_, sharedMark_)) return true;
  } catch (const KvError&) {
    // Whether it stands cannot be found out now (a passing failure of the
    // place): the lease is kept, and asked again at the next look. Taking
    // it anew would let go of a lease that may well stand.
    return Held();
  }
  const std::string folder = folder_;
  const bool taken = HoldShared(folder);
  folder_ = folder;
  shared_ = true;
  return taken;
}

void SystemInUseLock::TakeExclusive(const std::string& systemFolder) {
  Release();
  folderFd_ = OpenOwnFolder(systemFolder);
  TakeExclusiveIn(folderFd_, systemFolder);
}

void SystemInUseLock::TakeExclusiveIn(int folderFd, const std::string& systemFolder) {
  if (folderFd != folderFd_) {
    Release();
    folderFd_ = folderFd;
  }
  try {
    reach_ = TakeExclusiveHoldOnceAt(folderFd, ShownFolder(systemFolder), kSystemInUseFileName,
                                     kSystemInUseTestFileName, testLock_);
  } catch (const KvError&) {
    Release();
    throw;
  }
  folder_ = systemFolder;
  shared_ = false;
}

bool SystemInUseLock::HoldExclusive(const std::string& systemFolder) {
  try {
    TakeExclusive(systemFolder);
    return true;
  } catch (const KvError&) {
    return false;
  }
}

std::string SystemInUseLock::Release() {
  std::string left;
  if (folderFd_ >= 0) {
    ReleaseSharedHoldAt(folderFd_, kSystemInUseFileName, lease_);
    left = ReleaseLockFileAt(folderFd_, kSystemInUseTestFileName, testLock_);
  }
  LetGoOfLockFileOnly(lease_);
  LetGoOfLockFileOnly(testLock_);
  ownFolder_.reset();
  folderFd_ = -1;
  shared_ = false;
  sharedMark_ = {};
  return left;
}

TSystemUse FindSystemUse(const std::string& systemFolder) {
  const std::string path = SystemInUseFilePath(systemFolder);
  // Only looked at, nothing taken or made: a test that finds the system in
  // use, or whose run is then refused for another reason, leaves the
  // folder as it was. A run that goes on takes the system's hold itself.
  bool inUse = false;
  int lastError = 0;
  try {
    RetryFileOperation(
        CurrentRetryPolicy().longPauseMs,
        [&] {
          return "Whether Kelvatro is in use could not be found out with the following file: \r\n" + path +
                 ServerNotAnsweringNote(lastError);
        },
        [&] {
          try {
            const std::unique_ptr<OpenedFolder> folder = OpenSystemFolderOnce(systemFolder);
            inUse = SharedOrExclusiveHoldLiveAt(folder->Descriptor(), ShownFolder(systemFolder),
                                                kSystemInUseFileName, kSystemInUseTestFileName);
          } catch (const KvError& error) {
            lastError = error.ErrorCode();
            throw;
          }
        });
  } catch (const KvNotAPlainFileError&) {
    throw;
  } catch (const KvError& error) {
    // No folder, no system that runs. Only a name found missing is looked
    // at again: a place that did not answer is told as it failed, naming
    // the file, and a look at the folder that fails as well changes nothing
    // of that.
    if (error.ErrorCode() != ENOENT && error.ErrorCode() != ENOTDIR) throw;
    bool folderThere = true;
    try {
      folderThere = LookUpName(systemFolder, true).Present();
    } catch (const KvError&) {
    }
    if (!folderThere) return TSystemUse::NotInUse;
    throw;
  }
  return inUse ? TSystemUse::InUse : TSystemUse::NotInUse;
}

bool SystemIsNotInUse(const std::string& systemFolder) {
  return FindSystemUse(systemFolder) != TSystemUse::InUse;
}

}  // namespace kv
