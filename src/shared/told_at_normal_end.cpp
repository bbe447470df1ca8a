/*
 * Shows a closing message only when no more exceptions are in flight than at construction.
 */
#include "shared/told_at_normal_end.h"

#include "shared/user_messages.h"

namespace kv {

void ToldAtNormalEnd::Tell(const std::string& text) const noexcept {
  if (text.empty() || std::uncaught_exceptions() > failuresAtStart_) return;
  try {
    ShowErrorMessage(text);
  } catch (const std::exception&) {
  }
}

}  // namespace kv
