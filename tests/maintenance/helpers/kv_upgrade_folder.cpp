// Upgrades one folder in a process of its own, for the crash test of the
// folder upgrade:
//   kv_upgrade_folder ROOT FOLDER VERSION KILLAT
// ends the process at once (as a crash would) at its rename number KILLAT,
// counted from 0; prints "done" when the upgrade has fewer renames.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>

#include "maintenance/folder_upgrade_swap.h"
#include "platform/posix_io.h"

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  kv::posix::FaultInjector injector;
  injector.Before(kv::posix::Call::Rename, [] { ::kill(::getpid(), SIGKILL); }, std::atoi(argv[4]));
  try {
    kv::UpgradeFolder(std::atoi(argv[3]), argv[1], std::atoi(argv[2]), "Shop");
  } catch (const std::exception& e) {
    std::cout << "failed: " << e.what() << std::endl;
    return 1;
  }
  std::cout << "done" << std::endl;
  return 0;
}
