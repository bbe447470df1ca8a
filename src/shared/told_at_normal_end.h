#pragma once
// What a run tells its user as it ends, from a destructor (a lock file its
// release could not remove): told only where the run ends normally. While a
// failure ends it, that failure is what the user is told.
#include <exception>
#include <string>

namespace kv {

class ToldAtNormalEnd {
 public:
  ToldAtNormalEnd() : failuresAtStart_(std::uncaught_exceptions()) {}

  // Shows text (ShowErrorMessage) unless it is empty or a failure begun
  // since this was made is ending the run; raises nothing.
  void Tell(const std::string& text) const noexcept;

 private:
  // The failures under way when this was made: one more at the end is a
  // failure ending the run.
  const int failuresAtStart_;
};

}  // namespace kv
