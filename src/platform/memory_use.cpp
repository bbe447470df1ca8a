/*
 * Advises the kernel on large blocks, reads the process's usage counters and fixes glibc's heap
 * thresholds. The three functions share no state.
 */
#include "platform/memory_use.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdint>

namespace kv::posix {
namespace {

constexpr std::uintptr_t kPageSize = 4096;
constexpr std::uintptr_t kHugePageSize = 2 * 1024 * 1024;
constexpr int kLargestHeapBlock = 32 * 1024 * 1024;
constexpr int kFreeTopKept = 64 * 1024 * 1024;

#ifndef MADV_POPULATE_WRITE
constexpr int MADV_POPULATE_WRITE = 23;  // Linux 5.14; older kernels refuse it harmlessly
#endif

}  // namespace

void PrepareLargeBlock(void* start, std::size_t bytes) {
  const auto begin = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t end = begin + bytes;
  // Huge pages need whole 2 MB-aligned stretches, so the start rounds up and the end down: 5 MB
  // starting at 3 MB gives 4 to 8 MB, while 1 MB starting there gives none.
  const std::uintptr_t hugeBegin = (begin + kHugePageSize - 1) & ~(kHugePageSize - 1);
  const std::uintptr_t hugeEnd = end & ~(kHugePageSize - 1);
  if (hugeEnd > hugeBegin) madvise(reinterpret_cast<void*>(hugeBegin), hugeEnd - hugeBegin, MADV_HUGEPAGE);
  const std::uintptr_t pageBegin = begin & ~(kPageSize - 1);
  // Comes after the huge page advice, since pages already faulted in small would gain little from
  // it. madvise demands a page-aligned start, hence the rounding down.
  madvise(reinterpret_cast<void*>(pageBegin), end - pageBegin, MADV_POPULATE_WRITE);
}

ProcessUse ProcessUseSoFar() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + t.tv_usec / 1000.0; };
  return {ms(use.ru_utime) + ms(use.ru_stime), use.ru_minflt};
}

void KeepLargeFreedBlocksForReuse() {
  mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  mallopt(M_TRIM_THRESHOLD, kFreeTopKept);
}

}  // namespace kv::posix
