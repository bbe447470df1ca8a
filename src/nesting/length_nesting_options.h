#pragma once
// The choices a length nest is run with, as the Nest Material dialog
// hands them over, and the progress it reports back.
#include <cstdint>
#include <functional>

#include "nesting/nest_work_meter.h"
#include "store/store_types.h"

namespace kv {

struct TLengthNestingOptions {
  int IntensityLevel = 3;  // 1..10
  TInventorySource InventorySource = TInventorySource::StandardStocks;
  bool RemoveInHouseStocks = false;
  TInventoryAddBackMode InventoryAddBackMode = TInventoryAddBackMode::NoDrops;
  int MinDropLengthToAddBackInFeet = 5;
};

inline bool HasTwoPasses(TInventorySource source) {
  return source == TInventorySource::InHouseInventoryThenSupplierStock ||
         source == TInventorySource::InHouseInventoryThenStandardStocks;
}

struct TLengthNestingProgress {
  enum class Event { TypeStarted, GroupStarted, ItemsNested, PassCounted, TypeFinished };
  Event What = Event::TypeStarted;
  int MaterialType = 0;
  int TotalItemsOfType = 0;   // the type's pieces, the gauge's whole
  int ItemsNestedOfType = 0;  // pieces cut or set aside so far
  int GroupPieceCount = 0;    // pieces of the group now being nested
  std::uint64_t PassesThisGroup = 0;
  std::uint64_t PassesAllTypes = 0;
};

// How a run is watched and stopped. The callbacks are called on the
// engine's own thread; they may be empty.
struct TLengthNestingRunControl {
  TNestWorkLimits Limits;
  std::function<bool()> AbortRequested;
  std::function<void(const TLengthNestingProgress&)> Progress;
  // Right before the job's result is written: it may wait (for the open
  // job's hold to be asked on the GUI thread) and raises where nothing may
  // be written. An abort requested meanwhile still stops the write.
  std::function<void()> BeforeWritingResult;
};

}  // namespace kv
