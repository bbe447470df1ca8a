// Storing, replacing and reading back shipping tickets in a job's
// production-control history.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "shipping_history_fixture.h"
#include "store/shipping_history.h"

namespace kv {
namespace {

using test::AsciiCells;
using test::Cells;
using test::FolderNames;
using test::RepeatedCells;

// Stores shipping tickets through the fixture's Store, then checks the history both as raw bytes
// and through Read. A ticket is a run of 32-bit little-endian cells: line count, year, month and
// day, then 20 cells per line (19 for the mark, one for the quantity), then 596 header cells
// ending in the complete-shipment flag, so n lines take 600 + 20n cells. The file holds marks, not
// positions; reading looks them up in records_, so changed records give changed positions. Tickets
// are numbered from 1 by their place in the file.
class ShippingHistoryFile : public test::OpenJobFixture {
 protected:
  void SetUp() override {
    OpenJobFixture::SetUp();
    // Positions count from 1, so B1 is position 1 and F7 position 7. The literals with hex escapes
    // are split because a digit right after the escape would be read as part of it.
    UseRecords(test::RecordsOf({"B1",
                                "\xC9"
                                "2",
                                "\x80"
                                "3",
                                "C4", "D5", "E6", "F7"}));
  }

  // Ticket n of the history, read back.
  struct ReadBack {
    int lineCount = 0;
    TTicketLineIntegers positions;
    TTicketLineIntegers quantities;
    TTicketSpecificInformation info;
  };
  ReadBack Read(int ticketNumber) {
    ReadBack r;
    ReadShippingTicket(openJob_, records_, r.positions, r.quantities, r.lineCount, ticketNumber, r.info);
    // The lists are cut to the lines really read, so that a test can compare them whole with the
    // expected ones.
    r.positions.resize(static_cast<std::size_t>(r.lineCount));
    r.quantities.resize(static_cast<std::size_t>(r.lineCount));
    return r;
  }
};

TEST_F(ShippingHistoryFile, TicketIsWrittenCellForCell) {
  TTicketSpecificInformation info;
  info.Contract = "C-100";
  info.Project = "Tower";
  info.CustomerPo = "PO 7";
  info.BillToLine3 = "\x80";  // the euro sign: one byte in the header, a UTF-16 unit in a mark
  info.CompleteShipment = true;
  // Positions 1 and 3 are B1 and the mark that begins with the euro sign, so this one ticket shows
  // both stored forms of that character.
  Store({{1, 3}, {3, 5}}, "3/7/2026", info);

  // Worked out by hand from the layout: 600 + 20 x 2 cells.
  const std::string expected = test::HexRuns({
      {"02000000 EA070000 03000000 07000000", 1},  // 2 lines, 2026-03-07
      {"42000000 31000000", 1},                    // B1
      {"20000000", 17},
      {"03000000", 1},           // 3 pieces
      {"AC200000 33000000", 1},  // the euro sign as U+20AC, then 3
      {"20000000", 17},
      {"05000000", 1},                                      // 5 pieces
      {"43000000 2D000000 31000000 30000000 30000000", 1},  // Contract C-100
      {"20000000", 35},
      {"54000000 6F000000 77000000 65000000 72000000", 1},  // Project Tower
      {"20000000", 35},
      {"20000000", 75},                            // Remarks
      {"50000000 4F000000 20000000 37000000", 1},  // CustomerPo PO 7
      {"20000000", 36},
      {"20000000", 9 * 40},  // ShipVia .. BillToLine2
      {"80000000", 1},       // BillToLine3: the euro sign's byte
      {"20000000", 39},
      {"01000000", 1},  // complete shipment
  });
  // 4 + 2 x 20 + 596 = 640 cells of 4 bytes. This checks the handmade expectation itself before it
  // is used to judge the file.
  ASSERT_EQ(expected.size(), 2560u);
  EXPECT_EQ(test::ReadFileBytes(HistoryPath()), expected);

  const ReadBack back = Read(1);
  EXPECT_EQ(back.positions, (TTicketLineIntegers{1, 3}));
  EXPECT_EQ(back.quantities, (TTicketLineIntegers{3, 5}));
  EXPECT_EQ(back.info.Contract, "C-100");
  EXPECT_EQ(back.info.BillToLine3, "\x80");
  EXPECT_TRUE(back.info.CompleteShipment);
  EXPECT_TRUE(messages_.Texts().empty());
}

TEST_F(ShippingHistoryFile, ZeroLineTicketIsSixHundredCellsWithItsHeader) {
  TTicketSpecificInformation info;
  info.ShipVia = "Truck";
  Store({}, "12/31/1999", info);
  const std::string bytes = test::ReadFileBytes(HistoryPath());
  // 600 cells of 4 bytes: the header follows directly on the four start cells.
  ASSERT_EQ(bytes.size(), 2400u);
  EXPECT_EQ(bytes.substr(0, 16), Cells({0, 1999, 12, 31}));
  const ReadBack back = Read(1);
  EXPECT_EQ(back.lineCount, 0);
  EXPECT_EQ(back.info.ShipVia, "Truck");
  EXPECT_FALSE(back.info.CompleteShipment);
}

TEST_F(ShippingHistoryFile, HeaderTextsAreCutToTheirFieldsAndReadBackWithoutPadding) {
  TTicketSpecificInformation info;
  // Two letters show which end is lost: the first 40 characters stay, 25 K and 15 L.
  info.Contract = std::string(25, 'K') + std::string(25, 'L');  // 50 characters in a field of 40
  info.ShippingTicketRemarks = std::string(80, 'R');            // 80 in 75
  info.AttentionName = "Pat  ";                                 // trailing blanks
  info.JobPhone = "555\t";                                      // a trailing control character
  Store({{1, 1}}, "3/7/2026", info);
  // One line makes 620 cells, or 2480 bytes. The overlong texts must not lengthen the ticket, or
  // the fields and tickets behind them would shift.
  EXPECT_EQ(test::ReadFileBytes(HistoryPath()).size(), 2480u);
  const ReadBack back = Read(1);
  EXPECT_EQ(back.info.Contract, std::string(25, 'K') + std::string(15, 'L'));
  EXPECT_EQ(back.info.ShippingTicketRemarks, std::string(75, 'R'));
  EXPECT_EQ(back.info.Project, "");
  EXPECT_EQ(back.info.AttentionName, "Pat");
  EXPECT_EQ(back.info.JobPhone, "555");
}

TEST_F(ShippingHistoryFile, OnlyAFlagCellOfOneIsACompleteShipment) {
  Store({}, "3/7/2026");
  const std::string ticket = test::ReadFileBytes(HistoryPath());
  // The flag is the ticket's last cell, swapped here for values that a looser check would take as
  // true: 32 is a blank, and 0x101 has 1 as its lowest byte, so the whole cell has to be compared.
  for (std::int32_t flag : {0, 1, 2, -1, 32, 0x101}) {
    SCOPED_TRACE(flag);
    test::WriteFileBytes(HistoryPath(), ticket.substr(0, ticket.size() - 4) + Cells({flag}));
    EXPECT_EQ(Read(1).info.CompleteShipment, flag == 1);
  }
}

TEST_F(ShippingHistoryFile, BlankMarkIsReportedAndStoredAllTheSame) {
  records_.push_back(shipping_ticket_record{});  // position 8, a blank mark
  // The record was added behind the back of UseRecords, so the count of marks is raised by hand to
  // match.
  openJob_.Shipping.num_main_marks = 8;
  Store({{2, 1}, {8, 4}});
  ASSERT_EQ(messages_.Texts().size(), 1u);
  EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Error);
  EXPECT_EQ(
      messages_.Texts()[0],
      "A blank piece mark was somehow written to the Production-Control History file.\r\n\r\n"
      "current_mark_num = 2\r\n\r\nnum_marks_to_print = 2\r\n\r\nmark_index = 8\r\n\r\nnum_main_marks = 8");
  const std::string bytes = test::ReadFileBytes(HistoryPath());
  EXPECT_EQ(bytes.substr(4 * 4, 4 * 20), Cells({0xC9, '2'}) + RepeatedCells(32, 17) + Cells({1}));
  // Lines start at cell 4 and take 20 cells each, so the second one begins at cell 24: 19 blanks
  // for the mark, then the quantity 4.
  EXPECT_EQ(bytes.substr(4 * 24, 4 * 20), RepeatedCells(32, 19) + Cells({4}));

