#pragma once
// Starting other programs. A program gets its arguments as a list, one
// element per argument, and never passes through a shell, so blanks, quotes
// and ";" in an argument reach the program as they stand.
#include <string>
#include <vector>

namespace kv::posix {

class ChildProcess {
 public:
  ChildProcess() = default;
  // A child still running is left to run; it is reaped in the background.
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts program (a path, or a name looked up in PATH when it holds no
  // "/") with the arguments after argv[0]. The child inherits standard input,
  // output and error and no other descriptor. An empty workingFolder keeps
  // ours. Returns 0, or the errno of the failed start.
  int Start(const std::string& program, const std::vector<std::string>& arguments,
            const std::string& workingFolder);

  // Starts a program file of the effective user's own, given by its path
  // (argv[0] too): opened without following a link, it must be a regular
  // file (EACCES otherwise) on a file system that shows true owners
  // (EREMOTE otherwise: platform/file_system_facts.h), of that user, that
  // no one else may write (EPERM otherwise), and what starts is the file
  // opened and checked, whatever the name names by then. A script (a file
  // that begins with "#!") cannot start so: ENOEXEC, as for a file that is
  // no program. Otherwise as Start.
  int StartOwnProgram(const std::string& path, const std::vector<std::string>& arguments,
                      const std::string& workingFolder);

  // Starts the program open at programFile, a descriptor the caller opened
  // and checked (a place-only one, O_PATH, is enough), named shownPath in its
  // argv[0]: what starts is that very file, whatever its name names by then.
  // A fork and an exec of the descriptor, as a spawn cannot start one. A
  // script fails so as a missing file (ENOENT): its interpreter would open it
  // anew by a name of the descriptor that the start closes; the caller asks
  // OpenedProgramIsAScript first. Otherwise as Start.
  int StartOpenedProgram(int programFile, const std::string& shownPath,
                         const std::vector<std::string>& arguments, const std::string& workingFolder);

  // Waits at most timeoutMs (-1: without limit) for the child to end; true
  // once it has ended. Never sleeps: it waits on the child itself.
  bool WaitForExit(int timeoutMs);
  bool Started() const { return pid_ > 0; }
  // The exit status; 128 + the signal number for a child ended by a signal.
  // -1 when the wait failed.
  int ExitCode() const { return exitCode_; }
  // 0, or the errno of a wait that failed once the child could be waited for
  // no more: how it ended is then unknown.
  int WaitError() const { return waitError_; }

 private:
  void Release();
  // Before a start: no child, nothing known of one.
  void ForgetChild();
  // After a start: the child started, waited for through its descriptor.
  void TakeChild(int pid);
  int pid_ = -1;
  int pidfd_ = -1;
  bool ended_ = false;
  int exitCode_ = 0;
  int waitError_ = 0;
};

// Whether the program file open at programFile (a place-only descriptor
// too) begins with "#!": a script, which runs through an interpreter that
// opens it anew by its name. False where it cannot be read.
bool OpenedProgramIsAScript(int programFile);

// Runs program with its output captured, waiting at most timeoutMs. Output
// beyond maxOutput bytes is dropped. Returns 0 (exitCode and output set), the
// errno of a failed start or of a failed wait, or ETIMEDOUT after killing a
// child that ran over.
int RunAndCaptureOutput(const std::string& program, const std::vector<std::string>& arguments, int timeoutMs,
                        std::size_t maxOutput, std::string& output, int& exitCode);

// The process id of the running program.
int CurrentProcessId();

// The full path of an executable regular file: program itself when it holds
// a "/", else the first match in PATH. Empty when there is none.
std::string FindExecutable(const std::string& program);

}  // namespace kv::posix
