#pragma once
// How the program's large blocks of memory are taken from the system and
// kept. Page faults are dear here (each one a trip through the hypervisor on
// a virtual machine): filling a new 12 MB list page by page takes ten times
// as long as filling the same memory again.
#include <cstddef>
#include <vector>

namespace kv::posix {

// Asks for huge pages over the block (where it spans 2 MB-aligned pages) and
// faults it all in with one call, before it is written; its content is
// unchanged. For a new block of several megabytes that is about to be filled.
// Where the system offers neither, nothing happens.
void PrepareLargeBlock(void* start, std::size_t bytes);

// From this size on a new block is worth preparing: a dozen pages faulted
// one by one cost more than the two calls.
inline constexpr std::size_t kWorthPreparing = 64 * 1024;

// Reserves room for count elements in a list and, when that is large,
// prepares it as above: a list about to be filled.
template <class T>
void ReserveLargeList(std::vector<T>& list, std::size_t count) {
  list.reserve(count);
  if (list.capacity() * sizeof(T) >= kWorthPreparing)
    PrepareLargeBlock(list.data(), list.capacity() * sizeof(T));
}

// What this process has used so far: processor time (user and system) and
// minor page faults (pages first touched, each counted, faulted in one by
// one or prepared as above). For benchmarks to show what a run costs.
struct ProcessUse {
  double CpuMilliseconds = 0;
  long MinorFaults = 0;
};
ProcessUse ProcessUseSoFar();

// Qt's PDF engine (for PDF files and for printing through CUPS) compresses
// every page through two 10 MB buffers. With glibc's moving thresholds each
// page then grows the heap, faults the new pages in, and trims the heap again
// when the buffers are freed (a TLB flush on every processor): most of the
// time of a long report. This fixes the thresholds so that allocations up to
// 32 MB come from the heap and up to 64 MB freed at its top stay for reuse.
// Takes effect for the whole process; calling it again changes nothing.
void KeepLargeFreedBlocksForReuse();

}  // namespace kv::posix
