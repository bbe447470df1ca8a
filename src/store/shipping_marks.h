#pragma once
// Looking up marks among the shipping records and lists, ordering the
// records with their shipment history, and the per-piece values of shipped
// marks.
#include <string>
#include <string_view>
#include <vector>

#include "store/shipping_workspace.h"

namespace kv {

// The find routines search the first count entries (no more than the list
// holds). Found: position is the entry's number from 1. Not found: position
// is count + 1.

// Whole texts compared exactly: case and trailing blanks count.
void FindStringInMarkList(int count, const TShippingMarkList& marks, std::string_view text, int& position,
                          bool& found);
// All 19 characters compared exactly.
void FindMarkInMarkArray(int count, const std::vector<piece_mark_type>& marks, const piece_mark_type& mark,
                         int& position, bool& found);
// The text padded with blanks to 19 characters, then FindMarkInMarkArray. A
// text longer than a mark is never found.
void FindMarkTextInMarkArray(int count, const std::vector<piece_mark_type>& marks, std::string_view text,
                             int& position, bool& found);

// Orders records 1..count by mark in natural order, case ignored, and moves
// each record's row of the four matrices (its 75 slots and their dates) with it.
void SortShippingMarksWithHistory(int count, ship_tick_rec_array& records,
                                  shipping_history_integer_matrix& quantities,
                                  ShippingHistoryByteMatrix& years, ShippingHistoryByteMatrix& months,
                                  ShippingHistoryByteMatrix& days);

// total / pieces rounded to decimals; 0 when there are no pieces.
double PerPieceValueRounded(double total, int pieces, int decimals, bool roundUp);
// The weight or painted area of quantityShipped pieces of a mark, from the
// value of all its mainMemberQuantity pieces, to 2 decimals; 0 when the mark
// has no pieces.
double ShippedWeight(double weightOfAll, int mainMemberQuantity, int quantityShipped);
double ShippedArea(double areaOfAll, int mainMemberQuantity, int quantityShipped);

}  // namespace kv
