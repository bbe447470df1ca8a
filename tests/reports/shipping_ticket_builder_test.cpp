/*
 * Checks how a shipping ticket is composed from a saved job, with scripted message answers and
 * callbacks standing in for the message boxes and side dialogs. A test saves material lines, may
 * store earlier tickets in the history, and starts a builder, which decides whether a ticket can
 * go ahead. Adding, moving, deleting and shipping the balance then change the ticket arrays in
 * job.Shipping, while the builder reports status rows, drop-down entries and totals. The scan, the
 * history functions and the builder share that workspace, so the job is read before a ticket is
 * stored. Marks are identified there by 1-based record number in job order.
 */
#include "reports/shipping_ticket_builder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "store/shipping_history.h"
#include "unsorted_report_fixture.h"

namespace kv {
namespace {

using test::MainMemberLine;
using test::MiscLine;

class TicketBuilderTest : public test::EntryOrderReportTest {
 protected:
  // A major mark of quantity q weighing 100 lbs each, with a 10 lb detail each.
  static std::vector<TMaterialItem> Assembly(const std::string& mark, int q) {
    // The detail has the same quantity as its major mark, so it divides evenly and the mark passes
    // the start-up check. One assembly comes to 110 lbs, the figure behind the truck weights
    // expected below.
    return {MiscLine(mark, q, "FRAME", 100, 0), MiscLine("", q, "CLIP", 10, 0)};
  }
  // The order of the pairs fixes the record numbers: with B1 first and B2 second, B1 is record 1
  // and B2 is record 2, whatever order the sorted lists show.
  void SaveAssemblies(const std::vector<std::pair<std::string, int>>& marks) {
    std::vector<TMaterialItem> lines;
    for (const auto& [mark, q] : marks)
      for (const TMaterialItem& line : Assembly(mark, q)) lines.push_back(line);
    SaveJob(lines);
  }
  // The first two arguments match those of ReadMarksOnly, so the stored tickets and the builder
  // rest on the same reading of the job. Without callbacks, a job that has a history still starts
  // with an empty ticket.
  bool Start(TicketBuilderDialogs dialogs = {}) { return builder.Start(2, false, dialogs); }

  // A ticket stored in the history: (record, quantity) lines.
  void StoreTicket(const std::vector<std::pair<int, int>>& lines, const std::string& date,
                   bool replace = false, int number = 0) {
    // Needs a job that has already been read, because shipping_ticket_info is handed on to the
    // history writer. The arrays have the full ticket size but only the first lines.size() entries
    // are filled, so lines may hold at most kMaxTicketLines pairs.
    ShippingWorkspace& s = job.Shipping;
    TTicketLineIntegers marks(kMaxTicketLines), quantities(kMaxTicketLines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      marks[i] = lines[i].first;
      quantities[i] = lines[i].second;
    }
    TTicketSpecificInformation header;
    header.Project = "TOWER";
    // The existence of the history file is looked up at each call, so the first ticket of a test
    // starts the file and a later one joins it.
    WriteShippingTicket(job, static_cast<int>(lines.size()), s.shipping_ticket_info, marks, quantities,
                        FileExists(HistoryPath()).Present(), replace, number, date, header);
  }
  void ReadMarksOnly() { ReadTicketJob(job, 2, false); }

  // Returns -1 for a mark without a status row, which keeps a hidden or unknown mark apart from
  // one that is listed with 0 available.
  int Available(const std::string& mark) const {
    for (const TicketStatusRow& row : builder.StatusRows())
      if (row.Text == mark) return row.Available;
    return -1;
  }

