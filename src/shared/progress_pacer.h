#pragma once
// When a long run shows its progress: at most once per interval, and always
// at the end. A progress bar repaints when told a new value, so showing
// every step of a fast run (a job read from a local disk) costs many times
// the work itself; on a slow drive the bar still moves ten times a second.
#include <cstdint>

namespace kv {

class ProgressPacer {
 public:
  static constexpr std::int64_t kDefaultIntervalMs = 100;
  // The interval counts from now.
  explicit ProgressPacer(std::int64_t intervalMs = kDefaultIntervalMs);

  // Whether done of total is to be shown: the interval has passed since the
  // last step shown (or since the start), or the run is at its end.
  bool Due(std::int64_t done, std::int64_t total);

 private:
  std::int64_t intervalMs_;
  std::int64_t lastShown_;
};

}  // namespace kv
