/*
 * Carries a composed ticket from the builder to the print step through flags and fields of the
 * shared ShippingWorkspace. A retrieved ticket's header goes out to the printout options and its
 * date becomes the shipment date. At Print the header comes back from those options and, if an
 * update is pending, goes on to the history.
 */
#include "reports/shipping_ticket_history.h"

#include "shared/day_length.h"
#include "store/shipping_history.h"

namespace kv {

TDateTime DateRecordToDateTime(const TDateRecord& date) {
  return TDateTime{static_cast<std::int64_t>(DateRecordSerialDay(date)) * kMillisecondsPerDay};
}

// Works in 400-year eras of 146,097 days and in years that start on 1 March, so a leap day falls
// at the end of a year. Day 0 gives era 4, year 299 of it, day 304, hence 30 December 1899.
TDateRecord DateTimeToDateRecord(TDateTime t) {
  // Day 0 is 30 December 1899; civil date from days since 1 March of year 0.
  std::int64_t days = t.Milliseconds / kMillisecondsPerDay;
  // Division truncates towards zero, so one millisecond before day 0 must step down to day -1.
  if (t.Milliseconds % kMillisecondsPerDay < 0) --days;
  const std::int64_t z = days + 693'899;  // days since 1 March of year 0
  const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
  const std::int64_t doe = z - era * 146'097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return TDateRecord{static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(m),
                     static_cast<std::uint16_t>(d)};
}

std::string ShortDateText(TDateTime t) {
  const TDateSettings& settings = ProcessDateSettings();
  return FormatDateWithPattern(DateTimeToDateRecord(t), settings.ShortDateFormat, settings.DateSeparator);
}

bool IsToday(TDateTime t) {
  return DateRecordSerialDay(DateTimeToDateRecord(t)) == DateRecordSerialDay(TodayAsDateRecord());
}

// Copies the header part alone, so the other options in info stay; a date that does not parse
// leaves ShipmentDate unchanged, and the result is still true.
bool TakeRetrievedTicketHeader(ShippingWorkspace& s, TPrintoutInfo& info) {
  if (!s.ExistingTicketReloaded || s.ReloadedTicketNumber < 1) return false;
  static_cast<TTicketSpecificInformation&>(info) = s.CurrentTicketInfo;
  TDateRecord stored{};
  bool invalid = false;
  ParseDateText(s.TicketDates[static_cast<std::size_t>(s.ReloadedTicketNumber - 1)], stored, invalid);
  if (!invalid) s.ShipmentDate = DateRecordToDateTime(stored);
  return true;
}

void ChooseToStoreTicketOnPrint(ShippingWorkspace& s) {
  s.OfferTicketDateOnPrint = false;
  s.StoreTicketInHistoryOnPrint = true;
}

void StoreTicketOnPrint(OpenJob& openJob, ShippingWorkspace& s, const TPrintoutInfo& info) {
  s.CurrentTicketInfo = static_cast<const TTicketSpecificInformation&>(info);
  if (!s.StoreTicketInHistoryOnPrint) return;
  openJob.RaiseUnlessHoldStands(JobWrite::Ticket);
  WriteShippingTicket(openJob, s.num_marks_to_print, s.shipping_ticket_info, s.TicketMarkIndexes,
                      s.TicketQuantities, s.ShippingHistoryExists, s.ExistingTicketReloaded,
                      s.ReloadedTicketNumber, s.ShipmentDateText, s.CurrentTicketInfo);
  // Stored once: a second Print of the same ticket must not add it again.
  s.StoreTicketInHistoryOnPrint = false;
}

}  // namespace kv
