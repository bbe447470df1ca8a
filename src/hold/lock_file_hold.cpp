#include "hold/lock_file_hold.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "files/call_failure.h"
#include "files/file_in_opened_folder.h"
#include "files/file_polling.h"
#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "hold/hold_timing.h"
#include "hold/lease_keeper.h"
#include "hold/server_clock.h"
#include "platform/file_system_facts.h"
#include "platform/fresh_status.h"
#include "platform/posix_environment.h"
#include "platform/posix_io.h"
#include "shared/errno_error.h"
#include "shared/kv_error.h"
#include "shared/random_mark.h"
#include "shared/scope_exit.h"

namespace kv {
namespace {

constexpr char kLeasePrefix[] = "H.";
constexpr char kAsidePrefix[] = "B.";
// How often a take meets a dead claim, breaks it and tries its mkdir again
// before it counts the claim as held (other takers keep winning).
constexpr int kTakeRounds = 3;
// The time a released claim is given (1 January 2000), far past any lease.
constexpr std::int64_t kReleasedClaimSeconds = 946684800;

void LetGoLost(FileVariable& lockFile);

[[noreturn]] void RaiseHeld() { throw KvInOutError(SharingViolationText(), SharingViolationError()); }

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LeafOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::string OwnerNameOf(unsigned owner) {
  const std::string name = posix::UserNameOfId(owner);
  return name.empty() ? "the user numbered " + std::to_string(owner) : name;
}

[[noreturn]] void RaiseNotALock(const std::string& shown, unsigned owner) {
  throw KvNotAPlainFileError(NotALockText(shown, OwnerNameOf(owner)), EINVAL);
}

// This computer as it runs now, read once: its boot's identity, which a
// restart or a cloned machine never shares; byte-range locks reach exactly
// the programs of one boot. Its host name where the system gives none.
const std::string& ThisComputer() {
  static const std::string computer = [] {
    std::string id;
    if (const posix::Result opened = posix::Open("/proc/sys/kernel/random/boot_id", posix::kOpenRead);
        opened.Ok()) {
      char buffer[64] = {};
      const posix::Result read = posix::Read(static_cast<int>(opened.value), buffer, sizeof buffer);
      posix::Close(static_cast<int>(opened.value));
      if (read.Ok()) id.assign(buffer, static_cast<std::size_t>(read.value));
    }
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
    if (id.empty()) {
      char host[256] = {};
      if (::gethostname(host, sizeof host - 1) == 0) id = host;
    }
    return id;
  }();
  return computer;
}

// The way in to the folder open at folderFd from here: this boot of this
// computer and the mount it reaches the folder by. Holders that came the
// same way see each other's byte-range locks.
std::string WayInto(int folderFd) {
  posix::FileStatus folder;
  if (const posix::Result looked = posix::StatusOfDescriptor(folderFd, folder); !looked.Ok())
    RaiseErrno(looked.error);
  const std::string key = ThisComputer() + ":" + std::to_string(folder.device);
  std::uint64_t hash = 1469598103934665603ull;
  for (const unsigned char c : key) hash = (hash ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

std::string ThisUser() {
  std::string name, home;
  if (posix::ReadEffectiveUser(name, home) && !name.empty() && name.find('/') == std::string::npos)
    return name;
  return std::to_string(posix::EffectiveUserId());
}

std::string NewLeaseName(int claimFd) {
  return std::string(kLeasePrefix) + WayInto(claimFd) + "." + NewRandomMark().substr(0, 16) + "." +
         ThisUser();
}

std::string WayOfLease(const std::string& lease) {
  const std::size_t start = sizeof kLeasePrefix - 1;
  const std::size_t dot = lease.find('.', start);
  return dot == std::string::npos ? std::string() : lease.substr(start, dot - start);
}

std::string LeaseBytes() {
  return "Kelvatro hold of " + ThisUser() + ", process " + std::to_string(::getpid()) + "\r\n";
}

std::int64_t NanosecondsOf(const posix::FileStatus& status) {
  return status.modifiedSeconds * 1000000000 + status.modifiedNanoseconds;
}

// A folder open for the names in it, closed with the object.
struct OpenFolder {
  int fd = -1;
  OpenFolder() = default;
  explicit OpenFolder(int descriptor) : fd(descriptor) {}
  OpenFolder(OpenFolder&& other) noexcept : fd(other.fd) { other.fd = -1; }
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  ~OpenFolder() { Reset(-1); }
  void Reset(int descriptor) {
    if (fd >= 0) posix::Close(fd);
    fd = descriptor;
  }
};

// The folder a path names, as the user chose it (links on the way are the
// user's own choice of place).
int OpenFolderOfPath(const std::string& path) {
  const posix::Result opened = posix::Open(FolderOf(path), posix::kOpenPathOnly | posix::kOpenDirectory);
  if (!opened.Ok()) RaiseErrno(opened.error);
  return static_cast<int>(opened.value);
}

// The claim's folder in its parent, never through a link: -1 with error.
// Opened readable, since every use lists it (a claim holds a lease or two,
// so its listing costs nothing), and so that a claim this user may not look
// into is refused at its open, where its owner is told.
int OpenClaim(int parentFd, const std::string& name, int& error) {
  const posix::Result opened =
      posix::OpenAt(parentFd, name, posix::kOpenRead | posix::kOpenDirectory | posix::kOpenNoFollow);
  error = opened.error;
  return opened.Ok() ? static_cast<int>(opened.value) : -1;
}

// A lease is a plain file of its name: a link or a folder named like one
// is a member's, and neither judged nor followed.
bool IsLeaseEntry(const posix::DirectoryEntry& entry) {
  return entry.type == posix::FileType::Regular && StartsWith(entry.name, kLeasePrefix);
}

// The names of the leases in the claim open at claimFd; a listing that
// fails raises.
std::vector<std::string> LeasesIn(int claimFd) {
  std::vector<posix::DirectoryEntry> entries;
  if (const posix::Result listed = posix::ListDirectoryOfDescriptor(claimFd, entries); !listed.Ok())
    RaiseErrno(listed.error);
  std::vector<std::string> leases;
  for (const posix::DirectoryEntry& entry : entries)
    if (IsLeaseEntry(entry)) leases.push_back(entry.name);
  return leases;
}

// The leases in the claim open at claimFd; false when the claim went from
// its name meanwhile (a release, another judge's break): a share's client
// (smbnetfs) answers a look through a removed folder's descriptor with
// ENOENT, where a local disk lists it empty.
bool LeasesOfClaim(int claimFd, std::vector<std::string>& leases) {
  try {
    leases = LeasesIn(claimFd);
    return true;
  } catch (const KvError& e) {
    if (ClassifyCallFailure(e.ErrorCode()) == CallFailure::Missing) return false;
    throw;
  }
}

// Where a claim lies: a name in an open folder; shown names it in messages.
struct ClaimPlace {
  int parentFd;
  std::string name;
  std::string shown;
  std::string shownParent() const { return FolderOf(shown); }
};

enum class LeaseState { Live, Dead, Gone };

// Whether the server's time now is more than a lease past modifiedNs: read
// anew before anything is judged dead.
bool OlderThanALease(const ClaimPlace& place, std::int64_t modifiedNs) {
  const std::int64_t leaseNs = static_cast<std::int64_t>(CurrentHoldTiming().leaseMs) * 1000000;
  if (ServerNowNanoseconds(place.parentFd, place.shownParent(), false) - modifiedNs <= leaseNs) return false;
  return ServerNowNanoseconds(place.parentFd, place.shownParent(), true) - modifiedNs > leaseNs;
}

// Whether the lease in the claim open at claimFd is live (see the header).
// m receives the lease's time as the server gave it.
LeaseState JudgeLease(const ClaimPlace& place, int claimFd, const std::string& lease, std::int64_t& m) {
  posix::FileStatus status;
  if (const posix::Result looked = posix::FreshStatusAt(claimFd, lease, false, status); !looked.Ok()) {
    if (looked.error == ENOENT) return LeaseState::Gone;
    RaiseErrno(looked.error);
  }
  m = NanosecondsOf(status);
  if (WayOfLease(lease) == WayInto(claimFd)) {
    // The same way in: the holder's open, alive or gone with its process.
    const posix::Result opened =
        posix::OpenAt(claimFd, lease, posix::kOpenRead | posix::kOpenNoFollow | posix::kOpenNonBlocking);
    if (!opened.Ok()) {
      if (opened.error == ENOENT) return LeaseState::Gone;
      RaiseErrno(opened.error);
    }
    const int fd = static_cast<int>(opened.value);
    const ScopeExit closer([fd] { posix::Close(fd); });
    bool denied = false;
    if (const int error = OtherOpensDenyAccess(fd, FileAccess::Read, denied); error != 0) RaiseErrno(error);
    if (denied) return LeaseState::Live;
    // Its maker locks it before it writes its bytes: an empty lease is a
    // take under way (or one killed there), live until it ran out.
    return status.size == 0 && !OlderThanALease(place, m) ? LeaseState::Live : LeaseState::Dead;
  }
  return OlderThanALease(place, m) ? LeaseState::Dead : LeaseState::Live;
}

enum class BreakResult { Broken, Changed, Held };

// Takes a dead lease aside and deletes it (see Break in the header).
// Changed when another took it first, or its holder renewed it since it was
// judged: the caller judges the claim again. Held when the server keeps it
// for an open of its holder (a holder stopped, or a connection the server
// has not yet found dead): through smbnetfs that refusal answers EIO.
BreakResult BreakDeadLease(int claimFd, const std::string& lease, std::int64_t judged) {
  const std::string aside = kAsidePrefix + NewRandomMark().substr(0, 16);
  if (const posix::Result moved = posix::RenameReplacingAt(claimFd, lease, aside); !moved.Ok()) {
    if (moved.error == ENOENT) return BreakResult::Changed;
    if (moved.error == EBUSY || moved.error == EIO) return BreakResult::Held;
    RaiseErrno(moved.error);
  }
  posix::FileStatus status;
  if (const posix::Result looked = posix::FreshStatusAt(claimFd, aside, false, status); !looked.Ok())
    RaiseErrno(looked.error);
  if (NanosecondsOf(status) != judged) {
    // Renewed after all: its holder woke up. Given back, it stands.
    if (const posix::Result back = posix::RenameReplacingAt(claimFd, aside, lease); !back.Ok())
      RaiseErrno(back.error);
    return BreakResult::Changed;
  }
  if (const posix::Result deleted = posix::UnlinkAt(claimFd, aside, false);
      !deleted.Ok() && deleted.error != ENOENT)
    RaiseErrno(deleted.error);
  return BreakResult::Broken;
}

// Whether the dead lease was broken; false when it changed or is held.
bool BreakLease(int claimFd, const std::string& lease, std::int64_t judged) {
  return BreakDeadLease(claimFd, lease, judged) == BreakResult::Broken;
}

// What a judge or a breaker that was killed leaves in a claim: a lease it
// took aside, a file of its clock's reading. Only of their own shape, and
// only plain files: a member's file of any other name is kept.
bool IsJudgesLeftover(const posix::DirectoryEntry& entry) {
  if (entry.type != posix::FileType::Regular) return false;
  if (IsServerClockFileName(entry.name)) return true;
  constexpr std::size_t asideLength = sizeof kAsidePrefix - 1 + 16;
  return StartsWith(entry.name, kAsidePrefix) && entry.name.size() == asideLength;
}

// A claim that holds what no holder of it will ever remove (a Mac's
// .DS_Store, an NFS client's .nfsXXXX, a member's file or folder, a link
// named like a lease) and no live lease: moved aside whole, beside its name,
// so that its name is free and whatever it held is kept for its owner.
// Raises naming the claim and its owner where the place does not let it be
// moved.
std::string KeptClaimName(const std::string& name) { return name + ".Kept-" + NewRandomMark().substr(0, 8); }

std::string ClaimNotMovedText(const std::string& shown, const std::string& owner, int error) {
  return "The following folder stands where Kelvatro keeps a lock, holds files of somebody's, and could not "
         "be moved aside: \r\n" +
         shown + "\r\n\r\n" + posix::ErrorText(error) + "\r\n\r\nIt belongs to " + owner + ".  Ask " + owner +
         " or the administrator of the computer to remove it.";
}

// True once the claim judged (open at claimFd) is no longer at its name;
// false when another folder stands there now (a taker's new claim), which
// is left as it is.
bool MoveClaimAside(const ClaimPlace& place, int claimFd) {
  posix::FileStatus judged, there;
  if (const posix::Result looked = posix::StatusOfDescriptor(claimFd, judged); !looked.Ok())
    RaiseErrno(looked.error);
  if (const posix::Result looked = posix::StatusAt(place.parentFd, place.name, false, there); !looked.Ok()) {
    if (looked.error == ENOENT) return true;
    RaiseErrno(looked.error);
  }
  if (there.device != judged.device || there.inode != judged.inode) return false;
  const std::string kept = KeptClaimName(place.name);
  if (const posix::Result moved = posix::RenameReplacingAt(place.parentFd, place.name, kept); !moved.Ok()) {
    if (moved.error == ENOENT) return true;
    throw KvNotAPlainFileError(ClaimNotMovedText(place.shown, OwnerNameOf(judged.owner), moved.error),
                               moved.error);
  }
  posix::FileStatus moved;
  if (const posix::Result looked = posix::StatusAt(place.parentFd, kept, false, moved); !looked.Ok())
    RaiseErrno(looked.error);
  if (moved.device == judged.device && moved.inode == judged.inode) {
    // Emptied meanwhile (an NFS client's .nfsXXXX goes with the last open
    // of its file): nothing is left to keep. rmdir removes nothing else.
    posix::UnlinkAt(place.parentFd, kept, true);
    return true;
  }
  // A taker made the claim anew between the look and the move: its claim
  // goes back to its name (a taker that meanwhile found its name free and
  // took it anew keeps it; the moved one learns at its next ask).
  if (const posix::Result back = posix::RenameNoReplaceAt(place.parentFd, kept, place.parentFd, place.name);
      !back.Ok() && back.error != EEXIST)
    RaiseErrno(back.error);
  return false;
}

// Removes a claim found dead and emptied of leases: what breakers or a
// clock look that were killed left in it, then the claim itself, by rmdir
// only, or moved aside whole when anything else is in it. False when a
// lease is in it now (a taker's new one), or another claim stands at its
// name.
bool RemoveEmptiedClaim(const ClaimPlace& place, int claimFd) {
  std::vector<posix::DirectoryEntry> entries;
  if (const posix::Result listed = posix::ListDirectoryOfDescriptor(claimFd, entries); !listed.Ok()) {
    // Removed by another judge meanwhile (see LeasesOfClaim).
    if (ClassifyCallFailure(listed.error) == CallFailure::Missing) return true;
    RaiseErrno(listed.error);
  }
  bool othersIn = false;
  for (const posix::DirectoryEntry& entry : entries) {
    if (entry.name == "." || entry.name == "..") continue;
    if (IsLeaseEntry(entry)) return false;
    if (IsJudgesLeftover(entry)) {
      const posix::Result deleted = posix::UnlinkAt(claimFd, entry.name, false);
      if (!deleted.Ok() && deleted.error != ENOENT) RaiseErrno(deleted.error);
    } else {
      othersIn = true;
    }
  }
  if (othersIn) return MoveClaimAside(place, claimFd);
  const posix::Result removed = posix::UnlinkAt(place.parentFd, place.name, true);
  if (removed.Ok() || removed.error == ENOENT) return true;
  if (removed.error == ENOTEMPTY || removed.error == EEXIST) return false;
  RaiseErrno(removed.error);
}

// A claim this user may not look into (a member's folder of mode 0700 at
// its name) cannot be judged: told naming it and its owner.
[[noreturn]] void RaiseClaimShut(const std::string& shown, unsigned owner, int error) {
  const std::string name = OwnerNameOf(owner);
  throw KvNotAPlainFileError(HolderProbeFailedText(shown) + "\r\n\r\n" + posix::ErrorText(error) +
                                 "\r\n\r\nIt is a folder of " + name +
                                 "'s that this user may not look into.  Ask " + name +
                                 " or the administrator of the computer to remove it.",
                             error);
}

// What stands at a lock's name, as one look found it.
struct AtLockName {
  enum class Kind {
    Nothing,
    // An empty plain file: an earlier version's lock file.
    EarlierLockFile,
    // A folder: a claim, open in claim for its names.
    Claim,
  };
  Kind kind = Kind::Nothing;
  // As looked at (its owner, and for a claim its time).
  posix::FileStatus status;
  OpenFolder claim;
};

// The one judgement of what stands at a lock's name, which every take, look,
// ask and clearing starts from. Anything else there (a link, a FIFO, a file
// with bytes) is raised naming it and its owner, never taken for a holder,
// as is a folder this user may not look into; a look that fails raises.
AtLockName LookAtLockName(const ClaimPlace& place) {
  AtLockName at;
  if (const posix::Result looked = posix::FreshStatusAt(place.parentFd, place.name, false, at.status);
      !looked.Ok()) {
    if (looked.error == ENOENT) return at;
    RaiseErrno(looked.error);
  }
  if (at.status.type == posix::FileType::Regular && at.status.size == 0) {
    at.kind = AtLockName::Kind::EarlierLockFile;
    return at;
  }
  if (at.status.type != posix::FileType::Directory) RaiseNotALock(place.shown, at.status.owner);
  int error = 0;
  at.claim.Reset(OpenClaim(place.parentFd, place.name, error));
  if (at.claim.fd < 0) {
    // Gone between the look and the open: nothing stands there now.
    if (error == ENOENT) return at;
    if (error == ELOOP || error == ENOTDIR) RaiseNotALock(place.shown, at.status.owner);
    if (RefusedForRights(error)) RaiseClaimShut(place.shown, at.status.owner, error);
    RaiseErrno(error);
  }
  at.kind = AtLockName::Kind::Claim;
  return at;
}

// An empty file at the claim's name: an earlier version's lock file. Free
// when no byte-range lock of this way in holds it, this way in carries its
// locks to the place's other computers, and the place lets it be deleted
// (an SMB server refuses while any client has it open). One this
// user may not open cannot be asked for its locks: its refusal is raised
// (and told with the file's owner), never taken for free.
bool EarlierLockFileHeld(const ClaimPlace& place, bool deleteWhenFree = true) {
  const posix::Result opened = posix::OpenAt(
      place.parentFd, place.name, posix::kOpenRead | posix::kOpenNoFollow | posix::kOpenNonBlocking);
  if (opened.Ok()) {
    const int fd = static_cast<int>(opened.value);
    bool conflict = false;
    const posix::Result tested = posix::TestLock(fd, posix::LockType::Exclusive, 0, 0, conflict);
    posix::Close(fd);
    if (tested.Ok() && conflict) return true;
  } else if (opened.error == ENOENT) {
    return false;
  } else if (RefusedForRights(opened.error)) {
    RaiseErrno(opened.error);
  }
  // A way in that keeps its byte-range locks to itself (a FUSE client of a
  // share) sees none of the lock an earlier version holds on the serving
  // computer's disk, whose server lets the file be deleted all the same:
  // from there it is never taken for free.
  if (!OpenItemCarriesLocksToOtherComputers(place.parentFd)) return true;
  if (!deleteWhenFree) return false;
  const posix::Result deleted = posix::UnlinkAt(place.parentFd, place.name, false);
  if (deleted.Ok() || deleted.error == ENOENT) return false;
  if (deleted.error == EBUSY) return true;
  RaiseErrno(deleted.error);
}

enum class ClaimState { Absent, Live };

// One judgement of the claim at place (see Ask and Break in the header);
// a dead claim is broken, and then absent.
ClaimState JudgeClaim(const ClaimPlace& place, bool breakDead = true) {
  for (int round = 0; round < kTakeRounds; ++round) {
    const AtLockName at = LookAtLockName(place);
    if (at.kind == AtLockName::Kind::Nothing) return ClaimState::Absent;
    if (at.kind == AtLockName::Kind::EarlierLockFile) {
      if (EarlierLockFileHeld(place, breakDead)) return ClaimState::Live;
      if (!breakDead) return ClaimState::Absent;
      continue;
    }
    const OpenFolder& claim = at.claim;
    const posix::FileStatus& there = at.status;
    bool anyLease = false;
    bool changed = false;
    std::vector<std::string> leases;
    if (!LeasesOfClaim(claim.fd, leases)) continue;
    for (const std::string& lease : leases) {
      anyLease = true;
      std::int64_t m = 0;
      switch (JudgeLease(place, claim.fd, lease, m)) {
        case LeaseState::Live:
          return ClaimState::Live;
        case LeaseState::Gone:
          changed = true;
          break;
        case LeaseState::Dead:
          if (!breakDead) break;
          switch (BreakDeadLease(claim.fd, lease, m)) {
            case BreakResult::Held:
              return ClaimState::Live;
            case BreakResult::Changed:
              changed = true;
              break;
            case BreakResult::Broken:
              break;
          }
          break;
      }
    }
    if (!breakDead) {
      if (anyLease) return ClaimState::Absent;
      const std::int64_t leaseNs = static_cast<std::int64_t>(CurrentHoldTiming().leaseMs) * 1000000;
      return ServerNowNanoseconds(place.parentFd, place.shownParent(), true) - NanosecondsOf(there) <= leaseNs
                 ? ClaimState::Live
                 : ClaimState::Absent;
    }
    if (changed) continue;
    if (!anyLease) {
      // A taker between its mkdir and its lease, or one killed there.
      const std::int64_t leaseNs = static_cast<std::int64_t>(CurrentHoldTiming().leaseMs) * 1000000;
      if (ServerNowNanoseconds(place.parentFd, place.shownParent(), true) - NanosecondsOf(there) <= leaseNs)
        return ClaimState::Live;
    }
    if (RemoveEmptiedClaim(place, claim.fd)) return ClaimState::Absent;
  }
  // Others keep changing it: somebody is at work on it.
  return ClaimState::Live;
}

// A look at a claim through the file layer's retry rule: a failure that
// does not pass raises naming the claim (and, where the place's server does
// not answer, saying so), never "nobody"; junk at the name keeps its text.
void RetryAsking(const std::string& shown, const std::function<void()>& op) {
  std::string notALock;
  int lastError = 0;
  try {
    RetryFileOperation(
        CurrentRetryPolicy().shortPauseMs,
        [&] { return HolderProbeFailedText(shown) + ServerNotAnsweringNote(lastError); },
        [&] {
          try {
            op();
          } catch (const KvNotAPlainFileError& error) {
            notALock = error.Message();
            throw;
          } catch (const KvError& error) {
            lastError = error.ErrorCode();
            throw;
          }
        });
  } catch (const KvNotAPlainFileError&) {
    throw KvNotAPlainFileError(notALock, EINVAL);
  }
}

HolderLook AskThroughRetries(const ClaimPlace& place) {
  ClaimState state = ClaimState::Live;
  RetryAsking(place.shown, [&] { state = JudgeClaim(place); });
  return state == ClaimState::Live ? HolderLook::Holder() : HolderLook::Nobody();
}

LeaseKey KeyOf(int fd) {
  posix::FileStatus status;
  if (const posix::Result looked = posix::StatusOfDescriptor(fd, status); !looked.Ok()) return {};
  return {status.device, status.inode};
}

// Makes this program's lease in the folder open at folderFd into lockFile
// (shown: the folder's path), writes it and hands it to the keeper.
void MakeLease(int folderFd, const std::string& shown, FileVariable& lockFile) {
  const std::string lease = NewLeaseName(folderFd);
  AssignFile(lockFile, shown + "/" + lease);
  try {
    OpenFileWithSharingAt(lockFile, folderFd, lease, FileAccess::ReadWrite, FileSharing::DenyBoth, true, 1);
  } catch (const KvError& failure) {
    // An open that failed after its create (a look at it that failed)
    // leaves the lease empty and unlocked, which counts as a take under way
    // for a lease's time. Its name is this take's own, made up at random:
    // nobody else's file is there.
    if (failure.ErrorCode() != EEXIST) posix::UnlinkAt(folderFd, lease, false);
    throw;
  }
  // Readable by the group: a member coming the same way in asks its lock.
  posix::ChangeModeOfDescriptor(lockFile.Handle(), 0664);
  const std::string bytes = LeaseBytes();
  try {
    BlockWrite(lockFile, bytes.data(), static_cast<std::int64_t>(bytes.size()));
  } catch (const KvError&) {
    CloseFileIgnoringErrors(lockFile);
    posix::UnlinkAt(folderFd, lease, false);
    throw;
  }
  const posix::Result keeperOpen =
      posix::OpenAt(folderFd, lease, posix::kOpenRead | posix::kOpenWrite | posix::kOpenNoFollow);
  if (!keeperOpen.Ok()) {
    CloseFileIgnoringErrors(lockFile);
    posix::UnlinkAt(folderFd, lease, false);
    RaiseErrno(keeperOpen.error);
  }
  posix::FileStatus held;
  if (const posix::Result looked = posix::StatusOfDescriptor(lockFile.Handle(), held); !looked.Ok()) {
    posix::Close(static_cast<int>(keeperOpen.value));
    CloseFileIgnoringErrors(lockFile);
    posix::UnlinkAt(folderFd, lease, false);
    RaiseErrno(looked.error);
  }
  LeaseKeeper::OfThisProcess().Keep({held.device, held.inode}, static_cast<int>(keeperOpen.value), folderFd,
                                    lease, bytes);
}

// Deletes the lease just closed in the folder open at folderFd. A share's
// client may hand a close to its server a moment after the close returned
// (a FUSE client sends it on its own), and the server refuses to delete a
// file still open anywhere: waited for as a deleted name is, through the
// file layer's retry rule, so that a lease let go never stands as a live
// one to other computers. One that still cannot be deleted is left to run
// out.
void DeleteClosedLease(int folderFd, const std::string& lease) {
  try {
    RetryFileOperation(
        CurrentRetryPolicy().shortPauseMs,
        [&] { return "The following file could not be deleted: " + lease; },
        [&] {
          posix::Result deleted = posix::UnlinkAt(folderFd, lease, false);
          if (deleted.error == EBUSY)
            PollUntil([&] {
              deleted = posix::UnlinkAt(folderFd, lease, false);
              return deleted.error != EBUSY;
            });
          if (deleted.Ok() || deleted.error == ENOENT) return;
          RaiseErrno(deleted.error);
        });
  } catch (const KvError&) {
  }
}

// Lets go of the lease held in lockFile, in the folder open at folderFd:
// forgotten by the keeper, closed, and deleted while its name there still
// names it.
void LetGoOfLease(int folderFd, FileVariable& lockFile) {
  if (!lockFile.IsOpen()) return;
  const std::string lease = LeafOf(lockFile.Name());
  posix::FileStatus mine;
  const bool known = posix::StatusOfDescriptor(lockFile.Handle(), mine).Ok();
  LeaseKeeper::OfThisProcess().Forget({mine.device, mine.inode});
  posix::FileStatus there;
  const bool ours = known && folderFd >= 0 && posix::StatusAt(folderFd, lease, false, there).Ok() &&
                    there.device == mine.device && there.inode == mine.inode;
  // Closed first: an SMB server refuses to delete a file open anywhere,
  // its deleter's own open included.
  CloseFileIgnoringErrors(lockFile);
  if (!known) LeaseKeeper::OfThisProcess().DropLetGo();
  if (ours) DeleteClosedLease(folderFd, lease);
}

// Whether another lease than ours stands in the claim: a second taker whose
// claim ours replaced (see Take in the header).
bool OtherLeaseIn(int claimFd, const std::string& ours) {
  for (const std::string& lease : LeasesIn(claimFd))
    if (lease != ours) return true;
  return false;
}

// The group's other members break a dead claim, and make their leases in
// the folder of leases, whatever the umask. A claim in a folder that passes
// its group on keeps passing it on (the set-group bit mkdir gave it), so
// that what is made in it is the group's, as everywhere in the tree. (A
// share's server keeps its own modes, and answers this with success.)
void OpenClaimToTheGroup(int claimFd) {
  posix::FileStatus status;
  const bool passesGroupOn = posix::StatusOfDescriptor(claimFd, status).Ok() && (status.mode & S_ISGID) != 0;
  posix::ChangeModeOfDescriptor(claimFd, passesGroupOn ? 02770 : 0770);
}

// Removes the claim a take made a moment ago and could not finish (rmdir:
// anything in it keeps it); through claimFd, when the take opened it, only
// while the name still leads to that claim. 0, or the errno of a removal
// that failed (the claim then stands for its judges).
int RemoveClaimJustMade(const ClaimPlace& place, int claimFd) {
  if (claimFd >= 0) {
    posix::FileStatus made, there;
    if (!posix::StatusOfDescriptor(claimFd, made).Ok() ||
        !posix::StatusAt(place.parentFd, place.name, false, there).Ok() || made.device != there.device ||
        made.inode != there.inode)
      return 0;
  }
  const posix::Result removed = posix::UnlinkAt(place.parentFd, place.name, true);
  if (removed.Ok() || removed.error == ENOENT || removed.error == ENOTEMPTY || removed.error == EEXIST)
    return 0;
  return removed.error;
}

// A take that failed after its mkdir, its reason kept for the caller's
// retry rule, which names the claim; where the claim could not be removed
// either, that is told too, naming it, for it keeps the others out until
// its judges find it dead.
[[noreturn]] void RaiseTakeFailed(const ClaimPlace& place, int error, int removal) {
  std::string text = posix::ErrorText(error);
  if (removal != 0)
    text += "\r\n\r\nThe following lock could not be removed after that either (" +
            posix::ErrorText(removal) + "): \r\n" + place.shown + "\r\nThe others wait for it to run out.";
  throw KvInOutError(text, error);
}

HoldReach TakeClaimIn(const ClaimPlace& place, FileVariable& lockFile) {
  if (lockFile.IsOpen()) LetGoLost(lockFile);
  for (int round = 0; round < kTakeRounds; ++round) {
    const posix::Result made = posix::MakeDirectoryAt(place.parentFd, place.name, 0770);
    if (!made.Ok()) {
      if (made.error != EEXIST) RaiseErrno(made.error);
      if (JudgeClaim(place) == ClaimState::Live) RaiseHeld();
      continue;
    }
    int error = 0;
    const OpenFolder claim(OpenClaim(place.parentFd, place.name, error));
    if (claim.fd >= 0) OpenClaimToTheGroup(claim.fd);
    if (claim.fd < 0) {
      // Another took our claim away while it was still empty; try again.
      if (error == ENOENT || error == ELOOP || error == ENOTDIR) continue;
      // Not even opened (no descriptor left, say): the claim just made is
      // removed, never left empty and new to keep everyone out.
      RaiseTakeFailed(place, error, RemoveClaimJustMade(place, -1));
    }
    try {
      MakeLease(claim.fd, place.shown, lockFile);
    } catch (const KvError& failure) {
      const std::string lease = lockFile.Name().empty() ? std::string() : LeafOf(lockFile.Name());
      CloseFileIgnoringErrors(lockFile);
      // Whatever of the lease stands after a take that failed is nobody's.
      if (!lease.empty()) posix::UnlinkAt(claim.fd, lease, false);
      const int removal = RemoveClaimJustMade(place, claim.fd);
      if (failure.ErrorCode() == ENOENT) continue;
      if (failure.ErrorCode() == SharingViolationError()) RaiseHeld();
      RaiseTakeFailed(place, failure.ErrorCode(), removal);
    }
    bool another = false;
    try {
      another = OtherLeaseIn(claim.fd, LeafOf(lockFile.Name()));
    } catch (const KvError& failure) {
      // Not known to be ours alone: let go of the lease, and of the claim
      // when nothing else is in it, so that neither the holder's open nor
      // the keeper's stays with a take that failed.
      LetGoOfLease(claim.fd, lockFile);
      RaiseTakeFailed(place, failure.ErrorCode(), RemoveClaimJustMade(place, claim.fd));
    }
    if (another) {
      // Two takers whose leases met in one claim may both let go: the last
      // one out removes the claim, never left empty and new to keep
      // everyone out for a lease's time. One still holding keeps it.
      LetGoOfLease(claim.fd, lockFile);
      posix::UnlinkAt(place.parentFd, place.name, true);
      RaiseHeld();
    }
    return HoldReach::EveryComputer;
  }
  RaiseHeld();
}

// Whether a lease (anyone's) still stands in the claim open at claimFd; a
// listing that fails counts as one, so that the claim is waited for.
bool LeaseLeftIn(int claimFd) {
  try {
    return !LeasesIn(claimFd).empty();
  } catch (const KvError&) {
    return true;
  }
}

// Removes a claim just emptied of its holder's lease (open at claimFd). Its
// removal that fails is tried again through the file layer's retry rule
// while the failure may pass: an empty claim left behind counts as a
// taker's between its mkdir and its lease, and keeps everyone out for a
// lease's time. What else stands in it once no lease does (a Mac's
// .DS_Store) is kept, the claim moved aside whole. A failure that stays is
// raised, naming the claim; a lease still in it (the server carrying out
// our delete late, another taker's) keeps it.
void RemoveReleasedClaim(const ClaimPlace& place, int claimFd) {
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] { return "The following folder could not be removed: \r\n" + place.shown; },
      [&] {
        posix::Result removed = posix::UnlinkAt(place.parentFd, place.name, true);
        const auto inIt = [&] { return removed.error == ENOTEMPTY || removed.error == EEXIST; };
        // A share's server may carry out the delete of the lease a moment
        // after it answered: the claim is waited for as a deleted name is.
        if (inIt())
          PollUntil([&] {
            removed = posix::UnlinkAt(place.parentFd, place.name, true);
            return !inIt() || !LeaseLeftIn(claimFd);
          });
        if (inIt() && !LeaseLeftIn(claimFd)) {
          RemoveEmptiedClaim(place, claimFd);
          return;
        }
        if (removed.Ok() || removed.error == ENOENT || inIt()) return;
        RaiseErrno(removed.error);
      });
}

// Lets go of the claim at place held in lockFile: the lease, then the claim
// (rmdir: anything else in it is kept, the claim moved aside). The lease is
// let go whatever happens; empty when all went, else what kept the claim
// (a look or removal that failed), naming it.
std::string ReleaseClaimIn(const ClaimPlace& place, FileVariable& lockFile) {
  if (!lockFile.IsOpen()) return {};
  OpenFolder claim;
  bool stillOurs = false;
  try {
    RetryFileOperation(
        CurrentRetryPolicy().shortPauseMs,
        [&] { return "Whether the following lock is still ours could not be found out: \r\n" + place.shown; },
        [&] {
          int error = 0;
          claim.Reset(OpenClaim(place.parentFd, place.name, error));
          stillOurs = false;
          if (claim.fd < 0) {
            // Nothing, a link or a file at its name: it leads elsewhere.
            if (error == ENOENT || error == ELOOP || error == ENOTDIR) return;
            RaiseErrno(error);
          }
          posix::FileStatus held, there;
          if (const posix::Result looked = posix::StatusOfDescriptor(lockFile.Handle(), held); !looked.Ok())
            RaiseErrno(looked.error);
          if (const posix::Result looked = posix::StatusAt(claim.fd, LeafOf(lockFile.Name()), false, there);
              !looked.Ok()) {
            if (looked.error == ENOENT) return;
            RaiseErrno(looked.error);
          }
          stillOurs = held.device == there.device && held.inode == there.inode;
        });
  } catch (const KvError& failure) {
    // Closed all the same: it keeps nobody out of its own way in, and the
    // others once it has run out; nothing is deleted that may not be ours.
    LetGoLost(lockFile);
    return LockReleaseFailedText(place.shown, failure.Message());
  }
  if (!stillOurs) {
    // Its name leads elsewhere now: only let go of it.
    LetGoLost(lockFile);
    return {};
  }
  LetGoOfLease(claim.fd, lockFile);
  // Dated long past through the claim as opened, so that an empty claim a
  // removal that failed leaves behind is no taker's between its mkdir and
  // its lease but dead, and goes at its next judging. (A place that keeps
  // its own times leaves it to run out.)
  posix::SetModificationTimeOfDescriptor(claim.fd, kReleasedClaimSeconds, 0);
  try {
    RemoveReleasedClaim(place, claim.fd);
  } catch (const KvError& failure) {
    return LockReleaseFailedText(place.shown, failure.Message());
  }
  return {};
}

// What a look through a held descriptor answers once the hold is shown
// gone from under it: a client that serves the descriptor by the file's name
// (smbnetfs) finds nothing there once the lease was taken aside. Any other
// failure (a passing EIO while the client reconnects, EINTR) tells nothing
// of the hold.
bool LostThroughDescriptor(int error) { return error == ENOENT; }

void LetGoLost(FileVariable& lockFile) {
  LeaseKeeper::OfThisProcess().Forget(KeyOf(lockFile.Handle()));
  CloseFileIgnoringErrors(lockFile);
  LeaseKeeper::OfThisProcess().DropLetGo();
}

// Whether the lease of lockFile is still named where it was made: false
// when it is gone or another file is there; a look that fails raises after
// the retry rule, naming the lease.
bool LeaseStillNamed(const FileVariable& lockFile, const posix::FileStatus& mine) {
  bool named = false;
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs, [&] { return HolderProbeFailedText(lockFile.Name()); },
      [&] {
        posix::FileStatus there;
        const posix::Result looked = posix::FreshStatus(lockFile.Name(), false, there);
        if (!looked.Ok()) {
          if (LookTakesAsAbsent(ClassifyCallFailure(looked.error))) {
            named = false;
            return;
          }
          RaiseErrno(looked.error);
        }
        named = there.device == mine.device && there.inode == mine.inode;
      });
  return named;
}

}  // namespace

