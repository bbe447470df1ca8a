#pragma once
// The in-use hold of an installed system. Running program files are not
// locked on this system, so a system is "in use" through the one hold
// (lock_file_hold.h) instead: while the launcher or the main program runs it
// keeps a lease of its own in the folder InUse.Lck at the root of the system
// folder, and the setup program and the uninstaller take the claim
// InUseTest.Lck and then ask every lease in that folder. Whichever asks last
// sees the other, on this computer or on any other that shares the folder,
// whatever way each comes in; a program killed leaves a lease that is dead
// at once to this computer and within one lease to the others.
//
// Failures: a program that cannot make its lease (a read-only system folder,
// something else at the folder's name) holds nothing, is told why, and tries
// again now and then. A running program whose lease was lost (a dropped
// connection, a lease broken while the machine slept) takes a new one at
// its next look (RenewIfLost).
#include <memory>
#include <string>

#include "files/file_variable.h"
#include "files/opened_folder.h"
#include "hold/lock_file_hold.h"

namespace kv {

inline constexpr const char* kSystemInUseFileName = "InUse.Lck";
// The claim of a setup's test or a removal.
inline constexpr const char* kSystemInUseTestFileName = "InUseTest.Lck";
// How often a running program looks whether its hold is still there.
inline constexpr int kSystemHoldLookMilliseconds = 3000;

// systemFolder + "/InUse.Lck".
std::string SystemInUseFilePath(const std::string& systemFolder);

// What a program that starts meets.
enum class TProgramHold {
  Held,
  // The claim that setup's test and a removal take stayed held through all
  // the waits, by whoever took it.
  HeldBySetupOrRemoval,
  // The lease cannot be made (see above): the program is told why.
  CannotBeHad,
};

class SystemInUseLock {
 public:
  SystemInUseLock() = default;
  ~SystemInUseLock();
  SystemInUseLock(const SystemInUseLock&) = delete;
  SystemInUseLock& operator=(const SystemInUseLock&) = delete;

  // What the running programs take: a lease in the folder of leases, made
  // when missing with the group's rights, so that the other users' setup
  // can ask it. False when the lease cannot be made, or a setup or
  // uninstaller holds the system at this moment.
  bool HoldShared(const std::string& systemFolder);
  // HoldShared for a program that starts: while a setup's test or a removal
  // holds the system, tried again through the file layer's retry rule (a
  // test lets go within moments).
  TProgramHold HoldSharedForProgram(const std::string& systemFolder);
  // For a running program, now and then (kSystemHoldLookMilliseconds): when
  // the lease no longer stands (lock_file_hold.h, HeldLockFileStands), or the
  // program holds nothing yet, the shared hold is taken again, once. True
  // when held afterwards; a take that fails answers false, so that the
  // program does not run on as if it held the system. A look that cannot
  // find out whether the lease stands keeps the lease, to be asked again at
  // the next look: a passing failure of the place loses no hold.
  bool RenewIfLost();
  // Never waits: false while anybody holds the system, or when the claim
  // cannot be made.
  bool HoldExclusive(const std::string& systemFolder);
  // The same, raising: the sharing violation while anybody holds it, any
  // other failure with its errno, junk at a name naming it and its owner.
  void TakeExclusive(const std::string& systemFolder);
  // The same in the system folder open at folderFd (a run that holds it so
  // for its own mark), which the caller keeps open while this hold lasts:
  // taken, asked and let go of there, never where a name leads now.
  void TakeExclusiveIn(int folderFd, const std::string& systemFolder);
  bool Held() const;
  // What the last HoldSharedForProgram that could not be had met in its
  // way, as told naming it and its owner; empty for any other failure.
  const std::string& InTheWay() const { return inTheWay_; }
  // How far the last hold taken reaches (lock_file_hold.h).
  HoldReach Reach() const { return reach_; }
  // Lets go of whichever is held. Empty when all went; else the text,
  // naming it, of the exclusive claim its release could not remove (it
  // keeps the others out until its lease has run out), for a run that
  // tells its user. A lease of the shared side left behind keeps nobody
  // out once closed: its folder stays for every running program anyway.
  std::string Release();

 private:
  void TakeShared(const std::string& systemFolder);
  // The system folder opened for a hold of this lock's own.
  int OpenOwnFolder(const std::string& systemFolder);

  std::unique_ptr<OpenedFolder> ownFolder_;
  int folderFd_ = -1;  // the system folder as opened, while a hold is had in it
  FileVariable lease_{FileKind::Untyped};
  FileVariable testLock_{FileKind::Untyped};
  std::string folder_;
  bool shared_ = false;
  HoldReach reach_ = HoldReach::EveryComputer;
  HeldLockFileMark sharedMark_;  // of the lease, while held
  std::string inTheWay_;
};

// What a program tells when the claim InUseTest.Lck of the system in
// systemFolder, which setup's test and the uninstaller take, stayed held
// through every wait: naming holder, who holds it (HolderOfLockFile), where
// that is known. Whoever holds it, setup or any other program of theirs,
// the text is true.
std::string SystemTestClaimHeldText(const std::string& systemFolder, const std::string& holder);
// The same, asking who holds it now; a look that fails tells it unnamed.
std::string SystemTestClaimHeldText(const std::string& systemFolder);

enum class TSystemUse {
  NotInUse,
  InUse,
};

// Whether anybody runs the system in that folder. The exclusive hold is
// taken and given back at once. Raises KvError naming the file when the
// place's answer cannot be had, or when junk stands at a name.
TSystemUse FindSystemUse(const std::string& systemFolder);

// The test of the setup program: true when nobody is seen running the
// system in that folder (FindSystemUse, whose failures it raises).
bool SystemIsNotInUse(const std::string& systemFolder);

}  // namespace kv
