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

// The test of the setup program and the uninstaller: true when nobody runs
// the system in that folder. The exclusive lock is taken and given back at
// once; without write access to the file the same question is asked
// without taking it.
bool SystemIsNotInUse(const std::string& systemFolder);

}  // namespace kv
