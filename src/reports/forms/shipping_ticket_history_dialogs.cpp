/*
 * Asks the two questions about storing a composed shipping ticket in the job's history: one when
 * the builder is done, one when printing is cancelled. Neither function writes the history itself.
 * A Yes at the first ends in ChooseToStoreTicketOnPrint, and the second looks at
 * StoreTicketInHistoryOnPrint to see whether an update would be lost.
 */
#include "reports/forms/shipping_ticket_history_dialogs.h"

#include "shared/user_messages.h"

namespace kv {

TicketDoneResult FinishTicket(ShippingWorkspace& s, TPrintoutInfo& info,
                              const std::function<bool(ShippingWorkspace&)>& askDate) {
  TicketDoneResult result;
  // Must come before the questions: the wording and the date notice below depend on it, and the
  // caller has to learn of a changed info even when the date dialog is cancelled.
  const bool retrieved = TakeRetrievedTicketHeader(s, info);
  result.PrintoutInfoChanged = retrieved;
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
    // An empty askDate counts as consent. On a refusal Close keeps its default false, while
    // PrintoutInfoChanged already holds its answer.
    if (askDate && !askDate(s)) return result;  // the date dialog was cancelled: back to the builder
    ChooseToStoreTicketOnPrint(s);
    result.Close = true;
    return result;
  }
  // Reached only when the ticket is not to be stored now. A retrieved ticket dated today needs no
  // notice, because the original date and today's are the same.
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
