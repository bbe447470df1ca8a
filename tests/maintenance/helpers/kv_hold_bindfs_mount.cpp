// Makes a bindfs mount as a test does (support/bindfs_mount.h) and holds it
// until killed or until its standard input closes:
//   kv_hold_bindfs_mount SOURCE MOUNT_POINT
// prints "mounted WATCHER_PID" once mounted, or "missing REASON".
#include <QCoreApplication>
#include <iostream>
#include <string>

#include "support/bindfs_mount.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) return 2;
  kv::test::BindfsMount mount(argv[1], argv[2]);
  if (!mount.Mounted()) {
    std::cout << "missing " << mount.SkipReason() << std::endl;
    return 0;
  }
  std::cout << "mounted " << mount.WatcherId() << std::endl;
  // Blocks until the test closes the pipe; a kill ends it here.
  std::string ignored;
  while (std::getline(std::cin, ignored)) {
  }
  return 0;
}
