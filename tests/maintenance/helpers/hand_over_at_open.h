#pragma once
// For the helpers that run a restore or an upgrade as one user while the
// test acts as another at a chosen moment: just before the run's open
// number `at` (counted from 1) of a path or name that ends in `name`,
// leaving aside those in a staging folder, the run makes dir/ready and waits
// up to a minute for dir/go, then goes on.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/posix_io.h"

namespace kv::test {

inline void HandOverAtOpen(posix::FaultInjector& injector, const std::string& name, int at,
                           const std::string& dir) {
  // The injector calls a copy of the watcher each time: the count is shared.
  auto seen = std::make_shared<int>(0);
  injector.Watch(posix::Call::Open, [name, at, dir, seen](const std::string& path) {
    if (!path.ends_with(name) || path.find(".Restoring") != std::string::npos ||
        path.find(".Upgrading") != std::string::npos || ++*seen != at)
      return;
    std::ofstream(dir + "/ready").put('\n');
    // Real time: the other user's programs run in processes of their own.
    for (int wait = 0; wait < 6000 && !std::filesystem::exists(dir + "/go"); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
}

}  // namespace kv::test