std::string NotALockText(const std::string& path, const std::string& owner) {
  return "The following is no lock of Kelvatro's, and keeps Kelvatro from holding it: \r\n" + path +
         "\r\n\r\nIt belongs to " + owner + ".  Ask " + owner +
         " or the administrator of the computer to remove it.";
}

// The lease left in the claim is closed and no longer renewed: the other
// computers find it dead once a lease's time has passed since its last
// renewal.
std::string LockReleaseFailedText(const std::string& shown, const std::string& reason) {
  const int leaseSeconds = (CurrentHoldTiming().leaseMs + 999) / 1000;
  return "The following lock was let go, but could not be removed: \r\n" + shown + "\r\n\r\n" + reason +
         "\r\n\r\nOther users can take it once its lease has run out, within " +
         std::to_string(leaseSeconds) + " seconds.";
}

std::string NotAPlainFileText(const std::string& path) { return "The following is not a file: \r\n" + path; }

std::string ServerNotAnsweringNote(int error) {
  const bool outOfReach = error == EIO || error == ENOTCONN || error == EHOSTDOWN || error == EHOSTUNREACH ||
                          error == ETIMEDOUT || error == ECONNABORTED || error == ECONNRESET ||
                          error == ENETUNREACH;
  return outOfReach ? "\r\n\r\nThe place that holds it does not answer: its server may be switched off, "
                      "or out of this computer's reach."
                    : std::string();
}

