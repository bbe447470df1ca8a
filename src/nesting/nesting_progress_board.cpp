/*
 * Publishes progress through a sequence lock. Each grouped change makes the count odd, stores its
 * fields and makes it even again, and Read copies the fields until the same even count stands
 * before and after. The count is raised by a separate load and store, so only one thread may
 * publish.
 */
#include "nesting/nesting_progress_board.h"

#include <thread>

namespace kv {

template <typename Change>
void TEngineProgressBoard::Write(Change change) {
  const std::uint64_t start = sequence_.load(std::memory_order_relaxed);
  sequence_.store(start + 1, std::memory_order_relaxed);
  // Keeps the field stores below from being seen before the odd count.
  std::atomic_thread_fence(std::memory_order_release);
  change();
  sequence_.store(start + 2, std::memory_order_release);
}

void TEngineProgressBoard::PublishType(int materialType, int totalItems, int itemsNested) {
  Write([&] {
    materialType_.store(materialType, std::memory_order_relaxed);
    totalItems_.store(totalItems, std::memory_order_relaxed);
    itemsNested_.store(itemsNested, std::memory_order_relaxed);
    // A new type starts with no group; the group serial runs on across types.
    groupCount_.store(0, std::memory_order_relaxed);
  });
}

void TEngineProgressBoard::PublishItemsNested(int itemsNested) {
  Write([&] { itemsNested_.store(itemsNested, std::memory_order_relaxed); });
}

void TEngineProgressBoard::PublishGroup(int groupCount) {
  Write([&] {
    groupCount_.store(groupCount, std::memory_order_relaxed);
    // The serial lets a reader tell two successive groups of equal size apart.
    groupSerial_.store(groupSerial_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  });
}

TEngineProgressView TEngineProgressBoard::Read() const {
  TEngineProgressView view;
  for (;;) {
    const std::uint64_t before = sequence_.load(std::memory_order_acquire);
    if ((before & 1) == 0) {
      view.MaterialType = materialType_.load(std::memory_order_relaxed);
      view.TotalItems = totalItems_.load(std::memory_order_relaxed);
      view.ItemsNested = itemsNested_.load(std::memory_order_relaxed);
      view.GroupCount = groupCount_.load(std::memory_order_relaxed);
      view.GroupSerial = groupSerial_.load(std::memory_order_relaxed);
      // Keeps the field loads above from moving past the second look at the count.
      std::atomic_thread_fence(std::memory_order_acquire);
      if (sequence_.load(std::memory_order_relaxed) == before) break;
    }
    // A write is under way on the engine's thread; it takes nanoseconds.
    std::this_thread::yield();
  }
  // These are read outside the sequence, so they may be newer than the fields above.
  view.Running = running_.load(std::memory_order_acquire);
  view.PassesThisGroup = passesThisGroup_.load(std::memory_order_relaxed);
  view.PassesAllTypes = passesAllTypes_.load(std::memory_order_relaxed);
  return view;
}

}  // namespace kv
