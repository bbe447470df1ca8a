// Runs setup's upgrade of an old system's data in a process of its own, for
// the tests of an upgrade broken off half-way:
//   kv_upgrade_old_system ROOT MEDIA VERSION KIND KILLAT
// ends the process at once (as a crash or kill -9 would) before its call
// number KILLAT (from 0) of the kind named (open, write, sync, rename, unlink,
// mkdir, rmdir; support/kill_at_call.h); KILLAT -1 runs to the end and
// prints "done" with the count of each kind. Messages go to standard output.
#include <cstdlib>
#include <iostream>

#include "platform/posix_io.h"
#include "setup/old_system_upgrade.h"
#include "setup/undrawn_gauges.h"
#include "shared/user_messages.h"
#include "support/kill_at_call.h"

namespace {

class PrintedMessages final : public kv::UserMessages {
 public:
  kv::MessageButton Show(const kv::MessageRequest& request) override {
    std::cout << request.text << "\n--\n";
    return request.defaultButton;
  }
  void Beep() override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  PrintedMessages messages;
  kv::SetUserMessages(&messages);
  kv::UndrawnGauges gauges;
  kv::TInstallationContext context;
  context.Gauges = &gauges;
  context.AskOverwrite = [](const std::string&) { return kv::TOverwriteAnswer::Replace; };
  kv::posix::FaultInjector injector;
  if (!kv::test::KillBeforeCall(injector, argv[4], std::atoi(argv[5]))) return 2;
  try {
    kv::UpgradeOldSystemData(context, std::atoi(argv[3]), argv[2], argv[1]);
  } catch (const std::exception& e) {
    std::cout << "failed: " << e.what() << std::endl;
    return 1;
  }
  std::cout << kv::test::DoneWithCallCounts(injector) << std::endl;
  return 0;
}
