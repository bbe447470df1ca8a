/*
 * Reads the link /proc/self/exe; readlink adds no terminating zero, so the returned length bounds
 * the string.
 */
#include "platform/running_program.h"

#include <unistd.h>

#include <climits>
#include <vector>

namespace kv {

std::string RunningProgramPath() {
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), PATH_MAX);
  if (n <= 0) return {};
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

}  // namespace kv
