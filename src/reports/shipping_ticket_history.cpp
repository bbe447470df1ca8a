#include "reports/shipping_ticket_history.h"

#include "shared/user_messages.h"
#include "store/shipping_history.h"

namespace kv {

namespace {
constexpr std::int64_t kMillisecondsPerDay = 86'400'000;

bool IsToday(TDateTime t) {
  return DateRecordSerialDay(DateTimeToDateRecord(t)) == DateRecordSerialDay(TodayAsDateRecord());
}
}  // namespace

TDateTime DateRecordToDateTime(const TDateRecord& date) {
  return TDateTime{static_cast<std::int64_t>(DateRecordSerialDay(date)) * kMillisecondsPerDay};
}

TDateRecord DateTimeToDateRecord(TDateTime t) {
  // Day 0 is 30 December 1899; civil date from days since 1 March of year 0.
  std::int64_t days = t.Milliseconds / kMillisecondsPerDay;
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

TicketDoneResult FinishTicket(ShippingWorkspace& s, TPrintoutInfo& info,
                              const std::function<bool(ShippingWorkspace&)>& askDate) {
  TicketDoneResult result;
  const bool retrieved = s.ExistingTicketReloaded && s.ReloadedTicketNumber >= 1;
  if (retrieved) {
    static_cast<TTicketSpecificInformation&>(info) = s.CurrentTicketInfo;
    result.PrintoutInfoChanged = true;
    TDateRecord stored{};
    bool invalid = false;
    ParseDateText(s.TicketDates[static_cast<std::size_t>(s.ReloadedTicketNumber - 1)], stored, invalid);
    if (!invalid) s.ShipmentDate = DateRecordToDateTime(stored);
  }
  std::string text =
      "All of the major marks and quantities you have entered can be stored in the production-control "
      "history file "
      "for this job.  Doing this will allow you to later get status reports indicating the date on which "
      "each mark "
      "was shipped, how many were shipped, etc.";
  if (retrieved)
    text +=
        "\n\nIn this particular case, you have re-loaded an existing shipping ticket that was stored in the "
        "job's "
        "production-control history.  Saving the ticket now will replace the ticket's original history with "
        "the "
        "current information.  If you are simply reprinting the ticket without changing any marks or "
        "quantities, "
        "updating the history will of course have no effect.  If changes were made, the revised version will "
        "replace the old one in the production-control history.";
  text += "\n\nDo you wish for this to be done?";
  if (AskYesNoCancel(text) == MessageButton::Yes) {
    if (askDate && !askDate(s)) return result;  // the date dialog was cancelled: back to the builder
    s.OfferTicketDateOnPrint = false;
    s.StoreTicketInHistoryOnPrint = true;
    result.Close = true;
    return result;
  }
  if (retrieved && !IsToday(s.ShipmentDate)) {
    const std::string date = ShortDateText(s.ShipmentDate);
    ShowInformationMessage(
        "The ticket about to be printed was one you retrieved from the job's production-control history.  "
        "Please be "
        "advised that, by default, the original date on which the ticket was printed (" +
        date +
        ") will appear on the new ticket.\n\nThe dialog for actually printing the shipping ticket will "
        "appear as soon "
        "as you click Ok, and you can change the shipment date at that dialog if you so wish.  Such changes "
        "will be "
        "reflected on the printed shiping ticket, but the date stored in the production-control history will "
        "remain "
        "as " +
        date + " regardless of what date you choose to print on the ticket.");
  }
  result.Close = true;
  return result;
}

void StoreTicketOnPrint(const OpenJob& openJob, ShippingWorkspace& s, const TPrintoutInfo& info) {
  s.CurrentTicketInfo = static_cast<const TTicketSpecificInformation&>(info);
  if (!s.StoreTicketInHistoryOnPrint) return;
  WriteShippingTicket(openJob, s.num_marks_to_print, s.shipping_ticket_info, s.TicketMarkIndexes,
                      s.TicketQuantities, s.ShippingHistoryExists, s.ExistingTicketReloaded,
                      s.ReloadedTicketNumber, s.ShipmentDateText, s.CurrentTicketInfo);
  // Stored once: a second Print of the same ticket must not add it again.
  s.StoreTicketInHistoryOnPrint = false;
}

bool ConfirmTicketPrintCancel(const ShippingWorkspace& s) {
  if (!s.StoreTicketInHistoryOnPrint) return true;
  return AskYesNo(
      "An update of the this job's Production-Control history is pending.  It involves writing to a file all "
      "of the "
      "major marks and associated quantities that you specified for this Shipping Ticket.  The update will "
      "take "
      "place when you click the Print button.  If you cancel now, the history will not get updated.\n\nAre "
      "you sure "
      "you want to cancel?",
      MessageButton::No);
}

}  // namespace kv
