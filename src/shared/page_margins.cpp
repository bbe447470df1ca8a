#include "shared/page_margins.h"

namespace kv {

// The values hold from the first moment, so nothing reads zero margins even
// before the start-up has run.
namespace {

TPageMargins margins{0.525, 0.25, 0.335, 0.335};

}  // namespace

const TPageMargins& DefaultPageMargins = margins;
TPageMarginOffsets PageMarginOffsets{};

void InitializeDefaultPageMargins() {
  PageMarginOffsets = {0, 0, 0, 0};
  margins = {0.525, 0.25, 0.335, 0.335};
}

}  // namespace kv
