#pragma once
// Crash tests through a helper process: the helper ends itself at once (as a
// crash or kill -9 would) just before its call number KILLAT of one kind, or,
// with KILLAT -1, runs to the end and prints "done" and how many calls of
// each kind it made; the test reads those counts to choose where to kill.
#include <unistd.h>

#include <csignal>
#include <map>
#include <sstream>
#include <string>

#include "platform/posix_io.h"

namespace kv::test {

inline const std::map<std::string, posix::Call>& KillableCalls() {
  static const std::map<std::string, posix::Call> calls = {{"open", posix::Call::Open},
                                                           {"write", posix::Call::Write},
                                                           {"sync", posix::Call::Sync},
                                                           {"rename", posix::Call::Rename},
                                                           {"unlink", posix::Call::Unlink},
                                                           {"mkdir", posix::Call::MakeDirectory},
                                                           {"rmdir", posix::Call::RemoveDirectory}};
  return calls;
}

// In the helper: ends the process before call killAt (from 0) of the kind
// named; killAt -1 only counts. False for a kind with no such name.
inline bool KillBeforeCall(posix::FaultInjector& injector, const std::string& kind, int killAt) {
  const auto found = KillableCalls().find(kind);
  if (found == KillableCalls().end()) return false;
  if (killAt >= 0)
    injector.Before(
        found->second, [] { ::kill(::getpid(), SIGKILL); }, killAt);
  return true;
}

// In the helper, after a run to the end: "done" and the counts.
inline std::string DoneWithCallCounts(const posix::FaultInjector& injector) {
  std::string text = "done";
  for (const auto& [name, call] : KillableCalls())
    text += " " + name + " " + std::to_string(injector.Calls(call));
  return text;
}

// In the test: the counts of a "done" line, empty when the run did not end so.
inline std::map<std::string, int> CallCountsOf(const std::string& output) {
  std::map<std::string, int> counts;
  if (output.rfind("done", 0) != 0) return counts;
  std::istringstream words(output.substr(4));
  std::string kind;
  int count = 0;
  while (words >> kind >> count) counts[kind] = count;
  return counts;
}

}  // namespace kv::test
