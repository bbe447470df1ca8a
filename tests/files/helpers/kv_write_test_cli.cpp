// Runs the folder write test on the folder named by the first argument and
// prints the result ("true" or "false") and the summary message, if any, so
// that a test can run it as another (unprivileged) user:
//   kv_write_test_cli FOLDER [HOLD_AT HANDOVER]
// With HOLD_AT and HANDOVER the run stops just before its file call number
// HOLD_AT (from 1, counting opens, looks, listings, locks and deletes),
// makes HANDOVER/ready and waits up to a minute for HANDOVER/go, so that the
// test acts as another member there. Last it prints "calls" and how many
// such calls it made.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "files/drives.h"
#include "platform/posix_io.h"
#include "shared/ansi_codec.h"
#include "shared/user_messages.h"

namespace {

class PrintedMessages final : public kv::UserMessages {
 public:
  kv::MessageButton Show(const kv::MessageRequest& request) override {
    std::printf("%s\n", kv::AnsiToUtf8(request.text).c_str());
    return request.defaultButton;
  }
  void Beep() override { std::printf("<beep>\n"); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) return 2;
  kv::posix::FaultInjector injector;
  const int holdAt = argc == 4 ? std::atoi(argv[2]) : 0;
  const std::string handOver = argc == 4 ? argv[3] : "";
  auto seen = std::make_shared<int>(0);
  for (const kv::posix::Call call :
       {kv::posix::Call::Open, kv::posix::Call::Status, kv::posix::Call::ListDirectory, kv::posix::Call::Lock,
        kv::posix::Call::Unlink, kv::posix::Call::RemoveDirectory, kv::posix::Call::MakeDirectory})
    injector.Watch(call, [seen, holdAt, handOver](const std::string&) {
      if (++*seen != holdAt) return;
      std::ofstream(handOver + "/ready").put('\n');
      // Real time: the other member acts in a process of their own.
      for (int wait = 0; wait < 6000 && !std::filesystem::exists(handOver + "/go"); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
  PrintedMessages messages;
  kv::SetUserMessages(&messages);
  const bool passed = kv::TestFolderWriteAccess(argv[1], true, true);
  std::printf("%s\n", passed ? "true" : "false");
  std::printf("calls %d\n", *seen);
  kv::SetUserMessages(nullptr);
  return 0;
}