  test::ScriptedUserMessages messages;
  // The job comes from the base fixture, so it is constructed before this builder and destroyed
  // after it. Constructing the builder reads nothing yet; a test can still save lines and history
  // before calling Start.
  ShippingTicketBuilder builder{job};
};

// A detail quantity has to be a multiple of its major mark's quantity: 4 under 2 is accepted, 3
// under 2 is not.
TEST_F(TicketBuilderTest, ReadingTheJobSumsEachAssemblyAndFlagsBadDetailQuantities) {
  SaveJob({MiscLine("B1", 2, "FRAME", 100, 0), MiscLine("", 4, "CLIP", 10, 25),
           MiscLine("B2", 2, "FRAME", 50, 0), MiscLine("", 3, "CLIP", 1, 0), MiscLine("", 4, "CLIP", 1, 0),
           MiscLine("B3", 0, "EMPTY", 5, 0), MiscLine("", 0, "CLIP", 1, 0)});
  const TicketJobScan scan = ReadTicketJob(job, 2, false);
  const ShippingWorkspace& s = job.Shipping;
  ASSERT_EQ(s.num_main_marks, 3);
  EXPECT_TRUE(scan.BadDetailQuantities);
  // The last MiscLine argument is hundredths of a pound, so the four clips weigh 4 x 10.25 = 41 on
  // top of 2 x 100 for the frames.
  EXPECT_DOUBLE_EQ(s.shipping_ticket_info[0].weight_of_all, 200 + 41);
  EXPECT_FALSE(s.shipping_ticket_info[0].detail_item_error);
  // 3 under 2 is bad, and the line after it is counted bad with it.
  EXPECT_TRUE(s.shipping_ticket_info[1].detail_item_error);
  // An error does not stop the weighing: both the bad line and the one after it are still in the
  // sum.
  EXPECT_DOUBLE_EQ(s.shipping_ticket_info[1].weight_of_all, 100 + 3 + 4);
  EXPECT_FALSE(s.shipping_ticket_info[2].detail_item_error);  // quantity 0 carries only details of 0
  // Marks are reported padded with blanks to 19 characters, here 2 for the mark and 17 added.
  EXPECT_EQ(MarksWithBadDetailQuantities(s), std::vector<std::string>{"B2" + std::string(17, ' ')});
  EXPECT_EQ(s.shipping_ticket_info[0].index_of_misc_or_main_desc, 1);
}

// The order of the cases matters. The first needs a job folder without a saved entry-order file,
// and the later cases write one.
TEST_F(TicketBuilderTest, StartUpChecksEndTheTicketWithTheirMessages) {
  struct Case {
    std::vector<TMaterialItem> lines;
    bool saved;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{},
       false,
       "The job is empty; it does not yet contain any material items.  Your request to print this Shipping "
       "Ticket "
       "has been canceled."},
      {{MiscLine("", 1, "CLIP", 1, 0), MiscLine("B1", 1, "FRAME", 1, 0)},
       true,
       "The first material item does not contain a major piece mark.  Your request to print this Shipping "
       "Ticket "
       "has been canceled."},
      {{MiscLine("p1", 1, "CLIP", 1, 0), MiscLine("B1", 1, "FRAME", 1, 0)},
       true,
       "The first material item does not contain a major piece mark.  Your request to print this Shipping "
       "Ticket "
       "has been canceled."},
      {{},
       true,
       "This job is fully shipped; no further marks / quantities exist to be added to a new ticket.  This "
       "shipping "
       "ticket session will thus be automatically canceled when you click Ok."},
  };
  for (const Case& c : cases) {
    if (c.saved) SaveJob(c.lines);
    // Opening the stream for output truncates the file, and the temporary closes it at once,
    // leaving a file of zero bytes. Its presence is what leads to the "fully shipped" message
    // instead of the "empty" one.
    if (c.saved && c.lines.empty()) {
      // An entry-order file that lists no line: a job without marks, not an empty job.
      const TFolderAndJobCombo& open = job.FolderAndJobSlots[kOpenJobSlot];
      std::ofstream(GetUnsortPathInFolder(open.Folder.WorkingDirectory, open.Job.FilenameSuffix),
                    std::ios::binary);
    }
    messages.AnswerAllWithDefault().Clear();
    EXPECT_FALSE(Start()) << c.message;
    ASSERT_FALSE(messages.Texts().empty());
    // Comparing the last text lets a case show other messages before the one that ends the ticket.
    EXPECT_EQ(messages.Texts().back(), c.message);
  }
}

TEST_F(TicketBuilderTest, AJobThatCannotBeReadEndsTheTicket) {
  SaveAssemblies({{"B1", 1}});
  const TFolderAndJobCombo& open = job.FolderAndJobSlots[kOpenJobSlot];
  // The saved job is overwritten with a single byte, so the file exists but cannot be read as
  // material lines. That must end in one message naming the file, not in the empty-job text.
  std::ofstream(GetUnsortPathInFolder(open.Folder.WorkingDirectory, open.Job.FilenameSuffix),
                std::ios::binary)
      << std::string(1, static_cast<char>(99));
  messages.Answer(MessageButton::Ok);
  EXPECT_FALSE(Start());
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_NE(messages.Texts()[0].find("Unsort"), std::string::npos) << messages.Texts()[0];
}

// The callbacks only record the marks they are given. B1 has three bad details (3, 5 and 7 under
// 2) and is still listed once; later it occurs three times as a major mark and is again listed
// once.
TEST_F(TicketBuilderTest, BadQuantitiesAndDuplicatesGoToTheirDialogsEachMarkOnce) {
  std::vector<std::string> bad, dupes;
  TicketBuilderDialogs dialogs;
  dialogs.ShowBadDetailQuantities = [&](const std::vector<std::string>& m) { bad = m; };
  dialogs.ShowDuplicateMarks = [&](const std::vector<std::string>& m) { dupes = m; };

  SaveJob({MiscLine("B1", 2, "F", 1, 0), MiscLine("", 3, "C", 1, 0), MiscLine("", 5, "C", 1, 0),
           MiscLine("", 7, "C", 1, 0)});
  EXPECT_FALSE(Start(dialogs));
  EXPECT_EQ(bad, std::vector<std::string>{"B1" + std::string(17, ' ')});

  // Under the alternate scheme "b1" is a major mark of its own.
  job.Shipping.JobUsesNormalPieceMarkScheme = false;
  SaveJob({MiscLine("B1", 1, "F", 1, 0), MiscLine("b1", 1, "F", 1, 0), MiscLine("B1", 1, "F", 1, 0),
           MiscLine("B1", 1, "F", 1, 0)});
  EXPECT_FALSE(Start(dialogs));
  EXPECT_EQ(dupes, std::vector<std::string>{"B1" + std::string(17, ' ')});

  // The earlier result has to be cleared, or the final check would see it. The alternate scheme is
  // still on, so B1 and b1 are two different marks and the ticket starts.
  dupes.clear();
  SaveJob({MiscLine("B1", 1, "F", 1, 0), MiscLine("b1", 1, "F", 1, 0)});
  EXPECT_TRUE(Start(dialogs));
  EXPECT_TRUE(dupes.empty());
}

TEST_F(TicketBuilderTest, SevenThousandFiveHundredMajorMarksAreTakenOneMoreIsRefused) {
  for (int count : {kMaxMajorMarks, kMaxMajorMarks + 1}) {
    std::vector<TMaterialItem> lines;
    for (int i = 1; i <= count; ++i) lines.push_back(MainMemberLine("M" + std::to_string(i), 1, "X"));
    SaveJob(lines);
    const TicketJobScan scan = ReadTicketJob(job, 2, false);
    EXPECT_EQ(scan.TooManyMajorMarks, count > kMaxMajorMarks) << count;
    // The count stops at the limit even when one more mark is present, so the arrays are not
    // overrun; the excess shows only in TooManyMajorMarks.
    EXPECT_EQ(job.Shipping.num_main_marks, kMaxMajorMarks);
  }
  messages.AnswerAllWithDefault();
  // The loop ends with the job that is one mark too large still saved, and that is the job Start
  // refuses here.
  EXPECT_FALSE(Start());
  EXPECT_EQ(
      messages.Texts().back(),
      "Kelvatro cannot process jobs containing more than 7500 major piece marks, and this job exeeds that "
      "limit.\n\nThe Shipping Ticket must be canceled.");
}

// Quantities are taken back from the highest used slot downwards. Returning 4 to slots holding 3
// and 2 empties slot 2, then takes the other 2 from slot 1, which leaves 1 and 0.
TEST_F(TicketBuilderTest, ReturningAQuantityEmptiesTheNewestSlotsFirstAndNeverReachesBeforeSlotOne) {
  struct Case {
    std::vector<int> slots;
    int quantity;
    std::vector<int> after;
  };
  const std::vector<Case> cases = {
      {{3, 2}, 1, {3, 1}}, {{3, 2}, 2, {3, 0}},
      {{3, 2}, 4, {1, 0}}, {{3, 2}, 9, {0, 0}},  // more than the history holds: the rest is ignored
      {{}, 2, {0, 0}},
  };
  for (const Case& c : cases) {
    ShippingWorkspace& s = job.Shipping;
    // The cases share row 1 of the matrix, so every slot is zeroed first; a leftover in a higher
    // slot would be emptied before the ones under test.
    for (int k = 1; k <= kShipmentSlots; ++k) s.quantity_history(1, k) = 0;
    for (std::size_t k = 0; k < c.slots.size(); ++k)
      s.quantity_history(1, static_cast<int>(k) + 1) = c.slots[k];
    ReturnQuantityToSlots(s, 1, c.quantity);
    EXPECT_EQ(s.quantity_history(1, 1), c.after[0]) << c.quantity;
    EXPECT_EQ(s.quantity_history(1, 2), c.after[1]) << c.quantity;
  }
  // Every slot in use: the newest is slot 75.
  ShippingWorkspace& s = job.Shipping;
  for (int k = 1; k <= kShipmentSlots; ++k) s.quantity_history(1, k) = 1;
  ReturnQuantityToSlots(s, 1, 2);
  EXPECT_EQ(s.quantity_history(1, 75), 0);
  EXPECT_EQ(s.quantity_history(1, 74), 0);
  EXPECT_EQ(s.quantity_history(1, 73), 1);
}

// The two tickets take 2 of B1's 2 pieces and 1 + 1 of B2's 3. Retrieving ticket 1 first gives its
// own pieces back and then places them on the ticket being edited, while ticket 2 still counts as
// shipped.
TEST_F(TicketBuilderTest, RetrievingAStoredTicketMakesItsQuantitiesAvailableAgain) {
  SaveAssemblies({{"B1", 2}, {"B2", 3}});
  ReadMarksOnly();
  StoreTicket({{1, 2}, {2, 1}}, "3/7/2026");
  StoreTicket({{2, 1}}, "3/9/2026");

  TicketBuilderDialogs dialogs;
  int offered = 0;
  dialogs.ChooseTicket = [&](int count, const TTicketDateList& dates) {
    offered = count;
    EXPECT_EQ(dates[0], "03/07/2026");
    return 1;
  };
  ASSERT_TRUE(Start(dialogs));
  EXPECT_EQ(offered, 2);
  EXPECT_TRUE(job.Shipping.ExistingTicketReloaded);
  EXPECT_EQ(job.Shipping.ReloadedTicketNumber, 1);
  EXPECT_EQ(job.Shipping.CurrentTicketInfo.Project, "TOWER");
  ASSERT_EQ(job.Shipping.num_marks_to_print, 2);
  EXPECT_EQ(builder.AssembliesShipping(), 3);
  EXPECT_DOUBLE_EQ(builder.TruckWeight(), 220 + 110);
  // B1 was shipped by the retrieved ticket alone: nothing left while it is on it.
  EXPECT_EQ(Available("B1"), 0);
  // Of B2's 3 pieces, 1 went with ticket 2 and 1 is on the retrieved ticket, so 1 is left.
  EXPECT_EQ(Available("B2"), 1);

  messages.Answer(MessageButton::Yes);
  // Line numbers are 1-based. Deleting both lines frees their pieces: B1 returns to 2, and B2 to 3
  // - 1 = 2 because ticket 2 keeps its piece.
  ASSERT_TRUE(builder.DeleteLines({1, 2}));
  EXPECT_EQ(Available("B1"), 2);
  EXPECT_EQ(Available("B2"), 2);
  EXPECT_EQ(builder.AssembliesShipping(), 0);
  EXPECT_EQ(builder.TruckWeight(), 0.0);
  EXPECT_FALSE(builder.DoneEnabled());
  EXPECT_EQ(builder.DropDown(), (std::vector<std::string>{"B1", "B2"}));
}

TEST_F(TicketBuilderTest, AddRefusesBadMarksAndQuantitiesWithTheirMessages) {
  SaveAssemblies({{"B1", 1}, {"B2", 5}, {"B3", 12}});
  ReadMarksOnly();
  // Ships the single piece of B1, so that the mark exists in the job but has nothing left to add.
  StoreTicket({{1, 1}}, "3/7/2026");
  ASSERT_TRUE(Start());

  struct Case {
    std::string mark, quantity, message;
  };
  const std::vector<Case> cases = {
      {"B1", "1", "Piece mark B1 is already fully shipped.  No further items can be shipped for this mark."},
      {"B9", "1",
       "Piece mark B9 does not exist in the material list.  Type another mark, or select an entry from the "
       "drop-down "
       "list."},
      {"  ", "1",
       "The piece mark is blank.  Type a major piece mark, or select an entry from the drop-down list."},
      {"b2", "  ", "The quantity to ship cannot be left blank."},
      {"B2", "1.5",
       "Only whole numbers can be entered in this field.  Do not enter letters, decimal points, punctuation, "
       "etc."},
      {"B2", "0", "The quantity must be in the range of 1..5."},
      {"B2", "6", "The quantity must be in the range of 1..5."},
  };
  for (const Case& c : cases) {
    messages.Clear();
    messages.Answer(MessageButton::Ok);
    // Follows the user's order: the quantity field is entered for a mark before Add is called with
    // it.
    builder.EnterQuantity(c.mark);
    EXPECT_FALSE(builder.Add(c.mark, c.quantity)) << c.mark << " " << c.quantity;
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{c.message});
  }
  EXPECT_EQ(job.Shipping.num_marks_to_print, 0);