HoldReach TakeLockFileOnce(const std::string& path, FileVariable& lockFile) {
  const OpenFolder parent(OpenFolderOfPath(path));
  return TakeClaimIn({parent.fd, LeafOf(path), path}, lockFile);
}

HoldReach TakeLockFileOnceAt(int folderFd, const std::string& name, const std::string& shownPath,
                             FileVariable& lockFile) {
  return TakeClaimIn({folderFd, name, shownPath}, lockFile);
}

std::string HolderOfLockFile(const std::string& path) {
  const OpenFolder parent(OpenFolderOfPath(path));
  const ClaimPlace place{parent.fd, LeafOf(path), path};
  const AtLockName at = LookAtLockName(place);
  // An earlier version's lock file names nobody.
  if (at.kind != AtLockName::Kind::Claim) return {};
  const OpenFolder& claim = at.claim;
  const posix::FileStatus& there = at.status;
  // The name a lease gives is its maker's to choose; where the place shows
  // who made it, that is told instead.
  const bool ownersShown = OpenItemShowsTrueOwners(claim.fd);
  bool anyLease = false;
  std::vector<std::string> leases;
  if (!LeasesOfClaim(claim.fd, leases)) return {};
  for (const std::string& lease : leases) {
    anyLease = true;
    std::int64_t m = 0;
    if (JudgeLease(place, claim.fd, lease, m) != LeaseState::Live) continue;
    if (ownersShown) {
      posix::FileStatus status;
      if (const posix::Result looked = posix::StatusAt(claim.fd, lease, false, status); !looked.Ok())
        RaiseErrno(looked.error);
      return OwnerNameOf(status.owner);
    }
    // "H.<way>.<random>.<user>"
    const std::size_t wayEnd = lease.find('.', sizeof kLeasePrefix - 1);
    const std::size_t randomEnd = wayEnd == std::string::npos ? wayEnd : lease.find('.', wayEnd + 1);
    if (randomEnd != std::string::npos && randomEnd + 1 < lease.size()) return lease.substr(randomEnd + 1);
  }
  if (anyLease) return {};
  // A taker between its mkdir and its lease.
  const std::int64_t leaseNs = static_cast<std::int64_t>(CurrentHoldTiming().leaseMs) * 1000000;
  if (ServerNowNanoseconds(place.parentFd, place.shownParent(), true) - NanosecondsOf(there) > leaseNs)
    return {};
  return ownersShown ? OwnerNameOf(there.owner) : std::string();
}

