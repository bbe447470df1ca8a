#pragma once
// The run of a members' helper program (kv_*_at): one of its operations,
// held just before its first call of one kind on a path holding a name
// while the test acts as another user of the shop, then "done" or the error
// it raised printed for the test to read. Messages take their default
// answer, and the file layer's pauses are no pauses: the program runs as
// the user's run would, only without its waits.
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <thread>

#include "files/retry_policy.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "shared/user_messages.h"
#include "support/hand_over_point.h"

namespace kv::test {

using HandOverOperations = std::map<std::string, std::function<void()>>;

// The program's exit code: 2 for an operation it does not have.
inline int RunOperationHeldAtHandOver(const HandOverOperations& operations, const std::string& operation,
                                      posix::Call heldAt, const std::string& name,
                                      const std::string& handOver) {
  const auto run = operations.find(operation);
  if (run == operations.end()) {
    std::cerr << "unknown operation " << operation << "\n";
    return 2;
  }
  class SilentMessages final : public UserMessages {
   public:
    MessageButton Show(const MessageRequest& request) override { return request.defaultButton; }
    void Beep() override {}
  } messages;
  SetUserMessages(&messages);
  RetryPolicy policy = RetryPolicy::Defaults();
  policy.sleep = [](int) { std::this_thread::yield(); };
  const ScopedRetryPolicy scopedPolicy(policy);
  try {
    posix::FaultInjector faults;
    faults.Before(
        heldAt, [&] { StandAtHandOver(handOver); }, 0, name);
    run->second();
    std::cout << "done" << std::flush;
  } catch (const KvError& error) {
    std::cout << error.what() << std::flush;
  }
  SetUserMessages(nullptr);
  return 0;
}

}  // namespace kv::test