  EXPECT_EQ(builder.EnterQuantity("b2"), "(5) remain to ship");
  ASSERT_TRUE(builder.Add("b2", "4"));
  EXPECT_EQ(builder.EnterQuantity("B2"), "(1) remains to ship");
  messages.Answer(MessageButton::Ok);
  // After 4 of 5 are on the ticket a single piece remains, and the range message gives way to one
  // with its own wording, since "1..1" would be no range.
  EXPECT_FALSE(builder.Add("B2", "2"));
  EXPECT_EQ(messages.Texts().back(),
            "Only (1) item remains to ship for this mark, so 1 is the only valid number that can be "
            "specified as the "
            "quantity.");
  ASSERT_TRUE(builder.Add("B2", "1"));
  EXPECT_EQ(builder.DropDown(), std::vector<std::string>{"B3"});
  EXPECT_EQ(builder.EnterQuantity("B2"), "(0 available to ship)");
  EXPECT_EQ(builder.EnterQuantity("B3"), "12 remain to ship");
  EXPECT_EQ(builder.EnterQuantity("Q"), "No such mark in job!");
  EXPECT_EQ(builder.EnterQuantity(""), "Mark is blank!");
  EXPECT_EQ(builder.AssembliesShipping(), 5);
  EXPECT_DOUBLE_EQ(builder.TruckWeight(), 550);
  EXPECT_EQ(RemainingToShip(job.Shipping, 2), 0);
}