HolderLook LockFileHolder(const std::string& path) {
  ClaimState state = ClaimState::Live;
  RetryAsking(path, [&] {
    const OpenFolder parent(OpenFolderOfPath(path));
    state = JudgeClaim({parent.fd, LeafOf(path), path});
  });
  return state == ClaimState::Live ? HolderLook::Holder() : HolderLook::Nobody();
}

HolderLook LockFileHolderAt(int folderFd, const std::string& name, const std::string& shownPath) {
  return AskThroughRetries({folderFd, name, shownPath});
}

HolderLook LockFileHolderAtLookingOnly(int folderFd, const std::string& name, const std::string& shownPath) {
  ClaimState state = ClaimState::Live;
  RetryAsking(shownPath, [&] { state = JudgeClaim({folderFd, name, shownPath}, false); });
  return state == ClaimState::Live ? HolderLook::Holder() : HolderLook::Nobody();
}

HolderLook DeleteLockFileUnlessHeldAt(int folderFd, const std::string& name, const std::string& shownPath) {
  return AskThroughRetries({folderFd, name, shownPath});
}

std::string ReleaseLockFile(FileVariable& lockFile) {
  if (!lockFile.IsOpen()) return {};
  const std::string claim = FolderOf(lockFile.Name());
  const posix::Result opened = posix::Open(FolderOf(claim), posix::kOpenPathOnly | posix::kOpenDirectory);
  if (!opened.Ok()) {
    LetGoLost(lockFile);
    if (LookTakesAsAbsent(ClassifyCallFailure(opened.error))) return {};
    return LockReleaseFailedText(claim, posix::ErrorText(opened.error));
  }
  const OpenFolder parent(static_cast<int>(opened.value));
  return ReleaseClaimIn({parent.fd, LeafOf(claim), claim}, lockFile);
}

