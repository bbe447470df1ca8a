#pragma once
// The records of shipping tickets and the workspace through which the
// ticket builder, the ticket dialogs, the shipping reports and the ticket
// printout hand one ticket to one another. The open job owns the workspace
// (OpenJob::Shipping); routines take it by reference.
//
// Lists are 1-based in the system's terms: record, line or ticket p is
// element p - 1. The matrices are addressed by (mark, slot), both from 1.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "shared/date_time.h"
#include "store/store_types.h"
#include "store/ticket_header.h"

namespace kv {

constexpr int kMaxMajorMarks = 7500;   // major marks of a job the ticket features take
constexpr int kMaxTicketLines = 7500;  // lines of one ticket
constexpr int kShipmentSlots = 75;     // shipment dates kept per mark
constexpr int kMaxTicketDates = 750;   // ticket dates listed for a job
constexpr int kMaxDupeMarks = 500;
constexpr int kMiscOrMainDescriptionWidth = 30;

// One major mark of the job as the ticket builder sees it.
struct shipping_ticket_record {
  piece_mark_type major_mark = ToFixedChars<kPieceMarkWidth>("");
  bool detail_item_error = false;
  int main_member_quantity = 0;
  int main_member_type = 0;
  int descrip1 = 0;
  int descrip2 = 0;
  int descrip3 = 0;
  int length = 0;
  double weight_of_all = 0;  // pounds
  double area_of_all = 0;    // square feet
  int index_of_misc_or_main_desc = 0;
};

using ship_tick_rec_array = std::vector<shipping_ticket_record>;

// Per mark (row) and shipment slot: a quantity, or one byte of a slot's date.
template <typename Cell>
class ShipmentSlotMatrix {
 public:
  ShipmentSlotMatrix() : cells_(static_cast<std::size_t>(kMaxMajorMarks) * kShipmentSlots) {}

  Cell& operator()(int mark, int slot) { return cells_[Offset(mark, slot)]; }
  const Cell& operator()(int mark, int slot) const { return cells_[Offset(mark, slot)]; }

  void SwapRows(int markA, int markB) {
    for (int slot = 1; slot <= kShipmentSlots; ++slot) std::swap((*this)(markA, slot), (*this)(markB, slot));
  }
  void Clear() { std::fill(cells_.begin(), cells_.end(), Cell{}); }

 private:
  static std::size_t Offset(int mark, int slot) {
    if (mark < 1 || mark > kMaxMajorMarks || slot < 1 || slot > kShipmentSlots)
      throw std::out_of_range("shipment slot outside the matrix");
    return static_cast<std::size_t>(mark - 1) * kShipmentSlots + static_cast<std::size_t>(slot - 1);
  }

  std::vector<Cell> cells_;
};

using shipping_history_integer_matrix = ShipmentSlotMatrix<std::int32_t>;
using ShippingHistoryByteMatrix = ShipmentSlotMatrix<std::uint8_t>;

using TShippingMarkList = std::vector<std::string>;
using TDupeMarkList = std::array<int, kMaxDupeMarks>;
// Per line of a ticket: a mark position or a quantity.
using TTicketLineIntegers = std::vector<std::int32_t>;
using TTicketDateList = std::vector<std::string>;

// The open job's shipping workspace. A new one holds the values of a
// program that has just started; it is never reset as a whole.
struct ShippingWorkspace {
  int num_marks_to_print = 0;                 // lines of the current ticket
  int ShippedMarkCount = 0;                   // marks in ShippedMarks
  std::vector<piece_mark_type> ShippedMarks;  // marks of the open job's history, first appearance first
  TTicketLineIntegers ShippedQuantities;      // total shipped of each of ShippedMarks
  shipping_history_integer_matrix quantity_history;  // a cell below 1 is a free slot
  bool ShippingHistoryExists = false;
  ShippingHistoryByteMatrix ShipmentYearHistory;  // year modulo 100
  ShippingHistoryByteMatrix ShipmentMonthHistory;
  ShippingHistoryByteMatrix ShipmentDayHistory;
  std::vector<std::string> MiscAndMainDescriptions =
      std::vector<std::string>(kMaxMajorMarks);  // texts of 30 characters
  int NumMiscAndMainDescriptions = 0;
  ship_tick_rec_array shipping_ticket_info = ship_tick_rec_array(kMaxMajorMarks);  // the job's major marks
  // Per ticket line: its mark's position in shipping_ticket_info.
  TTicketLineIntegers TicketMarkIndexes = TTicketLineIntegers(kMaxTicketLines);
  TTicketLineIntegers TicketQuantities = TTicketLineIntegers(kMaxTicketLines);
  int num_main_marks = 0;  // records used in shipping_ticket_info
  bool ExistingTicketReloaded = false;
  int NumTicketDates = 0;
  int ReloadedTicketNumber = 0;
  TTicketDateList TicketDates = TTicketDateList(kMaxTicketDates);  // "mm/dd/yyyy" of ticket 1, 2, ...
  bool JobUsesNormalPieceMarkScheme = true;
  TDateTime ShipmentDate = TodayAtStart();    // today when the workspace was made
  std::string ShipmentDateText = "1/1/1980";  // short-date text stored with the ticket
  bool OfferTicketDateOnPrint = true;
  bool StoreTicketInHistoryOnPrint = false;
  TTicketSpecificInformation CurrentTicketInfo;

 private:
  static TDateTime TodayAtStart();
};

}  // namespace kv
