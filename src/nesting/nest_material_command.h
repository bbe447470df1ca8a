#pragma once
// Nesting > Nest Material before its dialog starts: which kinds of material
// the open job has to nest (types 10..12 are plate; the other types up to
// 21 are lineal; bolts, misc items and main members are never nested), the
// refusal of a job with nothing to nest, and the question before a nested
// job is nested again. The caller has written the job's unsaved changes.
#include <optional>

#include "store/store_types.h"

namespace kv {

class OpenJob;

// The kinds the nest takes; nothing when it is not to run (refused, or the
// user would not re-nest).
std::optional<TTypesToNest> KindsToNest(const OpenJob& openJob);

}  // namespace kv
