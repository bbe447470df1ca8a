#pragma once
// Where a nesting engine running on its own thread posts its progress for
// the progress window, which reads it on the GUI thread at every tick of its
// timer. One writer (the engine's thread) and any number of readers; no
// locks: the fields that belong together (the type, its totals, the group)
// are published under a sequence count, so a reader never sees a new type
// with the old type's totals, and the pass counters, which change on every
// pass, are single atomics of their own. The engine never waits for the
// window: a reader that looks later simply sees a later state.
#include <atomic>
#include <cstdint>

namespace kv {

struct TEngineProgressView {
  bool Running = false;           // the engine has started and not yet ended
  int MaterialType = 0;           // 0 before the first type
  int TotalItems = 0;             // pieces of the type
  int ItemsNested = 0;            // pieces of the type dealt with
  int GroupCount = 0;             // pieces of the group now being nested
  std::uint64_t GroupSerial = 0;  // groups started so far
  std::uint64_t PassesThisGroup = 0;
  std::uint64_t PassesAllTypes = 0;
};

class TEngineProgressBoard {
 public:
  // The engine's thread only.
  void SetRunning(bool running) { running_.store(running, std::memory_order_release); }
  void PublishType(int materialType, int totalItems, int itemsNested);
  void PublishItemsNested(int itemsNested);
  void PublishGroup(int groupCount);
  void PublishPasses(std::uint64_t passesThisGroup, std::uint64_t passesAllTypes) {
    passesThisGroup_.store(passesThisGroup, std::memory_order_relaxed);
    passesAllTypes_.store(passesAllTypes, std::memory_order_relaxed);
  }

  // Any thread.
  TEngineProgressView Read() const;

 private:
  template <typename Change>
  void Write(Change change);

  std::atomic<std::uint64_t> sequence_{0};  // odd while a write is under way
  std::atomic<int> materialType_{0};
  std::atomic<int> totalItems_{0};
  std::atomic<int> itemsNested_{0};
  std::atomic<int> groupCount_{0};
  std::atomic<std::uint64_t> groupSerial_{0};
  std::atomic<bool> running_{false};
  std::atomic<std::uint64_t> passesThisGroup_{0};
  std::atomic<std::uint64_t> passesAllTypes_{0};
};

}  // namespace kv
