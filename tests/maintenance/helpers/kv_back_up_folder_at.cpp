// Backs one folder of the data tree up to its default destination as one
// user of the shop, held just before a chosen call while the test acts as
// another user:
//   kv_back_up_folder_at ROOT FOLDER CALL NAME DIR
// CALL is "open" or "unlink": the run is held before its first call of that
// kind on a name that begins with NAME (by a path or in a folder it opened);
// there it makes DIR/ready and waits up to a minute for DIR/go. It prints
// "done", or "failed: " and what the backup tells.
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "files/retry_policy.h"
#include "maintenance/folder_backup.h"
#include "platform/posix_io.h"
#include "shared/file_name_of_path.h"
#include "store/job_paths.h"
#include "support/hand_over_point.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: kv_back_up_folder_at ROOT FOLDER CALL NAME DIR\n";
    return 2;
  }
  kv::RetryPolicy policy = kv::RetryPolicy::Defaults();
  policy.sleep = [](int) { std::this_thread::yield(); };
  kv::ScopedRetryPolicy scopedPolicy(policy);
  const std::string root = argv[1];
  const int folder = std::atoi(argv[2]);
  const std::string call = argv[3];
  const std::string name = argv[4];
  const std::string dir = argv[5];
  if (call != "open" && call != "unlink") return 2;

  kv::posix::FaultInjector injector;
  bool held = false;
  injector.Watch(call == "open" ? kv::posix::Call::Open : kv::posix::Call::Unlink,
                 [&](const std::string& path) {
                   if (held || !kv::FileNameOfPath(path).starts_with(name)) return;
                   held = true;
                   kv::test::StandAtHandOver(dir);
                 });
  const kv::BackupOutcome outcome = kv::BackUpFolderToFile(
      kv::DefaultBackupDestination(root, "Shop"), "Oru172.MORVANE", kv::GetFolderDirectory(root, folder));
  if (outcome.Result != kv::BackupResult::Done) {
    std::cout << "failed: " << outcome.Details << std::endl;
    return 1;
  }
  std::cout << "done" << std::endl;
  return 0;
}
