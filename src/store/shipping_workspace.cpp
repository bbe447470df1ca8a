#include "store/shipping_workspace.h"

namespace kv {
namespace {

TDateTime TodayAtStart() {
  TDateTime now = Now();
  constexpr std::int64_t kMillisecondsPerDay = 86'400'000;
  now.Milliseconds -= ((now.Milliseconds % kMillisecondsPerDay) + kMillisecondsPerDay) % kMillisecondsPerDay;
  return now;
}

}  // namespace

int num_marks_to_print = 0;
int ShippedMarkCount = 0;
std::vector<piece_mark_type> ShippedMarks;
TTicketLineIntegers ShippedQuantities;
shipping_history_integer_matrix quantity_history;
bool ShippingHistoryExists = false;
ShippingHistoryByteMatrix ShipmentYearHistory;
ShippingHistoryByteMatrix ShipmentMonthHistory;
ShippingHistoryByteMatrix ShipmentDayHistory;
std::vector<std::string> MiscAndMainDescriptions(kMaxMajorMarks);
int NumMiscAndMainDescriptions = 0;
ship_tick_rec_array shipping_ticket_info(kMaxMajorMarks);
TTicketLineIntegers TicketMarkIndexes(kMaxTicketLines);
TTicketLineIntegers TicketQuantities(kMaxTicketLines);
int num_main_marks = 0;
bool ExistingTicketReloaded = false;
int NumTicketDates = 0;
int ReloadedTicketNumber = 0;
TTicketDateList TicketDates(kMaxTicketDates);
bool JobUsesNormalPieceMarkScheme = true;
TDateTime ShipmentDate = TodayAtStart();
std::string ShipmentDateText = "1/1/1980";
bool OfferTicketDateOnPrint = true;
bool StoreTicketInHistoryOnPrint = false;
TTicketSpecificInformation CurrentTicketInfo;

}  // namespace kv
