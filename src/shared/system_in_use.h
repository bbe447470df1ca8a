#pragma once
// The in-use lock of an installed system. Running program files are not
// locked on this system, so a system is "in use" through a lock instead:
// while the launcher or the main program runs it holds a shared lock on the
// file InUse.Lck at the root of the system folder, and the setup program
// and the uninstaller test it with a non-blocking exclusive lock, which
// fails while anybody, on this computer or on another one sharing the
// folder, holds the shared one.
//
// The lock is an open-file-description lock on byte 0 of the file (which
// holds no data): it goes with the holder's last close, a crash included,
// so a lock file nobody holds is free whatever its age. The holders never
// delete the file; the uninstaller removes it with the system.
//
// A FUSE client (smbnetfs, sshfs, the desktop's gvfs) keeps the locks taken
// through it on its own computer, so there the lock tells nothing of the
// programs other computers run. What crosses is the server's refusal to
// delete a file another client holds open, as an SMB server refuses it: the
// running programs hold the lock file open, so where the place refuses to
// delete an open file, a lock file that cannot be deleted once this test has
// let it go is held by a program on some computer. Where the place deletes
// open files (sshfs, a view of a local folder), nothing tells, and the test
// says so.
//
// Failures: a program that cannot open or lock the file holds nothing and
// runs all the same (a read-only system folder without the file, say). The
// test counts a missing file as not in use, and a file it can open neither
// for writing nor for reading (a link in its place, say) as in use.
#include <string>

namespace kv {

inline constexpr const char* kSystemInUseFileName = "InUse.Lck";

// systemFolder + "/InUse.Lck".
std::string SystemInUseFilePath(const std::string& systemFolder);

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
  // Never waits: false while anybody holds the lock, or when the file cannot
  // be opened for writing. The file is created when missing.
  bool HoldExclusive(const std::string& systemFolder);
  bool Held() const { return fd_ >= 0; }
  void Release();

 private:
  int fd_ = -1;
};

enum class TSystemUse {
  NotInUse,
  InUse,
  // Nobody runs it on this computer; the place shows nothing of the
  // programs other computers run.
  OtherComputersNotSeen,
};

// Whether anybody runs the system in that folder. The exclusive lock is
// taken and given back at once; without write access to the file the same
// question is asked without taking it. On a place whose client keeps its
// locks on this computer the lock file is then deleted while held, which a
// server that refuses to delete an open file refuses; refused, it is let go
// and deleted once more, and a refusal that lasts is another holder. Raises
// KvError naming the file when the place's answer cannot be had.
TSystemUse FindSystemUse(const std::string& systemFolder);

// The test of the setup program: true when nobody is seen running the
// system in that folder (FindSystemUse, whose failures it raises).
bool SystemIsNotInUse(const std::string& systemFolder);

}  // namespace kv
