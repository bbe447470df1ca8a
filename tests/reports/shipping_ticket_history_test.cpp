/*
 * Stores, replaces and reads back shipping tickets in a history file on disk, and checks the Done
 * and Cancel decisions that surround it. The ticket lives in the shared job.Shipping workspace:
 * the helpers fill it, StoreTicketOnPrint writes it out, and the stored lines and dates are then
 * read back from the file. The StoreTicketInHistoryOnPrint flag ties the steps together: Done with
 * Yes sets it, a successful store clears it, and cancelling asks a question while it is set.
 * Answers to message boxes are queued before the call that asks for them.
 */
#include "reports/shipping_ticket_history.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/posix_io.h"
#include "reports/forms/shipping_ticket_history_dialogs.h"
#include "reports/shipping_ticket_builder.h"
#include "shared/kv_error.h"
#include "store/shipping_history.h"
#include "unsorted_report_fixture.h"

namespace kv {
namespace {

using test::MiscLine;

class TicketHistoryTest : public test::EntryOrderReportTest {
 protected:
  TicketHistoryTest() {
    // Gives the job records 1 to 3, which the (record, quantity) pairs in the tests refer to: {2,
    // 4} is four of B2. The job is saved first because ReadTicketJob then loads it.
    SaveJob({MiscLine("B1", 5, "FRAME", 100, 0), MiscLine("B2", 5, "FRAME", 50, 0),
             MiscLine("B3", 5, "FRAME", 1, 0)});
    ReadTicketJob(job, 2, false);
  }

  // The ticket in the workspace: (record, quantity) lines.
  void Compose(const std::vector<std::pair<int, int>>& lines) {
    ShippingWorkspace& s = job.Shipping;
    // Slots beyond this count keep what an earlier, longer ticket left in them, so the count alone
    // marks the end of the ticket.
    s.num_marks_to_print = static_cast<int>(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      s.TicketMarkIndexes[i] = lines[i].first;
      s.TicketQuantities[i] = lines[i].second;
    }
  }
  // Stores a ticket as the print dialog does after Done with Yes.
  void PrintPending(const std::vector<std::pair<int, int>>& lines, const std::string& date,
                    int replacing = 0) {
    // A replacing of 0 stores a new ticket; any higher value is the number, counted from 1, of the
    // stored ticket to overwrite.
    ShippingWorkspace& s = job.Shipping;
    Compose(lines);
    // Looked up on disk at each call, because the first ticket of a test finds no history file and
    // the later ones do.
    s.ShippingHistoryExists = FileExists(HistoryPath()).Present();
    s.ExistingTicketReloaded = replacing > 0;
    s.ReloadedTicketNumber = replacing;
    s.ShipmentDateText = date;
    s.StoreTicketInHistoryOnPrint = true;
    StoreTicketOnPrint(job, s, info);
  }
  // Quantity of each line of stored ticket n.
  std::vector<int> StoredQuantities(int n) {
    // Both arrays have room for the longest ticket, and only the first count entries belong to
    // ticket n, so the result is cut to that length.
    TTicketLineIntegers marks(kMaxTicketLines), quantities(kMaxTicketLines);
    int count = 0;
    TTicketSpecificInformation header;
    ReadShippingTicket(job, job.Shipping.shipping_ticket_info, marks, quantities, count, n, header);
    return std::vector<int>(quantities.begin(), quantities.begin() + count);
  }
  // Counting also refills the workspace's date arrays and TicketDates from the file. Tests that
  // look at a stored date have to call this first.
  int StoredTicketCount() {
    ShippingWorkspace& s = job.Shipping;
    bool exists = false;
    int dates = 0;
    shipping_history_integer_matrix quantities;
    BuildShipmentHistoryByMark(job, exists, s.shipping_ticket_info, quantities, s.ShipmentYearHistory,
                               s.ShipmentMonthHistory, s.ShipmentDayHistory, dates, s.TicketDates);
    return dates;
  }

