// Copies, deletes or writes a job's files as one user of the shop, held
// just before the run's first open or delete of one file while the test
// acts as another user:
//   kv_job_files_at ROOT FOLDER JOB TARGET_FOLDER TARGET_JOB OPERATION NAME DIR
// OPERATION is "copy-job" or "copy-settings" (from JOB of FOLDER to
// TARGET_JOB of TARGET_FOLDER), "delete-material", "delete-sorted",
// "delete-nesting", "delete-settings", "write-sorted" (the type-W sorted
// file of JOB, naming record 1 of 1), "write-ticket" (a shipping ticket of
// one line, one piece of the mark OURS, added to JOB's history, JOB open) or
// "rewrite-prices" (the first line of JOB's type-W item file priced at
// 12.50). The run is held before its first call
// on a path holding NAME (a delete for the deletions, an open for the
// others): there it makes DIR/ready and waits up to a minute for DIR/go.
// It prints "done", or the error it raised.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <thread>

#include "files/retry_policy.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "shared/user_messages.h"
#include "store/item_price_rewrite.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "store/material_item.h"
#include "store/open_job.h"
#include "store/shipping_history.h"
#include "store/sorted_item_file.h"
#include "support/operation_held_at_hand_over.h"

int main(int argc, char** argv) {
  if (argc != 9) {
    std::cerr << "usage: kv_job_files_at ROOT FOLDER JOB TARGET_FOLDER TARGET_JOB OPERATION NAME DIR\n";
    return 2;
  }
  const std::string root = argv[1];
  const int folder = std::atoi(argv[2]);
  const int job = std::atoi(argv[3]);
  const int targetFolder = std::atoi(argv[4]);
  const int targetJob = std::atoi(argv[5]);
  const std::string operation = argv[6];
  const std::string name = argv[7];
  const std::string dir = argv[8];

  const std::map<std::string, std::function<void()>> operations = {
      {"copy-job", [&] { kv::CopyJobFiles(root, folder, job, targetFolder, targetJob, true); }},
      {"copy-settings", [&] { kv::CopyJobSettingsFiles(root, folder, job, targetFolder, targetJob); }},
      {"delete-material", [&] { kv::DeleteJobMaterialFiles(root, folder, job); }},
      {"delete-sorted", [&] { kv::DeleteJobSortedFiles(root, folder, job); }},
      {"delete-nesting", [&] { kv::DeleteJobNestingResults(root, folder, job); }},
      {"delete-settings", [&] { kv::DeleteJobSettingsFiles(root, folder, job); }},
      {"write-sorted",
       [&] {
         kv::WriteSortedItemFile(kv::GetSortedMaterialFilePath(kv::kTypeW, root, folder, job), {{1, 0}}, 1);
       }},
      {"write-ticket",
       [&] {
         kv::OpenJob openJob;
         openJob.RootDir = root;
         kv::TFolderAndJobCombo& open = openJob.FolderAndJobSlots[kv::kOpenJobSlot];
         open.Folder.Index = folder;
         open.Folder.WorkingDirectory = kv::GetFolderDirectory(root, folder);
         open.Job.Index = job;
         open.Job.FilenameSuffix = kv::GetJobFileSuffix(job);
         openJob.Shipping.num_main_marks = 1;
         kv::shipping_ticket_record record;
         record.major_mark = kv::ToFixedChars<kv::kPieceMarkWidth>("OURS");
         kv::WriteShippingTicket(openJob, 1, {record}, {1}, {1}, true, false, 0, "3/9/2026", {});
       }},
      {"rewrite-prices",
       [&] {
         kv::RewriteItemFilePrices(kv::GetMaterialFilePath(kv::kTypeW, root, folder, job), kv::kTypeW,
                                   {kv::TItemPrice{12, 50}});
       }},
  };
  return kv::test::RunOperationHeldAtHandOver(
      operations, operation,
      operation.starts_with("delete-") ? kv::posix::Call::Unlink : kv::posix::Call::Open, name, dir);
}
