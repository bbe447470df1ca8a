// kv_hold_taker KIND PATH [CALL KILLAT]: takes one hold as a second program,
// for the tests of who holds what between processes and computers. KIND is
// "lock" (the lock file PATH, as a job's lock), "program" (the shared hold
// of the system folder PATH, as a running program) or "test" (its exclusive
// hold, as setup's test). Prints "held" and how far the hold reaches,
// "refused" when another holds it, or "failed: " and the reason; after
// "held" it keeps the hold until standard input ends or reads "stop", then
// lets it go. With CALL and KILLAT it ends itself before call KILLAT of that
// kind (tests/support/kill_at_call.h); KILLAT -1 runs to the end and prints
// the counts of the calls it made.
//
// kv_hold_taker churn PATH PROBED takes the lock file PATH and lets it go
// again and again, as a user opening and closing one job, probing the lock
// file PROBED after each take (as the Open Job dialog asks whether another
// job is in use), from "churning" until standard input ends or reads
// "stop"; then it prints "takes N", how many it took.
#include <atomic>
#include <iostream>
#include <string>
#include <thread>

#include "platform/posix_io.h"
#include "shared/file_variable.h"
#include "shared/kv_error.h"
#include "shared/lock_file_hold.h"
#include "shared/share_mode.h"
#include "shared/system_in_use.h"
#include "support/kill_at_call.h"

namespace {

const char* ReachName(kv::HoldReach reach) {
  switch (reach) {
    case kv::HoldReach::LocksCross:
      return "locks-cross";
    case kv::HoldReach::ServerKeepsOpenFiles:
      return "server-keeps-open-files";
    case kv::HoldReach::ThisComputerOnly:
      return "this-computer-only";
  }
  return "?";
}

void WaitForStop() {
  std::string line;
  while (std::getline(std::cin, line) && line != "stop") {
  }
}

// Takes and lets go of the lock file until stopped, probing the other; the
// number of takes.
long Churn(const std::string& path, const std::string& probed) {
  std::atomic<bool> stop = false;
  std::thread watcher([&] {
    WaitForStop();
    stop = true;
  });
  std::cout << "churning" << std::endl;
  long takes = 0;
  while (!stop) {
    kv::FileVariable lockFile;
    try {
      kv::TakeLockFileOnce(path, lockFile);
      ++takes;
      (void)kv::LockFileHolder(probed);
    } catch (const kv::KvError&) {
      // Held by the other side for the moment, or a failure that can pass:
      // the next round tries again.
    }
    kv::ReleaseLockFile(lockFile);
  }
  watcher.join();
  return takes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "churn") {
    const long takes = Churn(argv[2], argv[3]);
    std::cout << "takes " << takes << std::endl;
    return 0;
  }
  if (argc != 3 && argc != 5) {
    std::cerr << "usage: kv_hold_taker lock|program|test PATH [CALL KILLAT], or churn PATH PROBED\n";
    return 64;
  }
  const std::string kind = argv[1];
  const std::string path = argv[2];
  kv::posix::FaultInjector injector;
  const bool counting = argc == 5 && std::stoi(argv[4]) < 0;
  if (argc == 5 && !kv::test::KillBeforeCall(injector, argv[3], std::stoi(argv[4]))) {
    std::cerr << "no call named " << argv[3] << "\n";
    return 64;
  }
  kv::FileVariable lockFile;
  kv::SystemInUseLock system;
  try {
    kv::HoldReach reach = kv::HoldReach::LocksCross;
    if (kind == "lock") {
      reach = kv::TakeLockFileOnce(path, lockFile);
    } else if (kind == "program") {
      if (!system.HoldShared(path)) throw kv::KvInOutError("refused", kv::SharingViolationError());
    } else if (kind == "test") {
      system.TakeExclusive(path);
      reach = system.Reach();
    } else {
      std::cerr << "no hold of kind " << kind << "\n";
      return 64;
    }
    std::cout << "held " << ReachName(reach) << std::endl;
  } catch (const kv::KvError& e) {
    std::cout << (e.ErrorCode() == kv::SharingViolationError() ? std::string("refused")
                                                               : "failed: " + std::string(e.what()))
              << std::endl;
    return 1;
  }
  WaitForStop();
  kv::ReleaseLockFile(lockFile);
  system.Release();
  if (counting) std::cout << kv::test::DoneWithCallCounts(injector) << std::endl;
  return 0;
}