std::string ReleaseLockFileAt(int folderFd, const std::string& name, FileVariable& lockFile) {
  return ReleaseClaimIn({folderFd, name, FolderOf(lockFile.Name())}, lockFile);
}

void LetGoOfLockFileOnly(FileVariable& lockFile) {
  if (lockFile.IsOpen()) LetGoLost(lockFile);
}

namespace {

std::string InFolder(const std::string& shownFolder, const std::string& name) {
  return shownFolder == "/" ? "/" + name : shownFolder + "/" + name;
}

// The folder of leases at shared, opened never through a link; what stands
// there that is no such folder is told naming it and its owner.
int OpenFolderOfLeases(const ClaimPlace& shared, unsigned ownerSeen) {
  int error = 0;
  const int fd = OpenClaim(shared.parentFd, shared.name, error);
  if (fd >= 0) return fd;
  if (error == ELOOP || error == ENOTDIR) RaiseNotALock(shared.shown, ownerSeen);
  if (RefusedForRights(error)) RaiseClaimShut(shared.shown, ownerSeen, error);
  RaiseErrno(error);
}

}  // namespace

void TakeSharedHoldOnceAt(int folderFd, const std::string& shownFolder, const std::string& sharedName,
                          const std::string& exclusiveName, FileVariable& lease) {
  if (lease.IsOpen()) LetGoLost(lease);
  const ClaimPlace shared{folderFd, sharedName, InFolder(shownFolder, sharedName)};
  unsigned ownerSeen = posix::EffectiveUserId();
  OpenFolder leases;
  // The folder of leases, made by whoever comes first; an earlier version's
  // file at its name goes once nobody holds it.
  for (int round = 0;; ++round) {
    const posix::Result made = posix::MakeDirectoryAt(folderFd, shared.name, 0770);
    if (made.Ok()) {
      int error = 0;
      const OpenFolder opened(OpenClaim(folderFd, shared.name, error));
      if (opened.fd >= 0) OpenClaimToTheGroup(opened.fd);
      break;
    }
    if (made.error != EEXIST) RaiseErrno(made.error);
    AtLockName at = LookAtLockName(shared);
    if (at.kind == AtLockName::Kind::Nothing) {
      if (round < kTakeRounds) continue;
      RaiseErrno(ENOENT);
    }
    ownerSeen = at.status.owner;
    if (at.kind == AtLockName::Kind::Claim) {
      leases.Reset(std::exchange(at.claim.fd, -1));
      break;
    }
    if (EarlierLockFileHeld(shared) || round >= kTakeRounds) RaiseHeld();
  }
  if (leases.fd < 0) leases.Reset(OpenFolderOfLeases(shared, ownerSeen));
  MakeLease(leases.fd, shared.shown, lease);
  try {
    if (JudgeClaim({folderFd, exclusiveName, InFolder(shownFolder, exclusiveName)}) == ClaimState::Live) {
      LetGoOfLease(leases.fd, lease);
      RaiseHeld();
    }
  } catch (const KvError&) {
    if (lease.IsOpen()) LetGoOfLease(leases.fd, lease);
    throw;
  }
}

