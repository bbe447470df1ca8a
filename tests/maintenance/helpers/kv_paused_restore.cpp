// A restore of one folder, in a process of its own that the test can stop
// (SIGSTOP, as a laptop's sleep) after its last ask of its hold, right
// before its swap:
//   kv_paused_restore ARCHIVE ROOT FOLDER DIR
// When, right after a look at the lease of the folder's restore claim by
// name (the ask), its next look or open is at the folder itself in the
// folder of folders (the swap's first look), it makes DIR/ready and waits
// up to a minute for DIR/go, then goes on. It prints "done", or "failed: "
// and the restore's message, on one line. The test's short leases come from
// the environment (short_hold_timing.h).
#include <iostream>
#include <memory>
#include <string>

#include "maintenance/folder_restore.h"
#include "platform/posix_io.h"
#include "shared/file_name_of_path.h"
#include "store/folder_restore_lock.h"
#include "store/job_paths.h"
#include "support/hand_over_point.h"
#include "support/short_hold_timing.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: kv_paused_restore ARCHIVE ROOT FOLDER DIR\n";
    return 2;
  }
  const kv::ScopedHoldTiming timing(kv::test::HoldTimingOfTest());
  const int folder = std::stoi(argv[3]);
  const std::string dir = argv[4];
  const std::string lease = "/" + kv::FileNameOfPath(kv::FolderRestoreLockPath("", folder)) + "/H.";
  const std::string live = kv::FileNameOfPath(kv::GetFolderDirectory("", folder));
  enum class Seen { Other, Ask, HandedOver };
  auto seen = std::make_shared<Seen>(Seen::Other);
  const auto watch = [seen, lease, live, dir](const std::string& path) {
    if (*seen == Seen::HandedOver) return;
    if (path.find(lease) != std::string::npos) {
      *seen = Seen::Ask;
      return;
    }
    const bool folderItself = (path == live || path.ends_with("/" + live)) &&
                              path.find("/proc/self/fd/") == std::string::npos &&
                              path.find(".Restoring") == std::string::npos;
    if (*seen != Seen::Ask || !folderItself) {
      *seen = Seen::Other;
      return;
    }
    *seen = Seen::HandedOver;
    kv::test::StandAtHandOver(dir);
  };
  kv::posix::FaultInjector injector;
  injector.Watch(kv::posix::Call::Status, watch);
  injector.Watch(kv::posix::Call::Open, watch);
  const kv::RestoreOutcome outcome =
      kv::RestoreFolderFromArchive(argv[1], kv::kCurrentDataVersion, argv[2], folder, "Shop");
  if (outcome.Result == kv::RestoreResult::Done) {
    std::cout << "done" << std::endl;
    return 0;
  }
  std::string text = outcome.Details;
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  std::cout << "failed: " << text << std::endl;
  return 1;
}