// The singular verb belongs to 1 alone. Rounding comes before the separators are placed, so
// 999.999 gains its comma as 1,000.00.
TEST_F(TicketBuilderTest, TheHintCountsInParenthesesUpToNine) {
  EXPECT_EQ(RemainToShipHint(1), "(1) remains to ship");
  EXPECT_EQ(RemainToShipHint(9), "(9) remain to ship");
  EXPECT_EQ(RemainToShipHint(10), "10 remain to ship");
  EXPECT_EQ(TwoDecimalsWithSeparators(1234567.5), "1,234,567.50");
  EXPECT_EQ(TwoDecimalsWithSeparators(999.999), "1,000.00");
  EXPECT_EQ(TwoDecimalsWithSeparators(0), "0.00");
}

TEST_F(TicketBuilderTest, ShipBalanceAsksFromSixMarksOn) {
  for (int marks : {5, 6}) {
    std::vector<std::pair<std::string, int>> list;
    for (int i = 1; i <= marks; ++i) list.push_back({"B" + std::to_string(i), 2});
    SaveAssemblies(list);
    // A new builder is made for each job, but the ticket lines live in the shared job.Shipping.
    // The weight in the question is 6 marks x 2 pieces x 110 lbs = 1,320.
    ShippingTicketBuilder fresh(job);
    messages.Clear();
    ASSERT_TRUE(fresh.Start(2, false, {}));
    if (marks == 6) messages.Answer(MessageButton::Yes);
    ASSERT_TRUE(fresh.ShipBalance());
    EXPECT_EQ(messages.Texts().size(), marks == 6 ? 1u : 0u);
    if (marks == 6)
      EXPECT_EQ(
          messages.Texts()[0],
          "The 6 remaining major marks will be added to this shipping ticket.  There are 12 items weighing a "
          "total of 1,320.00 lbs.\n\nDo you want to proceed with adding all of these items to the ticket?");
    EXPECT_EQ(job.Shipping.num_marks_to_print, marks);
    EXPECT_EQ(fresh.AssembliesShipping(), 2 * marks);
    EXPECT_TRUE(fresh.DropDown().empty());
    EXPECT_FALSE(fresh.ShipBalanceEnabled());
  }
  // Declined: the ticket stays empty and the button stays off.
  messages.Clear();
  // The workspace still holds the six lines of the previous ticket, so the count of 0 below also
  // shows that starting again clears them.
  ShippingTicketBuilder declined(job);
  ASSERT_TRUE(declined.Start(2, false, {}));
  messages.Answer(MessageButton::No);
  EXPECT_FALSE(declined.ShipBalance());
  EXPECT_EQ(job.Shipping.num_marks_to_print, 0);
  EXPECT_FALSE(declined.ShipBalanceEnabled());
}

