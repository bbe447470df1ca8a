// Runs Quillet's installation of a new system without windows in a process
// of its own, for the tests that run it as another user or break it off:
//   kv_new_system MEDIA FOLDER [KIND KILLAT]
// With KIND and KILLAT the process ends at once (as a crash or kill -9
// would) before its call number KILLAT (from 0) of that kind
// (support/kill_at_call.h); KILLAT -1 runs to the end and prints "done" with
// the count of each kind. The exit code is the installation's.
#include <cstdlib>
#include <iostream>

#include "platform/posix_io.h"
#include "setup/unattended_installation.h"
#include "support/kill_at_call.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) return 2;
  kv::posix::FaultInjector injector;
  if (argc == 5 && !kv::test::KillBeforeCall(injector, argv[3], std::atoi(argv[4]))) return 2;
  const int code = kv::InstallNewSystemUnattended(argv[1], argv[2]);
  if (argc == 5) std::cout << kv::test::DoneWithCallCounts(injector) << std::endl;
  return code;
}
