// Works on a job's printout options as one user of the shop, held just
// before the run's first open of one file while the test acts as another
// user:
//   kv_printout_files_at ROOT FOLDER JOB OPERATION NAME DIR
// OPERATION is "write-printout" (the printout options of JOB of FOLDER
// written, their contract "WRITTEN"). The run is held before its first open
// of a path holding NAME: there it makes DIR/ready and waits up to a minute
// for DIR/go. It prints "done", or the error it raised.
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <thread>

#include "files/retry_policy.h"
#include "platform/posix_io.h"
#include "reports/printout_info.h"
#include "shared/kv_error.h"
#include "shared/user_messages.h"
#include "store/job_paths.h"
#include "support/operation_held_at_hand_over.h"

int main(int argc, char** argv) {
  if (argc != 7) {
    std::cerr << "usage: kv_printout_files_at ROOT FOLDER JOB OPERATION NAME DIR\n";
    return 2;
  }
  const std::string root = argv[1];
  const int folder = std::atoi(argv[2]);
  const int job = std::atoi(argv[3]);
  const std::string operation = argv[4];
  const std::string name = argv[5];
  const std::string dir = argv[6];

  const std::map<std::string, std::function<void()>> operations = {
      {"write-printout",
       [&] {
         kv::TPrintoutInfo info;
         info.Contract = "WRITTEN";
         info.NestedReportDupeMode = 'C';
         kv::WritePrintoutInfoFile(info, kv::PrintoutInfoFileNameForJob(root, folder, job));
       }},
  };
  return kv::test::RunOperationHeldAtHandOver(operations, operation, kv::posix::Call::Open, name, dir);
}
