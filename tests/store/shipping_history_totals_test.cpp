// What the reports, the ticket builder and the entry checks read out of a
// job's production-control history: its marks, their totals and their
// shipments by date; and the ordering and lookup of shipping marks.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "shared/kv_error.h"
#include "shipping_history_fixture.h"
#include "store/shipping_history.h"
#include "store/shipping_marks.h"

namespace kv {
namespace {

using test::BlankHeaderTicket;

// Histories written by hand as raw tickets go through the functions under test, and the results
// are compared with worked-out values. UseRecords sets the job's marks and WriteHistory puts the
// file in place; both must come before Build, which turns them into rows per mark and slots per
// shipping date. Slot reads one such cell back, with marks and slots counted from 1. The tests
// that collect or total marks need the file but no records, and the last two need neither.
std::string NotInJob(const std::string& mark) {
  return "Piece mark " + mark +
         " was found in one of the job's Production-Control history files, but that mark cannot be found in "
         "the "
         "job itself.  This is an indication that the Production-Control history is somehow corrupted.  "
         "Results "
         "may be unpredictable.";
}

// The matrices are large; the test keeps them off the stack.
struct SlotMatrices {
  shipping_history_integer_matrix quantities;
  // The year is kept without its century: 2026 and 1926 both read back as 26.
  ShippingHistoryByteMatrix years, months, days;
};

class ShippingHistoryTotals : public test::OpenJobFixture {
 protected:
  // The bytes go straight into the open job's history file, not through the fixture's Store, so a
  // test can hold tickets with impossible dates or unknown marks.
  void WriteHistory(const std::string& bytes) { test::WriteFileBytes(HistoryPath(), bytes); }

  void Build() {
    BuildShipmentHistoryByMark(openJob_, exists_, records_, m_->quantities, m_->years, m_->months, m_->days,
                               dateCount_, dates_);
  }

  // (quantity, yy, mm, dd) of a slot.
  std::array<int, 4> Slot(int mark, int slot) const {
    // The date bytes widen to int here, so a slot can be compared as one row of plain numbers.
    return {m_->quantities(mark, slot), m_->years(mark, slot), m_->months(mark, slot), m_->days(mark, slot)};
  }

