// Works on a job's nesting files as one user of the shop, held just before
// the run's first delete of one file while the test acts as another user:
//   kv_nesting_files_at ROOT FOLDER JOB OPERATION NAME DIR
// OPERATION is "load-length-defaults" (the length nesting defaults loaded
// for JOB of FOLDER, its own values set aside meanwhile), "plate-nest" (the
// plate nesting of JOB, its work files in the job's folder under the start
// tag 4711) or "remove-aborted-nest" (an aborted nest's results and its
// Stocks file, of the start tag 4711 in the job's folder, removed), or
// "read-" and the name of a read of a default (default_file_reads.h), which
// prints what it read. The run is held before its first delete of a path
// holding NAME (its first open, for a read): there it makes DIR/ready and
// waits up to a minute for DIR/go. It prints "done", or the error it raised.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "files/retry_policy.h"
#include "nesting/helpers/default_file_reads.h"
#include "nesting/length_values_editing.h"
#include "nesting/nesting_run.h"
#include "nesting/plate_nesting_engine.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "shared/user_messages.h"
#include "store/job_paths.h"
#include "support/operation_held_at_hand_over.h"

int main(int argc, char** argv) {
  if (argc != 7) {
    std::cerr << "usage: kv_nesting_files_at ROOT FOLDER JOB OPERATION NAME DIR\n";
    return 2;
  }
  const std::string root = argv[1];
  const int folder = std::atoi(argv[2]);
  const int job = std::atoi(argv[3]);
  const std::string operation = argv[4];
  const std::string name = argv[5];
  const std::string dir = argv[6];

  std::map<std::string, std::function<void()>> operations = {
      {"load-length-defaults",
       [&] {
         kv::TLengthNestingValues values;
         kv::LoadLengthNestingDefaults(root, folder, job, values);
       }},
      {"plate-nest",
       [&] {
         kv::NestingRunControl control;
         control.WorkStepsPerSecond = 20;
         kv::PlateNestingOfJob(root, folder, job, kv::GetFolderDirectory(root, folder), "4711", 1, control);
       }},
      {"remove-aborted-nest",
       [&] {
         kv::RemoveAbortedNestFiles(root, folder, job,
                                    kv::BuildStocksFileName(kv::GetFolderDirectory(root, folder), "4711",
                                                            kv::GetJobFileSuffix(job)));
       }},
  };
  const std::vector<kv::test::DefaultFileRead> reads = kv::test::DefaultFileReads(folder, job);
  for (const kv::test::DefaultFileRead& read : reads)
    operations[std::string("read-") + read.operation] = [&] {
      std::cout << "read " << read.read(root) << "\n";
    };
  return kv::test::RunOperationHeldAtHandOver(
      operations, operation, operation.starts_with("read-") ? kv::posix::Call::Open : kv::posix::Call::Unlink,
      name, dir);
}
