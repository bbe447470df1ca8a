// Runs the inventory update in a process of its own, for the tests of what a
// killed update leaves, and reports on standard output:
//   update-kill ROOT FOLDER JOB STOCKS N   locks the job, updates it from the
//                                          Stocks file and ends the process
//                                          just before the update's Nth rename,
//                                          as a kill would; prints "updated"
//                                          when the update has fewer renames
//   buy-list-kill ROOT FOLDER JOB ANEW N   locks the job, writes the sample buy
//                                          list (buy_list_sample.h) sorted, anew
//                                          when ANEW is 1, else behind its lines,
//                                          and ends the process just before the
//                                          write's Nth rename; prints "written"
//                                          when the write has fewer renames
#include <cstdlib>
#include <iostream>
#include <string>

#include "nesting/buy_list_files.h"
#include "nesting/helpers/buy_list_sample.h"
#include "nesting/inventory_update.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "store/job_locks.h"
#include "store/job_paths.h"

namespace {

// Runs a change of the job under its lock and ends the process just before
// the change's Nth rename, as a kill would; false when the job is locked.
template <typename Change>
bool ChangeLockedJobUntilKilled(const std::string& root, int folder, int job, int n, Change change) {
  kv::FileVariable lock;
  if (!kv::LockJob(root, folder, job, lock)) return false;
  kv::posix::FaultInjector faults;
  faults.Before(
      kv::posix::Call::Rename, [] { std::_Exit(0); }, n - 1);
  change();
  faults.ClearRules();
  kv::TFolderAndJobCombo record;
  record.Folder.Index = folder;
  record.Job.Index = job;
  kv::UnlockJob(record, lock);
  return true;
}

int WriteBuyListUntilKilled(const std::string& root, int folder, int job, bool anew, int n) {
  kv::TSortingResult sorted;
  if (!ChangeLockedJobUntilKilled(root, folder, job, n, [&] {
        sorted = kv::WriteSortedBuyListFiles(kv::TJobToSort{root, folder, job, true, {}},
                                             kv::test::SampleBuyList(), anew);
      })) {
    std::cout << "failed" << std::endl;
    return 1;
  }
  std::cout << (sorted.Outcome == kv::TSortingOutcome::Sorted ? "written" : "not sorted") << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 7 && std::string(argv[1]) == "buy-list-kill") {
    try {
      return WriteBuyListUntilKilled(argv[2], std::atoi(argv[3]), std::atoi(argv[4]),
                                     std::string(argv[5]) == "1", std::atoi(argv[6]));
    } catch (const kv::KvError& error) {
      std::cerr << error.what() << '\n';
      return 3;
    }
  }
  if (argc != 7 || std::string(argv[1]) != "update-kill") {
    std::cerr << "usage: kv_inventoryop update-kill ROOT FOLDER JOB STOCKS N\n";
    return 2;
  }
  const std::string root = argv[2];
  const int folder = std::atoi(argv[3]);
  const int job = std::atoi(argv[4]);
  const std::string stocks = argv[5];
  const int n = std::atoi(argv[6]);
  try {
    if (!ChangeLockedJobUntilKilled(root, folder, job, n, [&] {
          kv::UpdateInHouseInventory(kv::GetFolderDirectory(root, folder), kv::GetJobFileSuffix(job), stocks);
        })) {
      std::cout << "failed" << std::endl;
      return 1;
    }
  } catch (const kv::KvError& error) {
    std::cerr << error.what() << '\n';
    return 3;
  }
  std::cout << "updated" << std::endl;
  return 0;
}