TEST_F(TicketBuilderTest, AMarkShippedSeventyFiveTimesIsRefused) {
  SaveAssemblies({{"B1", 100}});
  ASSERT_TRUE(Start());
  // Fills every slot with one piece, so 75 of 100 are shipped and 25 remain. The refusal therefore
  // comes from the lack of a free slot and not from the quantity.
  for (int k = 1; k <= kShipmentSlots; ++k) job.Shipping.quantity_history(1, k) = 1;
  builder.SetHideFullyShipped(false);
  messages.Answer(MessageButton::Ok);
  builder.EnterQuantity("B1");
  EXPECT_FALSE(builder.Add("B1", "1"));
  EXPECT_EQ(messages.Texts().back(),
            "Each major mark can be shipped a maximum of 75 times, and B1 has already reached that limit.  "
            "This mark "
            "cannot be shipped again.");
  messages.Answer(MessageButton::Ok);
  // One mark without a free slot cancels the whole function, and no line is added.
  EXPECT_FALSE(builder.ShipBalance());
  EXPECT_EQ(messages.Texts().back(),
            "Each major mark can be shipped a maximum of 75 times, and B1 has already reached that limit.  "
            "This mark "
            "cannot be shipped again, and the \"Ship Balance of Job\" function must be canceled.");
  EXPECT_EQ(job.Shipping.num_marks_to_print, 0);
}

