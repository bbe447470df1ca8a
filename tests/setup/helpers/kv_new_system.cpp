// Runs Quillet's installation of a new system without windows in a process
// of its own, for the tests that run it as another user or break it off:
//   kv_new_system MEDIA FOLDER [KIND KILLAT [HANDOVER]]
// With KIND and KILLAT the process ends at once (as a crash or kill -9
// would) before its call number KILLAT (from 0) of that kind
// (support/kill_at_call.h); KILLAT -1 runs to the end and prints "done" with
// the count of each kind. With KIND written "pause:" and a kind, it stops
// itself there instead (SIGSTOP), for a test that runs a second installation
// meanwhile and then lets it go on (SIGCONT). With KIND written "hold:" and a
// kind, and HANDOVER, it makes HANDOVER/ready there and waits up to a minute
// for HANDOVER/go, for a test that acts as another user meanwhile. The exit
// code is the installation's.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "platform/posix_io.h"
#include "setup/unattended_installation.h"
#include "support/kill_at_call.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5 && argc != 6) return 2;
  kv::posix::FaultInjector injector;
  if (argc == 6) {
    const std::string kind = argv[3];
    const std::string hold = "hold:";
    const auto found = kv::test::KillableCalls().find(kind.substr(hold.size()));
    if (kind.rfind(hold, 0) != 0 || found == kv::test::KillableCalls().end()) return 2;
    const std::string handOver = argv[5];
    injector.Before(
        found->second,
        [handOver] {
          std::ofstream(handOver + "/ready").put('\n');
          // Real time: the other user acts in a process of their own.
          for (int wait = 0; wait < 6000 && !std::filesystem::exists(handOver + "/go"); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        },
        std::atoi(argv[4]));
  } else if (argc == 5) {
    const std::string kind = argv[3];
    const std::string pause = "pause:";
    if (kind.rfind(pause, 0) == 0) {
      const auto found = kv::test::KillableCalls().find(kind.substr(pause.size()));
      if (found == kv::test::KillableCalls().end()) return 2;
      injector.Before(
          found->second, [] { ::kill(::getpid(), SIGSTOP); }, std::atoi(argv[4]));
    } else if (!kv::test::KillBeforeCall(injector, kind, std::atoi(argv[4]))) {
      return 2;
    }
  }
  const int code = kv::InstallNewSystemUnattended(argv[1], argv[2]);
  if (argc >= 5) std::cout << kv::test::DoneWithCallCounts(injector) << std::endl;
  return code;
}
