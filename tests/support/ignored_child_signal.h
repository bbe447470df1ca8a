#pragma once
// SIGCHLD ignored for a scope, as some programs that start ours set it: the
// kernel then reaps their children itself, and a later wait for one fails
// with ECHILD without ever seeing its status.
#include <csignal>

namespace kv::test {

class IgnoredChildSignal {
 public:
  // false keeps the usual handling, for a table's ordinary row.
  explicit IgnoredChildSignal(bool ignore = true) {
    struct sigaction handling {};
    handling.sa_handler = ignore ? SIG_IGN : SIG_DFL;
    sigemptyset(&handling.sa_mask);
    sigaction(SIGCHLD, &handling, &usual_);
  }
  ~IgnoredChildSignal() { sigaction(SIGCHLD, &usual_, nullptr); }
  IgnoredChildSignal(const IgnoredChildSignal&) = delete;
  IgnoredChildSignal& operator=(const IgnoredChildSignal&) = delete;

 private:
  struct sigaction usual_ {};
};

}  // namespace kv::test
