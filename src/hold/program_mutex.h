#pragma once
// The launcher's mutex: the launcher starts the main program with a name
// and waits until a mutex of that name exists, which tells it the main
// program is up. Here the named mutex is a lock held on a file of that name
// in the user's private runtime folder, so that it is seen only by the same
// user's programs and vanishes with the process that holds it.
#include <memory>
#include <string>

namespace kv {

class FileVariable;

// The private folder that holds the mutex files, named only (nothing is
// made): $XDG_RUNTIME_DIR/kelvatro, else a folder in the user's cache;
// empty when neither is known.
std::string ProgramMutexFolder();

// The file that stands for the mutex of that name; empty when the name
// cannot be one (empty, or not a plain file name) or no private folder can
// be had.
std::string NamedProgramMutexPath(const std::string& name);

inline constexpr int kProgramMutexAttempts = 5;
inline constexpr int kProgramMutexPauseMs = 2500;

class NamedProgramMutex {
 public:
  NamedProgramMutex();
  ~NamedProgramMutex();
  NamedProgramMutex(const NamedProgramMutex&) = delete;
  NamedProgramMutex& operator=(const NamedProgramMutex&) = delete;

  // One attempt to create the mutex. False when another process holds one
  // of that name already, or it cannot be made.
  bool Create(const std::string& name);
  // The main program's way: kProgramMutexAttempts attempts, pausing
  // kProgramMutexPauseMs between them (through the one retry loop), since
  // the launcher's probe of the name holds the file for a moment. Only a
  // failure that can pass is tried again (a hold, a folder that does not
  // answer); a name that cannot be a file or a folder that cannot be made
  // private fails at once. False then, with the file and the reason in
  // failureReason when one is given.
  bool CreateWithRetries(const std::string& name, std::string* failureReason = nullptr);
  bool Held() const;
  // Gives the mutex up; nothing when none is held.
  void Release();

 private:
  // One attempt; raises KvError naming the file and the reason.
  void CreateOrRaise(const std::string& name);

  std::unique_ptr<FileVariable> file_;
};

// True while some process holds the mutex of that name (what the launcher
// waits for).
bool NamedProgramMutexExists(const std::string& name);

}  // namespace kv
