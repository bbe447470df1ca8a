#include "store/shipping_workspace.h"

namespace kv {

TDateTime ShippingWorkspace::TodayAtStart() {
  TDateTime now = Now();
  constexpr std::int64_t kMillisecondsPerDay = 86'400'000;
  now.Milliseconds -= ((now.Milliseconds % kMillisecondsPerDay) + kMillisecondsPerDay) % kMillisecondsPerDay;
  return now;
}

}  // namespace kv
