// Saves one job over and over in a process of its own, as a user working in
// it while another backs its folder up:
//   kv_save_job_loop ROOT FOLDER JOB PAUSEMS RUNMS [LEASTSAVES]
// locks the job, saves backup_saves.h's save 1, 2, ... with PAUSEMS between
// the end of one and the start of the next, for RUNMS and until LEASTSAVES
// saves (1 unless given) were made or failed, and prints
// "saves N failed F" and the first failure's text.
// The pauses of the file layer only yield: the processes contend for real.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "files/retry_policy.h"
#include "maintenance/backup_saves.h"
#include "shared/kv_error.h"
#include "shared/user_messages.h"
#include "store/job_locks.h"
#include "store/job_save.h"

namespace {

class SilentMessages final : public kv::UserMessages {
 public:
  kv::MessageButton Show(const kv::MessageRequest& request) override { return request.defaultButton; }
  void Beep() override {}
};

// Waits without sleeping: the other process keeps the processors busy anyway.
void YieldUntil(std::chrono::steady_clock::time_point end) {
  while (std::chrono::steady_clock::now() < end) std::this_thread::yield();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 && argc != 7) return 2;
  const std::string root = argv[1];
  const int folder = std::atoi(argv[2]);
  const int job = std::atoi(argv[3]);
  const auto pause = std::chrono::milliseconds(std::atoi(argv[4]));
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atoi(argv[5]));
  const int leastSaves = argc == 7 ? std::atoi(argv[6]) : 1;
  SilentMessages messages;
  kv::SetUserMessages(&messages);
  kv::RetryPolicy policy = kv::RetryPolicy::Defaults();
  policy.sleep = [](int) { std::this_thread::yield(); };
  kv::ScopedRetryPolicy scopedPolicy(policy);
  kv::FileVariable lock;
  if (!kv::LockJob(root, folder, job, lock)) {
    std::cout << "not locked" << std::endl;
    return 1;
  }
  kv::TTypesPresent present{};
  present.fill(true);
  kv::TTypesPresent all{};
  all.fill(true);
  int saves = 0;
  int failed = 0;
  std::string firstFailure;
  // At least the saves asked for, however slowly a loaded machine lets this
  // process save: a run that saved too little would test too few backups.
  for (int n = 1; std::chrono::steady_clock::now() < end || saves + failed < leastSaves; ++n) {
    kv::TMaterialList lines = kv::test::LinesOfSave(n);
    try {
      kv::SaveJobMaterialFiles(root, folder, job, 'E', lines, static_cast<int>(lines.size()), present, all);
      ++saves;
    } catch (const std::exception& e) {
      if (failed++ == 0) firstFailure = e.what();
    }
    YieldUntil(std::chrono::steady_clock::now() + pause);
  }
  std::cout << "saves " << saves << " failed " << failed << std::endl;
  if (!firstFailure.empty()) std::cout << firstFailure << std::endl;
  return 0;
}
