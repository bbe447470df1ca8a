// A user's save of an open job, in a process of its own that the test can
// stop (SIGSTOP, as a laptop's sleep) between the save's ask of its hold and
// its first write:
//   kv_paused_save ROOT FOLDER JOB
// opens job JOB of folder FOLDER (named "Beams"), adds a line to it and
// saves. Once the save has asked whether its hold stands, before it writes
// anything, it prints "asked" and waits for a line on its input; then it
// prints "since N" (milliseconds since its keeper last renewed the lease,
// -1 when it keeps none) and goes on: "saved", "lost" where the save was
// refused for a lost hold with the text a user is told of it, or what else
// it raised, on one line. It prints "refused" when the job cannot be opened. The test's short leases
// come from the environment (short_hold_timing.h).
#include <iostream>
#include <string>
#include <thread>

#include "files/retry_policy.h"
#include "hold/lease_keeper.h"
#include "shared/kv_error.h"
#include "shared/user_messages.h"
#include "store/helpers/store_fixtures.h"
#include "store/job_files.h"
#include "store/job_opening.h"
#include "store/open_job.h"
#include "support/short_hold_timing.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: kv_paused_save ROOT FOLDER JOB\n";
    return 2;
  }
  const kv::ScopedHoldTiming timing(kv::test::HoldTimingOfTest());
  class SilentMessages final : public kv::UserMessages {
   public:
    kv::MessageButton Show(const kv::MessageRequest& request) override { return request.defaultButton; }
    void Beep() override {}
  } messages;
  kv::SetUserMessages(&messages);
  kv::RetryPolicy policy = kv::RetryPolicy::Defaults();
  policy.sleep = [](int) { std::this_thread::yield(); };
  const kv::ScopedRetryPolicy scopedPolicy(policy);
  const std::string root = argv[1];
  const int folder = std::stoi(argv[2]);
  const int job = std::stoi(argv[3]);

  kv::OpenJob here;
  here.RootDir = root;
  kv::FileVariable lock;
  kv::HeldLockFileMark mark;
  if (kv::OpenExistingJob(here, folder, job, {}, lock, mark).Refused()) {
    std::cout << "refused" << std::endl;
    return 1;
  }
  kv::FillJobSlot(here, kv::kOpenJobSlot, "Shop", folder, "Beams", job, std::move(lock), mark);
  kv::ReadJobTypes(root, folder, job, here.Settings.dimensionSystem, here.Settings.typesPresentAtLastWrite);
  here.LoadLines();
  here.EnterLines(static_cast<int>(here.MaterialList().size()),
                  {kv::test::StoreLine(kv::kTypeAngle, "L1", 4, 720, "ours")});
  bool paused = false;
  try {
    // The save's progress is told after its ask, while it builds the files
    // in memory: nothing of the job is written yet.
    here.SaveLines(kv::TTypesToWrite::AllTypes, [&](kv::JobFilesPhase, int, int) {
      if (paused) return;
      paused = true;
      std::cout << "asked" << std::endl;
      std::string line;
      std::getline(std::cin, line);
      const kv::HeldLockFileMark& held = here.JobLockMarks[kv::kOpenJobSlot];
      std::cout << "since " << kv::LeaseKeeper::OfThisProcess().SinceLastRenewalMs({held.device, held.inode})
                << std::endl;
    });
    std::cout << "saved" << std::endl;
  } catch (const kv::KvJobHoldLostError& error) {
    std::cout << (error.Message() == kv::JobHoldLostText("Beams", kv::JobWrite::Lines)
                      ? "lost"
                      : "lost, told otherwise")
              << std::endl;
  } catch (const kv::KvError& error) {
    std::string text = error.what();
    for (char& c : text)
      if (c == '\r' || c == '\n') c = ' ';
    std::cout << text << std::endl;
  }
  kv::SetUserMessages(nullptr);
  return 0;
}