TEST_F(TicketBuilderTest, MovingLinesSwapsTheirMarksAndQuantitiesAndRefusesAtTheEnds) {
  SaveAssemblies({{"B1", 1}, {"B2", 2}, {"B3", 3}});
  ASSERT_TRUE(Start());
  builder.EnterQuantity("B1");
  ASSERT_TRUE(builder.Add("B1", "1"));
  messages.Answer(MessageButton::Ok);
  EXPECT_FALSE(builder.MoveUp({1}));
  EXPECT_EQ(messages.Texts().back(),
            "Sorry...the selected piece mark is currently the only one on the shipping ticket.  There is "
            "thus no way "
            "to move it any higher on the ticket.");
  builder.EnterQuantity("B3");
  ASSERT_TRUE(builder.Add("B3", "2"));
  ASSERT_TRUE(builder.MoveUp({2}));
  // The arrays count from 0 while MoveUp takes 1-based lines. They hold record numbers, so 3
  // stands for B3, and its quantity of 2 has to move along with it.
  EXPECT_EQ(job.Shipping.TicketMarkIndexes[0], 3);
  EXPECT_EQ(job.Shipping.TicketQuantities[0], 2);
  EXPECT_EQ(job.Shipping.TicketMarkIndexes[1], 1);

  // One answer is queued for each of the three refusals: up from the top, down from the bottom,
  // and a selection of two lines.
  messages.Answer(MessageButton::Ok).Answer(MessageButton::Ok).Answer(MessageButton::Ok);
  EXPECT_FALSE(builder.MoveUp({1}));
  EXPECT_FALSE(builder.MoveDown({2}));
  EXPECT_FALSE(builder.MoveDown({1, 2}));
  EXPECT_EQ(messages.Texts().back(),
            "Sorry...this function only works on single selections, but multiple piece marks are currently "
            "selected.  Try again with only one mark selected.");
  EXPECT_EQ(job.Shipping.TicketMarkIndexes[0], 3);
}

