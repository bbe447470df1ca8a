#include "platform/posix_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "platform/file_system_facts.h"
#include "platform/posix_clock.h"
#include "platform/posix_io.h"

extern char** environ;

namespace kv::posix {
namespace {

int OpenProcessDescriptor(int pid) {
#ifdef SYS_pidfd_open
  const long fd = syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
  }
#endif
  return -1;
}

int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return status;
}

std::vector<char*> ArgumentVector(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Spawns with the given file actions added to the defaults.
int Spawn(const std::string& program, const std::vector<std::string>& arguments,
          const std::string& workingFolder, posix_spawn_file_actions_t& actions, int& pid) {
  // A path goes to the system as it is: a program it may not run is then
  // told by its own error (no permission, say), not as a missing file.
  const std::string path = program.find('/') != std::string::npos ? program : FindExecutable(program);
  if (path.empty()) return ENOENT;
  if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The child starts with default signal handling and an empty mask, whatever ours are.
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> argv = ArgumentVector(program, arguments);
  pid_t child = -1;
  const int error = posix_spawn(&child, path.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  pid = error == 0 ? child : -1;
  return error;
}

// waitpid until the child has ended, past interruptions: the child's pid, or
// -1 with errno set.
pid_t WaitForChild(pid_t pid, int& status) {
  pid_t done;
  do {
    done = waitpid(pid, &status, 0);
  } while (done < 0 && errno == EINTR);
  return done;
}

// Marks every descriptor from 3 up close-on-exec, so that the program gets
// none of them, as Spawn's closefrom does, while those the child still needs
// stay open until the exec. Safe after a fork.
void CloseOnExecFromThree(long highest) {
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  // Kernels before 5.11 know no such flag.
  for (long fd = 3; fd < highest; ++fd) fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
}

// Runs the program open on programFile, named program in its argv[0], in a
// child of a fork, set up as Spawn sets up its own. A failure in the child
// before the program replaces it comes back through a pipe that the exec
// closes.
int SpawnOpened(int programFile, const std::string& program, const std::vector<std::string>& arguments,
                const std::string& workingFolder, int& pid) {
  pid = -1;
  std::vector<char*> argv = ArgumentVector(program, arguments);
  const char* folder = workingFolder.empty() ? nullptr : workingFolder.c_str();
  const long highest = sysconf(_SC_OPEN_MAX);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
  // No handler of ours may run in the child: signals wait until it has the
  // default handling.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t child = fork();
  if (child == 0) {
    // Only calls that are safe after a fork of a threaded program from here.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &byDefault, nullptr);
    int error = 0;
    if (folder && chdir(folder) != 0) error = errno;
    if (error == 0) {
      CloseOnExecFromThree(highest);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      fexecve(programFile, argv.data(), environ);
      error = errno;
    }
    while (write(report[1], &error, sizeof error) < 0 && errno == EINTR) {
    }
    _exit(127);
  }
  const int forkError = child < 0 ? errno : 0;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  close(report[1]);
  if (forkError != 0) {
    close(report[0]);
    return forkError;
  }
  int error = 0;
  ssize_t n;
  do {
    n = read(report[0], &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  if (n == static_cast<ssize_t>(sizeof error)) {
    int status = 0;
    WaitForChild(child, status);
    return error;
  }
  pid = child;
  return 0;
}

// 1 when the file begins with "#!", 0 when not, -1 (errno set) when it
// could not be read.
int StartsWithScriptMark(int file) {
  char start[2] = {};
  ssize_t n;
  do {
    n = pread(file, start, sizeof start, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return -1;
  return n == static_cast<ssize_t>(sizeof start) && start[0] == '#' && start[1] == '!' ? 1 : 0;
}

bool BeginsAsAScript(int file) { return StartsWithScriptMark(file) == 1; }

}  // namespace

bool OpenedProgramIsAScript(int programFile) {
  const int read = StartsWithScriptMark(programFile);
  if (read >= 0 || errno != EBADF) return read == 1;
  // A place-only descriptor reads nothing: the very file it is open on is
  // opened again through its name in /proc, which no rename reaches. A file
  // this user may not read is no script that could run either.
  const int readable = open(PathThroughDescriptor(programFile).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (readable < 0) return false;
  const bool script = BeginsAsAScript(readable);
  close(readable);
  return script;
}

namespace {

void ReapInBackground(int pid) {
  std::thread([pid] {
    int status = 0;
    WaitForChild(pid, status);
  }).detach();
}

}  // namespace

ChildProcess::~ChildProcess() { Release(); }

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_),
      pidfd_(other.pidfd_),
      ended_(other.ended_),
      exitCode_(other.exitCode_),
      waitError_(other.waitError_) {
  other.pid_ = -1;
  other.pidfd_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    Release();
    pid_ = other.pid_;
    pidfd_ = other.pidfd_;
    ended_ = other.ended_;
    exitCode_ = other.exitCode_;
    waitError_ = other.waitError_;
    other.pid_ = -1;
    other.pidfd_ = -1;
  }
  return *this;
}

void ChildProcess::Release() {
  if (pid_ > 0 && !ended_) ReapInBackground(pid_);
  if (pidfd_ >= 0) close(pidfd_);
  pid_ = -1;
  pidfd_ = -1;
}

void ChildProcess::ForgetChild() {
  Release();
  ended_ = false;
  exitCode_ = 0;
  waitError_ = 0;
}

void ChildProcess::TakeChild(int pid) {
  pid_ = pid;
  pidfd_ = OpenProcessDescriptor(pid);
}

int ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& workingFolder) {
  ForgetChild();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int pid = -1;
  const int error = Spawn(program, arguments, workingFolder, actions, pid);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return error;
  TakeChild(pid);
  return 0;
}

int ChildProcess::StartOwnProgram(const std::string& path, const std::vector<std::string>& arguments,
                                  const std::string& workingFolder) {
  ForgetChild();
  const Result opened = Open(path, kOpenRead | kOpenNoFollow);
  if (!opened.Ok()) return opened.error;
  const int file = static_cast<int>(opened.value);
  FileStatus status;
  int error = StatusOfDescriptor(file, status).error;
  if (error == 0 && status.type != FileType::Regular) error = EACCES;
  // Where a share's client makes owners and modes up, another user's file
  // may show as the user's alone.
  if (error == 0 && !OpenItemShowsTrueOwners(file)) error = EREMOTE;
  if (error == 0 && (status.owner != geteuid() || (status.mode & 022) != 0)) error = EPERM;
  // A script runs through its interpreter, which opens it anew by a name of
  // the descriptor that the start closes: it would fail as a missing file.
  if (error == 0 && BeginsAsAScript(file)) error = ENOEXEC;
  int pid = -1;
  if (error == 0) error = SpawnOpened(file, path, arguments, workingFolder, pid);
  Close(file);
  if (error != 0) return error;
  TakeChild(pid);
  return 0;
}

int ChildProcess::StartOpenedProgram(int programFile, const std::string& shownPath,
                                     const std::vector<std::string>& arguments,
                                     const std::string& workingFolder) {
  ForgetChild();
  int pid = -1;
  if (const int error = SpawnOpened(programFile, shownPath, arguments, workingFolder, pid); error != 0)
    return error;
  TakeChild(pid);
  return 0;
}

bool ChildProcess::WaitForExit(int timeoutMs) {
  if (pid_ <= 0 || ended_) return ended_;
  int status = 0;
  pid_t done = -1;
  if (pidfd_ >= 0) {
    pollfd p{pidfd_, POLLIN, 0};
    int ready;
    do {
      ready = poll(&p, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) return false;
    if (ready > 0) done = WaitForChild(pid_, status);
  } else {
    // Kernels before 5.3 have no process descriptors: look every few milliseconds.
    const std::int64_t deadline = ReadSteadyMilliseconds() + timeoutMs;
    while (true) {
      done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_ || (done < 0 && errno != EINTR)) break;
      if (timeoutMs >= 0 && ReadSteadyMilliseconds() >= deadline) return false;
      const timespec pause{0, 2'000'000};
      nanosleep(&pause, nullptr);
    }
  }
  // A wait that failed (a process that ignores SIGCHLD has its children
  // reaped by the kernel: ECHILD) tells nothing of how the child ended; its
  // status is no exit code of 0. Nothing more can be waited for either.
  ended_ = true;
  if (done != pid_) {
    waitError_ = errno;
    exitCode_ = -1;
    return true;
  }
  exitCode_ = DecodeStatus(status);
  return true;
}

int RunAndCaptureOutput(const std::string& program, const std::vector<std::string>& arguments, int timeoutMs,
                        std::size_t maxOutput, std::string& output, int& exitCode) {
  output.clear();
  exitCode = 0;
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return errno;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  int pid = -1;
  const int error = Spawn(program, arguments, std::string(), actions, pid);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  if (error != 0) {
    close(pipeEnds[0]);
    return error;
  }

  const std::int64_t deadline = ReadSteadyMilliseconds() + timeoutMs;
  bool timedOut = false;
  char buffer[4096];
  while (true) {
    const std::int64_t left = deadline - ReadSteadyMilliseconds();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{pipeEnds[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      timedOut = ready == 0;
      break;
    }
    const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const std::size_t room = maxOutput > output.size() ? maxOutput - output.size() : 0;
    output.append(buffer, std::min(room, static_cast<std::size_t>(n)));
  }
  close(pipeEnds[0]);

  int status = 0;
  if (timedOut) {
    kill(pid, SIGKILL);
    WaitForChild(pid, status);
    return ETIMEDOUT;
  }
  if (WaitForChild(pid, status) != pid) return errno;
  exitCode = DecodeStatus(status);
  return 0;
}

std::string FindExecutable(const std::string& program) {
  auto usable = [](const std::string& path) {
    struct stat s {};
    return stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode) && access(path.c_str(), X_OK) == 0;
  };
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos) return usable(program) ? program : std::string();
  const char* pathVariable = std::getenv("PATH");
  const std::string searchPath = pathVariable ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= searchPath.size()) {
    std::size_t end = searchPath.find(':', start);
    if (end == std::string::npos) end = searchPath.size();
    const std::string folder = searchPath.substr(start, end - start);
    // An empty entry would mean the current folder; it is skipped on purpose.
    if (!folder.empty() && folder.front() == '/') {
      const std::string candidate = folder + "/" + program;
      if (usable(candidate)) return candidate;
    }
    start = end + 1;
  }
  return {};
}

int CurrentProcessId() { return static_cast<int>(getpid()); }

}  // namespace kv::posix
