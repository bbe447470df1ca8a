#pragma once
// Waits until a folder counts as still (files/still_folder.h): its last
// change two steps of the file system's clock old, some milliseconds on a
// local disk. The clock the place stamps times with is the machine's, which
// no test can move, so this wait is real; it gives up after two seconds
// (the caller's check then fails).
#include <chrono>
#include <string>
#include <thread>

#include "files/still_folder.h"

namespace kv::test {

inline bool WaitUntilStill(const std::string& folder) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!StillFolder::LookBeforeListing(folder).Witnessing()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace kv::test
