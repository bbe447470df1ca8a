/*
 * Finds marks by linear search, sorts the shipping records together with their history, and works
 * out values per piece and per shipment. The public find routines all end in FindInList and differ
 * only in how the text or mark is prepared. Row p of each history matrix belongs to record p, a
 * pairing the sort has to keep.
 */
#include "store/shipping_marks.h"

#include <algorithm>

#include "shared/number_text.h"
#include "shared/string_routines.h"

namespace kv {
namespace {

// Position from 1 of the first of the first count entries equal to value;
// count + 1 when there is none.
template <typename List, typename Value>
void FindInList(int count, const List& list, const Value& value, int& position, bool& found) {
  // The clamp keeps the search inside the list, but a miss is still reported from the count as
  // given: a count of 5 on a list of 3 gives position 6.
  const int searched = std::clamp(count, 0, static_cast<int>(list.size()));
  for (int i = 1; i <= searched; ++i) {
    if (list[static_cast<std::size_t>(i - 1)] == value) {
      position = i;
      found = true;
      return;
    }
  }
  position = count + 1;
  found = false;
}

double ShippedPart(double valueOfAll, int mainMemberQuantity, int quantityShipped) {
  if (mainMemberQuantity <= 0) return 0;
  // Only the end result is rounded. For 1000 over 3 pieces with 2 shipped that is 666.666...,
  // where a piece value already cut to 333.33 would give 666.66.
  return RoundToDecimals(valueOfAll / mainMemberQuantity * quantityShipped, 2, false);
}

}  // namespace

void FindStringInMarkList(int count, const TShippingMarkList& marks, std::string_view text, int& position,
                          bool& found) {
  FindInList(count, marks, text, position, found);
}

void FindMarkInMarkArray(int count, const std::vector<piece_mark_type>& marks, const piece_mark_type& mark,
                         int& position, bool& found) {
  FindInList(count, marks, mark, position, found);
}

void FindMarkTextInMarkArray(int count, const std::vector<piece_mark_type>& marks, std::string_view text,
                             int& position, bool& found) {
  // Answered before the conversion to fixed width, since no stored mark can equal a longer text.
  if (text.size() > static_cast<std::size_t>(kPieceMarkWidth)) {
    position = count + 1;
    found = false;
    return;
  }
  FindMarkInMarkArray(count, marks, ToFixedChars<kPieceMarkWidth>(text), position, found);
}

void SortShippingMarksWithHistory(int count, ship_tick_rec_array& records,
                                  shipping_history_integer_matrix& quantities,
                                  ShippingHistoryByteMatrix& years, ShippingHistoryByteMatrix& months,
                                  ShippingHistoryByteMatrix& days) {
  // Rows beyond kMaxMajorMarks do not exist in the matrices, and SwapRows would throw on them.
  count = std::min({count, static_cast<int>(records.size()), kMaxMajorMarks});
  if (count < 2) return;
  auto markOf = [&records](int p) {
    const piece_mark_type& mark = records[static_cast<std::size_t>(p - 1)].major_mark;
    return std::string_view(mark.data(), mark.size());
  };
  // A Shell sort: 10 records are passed over with gaps 9, 4, 2 and 1. The last pass, at gap 1, is
  // a plain insertion sort and guarantees the order. Records with equal marks may change places.
  for (int gap = count - 1; gap >= 1; gap /= 2) {
    for (int i = 1; i <= count - gap; ++i) {
      // The test of j comes first because markOf would otherwise index before the first record.
      for (int j = i; j >= 1 && CompareStringsNaturally(markOf(j), markOf(j + gap), false) > 0; j -= gap) {
        // The record and its four rows move in the same step; leaving one out would give a mark
        // the quantities or dates of another.
        std::swap(records[static_cast<std::size_t>(j - 1)], records[static_cast<std::size_t>(j + gap - 1)]);
        quantities.SwapRows(j, j + gap);
        years.SwapRows(j, j + gap);
        months.SwapRows(j, j + gap);
        days.SwapRows(j, j + gap);
      }
    }
  }
}

double PerPieceValueRounded(double total, int pieces, int decimals, bool roundUp) {
  if (pieces <= 0) return 0;
  return RoundToDecimals(total / pieces, decimals, roundUp);
}

double ShippedWeight(double weightOfAll, int mainMemberQuantity, int quantityShipped) {
  return ShippedPart(weightOfAll, mainMemberQuantity, quantityShipped);
}

double ShippedArea(double areaOfAll, int mainMemberQuantity, int quantityShipped) {
  return ShippedPart(areaOfAll, mainMemberQuantity, quantityShipped);
}

}  // namespace kv