void TakeSharedHoldOnce(const std::string& sharedPath, const std::string& exclusivePath,
                        FileVariable& lease) {
  if (lease.IsOpen()) LetGoLost(lease);
  const OpenFolder parent(OpenFolderOfPath(sharedPath));
  TakeSharedHoldOnceAt(parent.fd, FolderOf(sharedPath), LeafOf(sharedPath), LeafOf(exclusivePath), lease);
}

void ReleaseSharedHold(FileVariable& lease) {
  if (!lease.IsOpen()) return;
  const posix::Result opened = posix::Open(
      FolderOf(lease.Name()), posix::kOpenPathOnly | posix::kOpenDirectory | posix::kOpenNoFollow);
  if (!opened.Ok()) {
    LetGoLost(lease);
    return;
  }
  const OpenFolder leases(static_cast<int>(opened.value));
  LetGoOfLease(leases.fd, lease);
}

void ReleaseSharedHoldAt(int folderFd, const std::string& sharedName, FileVariable& lease) {
  if (!lease.IsOpen()) return;
  int error = 0;
  const OpenFolder leases(OpenClaim(folderFd, sharedName, error));
  if (leases.fd < 0) {
    LetGoLost(lease);
    return;
  }
  LetGoOfLease(leases.fd, lease);
}

