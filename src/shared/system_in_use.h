#pragma once
// The in-use lock of an installed system. Running program files are not
// locked on this system, so a system is "in use" through a lock instead:
// while the launcher or the main program runs it holds a shared lock on the
// file InUse.Lck at the root of the system folder, and the setup program
// and the uninstaller test it with a non-blocking exclusive lock, which
// fails while anybody, on this computer or on another one sharing the
// folder, holds the shared one.
//
// Where byte-range locks cross (lock_file_hold.h) the lock is an
// open-file-description lock on byte 0 of the file (which holds no data): it
// goes with the holder's last close, a crash included, so a lock file nobody
// holds is free whatever its age.
//
// A FUSE client (smbnetfs, sshfs, the desktop's gvfs) keeps the locks taken
// through it on its own computer. There the running programs hold InUse.Lck
// open, and a setup or uninstaller takes its own lock file InUseTest.Lck by
// the exclusive create of lock_file_hold.h and then probes InUse.Lck by
// deleting it: a server that refuses to delete an open file keeps it while
// any program on any computer holds it. A program, having opened InUse.Lck,
// probes InUseTest.Lck the same way: whichever probes last sees the other.
// Where the place deletes open files (sshfs, a view of a local folder),
// nothing tells of other computers, and the test says so; a program whose
// InUse.Lck was deleted so makes it again (RenewIfLost).
//
// Failures: a program that cannot open or lock the file for another reason
// than a holder (a read-only system folder without the file, say) holds
// nothing and runs; it tries again now and then. The test counts a missing
// file as not in use where locks cross; a name there that is no plain file
// (a link, a FIFO, a folder) is told, naming it.
#include <string>

#include "shared/file_variable.h"
#include "shared/lock_file_hold.h"

namespace kv {

inline constexpr const char* kSystemInUseFileName = "InUse.Lck";
// The lock file of a setup's test or a removal where locks do not cross.
inline constexpr const char* kSystemInUseTestFileName = "InUseTest.Lck";
// How often a running program looks whether its hold is still there.
inline constexpr int kSystemHoldLookMilliseconds = 3000;

// systemFolder + "/InUse.Lck".
std::string SystemInUseFilePath(const std::string& systemFolder);

// What a program that starts meets.
enum class TProgramHold {
  Held,
  // A setup's test or a removal held the system through all the waits.
  HeldBySetupOrRemoval,
  // The file cannot be made or opened (see above): the program runs unheld.
  CannotBeHad,
};

class SystemInUseLock {
 public:
  SystemInUseLock() = default;
  ~SystemInUseLock();
  SystemInUseLock(const SystemInUseLock&) = delete;
  SystemInUseLock& operator=(const SystemInUseLock&) = delete;

  // What the running programs take. The file is created when missing,
  // readable and writable for the folder's group, so that the other users'
  // setup can test it. False when the file cannot be opened, or a setup or
  // uninstaller holds it exclusively at this moment.
  bool HoldShared(const std::string& systemFolder);
  // HoldShared for a program that starts: while a setup's test or a removal
  // holds the system, tried again through the file layer's retry rule (a
  // test lets go within moments).
  TProgramHold HoldSharedForProgram(const std::string& systemFolder);
  // For a running program, now and then (kSystemHoldLookMilliseconds): when
  // the shared hold's file is no longer at its name, or the program holds
  // nothing yet, the shared hold is taken again, once. True when held
  // afterwards. A look that fails changes nothing until the next call.
  bool RenewIfLost();
  // Never waits: false while anybody holds the lock, or when the file cannot
  // be opened for writing. The file is created when missing where locks
  // cross; elsewhere it is deleted when nobody holds it (see above).
  bool HoldExclusive(const std::string& systemFolder);
  // The same, raising: the sharing violation while anybody holds it, any
  // other failure with its errno, the name that is no file naming it.
  void TakeExclusive(const std::string& systemFolder);
  bool Held() const;
  // How far the last hold taken reaches (lock_file_hold.h).
  HoldReach Reach() const { return reach_; }
  void Release();

 private:
  void TakeShared(const std::string& systemFolder);

  int fd_ = -1;
  FileVariable testLock_{FileKind::Untyped};
  std::string folder_;
  bool shared_ = false;
  HoldReach reach_ = HoldReach::LocksCross;
  HeldLockFileMark sharedMark_;  // of the shared file, while held
};

// What a program tells when a setup's test or a removal held the system
// through every wait.
std::string SystemHeldBySetupOrRemovalText();

enum class TSystemUse {
  NotInUse,
  InUse,
  // Nobody runs it on this computer; the place shows nothing of the
  // programs other computers run.
  OtherComputersNotSeen,
};

// Whether anybody runs the system in that folder. The exclusive hold is
// taken and given back at once; where locks cross and the file may not be
// written, the same question is asked without taking it. Raises KvError
// naming the file when the place's answer cannot be had, or when the name is
// there but no plain file.
TSystemUse FindSystemUse(const std::string& systemFolder);

// The test of the setup program: true when nobody is seen running the
// system in that folder (FindSystemUse, whose failures it raises).
bool SystemIsNotInUse(const std::string& systemFolder);

}  // namespace kv
