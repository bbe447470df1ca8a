// Backs one folder up in a process of its own, for the crash test of the
// backup:
//   kv_back_up_folder DESTINATION ARCHIVE FOLDERDIRECTORY CALL KILLAT
// ends the process at once (as a crash would) just before its call number
// KILLAT (counted from 0) of the kind CALL (support/kill_at_call.h); prints
// "done" followed by the number of calls of each kind when the backup makes
// fewer of that kind (KILLAT -1 only counts).
#include <cstdlib>
#include <iostream>
#include <string>

#include "maintenance/folder_backup.h"
#include "platform/posix_io.h"
#include "support/kill_at_call.h"

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  kv::posix::FaultInjector injector;
  if (!kv::test::KillBeforeCall(injector, argv[4], std::atoi(argv[5]))) return 2;
  const kv::BackupOutcome outcome = kv::BackUpFolderToFile(argv[1], argv[2], argv[3]);
  if (outcome.Result != kv::BackupResult::Done) {
    std::cout << "failed: " << outcome.Details << std::endl;
    return 1;
  }
  std::cout << kv::test::DoneWithCallCounts(injector) << std::endl;
  return 0;
}
