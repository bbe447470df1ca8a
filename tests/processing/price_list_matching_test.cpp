// Which master price list entry prices a job line: the shortest (and for
// plates narrowest) entry that covers the line, the later of equals, the
// exact fields every rule compares, and the manual run's looser rules.
#include "processing/price_list_matching.h"

#include <gtest/gtest.h>

#include <vector>

namespace kv {
namespace {

// Fills a TPriceListTable with entries derived from a job line, searches it for that line and
// compares the position returned. Positions count from 1 in the order the entries were added, and
// 0 means that no entry fits. That order matters, because it settles ties. Find's automatic flag
// selects between the covering rules and the looser manual ones, and each test varies one rule
// while everything else stays equal.
constexpr int kFoot = 192;
constexpr int kInch = 16;

// The grade is the same for all lines, so it never separates them unless a test changes it. What
// Desc1 and Desc2 hold depends on the type: depth and weight for a W, while the width sits in
// Desc2 for a plate and in Desc1 for a bar.
TMaterialItem Line(int type, int desc1, int desc2, int length) {
  TMaterialItem line;
  line.MaterialType = type;
  line.Desc1 = desc1;
  line.Desc2 = desc2;
  line.ItemLength = length;
  line.GradePrefix = 'A';
  line.Grade = 36;
  return line;
}

// Makes an entry that agrees with the line in all but length, so a test has to state only the
// difference it is about. A width of -1 keeps the line's Desc2; a width is meant for plates, since
// for a W it would overwrite the weight.
master_price_list_record Entry(const TMaterialItem& line, int length, int width = -1,
                               char status = kEntryLoaded) {
  TMaterialItem e = line;
  e.ItemLength = length;
  if (width >= 0) e.Desc2 = width;
  master_price_list_record entry = PriceListEntryOfLine(e);
  entry.status = status;
  return entry;
}

// The table is built for the line's own type. metric describes the job line alone; the entries are
// always added as given, in sixteenths. first is the position at which the search starts.
int FindIn(const std::vector<master_price_list_record>& entries, const TMaterialItem& line, bool automatic,
           bool metric = false, int first = 1) {
  TPriceListTable table(line.MaterialType);
  // Add returns false once the table is full, and a dropped entry would shift the positions the
  // tests expect.
  for (const auto& e : entries) EXPECT_TRUE(table.Add(e));
  return table.Find(PricingLineOf(line, metric), first, automatic);
}

// For a 20 ft line, 40, 25 and 30 ft all cover it and 25 is the shortest, so position 2 wins. An
// entry of 15 ft never qualifies, even when it is the only one. An entry of exactly 20 ft counts
// as covering.
TEST(FindMasterPriceListEntry, TheShortestEntryThatCoversTheLengthWins) {
  const TMaterialItem w = Line(kTypeW, 1200, 260, 20 * kFoot);
  struct Row {
    const char* what;
    std::vector<int> lengths;
    int expected;
  } rows[] = {
      {"20 and 40 ft", {20 * kFoot, 40 * kFoot}, 1},
      {"40 and 20 ft", {40 * kFoot, 20 * kFoot}, 2},
      {"25 and 40 ft", {25 * kFoot, 40 * kFoot}, 1},
      {"40, 25 and 30 ft", {40 * kFoot, 25 * kFoot, 30 * kFoot}, 2},
      {"only 15 ft", {15 * kFoot}, 0},
      {"15 and 40 ft", {15 * kFoot, 40 * kFoot}, 2},
      {"two equal 20 ft: the later", {20 * kFoot, 40 * kFoot, 20 * kFoot}, 3},
  };
  for (const Row& r : rows) {
    std::vector<master_price_list_record> entries;
    for (int length : r.lengths) entries.push_back(Entry(w, length));
    EXPECT_EQ(FindIn(entries, w, true), r.expected) << r.what;
  }
}

// The first two rows hold the same entries in opposite order, so the 48 inch one must win by its
// width and not by its place. Both dimensions have to cover: 48 is too narrow for a 50 inch line,
// and 90 too short for a 96 inch one.
TEST(FindMasterPriceListEntry, PlatesTakeTheNarrowestAndShortestThatCoverThem) {
  const TMaterialItem plate = Line(kTypePlate, 8, 48 * kInch, 96 * kInch);
  struct Row {
    const char* what;
    TMaterialItem line;
    std::vector<std::pair<int, int>> widthsAndLengths;
    int expected;
  } rows[] = {
      {"60x120 then 48x120", plate, {{60 * kInch, 120 * kInch}, {48 * kInch, 120 * kInch}}, 2},
      {"48x120 then 60x120", plate, {{48 * kInch, 120 * kInch}, {60 * kInch, 120 * kInch}}, 1},
      {"too narrow", Line(kTypePlate, 8, 50 * kInch, 96 * kInch), {{48 * kInch, 120 * kInch}}, 0},
      {"too short", plate, {{48 * kInch, 90 * kInch}}, 0},
      {"equal ties to the later", plate, {{48 * kInch, 96 * kInch}, {48 * kInch, 96 * kInch}}, 2},
      {"checkered plate alike",
       Line(kTypeCheckeredPlate, 8, 48 * kInch, 96 * kInch),
       {{60 * kInch, 120 * kInch}, {48 * kInch, 120 * kInch}},
       2},
  };
  for (const Row& r : rows) {
    std::vector<master_price_list_record> entries;
    // The table lists width before length, while Entry takes length before width.
    for (auto [width, length] : r.widthsAndLengths) entries.push_back(Entry(r.line, length, width));
    EXPECT_EQ(FindIn(entries, r.line, true), r.expected) << r.what;
  }
}

// Each row alters one field of a copy, which must be enough to stop a match in the automatic and
// the manual run alike.
TEST(FindMasterPriceListEntry, EveryExactFieldSeparatesLines) {
  const TMaterialItem w = Line(kTypeW, 1200, 260, 20 * kFoot);
  struct Row {
    const char* what;
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*change)(TMaterialItem&);
  } rows[] = {
      {"camber", [](TMaterialItem& e) { e.Camber = 16; }},
      {"depth", [](TMaterialItem& e) { e.Desc1 = 1000; }},
      {"weight", [](TMaterialItem& e) { e.Desc2 = 300; }},
      {"grade", [](TMaterialItem& e) { e.Grade = 50; }},
      {"grade prefix", [](TMaterialItem& e) { e.GradePrefix = ' '; }},
      {"suffix case", [](TMaterialItem& e) { e.GradeSuffix = "ht"; }},
  };
  TMaterialItem line = w;
  // Set before the rows make their copies, so that the last row compares "ht" with "HT" and not
  // with a blank suffix. Case counts here, unlike in the remarks of miscellaneous items.
  line.GradeSuffix = "HT";
  for (const Row& r : rows) {
    TMaterialItem other = line;
    r.change(other);
    const std::vector<master_price_list_record> entries = {Entry(other, 20 * kFoot)};
    EXPECT_EQ(FindIn(entries, line, true), 0) << r.what;
    EXPECT_EQ(FindIn(entries, line, false), 0) << r.what << " (manual)";
    // And the same entry without the difference is found.
    EXPECT_EQ(FindIn({Entry(line, 20 * kFoot)}, line, true), 1) << r.what;
  }
}

// An entry must agree in description, packed weight, length and price unit. 001250 against 001300
// is a weight of 12.50 against 13.00, enough to separate two items with the same description.
TEST(FindMasterPriceListEntry, MiscItemsCompareRemarksIgnoringCaseAndTheirWeightDigits) {
  TMaterialItem misc = Line(kTypeMiscItem, 0, 0, 0);
  misc.Remarks = "ANCHOR BOLT ASSEMBLY    001250";
  misc.Camber = 1;  // its price unit
  TMaterialItem lower = misc;
  lower.Remarks = "anchor bolt Assembly    001250";
  TMaterialItem heavier = misc;
  heavier.Remarks = "ANCHOR BOLT ASSEMBLY    001300";
  TMaterialItem longer = misc;
  // A longer entry would cover a W line; for a miscellaneous item the length has to be equal, so
  // one foot more is no match.
  longer.ItemLength = kFoot;
  TMaterialItem otherUnit = misc;
  otherUnit.Camber = 5;
  EXPECT_EQ(FindIn({Entry(lower, 0)}, misc, true), 1);
  EXPECT_EQ(FindIn({Entry(heavier, 0)}, misc, true), 0);
  EXPECT_EQ(FindIn({Entry(longer, longer.ItemLength)}, misc, true), 0);
  EXPECT_EQ(FindIn({Entry(otherUnit, 0)}, misc, true), 0);
  // The two entries differ only in letter case, so both match and the later one is taken.
  EXPECT_EQ(FindIn({Entry(lower, 0), Entry(misc, 0)}, misc, false), 2);
}

// A 4 inch entry does not price a 3 inch bolt, though a longer entry would do for a W. The manual
// run ignores length for other types but not here.
TEST(FindMasterPriceListEntry, BoltsNeedTheSameLengthInEitherRun) {
  const TMaterialItem bolt = Line(kTypeBolt, 12, 0, 3 * kInch);
  for (bool automatic : {true, false}) {
    EXPECT_EQ(FindIn({Entry(bolt, 4 * kInch)}, bolt, automatic), 0) << automatic;
    EXPECT_EQ(FindIn({Entry(bolt, 3 * kInch), Entry(bolt, 4 * kInch)}, bolt, automatic), 1) << automatic;
  }
}

// Entries of 15 and 10 ft are both too short for the 20 ft line, yet both match; the later wins,
// not the closer. Likewise a 12 x 12 inch plate entry prices a 48 x 96 inch plate.
TEST(FindMasterPriceListEntry, TheManualRunIgnoresLengthAndPlateSizes) {
  const TMaterialItem w = Line(kTypeW, 1200, 260, 20 * kFoot);
  EXPECT_EQ(FindIn({Entry(w, 15 * kFoot), Entry(w, 10 * kFoot)}, w, false), 2);
  const TMaterialItem plate = Line(kTypePlate, 8, 48 * kInch, 96 * kInch);
  EXPECT_EQ(FindIn({Entry(plate, 12 * kInch, 12 * kInch)}, plate, false), 1);
}

// Such an entry holds a price typed for one size, so it must not cover smaller ones. At 25 ft a
// loaded entry would price the 20 ft line, but an added one does not; for plates the width must be
// equal as well.
TEST(FindMasterPriceListEntry, AnEntryAddedInTheRunMatchesOnlyItsOwnSize) {
  const TMaterialItem w = Line(kTypeW, 1200, 260, 20 * kFoot);
  EXPECT_EQ(FindIn({Entry(w, 25 * kFoot, -1, kEntryAdded)}, w, true), 0);
  EXPECT_EQ(FindIn({Entry(w, 20 * kFoot, -1, kEntryAdded)}, w, true), 1);
  const TMaterialItem plate = Line(kTypePlate, 8, 48 * kInch, 96 * kInch);
  EXPECT_EQ(FindIn({Entry(plate, 96 * kInch, 60 * kInch, kEntryAdded)}, plate, true), 0);
  EXPECT_EQ(FindIn({Entry(plate, 96 * kInch, 48 * kInch, kEntryAdded)}, plate, true), 1);
}

TEST(FindMasterPriceListEntry, SearchingOnFromAnEntryLooksOnlyAtLaterOnes) {
  const TMaterialItem w = Line(kTypeW, 1200, 260, 20 * kFoot);
  const std::vector<master_price_list_record> entries = {Entry(w, 20 * kFoot), Entry(w, 40 * kFoot),
                                                         Entry(w, 30 * kFoot)};
  // The same three entries give 1 from the start. From position 2 only 40 and 30 ft remain, and 30
  // ft wins as position 3, counted from the start of the table and not from first. Starting at 4,
  // just past the end, finds nothing.
  EXPECT_EQ(FindIn(entries, w, true, false, 1), 1);
  EXPECT_EQ(FindIn(entries, w, true, false, 2), 3);
  EXPECT_EQ(FindIn(entries, w, true, false, 4), 0);
}

TEST(FindMasterPriceListEntry, AMetricJobComparesInSixteenthsButBoltLengthsAreAlreadySixteenths) {
  // 1219 x 2438 mm is 48 x 96 inches to the sixteenth.
  const TMaterialItem metricPlate = Line(kTypePlate, 8, 1219, 2438);
  const TMaterialItem listPlate = Line(kTypePlate, 8, 48 * kInch, 120 * kInch);
  EXPECT_EQ(FindIn({Entry(listPlate, 120 * kInch)}, metricPlate, true, true), 1);
  // Read as sixteenths, the same numbers are a plate about 76 inches wide and 152 long, too large
  // for the 48 x 120 entry. The match above therefore depends on the conversion.
  EXPECT_EQ(FindIn({Entry(listPlate, 120 * kInch)}, metricPlate, true, false), 0);
  const TMaterialItem metricW = Line(kTypeW, 1200, 260, 6096);  // 20 ft
  // 6096 mm is exactly 240 inches, or 3840 sixteenths, the length of the entry.
  EXPECT_EQ(FindIn({Entry(Line(kTypeW, 1200, 260, 0), 20 * kFoot)}, metricW, true, true), 1);
  const TMaterialItem bolt = Line(kTypeBolt, 12, 0, 3 * kInch);
  // The bolt's length is 48 sixteenths even in a metric job. Taken as 48 mm it would come to about
  // 30 sixteenths and miss its entry.
  EXPECT_EQ(FindIn({Entry(bolt, 3 * kInch)}, bolt, true, true), 1);
  // A metric bar's width is millimetres too: 102 mm is 4 inches.
  const TMaterialItem metricBar = Line(kTypeBar, 102, 8, 3048);
  // 102 mm is 4.016 inches, or 64.25 sixteenths, which rounds to the 64 of the entry. The 8 in
  // Desc2 is the same number on both sides.
  EXPECT_EQ(FindIn({Entry(Line(kTypeBar, 4 * kInch, 8, 0), 10 * kFoot)}, metricBar, true, true), 1);
}

TEST(TPriceListTable, HoldsAtMostTheLimit) {
  const TMaterialItem w = Line(kTypeW, 1200, 260, 20 * kFoot);
  TPriceListTable table(kTypeW);
  // ASSERT stops at the first refusal, so a table that fills too early fails once and not for each
  // remaining entry.
  for (int i = 0; i < kMaxPriceListEntries; ++i) ASSERT_TRUE(table.Add(Entry(w, i)));
  // The refused entry must also leave the count at the limit, as the next check shows.
  EXPECT_FALSE(table.Add(Entry(w, 1)));
  EXPECT_EQ(table.Count(), kMaxPriceListEntries);
}

}  // namespace
}  // namespace kv
