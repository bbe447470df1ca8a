// Deletes or creates a folder of the data tree in a process of its own, for
// the kill tests of the folder changes:
//   kv_folder_change delete ROOT FOLDER NAME CALL N   deletes the folder shown
//                                                     as NAME (every question
//                                                     answered Yes)
//   kv_folder_change create ROOT FOLDER NAME CALL N   creates a folder of that
//                                                     name in the free slot, as
//                                                     Create New Folder does
// The process ends at once, as kill -9 would end it, before its Nth call
// (from 1) of kind CALL (the number of a posix::Call); it prints "done" when
// the change ran to its end with fewer calls, "failed" when it was refused.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "files/file_variable.h"
#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "maintenance/folder_maintenance.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "shared/user_messages.h"
#include "store/data_tree.h"
#include "store/job_lists.h"

namespace {

class YesToEverything final : public kv::UserMessages {
 public:
  kv::MessageButton Show(const kv::MessageRequest& request) override {
    return request.kind == kv::MessageKind::Confirmation ? kv::MessageButton::Yes : request.defaultButton;
  }
  void Beep() override {}
};

bool CreateFolder(const std::string& root, int folder, const std::string& name) {
  kv::FileVariable held(kv::FileKind::Untyped);
  kv::TFolderList folders;
  int used = 0;
  int free = 0;
  if (kv::ReadFolderList(held, root, folders, used, free, true) != kv::kFileOpenDone) return false;
  try {
    kv::PrepareNewFolderDirectory(root, folder);
  } catch (const kv::KvError&) {
    kv::CloseFileIgnoringErrors(held);
    return false;
  }
  folders[static_cast<std::size_t>(folder - 1)].Name = name;
  kv::WriteFolderList(held, folders, root, true, true);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string op = argc > 1 ? argv[1] : "";
  if ((op != "delete" && op != "create") || argc != 7) {
    std::cerr << "usage: kv_folder_change delete|create ROOT FOLDER NAME CALL N\n";
    return 2;
  }
  YesToEverything messages;
  kv::SetUserMessages(&messages);
  kv::RetryPolicy policy = kv::RetryPolicy::Defaults();
  policy.sleep = [](int) { std::this_thread::yield(); };
  kv::ScopedRetryPolicy scopedPolicy(policy);

  kv::posix::FaultInjector faults;
  faults.Before(
      static_cast<kv::posix::Call>(std::atoi(argv[argc - 2])), [] { ::kill(::getpid(), SIGKILL); },
      std::atoi(argv[argc - 1]) - 1);
  const std::string root = argv[2];
  const int folder = std::atoi(argv[3]);
  bool done = false;
  try {
    if (op == "delete") {
      kv::TFolderAndJobCombo noJob;
      done = kv::DeleteFolderOfDataTree(root, folder, argv[4], noJob);
    } else {
      done = CreateFolder(root, folder, argv[4]);
    }
  } catch (const kv::KvError& error) {
    std::cout << "failed: " << error.what() << std::endl;
    return 0;
  }
  std::cout << (done ? "done" : "failed") << std::endl;
  return 0;
}
