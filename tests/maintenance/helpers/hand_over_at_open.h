#pragma once
// For the helpers that run a restore or an upgrade as one user while the
// test acts as another at a chosen moment: just before the run's open
// number `at` (counted from 1) of a path or name that ends in `name`,
// leaving aside those in a staging folder, the run makes dir/ready and waits
// up to a minute for dir/go, then goes on. A name "staged:NAME" counts only
// the paths in the staging folder's copy instead: below a staging folder's
// name, or through the descriptor of one the run made. The answer counts
// those opens as the run goes, for a helper to tell how many it made.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/posix_io.h"

namespace kv::test {

inline std::shared_ptr<const int> HandOverAtOpen(posix::FaultInjector& injector, const std::string& name,
                                                 int at, const std::string& dir) {
  // The injector calls a copy of the watcher each time: the count is shared.
  auto seen = std::make_shared<int>(0);
  const bool staged = name.starts_with("staged:");
  const std::string end = staged ? name.substr(7) : name;
  injector.Watch(posix::Call::Open, [end, staged, at, dir, seen](const std::string& path) {
    const bool inStaging = path.find(".Restoring") != std::string::npos ||
                           path.find(".Upgrading") != std::string::npos ||
                           (staged && path.starts_with("/proc/self/fd/"));
    if (!path.ends_with(end) || inStaging != staged || ++*seen != at) return;
    std::ofstream(dir + "/ready").put('\n');
    // Real time: the other user's programs run in processes of their own.
    for (int wait = 0; wait < 6000 && !std::filesystem::exists(dir + "/go"); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  return seen;
}

}  // namespace kv::test
