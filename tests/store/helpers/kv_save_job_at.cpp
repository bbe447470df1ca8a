// Opens a job and saves ChangedJobLines over it as one user of the shop,
// held at a chosen point while the test acts as another user:
//   kv_save_job_at ROOT FOLDER JOB POINT DIR
// POINT is "lock" (before the job's lock is taken), "save" (once it is
// taken, before the save) or a step of the save (job_save.h: "staged",
// "journal"). There the run makes DIR/ready and waits up to a minute for
// DIR/go, then goes on. It prints "saved", or what it was told: the failure
// of the lock, or the save's error.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "shared/kv_error.h"
#include "shared/user_messages.h"
#include "store/helpers/store_fixtures.h"
#include "store/job_locks.h"
#include "store/job_save.h"
#include "support/hand_over_point.h"

namespace {

std::string told;

class TellingMessages final : public kv::UserMessages {
 public:
  kv::MessageButton Show(const kv::MessageRequest& request) override {
    told += request.text;
    return request.defaultButton;
  }
  void Beep() override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: kv_save_job_at ROOT FOLDER JOB POINT DIR\n";
    return 2;
  }
  TellingMessages messages;
  kv::SetUserMessages(&messages);
  kv::RetryPolicy policy = kv::RetryPolicy::Defaults();
  policy.sleep = [](int) { std::this_thread::yield(); };
  kv::ScopedRetryPolicy scopedPolicy(policy);
  const std::string root = argv[1];
  const int folder = std::atoi(argv[2]);
  const int job = std::atoi(argv[3]);
  const std::string point = argv[4];
  const std::string dir = argv[5];

  if (point == "lock") kv::test::StandAtHandOver(dir);
  kv::FileVariable lock;
  if (!kv::LockJob(root, folder, job, lock)) {
    std::cout << told << std::flush;
    return 1;
  }
  if (point == "save") kv::test::StandAtHandOver(dir);
  kv::SetJobSaveStepHook([&](const std::string& step) {
    if (step == point) kv::test::StandAtHandOver(dir);
  });
  kv::TMaterialList lines = kv::test::ChangedJobLines();
  kv::TTypesPresent before{};
  for (const kv::TMaterialItem& line : kv::test::SampleJobLines()) before[line.MaterialType] = true;
  kv::TTypesPresent all;
  all.fill(true);
  try {
    kv::SaveJobMaterialFiles(root, folder, job, 'E', lines, static_cast<int>(lines.size()), before, all);
    std::cout << "saved" << std::flush;
  } catch (const kv::KvError& error) {
    std::cout << error.what() << std::flush;
  }
  kv::CloseFileIgnoringErrors(lock);
  return 0;
}
