// Sorts a job in a process of its own, for the tests of sorts cut short:
//   size-sort-crash ROOT FOLDER JOB STEP  sorts the job physically by size and
//                                         ends the process at once at step
//                                         STEP of putting the new files in
//                                         place, as a crash would; prints
//                                         "sorted" when the sort has fewer steps
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "files/retry_policy.h"
#include "processing/sorting_engine.h"
#include "shared/kv_error.h"
#include "store/job_save.h"

int main(int argc, char** argv) {
  if (argc != 6 || std::string(argv[1]) != "size-sort-crash") {
    std::cerr << "usage: kv_sortop size-sort-crash ROOT FOLDER JOB STEP\n";
    return 2;
  }
  kv::RetryPolicy policy = kv::RetryPolicy::Defaults();
  policy.sleep = [](int) { std::this_thread::yield(); };
  kv::ScopedRetryPolicy scopedPolicy(policy);

  const int crashStep = std::atoi(argv[5]);
  int step = 0;
  kv::SetJobSaveStepHook([&](const std::string&) {
    if (++step == crashStep) std::_Exit(0);
  });
  try {
    const kv::TSortingResult result = kv::SortJob({argv[2], std::atoi(argv[3]), std::atoi(argv[4]), true},
                                                  kv::TSortingMethod::PhysicallyBySize);
    if (result.Outcome != kv::TSortingOutcome::Sorted) {
      std::cerr << "not sorted\n";
      return 4;
    }
  } catch (const kv::KvError& error) {
    std::cerr << error.what() << '\n';
    return 3;
  }
  std::cout << "sorted" << std::endl;
  return 0;
}
