// How a sorted report cuts a type's lines into groups, and the sequences
// that get a summary of their own: their limit and their printing order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/sorted_report_groups.h"
#include "reports/sorted_report_sequences.h"
#include "support/scripted_user_messages.h"

namespace kv {
namespace {

// Base item for the group cases. Its values differ from those the cases assign (Desc1 is 12
// against 14, 3, 5 and 1; Camber is 0 against 8, 5, 3 and 1), because a change that wrote the same
// value would let a row expecting true pass without testing anything.
TMaterialItem Line(int type) {
  TMaterialItem item;
  item.MaterialType = type;
  item.Quantity = 1;
  item.Desc1 = 12;
  item.Desc2 = 26;
  item.Desc3 = 4;
  item.ItemLength = 240;
  item.Grade = 50;
  item.Camber = 0;
  item.Remarks = "SHIM PACK";
  return item;
}

struct GroupCase {
  const char* what;
  int type;
  void (*change)(TMaterialItem&);
  bool sameGroup;
};

TEST(SortedReportGroups, KeysOfEachType) {
  // Rows expecting true pin the fields that must not split a group. Camber shows why the type
  // decides: it parts W shapes and plates, is ignored for HSS, and holds the price unit of misc
  // items.
  const std::vector<GroupCase> cases = {
      {"W shape, other depth", kTypeW, [](TMaterialItem& i) { i.Desc1 = 14; }, false},
      {"W shape, other weight", kTypeW, [](TMaterialItem& i) { i.Desc2 = 30; }, false},
      {"W shape, other camber", kTypeW, [](TMaterialItem& i) { i.Camber = 8; }, false},
      {"W shape, other grade", kTypeW, [](TMaterialItem& i) { i.Grade = 36; }, false},
      {"W shape, other length", kTypeW, [](TMaterialItem& i) { i.ItemLength = 100; }, true},
      {"W shape, other mark and sequence", kTypeW,
       [](TMaterialItem& i) { i.PieceMark = "B7", i.Sequence = "2"; }, true},
      {"MC shape, other weight", kTypeMC, [](TMaterialItem& i) { i.Desc2 = 1; }, false},
      {"plate, other width", kTypePlate, [](TMaterialItem& i) { i.Desc2 = 30; }, true},
      {"plate, other camber field", kTypePlate, [](TMaterialItem& i) { i.Camber = 1; }, false},
      {"checkered plate, other thickness", kTypeCheckeredPlate, [](TMaterialItem& i) { i.Desc1 = 3; }, false},
      {"bar, other width", kTypeBar, [](TMaterialItem& i) { i.Desc2 = 3; }, false},
      {"bar, other Desc3", kTypeBar, [](TMaterialItem& i) { i.Desc3 = 9; }, true},
      {"pipe, other schedule", kTypePipe, [](TMaterialItem& i) { i.Desc2 = 3; }, false},
      {"angle, other thickness", kTypeAngle, [](TMaterialItem& i) { i.Desc3 = 5; }, false},
      {"bar grating, other Desc3", kTypeBarGrating, [](TMaterialItem& i) { i.Desc3 = 5; }, false},
      {"HSS, other camber", kTypeRectHSS, [](TMaterialItem& i) { i.Camber = 5; }, true},
      {"rod, other Desc2", kTypeRod, [](TMaterialItem& i) { i.Desc2 = 5; }, true},
      {"rebar, other size", kTypeRebar, [](TMaterialItem& i) { i.Desc1 = 5; }, false},
      {"bolt, other length", kTypeBolt, [](TMaterialItem& i) { i.ItemLength = 48; }, false},
      {"bolt, other Desc2", kTypeBolt, [](TMaterialItem& i) { i.Desc2 = 1; }, true},
      {"misc, other description", kTypeMiscItem, [](TMaterialItem& i) { i.Remarks = "SHIM PACKS"; }, false},
      {"misc, description with trailing blanks", kTypeMiscItem,
       [](TMaterialItem& i) { i.Remarks = "SHIM PACK   "; }, true},
      {"misc, other price unit", kTypeMiscItem, [](TMaterialItem& i) { i.Camber = 3; }, false},
      {"misc, other length", kTypeMiscItem, [](TMaterialItem& i) { i.ItemLength = 1; }, false},
      {"misc, other size fields", kTypeMiscItem, [](TMaterialItem& i) { i.Desc1 = 1, i.Desc2 = 1; }, true},
  };
  for (const GroupCase& c : cases) {
    const TMaterialItem previous = Line(c.type);
    TMaterialItem line = previous;
    c.change(line);
    EXPECT_EQ(InSameSortedReportGroup(previous, line), c.sameGroup) << c.what;
  }
}

// Smallest payload for the sequence table; its count shows whether totals stay with their sequence
// through the sort.
struct NoTotals {
  int pieces = 0;
};

sequence_type Seq(const std::string& text) { return ToFixedChars<kSequenceWidth>(text); }

std::string SequenceText(const sequence_type& s) { return std::string(s.data(), s.size()); }

// Entries are numbered from 1 and sorted in falling order, so walking from Count() down to 1
// prints them rising. Here entry 5 becomes 1a and entry 1 becomes 10; 9 precedes 10 because digits
// compare by value, and 1a precedes 1B because case does not decide.
TEST(SummarySequences, PrintFromLastToFirstInAscendingNaturalOrderWithTheirTotals) {
  TSummarySequences<NoTotals> sequences;
  bool separate = true;
  const std::vector<std::string> met = {"10", "2", "1a", "2", "1B", "9"};
  // FindOrAdd gives the index of the entry, new or known, so the second "2" raises the existing
  // count to 2 instead of adding a sixth entry.
  for (const std::string& s : met) ++sequences[sequences.FindOrAdd(Seq(s), separate)].Totals.pieces;
  ASSERT_EQ(sequences.Count(), 5);
  sequences.SortForPrinting();

  std::vector<std::string> printed;
  std::vector<int> pieces;
  for (int s = sequences.Count(); s >= 1; --s) {
    printed.push_back(SequenceText(sequences[s].Sequence));
    pieces.push_back(sequences[s].Totals.pieces);
  }
  EXPECT_EQ(printed, (std::vector<std::string>{"1a  ", "1B  ", "2   ", "9   ", "10  "}));
  EXPECT_EQ(pieces, (std::vector<int>{1, 1, 2, 1, 1}));
  EXPECT_TRUE(separate);
  // Entry 0 is no sequence and stays blank. It can still be indexed, which matters because
  // FindOrAdd answers 0 when the table is full.
  EXPECT_EQ(SequenceText(sequences[0].Sequence), "    ");
}

// Collecting keeps a and A apart, although the print order ignores case. A blank sequence gets an
// entry of its own.
TEST(SummarySequences, CompareExactlyWhenCollected) {
  TSummarySequences<NoTotals> sequences;
  bool separate = true;
  EXPECT_EQ(sequences.FindOrAdd(Seq("a"), separate), 1);
  EXPECT_EQ(sequences.FindOrAdd(Seq("A"), separate), 2);
  EXPECT_EQ(sequences.FindOrAdd(Seq("a"), separate), 1);
  EXPECT_EQ(sequences.FindOrAdd(Seq(""), separate), 3);
}

TEST(SummarySequences, The251stSequenceWarnsOnceAndTurnsThePerSequenceSummariesOff) {
  test::ScriptedUserMessages messages;
  messages.Answer(MessageButton::Ok);
  TSummarySequences<NoTotals> sequences;
  bool separate = true;
  for (int i = 1; i <= kMaxSummarySequences; ++i) {
    // Stops at the first wrong index, since the checks below need a table filled exactly with 1 to
    // 250.
    ASSERT_EQ(sequences.FindOrAdd(Seq(std::to_string(i)), separate), i);
  }
  EXPECT_TRUE(messages.Texts().empty());
  EXPECT_TRUE(separate);
  // Already known sequences are still found at the limit.
  EXPECT_EQ(sequences.FindOrAdd(Seq("250"), separate), 250);

  // A refused sequence gets index 0, clears the caller's flag and leaves the table's count as it
  // was.
  EXPECT_EQ(sequences.FindOrAdd(Seq("251"), separate), 0);
  EXPECT_FALSE(separate);
  EXPECT_EQ(sequences.Count(), kMaxSummarySequences);
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Error);
  EXPECT_EQ(
      messages.Texts()[0],
      "This job contains more sequences than can be individually summarized.  Internal memory limitations "
      "within the program impose this limit.  \r\n\r\nThe report will continue as normal, but the sequenced "
      "summaries that were requested will not be printed.");
}

TEST(SummarySequences, ManySequencesSortLikeAnyNaturalOrder) {
  TSummarySequences<NoTotals> sequences;
  bool separate = true;
  // 37 shares no factor with 200, so the products modulo 200 visit 0 to 199 once each in mixed
  // order: 0, 37, 74, 111, 148, 185, 22 and on.
  for (int i = 0; i < 200; ++i) sequences.FindOrAdd(Seq(std::to_string((i * 37) % 200)), separate);
  sequences.SortForPrinting();
  for (int s = 1; s < sequences.Count(); ++s) {
    const auto& a = sequences[s].Sequence;
    const auto& b = sequences[s + 1].Sequence;
    // Strictly greater, so equal neighbours would fail too: entry 1 must hold 199 and entry 200
    // must hold 0. The 4 is the padded width of a sequence.
    EXPECT_GT(CompareStringsNaturally(std::string_view(a.data(), 4), std::string_view(b.data(), 4), false), 0)
        << s;
  }
}

}  // namespace
}  // namespace kv