HoldReach TakeExclusiveHoldOnceAt(int folderFd, const std::string& shownFolder, const std::string& sharedName,
                                  const std::string& exclusiveName, FileVariable& lockFile) {
  const ClaimPlace exclusive{folderFd, exclusiveName, InFolder(shownFolder, exclusiveName)};
  const HoldReach reach = TakeClaimIn(exclusive, lockFile);
  bool held = false;
  try {
    const ClaimPlace shared{folderFd, sharedName, InFolder(shownFolder, sharedName)};
    const AtLockName at = LookAtLockName(shared);
    if (at.kind == AtLockName::Kind::EarlierLockFile) {
      held = EarlierLockFileHeld(shared);
    } else if (at.kind == AtLockName::Kind::Claim) {
      const int leases = at.claim.fd;
      for (const std::string& lease : LeasesIn(leases)) {
        std::int64_t m = 0;
        const LeaseState state = JudgeLease(shared, leases, lease, m);
        // A lease renewed as it was broken is live after all.
        if (state == LeaseState::Live || (state == LeaseState::Dead && !BreakLease(leases, lease, m))) {
          held = true;
          break;
        }
      }
    }
  } catch (const KvError&) {
    ReleaseClaimIn(exclusive, lockFile);
    throw;
  }
  if (held) {
    ReleaseClaimIn(exclusive, lockFile);
    RaiseHeld();
  }
  return reach;
}

