#pragma once
// A test helper's run as one user of the shop, held at a chosen point (its
// "wait" arguments and a hand-over folder) while another user acts, then let
// go on: the way the members' tests put a member's move between two calls of
// a run in a process of its own.
#include <gtest/gtest.h>

#include <QStringList>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "support/shop_users.h"
#include "support/temp_folder.h"

namespace kv::test {

// Runs program as user until it stands at the point (handOver/ready), runs
// memberActs once it does, then lets it go on (handOver/go); what the run
// did. A run that never came to the point fails the test, naming point.
inline ShopUsers::Run RunWithMembersActAtHandOver(const std::string& user, const std::string& home,
                                                  const QString& program, const QStringList& arguments,
                                                  const std::string& handOver, const std::string& point,
                                                  const std::function<void()>& memberActs) {
  auto running = std::async(std::launch::async,
                            [&] { return ShopUsers::RunAs(user, home, program, arguments, 120000); });
  // Real time: the run goes on in a process of its own.
  for (int wait = 0; wait < 6000 && !std::filesystem::exists(handOver + "/ready"); ++wait) {
    if (running.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready) break;
  }
  const bool reached = std::filesystem::exists(handOver + "/ready");
  EXPECT_TRUE(reached) << "the run never " << point;
  if (reached) memberActs();
  WriteFileBytes(handOver + "/go", "");
  return running.get();
}

}  // namespace kv::test