  test::ScriptedUserMessages messages;
};

TEST_F(TicketHistoryTest, ATicketIsStoredOnceHoweverOftenPrintIsPressed) {
  info.Project = "EAST DOCK";
  info.ShippingTicketRemarks = "FRAGILE";
  PrintPending({{1, 2}}, "3/7/2026");
  StoreTicketOnPrint(job, job.Shipping, info);  // the print dialog was cancelled and Print pressed again
  // The first store cleared the pending flag, so the second call added nothing; a second append
  // would give 2 here.
  EXPECT_EQ(StoredTicketCount(), 1);
  EXPECT_EQ(job.Shipping.CurrentTicketInfo.ShippingTicketRemarks, "FRAGILE");
  EXPECT_TRUE(ConfirmTicketPrintCancel(job.Shipping));  // nothing pending any more: no question
  TTicketLineIntegers marks(kMaxTicketLines), quantities(kMaxTicketLines);
  int count = 0;
  TTicketSpecificInformation header;
  ReadShippingTicket(job, job.Shipping.shipping_ticket_info, marks, quantities, count, 1, header);
  EXPECT_EQ(header.Project, "EAST DOCK");
  EXPECT_EQ(header.ShippingTicketRemarks, "FRAGILE");
}

TEST_F(TicketHistoryTest, ReplacingTicketTwoOfThreeKeepsTheOrder) {
  PrintPending({{1, 1}}, "3/7/2026");
  PrintPending({{2, 2}}, "3/8/2026");
  PrintPending({{3, 3}}, "3/9/2026");
  // Ticket 2 grows from one line to two, so the check of ticket 3 would catch a replacement that
  // ran into its neighbour or moved to the end.
  PrintPending({{2, 4}, {1, 1}}, "3/8/2026", 2);
  ASSERT_EQ(StoredTicketCount(), 3);
  EXPECT_EQ(StoredQuantities(1), std::vector<int>{1});
  EXPECT_EQ(StoredQuantities(2), (std::vector<int>{4, 1}));
  EXPECT_EQ(StoredQuantities(3), std::vector<int>{3});
  // TicketDates counts from 0, so ticket 2 is at index 1. The date typed as 3/8/2026 comes back
  // with its month and day padded.
  EXPECT_EQ(job.Shipping.TicketDates[1], "03/08/2026");
}

TEST_F(TicketHistoryTest, AFailedWriteLeavesTheOldHistoryAndTheUpdatePending) {
  PrintPending({{1, 1}}, "3/7/2026");
  const std::string before = test::ReadFileBytes(HistoryPath());
  {
    // Lives only in this block, because the retry below has to be able to write again.
    posix::FaultInjector faults;
    faults.Fail(posix::Call::Write, ENOSPC, 1000);
    EXPECT_THROW(PrintPending({{2, 2}}, "3/8/2026"), KvError);
  }
  EXPECT_EQ(test::ReadFileBytes(HistoryPath()), before);
  EXPECT_TRUE(job.Shipping.StoreTicketInHistoryOnPrint);
  // Needs no new Compose: the workspace still holds the second ticket and its date after the
  // failure, so the retry brings the count from 1 to 2.
  StoreTicketOnPrint(job, job.Shipping, info);
  EXPECT_EQ(StoredTicketCount(), 2);
}

TEST_F(TicketHistoryTest, CancelWithAnUpdatePendingAsksAndOnlyYesCloses) {
  job.Shipping.StoreTicketInHistoryOnPrint = true;
  messages.Answer(MessageButton::No).Answer(MessageButton::Yes);
  EXPECT_FALSE(ConfirmTicketPrintCancel(job.Shipping));
  EXPECT_TRUE(ConfirmTicketPrintCancel(job.Shipping));
  ASSERT_EQ(messages.Texts().size(), 2u);
  EXPECT_EQ(messages.Texts()[0].substr(0, 60),
            "An update of the this job's Production-Control history is pe");
  // Closing with Yes drops the pending update instead of storing it.
  EXPECT_FALSE(FileExists(HistoryPath()).Present());
}

TEST_F(TicketHistoryTest, DoneWithYesFixesTheDateAndLeavesTheUpdatePending) {
  ShippingWorkspace& s = job.Shipping;
  Compose({{1, 1}});
  // The date dialog is cancelled: the builder stays open and nothing changes.
  messages.Answer(MessageButton::Yes);
  TicketDoneResult r = FinishTicket(s, info, [](ShippingWorkspace&) { return false; });
  EXPECT_FALSE(r.Close);
  EXPECT_FALSE(s.StoreTicketInHistoryOnPrint);
  EXPECT_TRUE(s.OfferTicketDateOnPrint);

  messages.Answer(MessageButton::Yes);
  // Plays the accepted date dialog: it puts the chosen date into the workspace and returns true.
  r = FinishTicket(s, info, [](ShippingWorkspace& w) {
    w.ShipmentDateText = "3/9/2026";
    return true;
  });
  EXPECT_TRUE(r.Close);
  EXPECT_FALSE(r.PrintoutInfoChanged);
  EXPECT_TRUE(s.StoreTicketInHistoryOnPrint);
  EXPECT_FALSE(s.OfferTicketDateOnPrint);
}

TEST_F(TicketHistoryTest, DoneWithNoOnARetrievedOldTicketKeepsItsDateAndHeader) {
  PrintPending({{1, 2}}, "3/7/2020");
  ShippingWorkspace& s = job.Shipping;
  StoredTicketCount();  // fills the ticket dates
  s.CurrentTicketInfo.Contract = "C-7";
  s.ExistingTicketReloaded = true;
  s.ReloadedTicketNumber = 1;
  s.StoreTicketInHistoryOnPrint = false;
  messages.Answer(MessageButton::No).Answer(MessageButton::Ok);
  // The date is not asked for after No, so an empty callback is enough.
  const TicketDoneResult r = FinishTicket(s, info, {});
  EXPECT_TRUE(r.Close);
  EXPECT_TRUE(r.PrintoutInfoChanged);
  // The header of the reloaded ticket was copied from CurrentTicketInfo into the printout options,
  // which is why PrintoutInfoChanged is set.
  EXPECT_EQ(info.Contract, "C-7");
  EXPECT_EQ(ShortDateText(s.ShipmentDate), "3/7/2020");
  EXPECT_FALSE(s.StoreTicketInHistoryOnPrint);
  ASSERT_EQ(messages.Texts().size(), 2u);
  EXPECT_NE(messages.Texts()[0].find("In this particular case, you have re-loaded"), std::string::npos);
  EXPECT_NE(messages.Texts()[1].find("(3/7/2020) will appear on the new ticket."), std::string::npos);
  EXPECT_NE(messages.Texts()[1].find("will remain as 3/7/2020 regardless"), std::string::npos);
}

TEST_F(TicketHistoryTest, DatesSurviveTheRoundTripThroughTheDayCount) {
  // The dates sit around the awkward spots of the calendar: 1900 and 2100 have no 29 February,
  // while 2000, divisible by 400, has one.
  for (TDateRecord d : {TDateRecord{1899, 12, 30}, TDateRecord{1900, 3, 1}, TDateRecord{2000, 2, 29},
                        TDateRecord{2026, 12, 31}, TDateRecord{2100, 1, 1}}) {
    const TDateRecord back = DateTimeToDateRecord(DateRecordToDateTime(d));
    EXPECT_EQ(back.Year, d.Year);
    EXPECT_EQ(back.Month, d.Month);
    EXPECT_EQ(back.Day, d.Day);
  }
}

}  // namespace
}  // namespace kv