  messages_.Clear();
  // Reading matches the blank mark to the blank record at position 8, so the line is kept and the
  // trouble is reported as well.
  const ReadBack back = Read(1);
  EXPECT_EQ(back.positions, (TTicketLineIntegers{2, 8}));
  ASSERT_EQ(messages_.Texts().size(), 1u);
  EXPECT_EQ(messages_.Texts()[0],
            "A blank piece mark was somehow found while reading one of this job's Production-Control History "
            "files.  "
            "This is an indication that the Production-Control history is somehow corrupted.  Results may be "
            "unpredictable.");
}

// Tickets of 2, 5 and 1 lines; one of them is replaced by tickets of other
// lengths. The tickets around it keep every byte, and no work file stays.
TEST_F(ShippingHistoryFile, ReplacingATicketLeavesTheOthersByteIdentical) {
  struct Case {
    const char* name;
    int replaced;
    // Pairs of mark position and quantity, in the order the lines are stored.
    std::vector<std::pair<int, int>> lines;
  };
  const std::vector<Case> cases = {
      {"middle ticket, longer", 2, {{7, 1}, {6, 2}, {5, 3}, {4, 4}, {3, 5}, {2, 6}, {1, 7}}},
      {"middle ticket, shorter", 2, {{4, 9}}},
      {"middle ticket, no lines", 2, {}},
      {"first ticket, longer", 1, {{1, 1}, {2, 2}, {3, 3}}},
      {"last ticket, shorter", 3, {}},
  };
  const std::vector<std::vector<std::pair<int, int>>> original = {
      {{1, 3}, {2, 1}}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, {{6, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileIfPresent(HistoryPath(), true);
    TTicketSpecificInformation info;
    // The three tickets take 640, 700 and 620 cells. Different lengths, dates and contract texts
    // make a ticket that ends up in the wrong place show.
    for (std::size_t t = 0; t < original.size(); ++t) {
      info.Contract = "T" + std::to_string(t + 1);
      Store(original[t], "4/" + std::to_string(t + 1) + "/2026", info);
    }
    const std::string before = test::ReadFileBytes(HistoryPath());
    // Cuts the history into its tickets by the length each must have from its line count; the
    // assertion after the loop proves that no bytes are left over.
    std::vector<std::string> tickets;
    std::size_t offset = 0;
    for (const auto& lines : original) {
      const std::size_t length = 4 * (600 + 20 * lines.size());
      tickets.push_back(before.substr(offset, length));
      offset += length;
    }
    ASSERT_EQ(offset, before.size());

    info.Contract = "New";
    Store(c.lines, "5/9/2026", info, true, c.replaced);

    const std::string after = test::ReadFileBytes(HistoryPath());
    const std::size_t newLength = 4 * (600 + 20 * c.lines.size());
    std::string expected;
    for (int t = 1; t <= 3; ++t) {
      if (t != c.replaced) {
        expected += tickets[static_cast<std::size_t>(t - 1)];
        continue;
      }
      // The new ticket's bytes are taken from the result itself, so the comparison below proves
      // only that its neighbours are unchanged and in place; its contents are checked through
      // Read. The size is asserted first because substr throws when its start lies past the end
      // and otherwise returns a short piece without complaint.
      const std::size_t at = expected.size();
      ASSERT_GE(after.size(), at + newLength);
      expected += after.substr(at, newLength);
    }
    EXPECT_EQ(after, expected);
    // For the longer middle ticket this is 7840 - 2800 + 2960 = 8000 bytes.
    EXPECT_EQ(after.size(),
              before.size() - tickets[static_cast<std::size_t>(c.replaced - 1)].size() + newLength);

    // The new ticket answers to the number of the one it replaced.
    const ReadBack back = Read(c.replaced);
    EXPECT_EQ(back.lineCount, static_cast<int>(c.lines.size()));
    EXPECT_EQ(back.info.Contract, "New");
    for (std::size_t k = 0; k < c.lines.size(); ++k) {
      EXPECT_EQ(back.positions[k], c.lines[k].first);
      EXPECT_EQ(back.quantities[k], c.lines[k].second);
    }
    EXPECT_EQ(FolderNames(FolderPath()), std::vector<std::string>{"Shipped_0012"});
  }
}

// The ticket dialogs pass append = the history existed when they read it. A
// flag that went stale must not cost the job its stored tickets.
TEST_F(ShippingHistoryFile, AStaleAppendFlagKeepsTheStoredTickets) {
  Store({{1, 1}});
  const std::string first = test::ReadFileBytes(HistoryPath());
  const TTicketLineIntegers positions{2};
  const TTicketLineIntegers quantities{6};
  // Called directly to pass both append and replace as false although a history exists; the ticket
  // must still be added, as number 2.
  WriteShippingTicket(openJob_, 1, records_, positions, quantities, false, false, 0, "6/1/2026", {});
  const std::string both = test::ReadFileBytes(HistoryPath());
  // Both tickets have one line and so the same length, which makes the doubled size a full check
  // that neither was lost.
  ASSERT_EQ(both.size(), 2 * first.size());
  EXPECT_EQ(both.substr(0, first.size()), first);
  EXPECT_EQ(Read(2).positions, TTicketLineIntegers{2});
}

// A failure at any step of a store, before the new file takes the
// history's name, leaves the old history exactly as it was.
TEST_F(ShippingHistoryFile, AFailedStoreLeavesTheOldHistory) {
  struct Case {
    const char* name;
    posix::Call call;
    int error;
    // A skip of 1 lets the first write succeed, so the failure meets a store already under way;
    // for Open it lets one open pass ahead of the work file's.
    int skip;  // calls that pass first
  };
  const Case cases[] = {
      {"disk full at the first write", posix::Call::Write, ENOSPC, 0},
      {"disk full halfway through", posix::Call::Write, ENOSPC, 1},
      {"flush fails", posix::Call::Sync, EIO, 0},
      {"rename fails", posix::Call::Rename, EACCES, 0},
      {"work file cannot be made", posix::Call::Open, EDQUOT, 1},
  };
  for (bool replace : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (replace ? ", replacing" : ", appending"));
      DeleteFileIfPresent(HistoryPath(), true);
      Store({{1, 1}, {2, 2}});
      // A second ticket gives the replacing runs something to carry over when ticket 1 is
      // replaced.
      Store({{3, 3}});
      const std::string before = test::ReadFileBytes(HistoryPath());
      {
        posix::FaultInjector faults;
        // The fault repeats for up to 1000 calls so that a retry meets it again. The injector's
        // scope ends before the history and the folder are inspected.
        faults.Fail(c.call, c.error, 1000, c.skip);
        EXPECT_THROW(Store({{4, 4}, {5, 5}, {6, 6}}, "7/4/2026", {}, replace, 1), KvInOutError);
      }
      EXPECT_EQ(test::ReadFileBytes(HistoryPath()), before);
      EXPECT_EQ(FolderNames(FolderPath()), std::vector<std::string>{"Shipped_0012"});
    }
  }
}

TEST_F(ShippingHistoryFile, TicketsThatCannotBeStoredAreRefusedBeforeAnythingIsWritten) {
  Store({{1, 1}});
  const std::string before = test::ReadFileBytes(HistoryPath());
  struct Case {
    const char* name;
    int lineCount;
    TTicketLineIntegers positions;
    bool replace;
    int ticketNumber;
    std::string date;
  };
  // A row breaks one rule and keeps the others, so the refusal can be pinned on it: 7501 lines
  // come with 7501 valid positions, position 8 is one past the seven records, and ticket 2 is one
  // past the single stored ticket. Dates have to be month/day/year.
  const Case cases[] = {
      {"date out of the calendar", 1, {1}, false, 0, "13/45/2026"},
      {"no date at all", 1, {1}, false, 0, ""},
      {"date in another order", 1, {1}, false, 0, "2026-03-07"},
      {"negative line count", -1, {}, false, 0, "3/7/2026"},
      {"more lines than a ticket holds", 7501, TTicketLineIntegers(7501, 1), false, 0, "3/7/2026"},
      {"more lines than listed", 3, {1, 2}, false, 0, "3/7/2026"},
      {"mark position 0", 1, {0}, false, 0, "3/7/2026"},
      {"mark position past the records", 1, {8}, false, 0, "3/7/2026"},
      {"replacing a ticket the history does not hold", 1, {1}, true, 2, "3/7/2026"},
      {"replacing ticket 0", 1, {1}, true, 0, "3/7/2026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTicketLineIntegers quantities(c.positions.size(), 1);
    // The line count is passed apart from the lists here, so it can disagree with them, as with 3
    // lines and 2 positions.
    EXPECT_THROW(WriteShippingTicket(openJob_, c.lineCount, records_, c.positions, quantities, true,
                                     c.replace, c.ticketNumber, c.date, {}),
                 KvError);
    EXPECT_EQ(test::ReadFileBytes(HistoryPath()), before);
    EXPECT_EQ(FolderNames(FolderPath()), std::vector<std::string>{"Shipped_0012"});
  }
  // These refusals reach the caller as exceptions alone; no message is shown to the user.
  EXPECT_TRUE(messages_.Texts().empty());
}

TEST_F(ShippingHistoryFile, ReadingATicketFindsItsMarksAmongTheJobsCurrentRecords) {
  Store({{1, 3}, {4, 2}});
  Store({{2, 1}, {1, 5}, {7, 2}});
  // The job's marks in another order now, and F7 gone.
  UseRecords(test::RecordsOf({"C4", "B1",
                              "\xC9"
                              "2"}));
  // Ticket 2 was stored from positions 2, 1 and 7. The first two marks now stand at 3 and 2, while
  // F7 has no record, so its line is dropped with a message and the remaining two come back in the
  // ticket's order.
  const ReadBack back = Read(2);
  EXPECT_EQ(back.lineCount, 2);
  EXPECT_EQ(back.positions, (TTicketLineIntegers{3, 2}));
  EXPECT_EQ(back.quantities, (TTicketLineIntegers{1, 5}));
  EXPECT_EQ(
      messages_.Texts(),
      std::vector<std::string>{
          "Piece mark F7 was found in one of the job's Production-Control history files, but that mark "
          "cannot "
          "be found in the job itself.  This is an indication that the Production-Control history is somehow "
          "corrupted.  Results may be unpredictable."});
}

// A ticket number past the last ticket is no damage of the history.
TEST_F(ShippingHistoryFile, ATicketTheHistoryDoesNotHoldIsNamedAsSuch) {
  Store({{1, 3}});
  const std::string before = test::ReadFileBytes(HistoryPath());
  for (int ticket : {0, 2, 3, 40}) {
    SCOPED_TRACE(ticket);
    // Starts at -1 so that the 0 expected after the failed read can only have been set by the
    // call.
    int lineCount = -1;
    TTicketLineIntegers positions, quantities;
    TTicketSpecificInformation info;
    try {
      ReadShippingTicket(openJob_, records_, positions, quantities, lineCount, ticket, info);
      ADD_FAILURE() << "read a ticket the history does not hold";
    } catch (const KvError& e) {
      EXPECT_EQ(e.Message(), "The job's Production-Control History holds no shipping ticket " +
                                 std::to_string(ticket) + ".");
    }
    EXPECT_EQ(lineCount, 0);
    // Replacing ticket 0 is refused as well, but that is covered among the stores refused before
    // writing.
    if (ticket < 1) continue;
    try {
      Store({{2, 1}}, "3/7/2026", {}, true, ticket);
      ADD_FAILURE() << "replaced a ticket the history does not hold";
    } catch (const KvError& e) {
      EXPECT_EQ(e.Message(),
                "Shipping ticket " + std::to_string(ticket) +
                    " cannot be replaced: the job's Production-Control History holds only 1 tickets.");
    }
    EXPECT_EQ(test::ReadFileBytes(HistoryPath()), before);
  }
}

// Counts and lengths read from the file are checked before they move the
// reader: a damaged history is reported at once, never read past its end.
TEST_F(ShippingHistoryFile, ADamagedHistoryIsReportedAtOnce) {
  Store({{1, 3}});
  const std::string good = test::ReadFileBytes(HistoryPath());
  struct Case {
    const char* name;
    std::string bytes;
  };
  // A sound first ticket stands before the damage, so the reader has to get past it to find the
  // fault in ticket 2. With 0x7FFFFFFF lines, a length of 20 cells per line would overflow 32-bit
  // arithmetic; the last row has only two of the four cells a ticket starts with.
  const Case cases[] = {
      {"negative line count", good + Cells({-1, 2026, 1, 1}) + RepeatedCells(32, 596)},
      {"huge line count", good + Cells({0x7FFFFFFF, 2026, 1, 1}) + RepeatedCells(32, 596)},
      {"more lines than a ticket holds", good + Cells({7501, 2026, 1, 1}) + RepeatedCells(32, 596)},
      {"ticket cut short", good + good.substr(0, good.size() - 8)},
      {"two stray cells at the end", good + Cells({1, 2026})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFileBytes(HistoryPath(), c.bytes);
    // Cleared so that the count checked at the end of the loop covers this row alone. Damaged
    // content stays damaged, so the calls must give up without waiting to try again.
    sleeper_.Clear();
    int lineCount = 0;
    TTicketLineIntegers positions, quantities;
    TTicketSpecificInformation info;
    EXPECT_THROW(ReadShippingTicket(openJob_, records_, positions, quantities, lineCount, 2, info), KvError);
    int count = 0;
    std::vector<piece_mark_type> marks;
    try {
      // Totalling goes through the history without being given a ticket number, so its error has
      // to name both the file and the ticket where the damage lies.
      TotalShippedQuantitiesByMark(openJob_, count, marks, quantities);
      ADD_FAILURE() << "the damage went unnoticed";
    } catch (const KvError& e) {
      EXPECT_NE(
          e.Message().find("The following Production-Control History file is damaged: \r\n" + HistoryPath()),
          std::string::npos);
      EXPECT_NE(e.Message().find("Ticket 2 "), std::string::npos);
    }
    // Replacing the damaged ticket must fail too, and the file keeps its damaged bytes exactly as
    // they were.
    EXPECT_THROW(Store({{1, 1}}, "3/7/2026", {}, true, 2), KvError);
    EXPECT_EQ(test::ReadFileBytes(HistoryPath()), c.bytes);
    EXPECT_EQ(sleeper_.Count(), 0);
  }
}

}  // namespace
}  // namespace kv
