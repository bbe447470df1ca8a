#pragma once
// Another member of the shop's group at work while a run of setup or the
// removal goes on in the system folder they share.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "support/shop_users.h"

namespace kv::test {

// Another member's loop, as fast as the shell looks: once the version file
// is gone from the system, the member renames the system folder away and
// puts a link to target at its name. Started before the run (a removal,
// whose first step deletes the root files, the version file among them, and
// the launcher last of all) and waited for.
class MembersSwapOfTheSystemFolder {
 public:
  MembersSwapOfTheSystemFolder(const std::string& member, const std::string& home, const std::string& system,
                               const std::string& target)
      : ready_(home + "/swap loop started") {
    std::filesystem::remove(ready_);
    const QString loop = QStringLiteral(
        "sys=$1; : > \"$3\"; n=0; "
        "while [ -e \"$sys/Ver.Txt\" ]; do n=$((n+1)); [ $n -lt 5000000 ] || exit 3; done; "
        "mv \"$sys\" \"$sys moved\" && ln -s \"$2\" \"$sys\"");
    run_ = std::async(std::launch::async, [=, this] {
      return ShopUsers::RunAs(member, home, "/bin/sh",
                              {"-c", loop, "sh", QString::fromStdString(system),
                               QString::fromStdString(target), QString::fromStdString(ready_)},
                              120000);
    });
    // Real time: another process's start, which no fake clock measures.
    for (int wait = 0; wait < 3000 && !std::filesystem::exists(ready_); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(ready_)) << "the member's loop did not start";
  }
  ShopUsers::Run Ended() { return run_.get(); }

 private:
  std::string ready_;
  std::future<ShopUsers::Run> run_;
};

}  // namespace kv::test
