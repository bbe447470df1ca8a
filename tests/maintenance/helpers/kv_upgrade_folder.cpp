// Upgrades one folder in a process of its own, for the crash test of the
// folder upgrade:
//   kv_upgrade_folder ROOT FOLDER VERSION KILLAT [two-step]
// ends the process at once (as a crash would) at its rename number KILLAT,
// counted from 0; prints "done" when the upgrade has fewer renames. With
// two-step the file system refuses every rename flag, as the NFS client does,
// so the swap takes two renames.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "maintenance/folder_upgrade_swap.h"
#include "platform/posix_io.h"

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) return 2;
  kv::posix::FaultInjector injector;
  injector.Before(
      kv::posix::Call::Rename, [] { ::kill(::getpid(), SIGKILL); }, std::atoi(argv[4]));
  if (argc == 6 && std::string(argv[5]) == "two-step")
    injector.Fail(kv::posix::Call::RenameWithFlags, EINVAL, 1 << 30);
  try {
    kv::UpgradeFolder(std::atoi(argv[3]), argv[1], std::atoi(argv[2]), "Shop");
  } catch (const std::exception& e) {
    std::cout << "failed: " << e.what() << std::endl;
    return 1;
  }
  std::cout << "done" << std::endl;
  return 0;
}
