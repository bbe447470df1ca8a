#pragma once
// The descriptors this test process holds, to show that a run released every
// one it opened, also where its closes failed.
#include <filesystem>
#include <set>
#include <string>

namespace kv::test {

// The numbers under /proc/self/fd; the listing's own descriptor is among
// them each time, so two counts compare.
inline std::set<std::string> OpenDescriptors() {
  std::set<std::string> numbers;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    numbers.insert(entry.path().filename().string());
  return numbers;
}

}  // namespace kv::test