  std::unique_ptr<SlotMatrices> m_ = std::make_unique<SlotMatrices>();
  bool exists_ = false;
  // Starts at a count no history can have, so an expected 0 proves that Build set it.
  int dateCount_ = -1;
  TTicketDateList dates_;
};

TEST_F(ShippingHistoryTotals, WithoutAHistoryThereIsNothingToCount) {
  UseRecords(test::RecordsOf({"A1"}));
  // The count and the list start out wrong, so the checks pass only if the call resets both when
  // there is no file.
  int count = -1;
  TShippingMarkList list{"stale"};
  CollectShippedMarks(root_.Path(), openJob_.FolderAndJobSlots[kOpenJobSlot], count, list);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(list.empty());
  std::vector<piece_mark_type> marks;
  TTicketLineIntegers totals;
  TotalShippedQuantitiesByMark(openJob_, count, marks, totals);
  EXPECT_EQ(count, 0);
  // Set to true first, since false is already the fixture's starting value and would prove
  // nothing.
  exists_ = true;
  Build();
  EXPECT_FALSE(exists_);
  EXPECT_EQ(dateCount_, 0);
}

TEST_F(ShippingHistoryTotals, MarksAreCollectedOncePerJobInOrderOfFirstAppearance) {
  // The middle ticket has no lines, so the reader must step over it and still find the third. Six
  // lines give four marks: the second A1 and B2 add nothing, while a1 differs from A1 by case.
  WriteHistory(BlankHeaderTicket({{"B2", 1}, {"A1", 2}}, 2026, 1, 5) + BlankHeaderTicket({}, 2026, 1, 6) +
               BlankHeaderTicket({{"A1", 3}, {"a1", 1}, {"C3", 4}, {"B2", 1}}, 2026, 2, 1));
  int count = 0;
  TShippingMarkList marks;
  CollectShippedMarks(root_.Path(), openJob_.FolderAndJobSlots[kOpenJobSlot], count, marks);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(marks, (TShippingMarkList{"B2", "A1", "a1", "C3"}));

  // Another job's history is read by its own record.
  TFolderAndJobCombo other = openJob_.FolderAndJobSlots[kOpenJobSlot];
  // Only the index changes; the filename suffix is still that of job 12. Finding Z9 shows that the
  // index picks the file, and that the earlier four marks are cleared from the list.
  other.Job.Index = 13;
  test::WriteFileBytes(GetShippedHistoryPath(root_.Path(), 7, 13),
                       BlankHeaderTicket({{"Z9", 1}}, 2026, 3, 3));
  CollectShippedMarks(root_.Path(), other, count, marks);
  EXPECT_EQ(marks, TShippingMarkList{"Z9"});
}

TEST_F(ShippingHistoryTotals, TotalsAddUpEveryTicketOfAMark) {
  WriteHistory(BlankHeaderTicket({{"B2", 1}, {"A1", 2}}, 2026, 1, 5) +
               BlankHeaderTicket({{"A1", 3}, {"a1", 1}, {"B2", 10}}, 2026, 2, 1));
  int count = 0;
  std::vector<piece_mark_type> marks;
  TTicketLineIntegers totals;
  TotalShippedQuantitiesByMark(openJob_, count, marks, totals);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(marks[0], ToFixedChars<kPieceMarkWidth>("B2"));
  EXPECT_EQ(marks[1], ToFixedChars<kPieceMarkWidth>("A1"));
  EXPECT_EQ(marks[2], ToFixedChars<kPieceMarkWidth>("a1"));
  // Totals run parallel to the marks: B2 is 1 + 10, A1 is 2 + 3, and a1 keeps its own 1.
  EXPECT_EQ(totals, (TTicketLineIntegers{11, 5, 1}));
}

TEST_F(ShippingHistoryTotals, ShipmentsOfAMarkFillItsSlotsByDate) {
  UseRecords(test::RecordsOf({"A1", "B2"}));
  WriteHistory(BlankHeaderTicket({{"A1", 2}, {"B2", 1}}, 2026, 3, 7) +
               BlankHeaderTicket({{"A1", 3}}, 2026, 3, 7) +  // same day: same slot
               BlankHeaderTicket({{"A1", 4}}, 2026, 4, 1) +  // next slot
               BlankHeaderTicket({{"A1", 5}}, 1926, 3, 7));  // a hundred years earlier: the first slot again
  Build();
  EXPECT_TRUE(exists_);
  // Dates are listed once per ticket, not once per different day, so 03/07/2026 stands twice and
  // the count is 4.
  EXPECT_EQ(dateCount_, 4);
  EXPECT_EQ(std::vector<std::string>(dates_.begin(), dates_.begin() + 4),
            (std::vector<std::string>{"03/07/2026", "03/07/2026", "04/01/2026", "03/07/1926"}));
  // 2 + 3 from the two tickets of 2026 plus 5 from 1926, whose year byte is also 26, make 10.
  EXPECT_EQ(Slot(1, 1), (std::array<int, 4>{10, 26, 3, 7}));
  EXPECT_EQ(Slot(1, 2), (std::array<int, 4>{4, 26, 4, 1}));
  EXPECT_EQ(Slot(1, 3)[0], 0);
  EXPECT_EQ(Slot(2, 1), (std::array<int, 4>{1, 26, 3, 7}));
  EXPECT_TRUE(messages_.Texts().empty());
}

TEST_F(ShippingHistoryTotals, TicketsPastTheSevenHundredFiftiethCountButListNoDate) {
  UseRecords(test::RecordsOf({"A1"}));
  std::string history;
  // Days stay within 1 to 28, so each date exists in its month. Ticket 750 gives 2000 + 2, month 1
  // + 26 % 12 = 3 and day 1 + 22 = 23.
  for (int t = 1; t <= 752; ++t)
    history += BlankHeaderTicket({{"A1", 1}}, 2000 + t / 365, 1 + (t / 28) % 12, 1 + t % 28);
  WriteHistory(history);
  // The list is full before the call, so a size of 750 afterwards shows that new dates replace old
  // entries and are not appended.
  dates_.assign(kMaxTicketDates, "");
  Build();
  EXPECT_EQ(dateCount_, 750);
  ASSERT_EQ(dates_.size(), 750u);
  EXPECT_EQ(dates_[749], "03/23/2002");  // ticket 750
  int shipped = 0;
  // The tickets fall on more dates than there are slots, so the sum must include the last slot,
  // where the surplus gathers.
  for (int slot = 1; slot <= kShipmentSlots; ++slot) shipped += m_->quantities(1, slot);
  EXPECT_EQ(shipped, 752);  // every ticket's piece is counted
}

TEST_F(ShippingHistoryTotals, AMarkShippedOnMoreDatesThanSlotsKeepsItsTotalInTheLastSlot) {
  UseRecords(test::RecordsOf({"A1"}));
  std::string history;
  for (int d = 1; d <= 77; ++d)
    history += BlankHeaderTicket({{"A1", d}}, 2026, 1 + (d - 1) / 28, 1 + (d - 1) % 28);
  WriteHistory(history);
  Build();
  for (int slot = 1; slot < kShipmentSlots; ++slot) EXPECT_EQ(m_->quantities(1, slot), slot) << slot;
  // Dates 76 and 77 add their pieces to slot 75, which keeps the date of the 75th: month 1 + 74 /
  // 28 = 3, day 1 + 74 % 28 = 19.
  EXPECT_EQ(Slot(1, 75), (std::array<int, 4>{75 + 76 + 77, 26, 3, 19}));
  // The surplus must not run on into the next mark's row.
  EXPECT_EQ(m_->quantities(2, 1), 0);
}

// A history from a job whose marks changed: with the records full, the
// missing mark has no row to go to.
TEST_F(ShippingHistoryTotals, AMarkTheJobDoesNotHaveIsReportedAndLeftOut) {
  ship_tick_rec_array records(kMaxMajorMarks);
  for (int p = 1; p <= kMaxMajorMarks; ++p)
    records[static_cast<std::size_t>(p - 1)].major_mark =
        ToFixedChars<kPieceMarkWidth>("M" + std::to_string(p));
  UseRecords(std::move(records));
  WriteHistory(BlankHeaderTicket({{"M7500", 2}, {"GONE", 5}, {"M1", 1}, {"GONE", 1}}, 2026, 3, 7));
  Build();
  // One message per ticket line, not per mark: GONE stands on two lines. M1, between them, is
  // still counted.
  EXPECT_EQ(messages_.Texts(), (std::vector<std::string>{NotInJob("GONE"), NotInJob("GONE")}));
  EXPECT_EQ(m_->quantities(7500, 1), 2);
  EXPECT_EQ(m_->quantities(1, 1), 1);
}

TEST_F(ShippingHistoryTotals, AHistoryDateThatIsNoDateIsDamage) {
  UseRecords(test::RecordsOf({"A1"}));
  WriteHistory(BlankHeaderTicket({{"A1", 1}}, 2026, 2, 30));
  EXPECT_THROW(Build(), KvError);
  // Month and day are valid here, so the year alone must cause the error.
  WriteHistory(BlankHeaderTicket({{"A1", 1}}, 70000, 1, 1));
  EXPECT_THROW(Build(), KvError);
}

TEST_F(ShippingHistoryTotals, SortingMovesEachMarksSlotsWithIt) {
  UseRecords(test::RecordsOf({"B10", "b8", "A2", "B9", "a10"}));
  // Each row is stamped with its old position, in different slots of the four matrices, so a
  // matrix left out of the move shows up.
  for (int p = 1; p <= 5; ++p) {
    m_->quantities(p, 1) = p;
    m_->quantities(p, 2) = 10 * p;
    m_->years(p, 1) = static_cast<std::uint8_t>(20 + p);
    m_->months(p, 2) = static_cast<std::uint8_t>(p);
    m_->days(p, 75) = static_cast<std::uint8_t>(p);
  }
  SortShippingMarksWithHistory(5, records_, m_->quantities, m_->years, m_->months, m_->days);
  // Each mark is paired with its old row. Letters compare without case and digits as a number, so
  // b8 and B9 come before B10, which plain text order would put first.
  const std::vector<std::pair<std::string, int>> expected = {
      {"A2", 3}, {"a10", 5}, {"b8", 2}, {"B9", 4}, {"B10", 1}};
  for (int p = 1; p <= 5; ++p) {
    const auto& [mark, was] = expected[static_cast<std::size_t>(p - 1)];
    SCOPED_TRACE(mark);
    EXPECT_EQ(records_[static_cast<std::size_t>(p - 1)].major_mark, ToFixedChars<kPieceMarkWidth>(mark));
    EXPECT_EQ(m_->quantities(p, 1), was);
    EXPECT_EQ(m_->quantities(p, 2), 10 * was);
    EXPECT_EQ(m_->years(p, 1), 20 + was);
    EXPECT_EQ(m_->months(p, 2), was);
    EXPECT_EQ(m_->days(p, 75), was);
  }
  // Fewer than two records: nothing moves.
  SortShippingMarksWithHistory(1, records_, m_->quantities, m_->years, m_->months, m_->days);
  EXPECT_EQ(records_[0].major_mark, ToFixedChars<kPieceMarkWidth>("A2"));
}

TEST(ShippingMarks, FindsCompareAsTheirNamesSay) {
  const std::vector<piece_mark_type> marks = {ToFixedChars<kPieceMarkWidth>("B1"),
                                              ToFixedChars<kPieceMarkWidth>("A1"),
                                              ToFixedChars<kPieceMarkWidth>("A1 ")};
  struct Case {
    const char* text;
    int count;
    bool found;
    // Counted from 1; a mark that is not found gives count + 1, even when the count exceeds the
    // list, as 9 gives 10.
    int position;
  };
  const Case cases[] = {
      {"A1", 3, true, 2}, {"a1", 3, false, 4},
      {"B1", 3, true, 1}, {"A1", 1, false, 2},
      {"", 3, false, 4},  {"A1                   X", 3, false, 4},  // longer than a mark
      {"B1", 9, true, 1}, {"C1", 9, false, 10},                     // a count past the list
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int position = 0;
    // Starts as the opposite of the expected answer, so the call must set it either way.
    bool found = !c.found;
    FindMarkTextInMarkArray(c.count, marks, c.text, position, found);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(position, c.position);
  }

  const TShippingMarkList list = {"A1", "A1 ", "a1"};
  int position = 0;
  bool found = false;
  // Here the trailing blank counts: "A1 " matches the second entry, not the first. The prefix "A"
  // below matches nothing and gives 3 + 1.
  FindStringInMarkList(3, list, "A1 ", position, found);
  EXPECT_TRUE(found);
  EXPECT_EQ(position, 2);
  FindStringInMarkList(3, list, "A", position, found);
  EXPECT_FALSE(found);
  EXPECT_EQ(position, 4);
}

TEST(ShippingMarks, PerPieceValuesOfMarksWithoutPiecesAreZero) {
  // The total is divided by the mark's pieces and multiplied by those shipped: 1000 / 3 * 2,
  // rounded to 666.67.
  EXPECT_DOUBLE_EQ(ShippedWeight(1000.0, 3, 2), 666.67);
  EXPECT_DOUBLE_EQ(ShippedArea(10.0, 4, 1), 2.5);
  // 10 / 3 is 3.33...; with true it goes up to the next tenth, with false it becomes 3.3.
  EXPECT_DOUBLE_EQ(PerPieceValueRounded(10.0, 3, 1, true), 3.4);
  EXPECT_DOUBLE_EQ(PerPieceValueRounded(10.0, 3, 1, false), 3.3);
  // With no pieces to divide by, the result is exactly zero, not infinity or NaN.
  EXPECT_EQ(ShippedWeight(1000.0, 0, 2), 0.0);
  EXPECT_EQ(ShippedArea(10.0, 0, 1), 0.0);
  EXPECT_EQ(PerPieceValueRounded(10.0, 0, 2, false), 0.0);
}

}  // namespace
}  // namespace kv
