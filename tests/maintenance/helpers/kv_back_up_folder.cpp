// Backs one folder up in a process of its own, for the crash test of the
// backup:
//   kv_back_up_folder DESTINATION ARCHIVE FOLDERDIRECTORY CALL KILLAT
// ends the process at once (as a crash would) just before its call number
// KILLAT (counted from 0) of the kind CALL (open, write, sync, rename or
// unlink); prints "done" followed by the number of calls of each kind when
// the backup makes fewer of that kind (KILLAT -1 only counts).
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>

#include "maintenance/folder_backup.h"
#include "platform/posix_io.h"

int main(int argc, char** argv) {
  using kv::posix::Call;
  if (argc != 6) return 2;
  const std::map<std::string, Call> kinds = {{"open", Call::Open},
                                             {"write", Call::Write},
                                             {"sync", Call::Sync},
                                             {"rename", Call::Rename},
                                             {"unlink", Call::Unlink}};
  const auto kind = kinds.find(argv[4]);
  if (kind == kinds.end()) return 2;
  kv::posix::FaultInjector injector;
  const int killAt = std::atoi(argv[5]);
  if (killAt >= 0)
    injector.Before(
        kind->second, [] { ::kill(::getpid(), SIGKILL); }, killAt);
  const kv::BackupOutcome outcome = kv::BackUpFolderToFile(argv[1], argv[2], argv[3]);
  if (outcome.Result != kv::BackupResult::Done) {
    std::cout << "failed: " << outcome.Details << std::endl;
    return 1;
  }
  std::cout << "done";
  for (const auto& [name, call] : kinds) std::cout << " " << name << " " << injector.Calls(call);
  std::cout << std::endl;
  return 0;
}