// Saved as B10, B2, B1 to tell three orders apart: job order, plain text order (B1, B10, B2) and
// the expected natural order (B1, B2, B10).
TEST_F(TicketBuilderTest, DeletingAHiddenMarkPutsItBackInNaturalOrder) {
  SaveAssemblies({{"B10", 1}, {"B2", 1}, {"B1", 1}});
  ASSERT_TRUE(Start());
  builder.SetHideFullyShipped(true);
  builder.EnterQuantity("B2");
  ASSERT_TRUE(builder.Add("B2", "1"));
  ASSERT_EQ(builder.StatusRows().size(), 2u);
  EXPECT_EQ(builder.DropDown(), (std::vector<std::string>{"B1", "B10"}));
  messages.Answer(MessageButton::No);
  EXPECT_FALSE(builder.DeleteLines({1}));
  EXPECT_EQ(job.Shipping.num_marks_to_print, 1);
  messages.Answer(MessageButton::Yes);
  ASSERT_TRUE(builder.DeleteLines({1}));
  ASSERT_EQ(builder.StatusRows().size(), 3u);
  // With its piece free again, B2 regains its row between B1 and B10 instead of being appended at
  // the end.
  EXPECT_EQ(builder.StatusRows()[1].Text, "B2");
  EXPECT_EQ(builder.StatusRows()[1].Available, 1);
  EXPECT_EQ(builder.DropDown(), (std::vector<std::string>{"B1", "B2", "B10"}));
}

}  // namespace
}  // namespace kv
