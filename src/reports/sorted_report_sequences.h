#pragma once
// The sequences of a sorted report that get a summary page of their own:
// entry 0 is the whole job (sequence four blanks), entries 1..250 the
// sequences in the order the sorted lines first name them. Each entry
// carries the report's totals table (Table), which moves with its sequence
// when the list is sorted for printing.
//
// There is room for 250 sequences. The 251st different sequence turns the
// per-sequence summaries off for the rest of the run (the caller's flag is
// cleared) and shows one warning; the report goes on with the whole-job
// summary only.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "store/store_types.h"

namespace kv {

constexpr int kMaxSummarySequences = 250;

inline const std::string& TooManySummarySequencesMessage() {
  static const std::string text =
      "This job contains more sequences than can be individually summarized.  Internal memory limitations "
      "within the program impose this limit.  " +
      DoubleLineBreak +
      "The report will continue as normal, but the sequenced summaries that were requested will not be "
      "printed.";
  return text;
}

template <typename Table>
class TSummarySequences {
 public:
  struct Entry {
    sequence_type Sequence;
    Table Totals{};
  };

  TSummarySequences() { entries_.push_back(Entry{ToFixedChars<kSequenceWidth>(""), Table{}}); }

  // The index of the sequence's entry, added when new. Sequences compare
  // exactly, four characters, case and blanks counting. At the limit:
  // separateSummaries is cleared, the warning shown, and 0 (the whole job)
  // comes back.
  int FindOrAdd(const sequence_type& sequence, bool& separateSummaries) {
    for (std::size_t i = 1; i < entries_.size(); ++i) {
      if (entries_[i].Sequence == sequence) return static_cast<int>(i);
    }
    if (Count() >= kMaxSummarySequences) {
      separateSummaries = false;
      ShowErrorMessage(TooManySummarySequencesMessage());
      return 0;
    }
    entries_.push_back(Entry{sequence, Table{}});
    return Count();
  }

  // Sequences 1..Count() into descending natural order, case-insensitive
  // (so printing Count() down to 1 gives 1A, 2, 10). A gap sort from
  // Count() - 1 halving down to 1, swapping while the earlier entry is the
  // smaller; sequences that compare equal keep the order this gives, which
  // is not always the order they came in.
  void SortForPrinting() {
    const int count = Count();
    if (count < 2) return;
    int gap = count - 1;
    for (;;) {
      for (int i = 1; i + gap <= count; ++i) {
        for (int j = i; j >= 1 && Less(j, j + gap); j -= gap) {
          std::swap(entries_[static_cast<std::size_t>(j)], entries_[static_cast<std::size_t>(j + gap)]);
        }
      }
      if (gap == 1) break;
      gap /= 2;
    }
  }

  int Count() const { return static_cast<int>(entries_.size()) - 1; }
  Entry& operator[](int index) { return entries_[static_cast<std::size_t>(index)]; }
  const Entry& operator[](int index) const { return entries_[static_cast<std::size_t>(index)]; }

 private:
  bool Less(int a, int b) const {
    const auto& sa = entries_[static_cast<std::size_t>(a)].Sequence;
    const auto& sb = entries_[static_cast<std::size_t>(b)].Sequence;
    return CompareStringsNaturally(std::string_view(sa.data(), sa.size()),
                                   std::string_view(sb.data(), sb.size()), false) < 0;
  }

  std::vector<Entry> entries_;
};

}  // namespace kv
