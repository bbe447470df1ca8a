#pragma once
// Runs a routine when the scope is left, however it is left (a raised error
// included): for undoing a step, restoring a flag or releasing something that
// has no owner object of its own. The routine must not raise.
#include <utility>

namespace kv {

template <typename Routine>
class [[nodiscard]] ScopeExit {
 public:
  explicit ScopeExit(Routine routine) : routine_(std::move(routine)) {}
  ~ScopeExit() { routine_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  Routine routine_;
};

}  // namespace kv
