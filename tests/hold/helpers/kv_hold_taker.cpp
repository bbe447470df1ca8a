// kv_hold_taker KIND PATH [CALL KILLAT]: takes one hold as a second program,
// for the tests of who holds what between processes and computers. KIND is
// "lock" (the lock file PATH, as a job's lock), "program" (the shared hold
// of the system folder PATH, as a running program) or "test" (its exclusive
// hold, as setup's test). Prints "held" and how far the hold reaches,
// "refused" when another holds it, or "failed: " and the reason; after
// "held" it keeps the hold until standard input ends or reads "stop", then
// lets it go; each line "ask" meanwhile prints "stands" or "lost", whether
// its hold still stands (the question a save asks before it writes). The
// environment's KV_TEST_HOLD_TIMING, "LEASE,RENEW,SETTLE" in milliseconds,
// sets the holds' timing, as the test that starts it sets its own. With CALL and KILLAT it ends itself before
// call KILLAT of that kind (tests/support/kill_at_call.h); KILLAT -1 runs to the end and prints the counts of
// the calls it made.
//
// kv_hold_taker churn PATH PROBED [WITNESS] takes the lock file PATH and
// lets it go again and again, as a user opening and closing one job,
// probing the lock file PROBED after each take (as the Open Job dialog asks
// whether another job is in use), from "churning" until standard input ends
// or reads "stop"; then it prints "takes N overlaps M": how many it took,
// and how often, holding, it found another holder there before it. The
// witness is a folder WITNESS that each holder makes while it holds and
// removes before it lets go, on a disk every taker reaches the same way
// (the serving computer's own), where a folder's making is exclusive.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

#include "files/file_variable.h"
#include "files/share_mode.h"
#include "hold/hold_timing.h"
#include "hold/lock_file_hold.h"
#include "hold/system_in_use.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "support/kill_at_call.h"
#include "support/short_hold_timing.h"

namespace {

const char* ReachName(kv::HoldReach reach) {
  switch (reach) {
    case kv::HoldReach::EveryComputer:
      return "every-computer";
    case kv::HoldReach::ThisComputerOnly:
      return "this-computer-only";
  }
  return "?";
}

void WaitForStop(const std::function<void()>& ask = {}) {
  std::string line;
  while (std::getline(std::cin, line) && line != "stop") {
    if (line == "ask" && ask) ask();
  }
}

// Takes and lets go of the lock file until stopped, probing the other; the
// number of takes.
struct Churned {
  long takes = 0;
  long overlaps = 0;
};

Churned Churn(const std::string& path, const std::string& probed, const std::string& witness) {
  std::atomic<bool> stop = false;
  std::thread watcher([&] {
    WaitForStop();
    stop = true;
  });
  std::cout << "churning" << std::endl;
  Churned churned;
  while (!stop) {
    kv::FileVariable lockFile;
    try {
      kv::TakeLockFileOnce(path, lockFile);
      ++churned.takes;
      bool witnessed = false;
      if (!witness.empty()) {
        witnessed = ::mkdir(witness.c_str(), 0700) == 0;
        if (!witnessed) ++churned.overlaps;
      }
      (void)kv::LockFileHolder(probed);
      // Held a moment, as an opening reads a job.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (witnessed) ::rmdir(witness.c_str());
    } catch (const kv::KvError&) {
      // Held by the other side for the moment, or a failure that can pass:
      // the next round tries again.
    }
    kv::ReleaseLockFile(lockFile);
  }
  watcher.join();
  return churned;
}

}  // namespace

int main(int argc, char** argv) {
  const kv::ScopedHoldTiming timing(kv::test::HoldTimingOfTest());
  if ((argc == 4 || argc == 5) && std::string(argv[1]) == "churn") {
    const Churned churned = Churn(argv[2], argv[3], argc == 5 ? argv[4] : "");
    std::cout << "takes " << churned.takes << " overlaps " << churned.overlaps << std::endl;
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
  kv::HeldLockFileMark mark;
  kv::SystemInUseLock system;
  try {
    kv::HoldReach reach = kv::HoldReach::EveryComputer;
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
    if (lockFile.IsOpen()) mark = kv::MarkOfHeldLockFile(lockFile);
    std::cout << "held " << ReachName(reach) << std::endl;
  } catch (const kv::KvError& e) {
    std::cout << (e.ErrorCode() == kv::SharingViolationError() ? std::string("refused")
                                                               : "failed: " + std::string(e.what()))
              << std::endl;
    return 1;
  }
  WaitForStop([&] {
    bool stands = false;
    try {
      stands = kind == "lock" ? kv::HeldLockFileStands(lockFile, mark) : system.RenewIfLost();
    } catch (const kv::KvError& e) {
      std::cout << "failed: " << e.what() << std::endl;
      return;
    }
    std::cout << (stands ? "stands" : "lost") << std::endl;
  });
  kv::ReleaseLockFile(lockFile);
  system.Release();
  if (counting) std::cout << kv::test::DoneWithCallCounts(injector) << std::endl;
  return 0;
}
