#pragma once
// A helper program's side of run_held_at_hand_over.h: at its chosen point
// the run says that it stands there (handOver/ready) and waits until the
// test lets it go on (handOver/go), at most a minute.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace kv::test {

inline void StandAtHandOver(const std::string& handOver) {
  std::ofstream(handOver + "/ready").put('\n');
  // Real time: the other user's programs run in processes of their own.
  for (int wait = 0; wait < 6000 && !std::filesystem::exists(handOver + "/go"); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace kv::test
