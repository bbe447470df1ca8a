/*
 * Returns the given delay unless a program-wide override of zero or more is set; -1 means none.
 */
#include "main/form_timing.h"

namespace kv {
namespace {
int overrideMilliseconds = -1;
}  // namespace

int DeferredStartMilliseconds(int interval) {
  return overrideMilliseconds >= 0 ? overrideMilliseconds : interval;
}

void SetDeferredStartOverride(int milliseconds) { overrideMilliseconds = milliseconds; }

}  // namespace kv