HoldReach TakeExclusiveHoldOnce(const std::string& sharedPath, const std::string& exclusivePath,
                                FileVariable& lockFile) {
  const OpenFolder parent(OpenFolderOfPath(exclusivePath));
  return TakeExclusiveHoldOnceAt(parent.fd, FolderOf(exclusivePath), LeafOf(sharedPath),
                                 LeafOf(exclusivePath), lockFile);
}

bool SharedOrExclusiveHoldLiveAt(int folderFd, const std::string& shownFolder, const std::string& sharedName,
                                 const std::string& exclusiveName) {
  if (JudgeClaim({folderFd, exclusiveName, InFolder(shownFolder, exclusiveName)}, false) == ClaimState::Live)
    return true;
  const ClaimPlace shared{folderFd, sharedName, InFolder(shownFolder, sharedName)};
  const AtLockName at = LookAtLockName(shared);
  if (at.kind == AtLockName::Kind::Nothing) return false;
  if (at.kind == AtLockName::Kind::EarlierLockFile) return EarlierLockFileHeld(shared, false);
  for (const std::string& lease : LeasesIn(at.claim.fd)) {
    std::int64_t m = 0;
    if (JudgeLease(shared, at.claim.fd, lease, m) == LeaseState::Live) return true;
  }
  return false;
}

bool SharedOrExclusiveHoldLive(const std::string& sharedPath, const std::string& exclusivePath) {
  const OpenFolder parent(OpenFolderOfPath(exclusivePath));
  return SharedOrExclusiveHoldLiveAt(parent.fd, FolderOf(exclusivePath), LeafOf(sharedPath),
                                     LeafOf(exclusivePath));
}

HeldLockFileMark MarkOfHeldLockFile(const FileVariable& lockFile) {
  posix::FileStatus status;
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs, [&] { return HolderProbeFailedText(lockFile.Name()); },
      [&] {
        if (const posix::Result looked = posix::StatusOfDescriptor(lockFile.Handle(), status); !looked.Ok())
          RaiseErrno(looked.error);
      });
  return {true, status.device, status.inode};
}

bool HeldLockFileStands(FileVariable& lockFile, const HeldLockFileMark& mark) {
  if (!lockFile.IsOpen()) return false;
  const auto lost = [&lockFile] {
    LetGoLost(lockFile);
    return false;
  };
  posix::FileStatus mine;
  bool goneThroughDescriptor = false;
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs, [&] { return HolderProbeFailedText(lockFile.Name()); },
      [&] {
        const posix::Result looked = posix::StatusOfDescriptor(lockFile.Handle(), mine);
        if (looked.Ok()) return;
        if (LostThroughDescriptor(looked.error)) {
          goneThroughDescriptor = true;
          return;
        }
        RaiseErrno(looked.error);
      });
  if (goneThroughDescriptor) return lost();
  const LeaseKey key = mark.known ? LeaseKey{mark.device, mark.inode} : LeaseKey{mine.device, mine.inode};
  if (mark.known && (mark.device != mine.device || mark.inode != mine.inode)) return lost();
  if (!LeaseStillNamed(lockFile, mine)) return lost();
  const HoldTiming timing = CurrentHoldTiming();
  const std::int64_t trustedMs = TrustedSinceRenewalMs(timing);
  const auto since = [&key] { return LeaseKeeper::OfThisProcess().SinceLastRenewalMs(key); };
  if (since() < 0 || since() > trustedMs) return lost();
  if (since() <= timing.leaseMs / 2) return true;
  // Renewed too long ago (the program was stopped, the machine slept, the
  // server did not answer): renewed now, then looked at once the renewal
  // shows through every client, so that a breaker who took the lease aside
  // meanwhile is seen, and one who comes later sees the renewal. A renewal
  // that fails tells nothing: tried again by the retry rule, then told as
  // not found out, the lease kept and renewed by its keeper.
  bool renewed = false;
  try {
    RetryFileOperation(
        CurrentRetryPolicy().shortPauseMs, [&] { return HolderProbeFailedText(lockFile.Name()); },
        [&] {
          renewed = since() > trustedMs || LeaseKeeper::OfThisProcess().RenewNow(key);
          if (!renewed) RaiseErrno(EIO);
        });
  } catch (const KvError&) {
    if (since() < 0 || since() > trustedMs) return lost();
    throw;
  }
  if (since() < 0 || since() > trustedMs) return lost();
  RetryPause(timing.settleMs);
  if (!LeaseStillNamed(lockFile, mine)) return lost();
  return true;
}

bool HeldFileStillNamed(int fd, const std::string& path) {
  posix::FileStatus mine;
  if (const posix::Result looked = posix::StatusOfDescriptor(fd, mine); !looked.Ok())
    RaiseErrno(looked.error);
  posix::FileStatus there;
  const posix::Result looked = posix::FreshStatus(path, false, there);
  if (!looked.Ok()) {
    if (LookTakesAsAbsent(ClassifyCallFailure(looked.error))) return false;
    RaiseErrno(looked.error);
  }
  return there.device == mine.device && there.inode == mine.inode;
}

}  // namespace kv
