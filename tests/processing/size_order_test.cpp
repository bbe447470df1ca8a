// The size order of lines and the Shell sort that applies it: the keys of
// each type, the two grade-suffix rules, the tie-breaks, the precomputed keys
// that must answer exactly as the lines do, and the one sort sequence that
// the order's lack of a strict weak ordering makes binding.
#include "processing/size_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "processing/shell_sort.h"
#include "processing/size_sort.h"
#include "processing/sorting_fixtures.h"
#include "shared/string_routines.h"

namespace kv {
namespace {

using test::SortLine;

// Checks the size order pair by pair, then the faster ways of reaching the same answers, then the
// sort built on it. The comparison of whole lines is the reference: precomputed keys must agree
// with it for every pair of one type, and packed leading keys wherever two of them differ. Seeded
// random lines supply those pairs, drawn from a few near-equal texts and small numbers so that
// ties are common. The sort tests check record numbers, which count from 1, and combined
// quantities, where 0 means that the line absorbed no other.
struct OrderCase {
  const char* what;
  int type;
  TMaterialItem a;
  TMaterialItem b;
  bool aAfterB;
  bool bAfterA;
};

// Works on its own copy, so one base line can serve many cases. The plain function pointer accepts
// only lambdas that capture nothing.
TMaterialItem With(TMaterialItem line, void (*change)(TMaterialItem&)) {
  change(line);
  return line;
}

TEST(SizeOrder, KeysOfEachTypeDecideInTheirOrder) {
  const TMaterialItem plate = SortLine(kTypePlate, "p", 1, 240, 12, 120);  // 3/4 in x 10 in
  const TMaterialItem w = SortLine(kTypeW, "b", 1, 3840, 1200, 260);
  TMaterialItem misc = SortLine(kTypeMiscItem, "m", 1, 0, 0, 0);
  misc.Remarks = "ANCHOR ASSEMBLY TYPE 1 WITH NUTS";
  // Some pairs also differ in a later key that pulls the other way: the thinner plate is the wider
  // one, and the plate of grade 50 is the narrower one. If the keys were compared in another
  // order, the answer would turn round.
  const OrderCase cases[] = {
      {"thicker plate first", kTypePlate, plate, SortLine(kTypePlate, "p", 1, 240, 8, 144), false, true},
      {"same thickness: wider first", kTypePlate, plate, With(plate, [](TMaterialItem& l) { l.Desc2 = 144; }),
       true, false},
      {"same size: longer first", kTypePlate, plate,
       With(plate, [](TMaterialItem& l) { l.ItemLength = 480; }), true, false},
      {"plate grade before width", kTypePlate, plate,
       With(plate, [](TMaterialItem& l) { l.Grade = 50, l.Desc2 = 60; }), true, false},
      {"plate suffixes only in case: case-sensitive natural order", kTypePlate,
       With(plate, [](TMaterialItem& l) { l.GradeSuffix = "a"; }),
       With(plate, [](TMaterialItem& l) { l.GradeSuffix = "A"; }), false, true},
      {"W suffixes only in case: in order both ways", kTypeW,
       With(w, [](TMaterialItem& l) { l.GradeSuffix = "x"; }),
       With(w, [](TMaterialItem& l) { l.GradeSuffix = "X", l.ItemLength = 9999; }), false, false},
      {"W suffixes that differ: case ignored", kTypeW, With(w, [](TMaterialItem& l) { l.GradeSuffix = "b"; }),
       With(w, [](TMaterialItem& l) { l.GradeSuffix = "A"; }), true, false},
      {"W identical suffixes go on to the tie-breaks", kTypeW,
       With(w, [](TMaterialItem& l) { l.GradeSuffix = "X"; }),
       With(w, [](TMaterialItem& l) { l.GradeSuffix = "X", l.ItemLength = 9999; }), true, false},
      {"grade prefix smaller first", kTypeW, With(w, [](TMaterialItem& l) { l.GradePrefix = 'B'; }), w, true,
       false},
      {"bar: thickness (Desc2) before width", kTypeBar, SortLine(kTypeBar, "x", 1, 96, 64, 8),
       SortLine(kTypeBar, "x", 1, 96, 16, 12), true, false},
      {"misc items differing after the 24th character: grade decides", kTypeMiscItem, misc,
       With(misc, [](TMaterialItem& l) { l.Remarks = "ANCHOR ASSEMBLY TYPE 1 WITHOUT", l.Grade = 50; }), true,
       false},
      {"misc items: description ascending", kTypeMiscItem, misc,
       With(misc, [](TMaterialItem& l) { l.Remarks = "ANCHOR ASSEMBLY TYPE 10"; }), false, true},
      {"tie-break: sequence natural ascending", kTypeW, With(w, [](TMaterialItem& l) { l.Sequence = "10"; }),
       With(w, [](TMaterialItem& l) { l.Sequence = "2"; }), true, false},
      {"tie-break: price before mark", kTypeW,
       With(w, [](TMaterialItem& l) { l.PieceMark = "A", l.DecimalPrice = 1; }),
       With(w, [](TMaterialItem& l) { l.PieceMark = "Z", l.DecimalPrice = 2; }), true, false},
      {"tie-break: quantity last, larger first", kTypeW, w, With(w, [](TMaterialItem& l) { l.Quantity = 2; }),
       true, false},
      {"equal lines: in order", kTypeW, w, w, false, false},
  };
  for (const OrderCase& c : cases) {
    EXPECT_EQ(MaterialItemSortsAfter(c.type, c.a, c.b), c.aAfterB) << c.what;
    // Asked both ways round because false twice can mean equal lines or, for a W shape, suffixes
    // that differ only in case, where the comparison stops before it reaches the length.
    EXPECT_EQ(MaterialItemSortsAfter(c.type, c.b, c.a), c.bAfterA) << c.what;
  }
}

// Random lines whose texts differ in case, digits and blanks, so every rule
// and every tie-break gets its turn.
std::vector<TMaterialItem> RandomLines(int type, int count, std::mt19937& random) {
  const char* texts[] = {"", "a", "A", "a1", "A01", "A1", "b", "B 2", "B10", "b10", "x-1", "X+1", "\xC9"};
  auto text = [&] { return std::string(texts[random() % std::size(texts)]); };
  auto small = [&] { return static_cast<int>(random() % 3); };
  std::vector<TMaterialItem> lines;
  for (int i = 0; i < count; ++i) {
    // The order in which these arguments draw from the generator is up to the compiler, so one
    // seed can give different lines on different builds. The tests do not depend on it, because
    // they compare two answers about the same lines.
    TMaterialItem l = SortLine(type, text(), 1 + small(), 100 * small(), small(), small());
    l.Desc3 = small();
    l.Grade = 36 + small();
    l.GradePrefix = "A B"[small()];
    l.GradeSuffix = text();
    l.Camber = small();
    l.Sequence = text();
    l.MillMark = text();
    // With 22 to 24 filler characters, the random texts fall on both sides of the 24th character,
    // after which differences between misc item descriptions no longer count.
    l.Remarks = std::string(22 + small(), 'R') + text() + text();
    l.WholePrice = small();
    l.DecimalShop = small();
    l.WholeCrane = small();
    lines.push_back(l);
  }
  return lines;
}

TEST(SizeOrder, PrecomputedKeysAnswerExactlyAsTheLines) {
  std::mt19937 random(7);
  for (int type = 1; type <= kMaterialTypeCount; ++type) {
    const std::vector<TMaterialItem> lines = RandomLines(type, 60, random);
    const std::vector<TSizeSortKey> keys = BuildSizeSortKeys(lines);
    std::vector<std::uint64_t> packed;
    ASSERT_TRUE(PackLeadingSizeKeys(type, keys, packed));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      for (std::size_t j = 0; j < lines.size(); ++j) {
        const bool after = MaterialItemSortsAfter(type, lines[i], lines[j]);
        ASSERT_EQ(SizeKeySortsAfter(type, keys[i], keys[j]), after)
            << "type " << type << " lines " << i << " and " << j;
        // Packed values hold just the leading keys, so equal ones decide nothing and the full keys
        // must be asked. Different ones must give the final answer on their own.
        if (packed[i] != packed[j]) {
          ASSERT_EQ(packed[i] > packed[j], after)
              << "packed keys of type " << type << " lines " << i << " and " << j;
        }
      }
    }
  }
}

// Keys built once over a whole job (every type's lines together, as the
// piece-mark sort builds them) must answer within each type as the lines do,
// though their ranks count texts of other types too.
TEST(SizeOrder, KeysBuiltOverAWholeJobAnswerWithinEachType) {
  std::mt19937 random(11);
  std::vector<TMaterialItem> lines;
  for (int type = 1; type <= kMaterialTypeCount; ++type)
    for (TMaterialItem& line : RandomLines(type, 25, random)) lines.push_back(std::move(line));
  std::shuffle(lines.begin(), lines.end(), random);
  std::vector<const TMaterialItem*> at;
  // Taken after the shuffle: the pointers go to the elements and the keys go by position, so the
  // lines must not move or grow from here on.
  for (const TMaterialItem& line : lines) at.push_back(&line);
  const std::vector<TSizeSortKey> keys = BuildSizeSortKeys(at);
  ASSERT_EQ(keys.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int type = lines[i].MaterialType;
    std::uint64_t packedI = 0;
    ASSERT_TRUE(PackLeadingSizeKey(type, keys[i], packedI));
    for (std::size_t j = 0; j < lines.size(); ++j) {
      if (lines[j].MaterialType != type) continue;
      const bool after = MaterialItemSortsAfter(type, lines[i], lines[j]);
      ASSERT_EQ(SizeKeySortsAfter(type, keys[i], keys[j]), after)
          << "type " << type << " lines " << i << ", " << j;
      std::uint64_t packedJ = 0;
      ASSERT_TRUE(PackLeadingSizeKey(type, keys[j], packedJ));
      if (packedI != packedJ) ASSERT_EQ(packedI > packedJ, after) << "packed, type " << type;
    }
  }
  for (int type = 1; type <= kMaterialTypeCount; ++type) {
    std::vector<TMaterialItem> ofType;
    std::vector<TSizeSortKey> keysOfType;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].MaterialType != type) continue;
      ofType.push_back(lines[i]);
      keysOfType.push_back(keys[i]);
    }
    // Ranks counted over the whole job may be other numbers than those counted over one type, but
    // their order within the type is the same, so both sorts must name the same records and
    // quantities. The keys are matched to the lines by position, which is why both lists are
    // filled in one loop.
    EXPECT_EQ(SortTypeLinesBySize(type, ofType, keysOfType).Entries,
              SortTypeLinesBySize(type, ofType).Entries)
        << "type " << type;
  }
}

TEST(SizeOrder, ValuesBeyondSixteenBitsAreNotPacked) {
  std::vector<TSizeSortKey> keys(2);
  keys[1].Desc1 = 70000;
  // 70000 does not fit in 16 bits, whose largest value is 65535, and one such key refuses the
  // whole list. The 7 shows that a refusal leaves the output as it was.
  std::vector<std::uint64_t> packed{7};
  EXPECT_FALSE(PackLeadingSizeKeys(kTypeW, keys, packed));
  EXPECT_EQ(packed, std::vector<std::uint64_t>{7});
}

TEST(SizeOrder, NaturalRanksCompareAsTheTexts) {
  // The last ones have keys alike in their first sixteen bytes.
  const std::vector<std::string_view> texts{
      "B10", "b2",         "A1",        "B2",         "A01",       "a1",         "",          "  ",
      "B2 ", "GIRDER X10", "GIRDER X9", "GIRDER X09", "GIRDER x9", "GIRDER X9 ", "GIRDER X9A"};
  for (const bool caseSensitive : {true, false}) {
    const std::vector<int> ranks = NaturalRanks(texts, caseSensitive);
    for (std::size_t i = 0; i < texts.size(); ++i)
      for (std::size_t j = 0; j < texts.size(); ++j) {
        // Turns two ranks into -1, 0 or 1, the values the text comparison returns. Texts that are
        // naturally equal must therefore share a rank, not merely have neighbouring ones.
        const int byRank = ranks[i] < ranks[j] ? -1 : (ranks[i] > ranks[j] ? 1 : 0);
        EXPECT_EQ(byRank, CompareStringsNaturally(texts[i], texts[j], caseSensitive))
            << texts[i] << " " << texts[j];
      }
  }
  const std::vector<int> identities = TextIdentities(texts);
  EXPECT_NE(identities[3], identities[8]);  // "B2" and "B2 " are equal naturally, not identical
  EXPECT_EQ(identities, TextIdentities(texts));
}

TEST(SizeOrder, ShellSortFollowsItsOwnSequenceWhereTheOrderIsNotStrict) {
  // X and Z have identical suffixes and Z is longer; Y's suffix differs from
  // both only in case, so Y is "in order" against either. A stable insertion
  // sort would leave X, Y, Z; the Shell sort's first gap compares X with Z.
  TMaterialItem x = SortLine(kTypeW, "b", 1, 100, 1200, 260);
  x.GradeSuffix = "A";
  TMaterialItem y = x;
  y.GradeSuffix = "a";
  y.ItemLength = 200;
  TMaterialItem z = x;
  z.ItemLength = 300;
  const TTypeSizeSort sorted = SortTypeLinesBySize(kTypeW, {x, y, z});
  // With three lines the first gap is 2: X comes after the longer Z, so they change places, giving
  // Z, Y, X. The pass with gap 1 finds Z and Y, then Y and X, in order, which leaves records 3, 2,
  // 1.
  EXPECT_EQ(sorted.Entries, (std::vector<TSortedItemEntry>{{3, 0}, {2, 0}, {1, 0}}));

  // Gap passes: count - 1, then halved; each pass asks first.
  std::vector<int> values{5, 1, 4, 2, 3, 9, 0};
  int passes = 0;
  EXPECT_TRUE(ShellSort(
      values, [](int a, int b) { return a > b; }, [&] { return ++passes > 0; }));
  EXPECT_EQ(values, (std::vector<int>{0, 1, 2, 3, 4, 5, 9}));
  EXPECT_EQ(passes, 3);  // gaps 6, 3, 1
  // The callback refuses before the first pass, so the reversed comparison moves nothing and the
  // values stay ascending.
  EXPECT_FALSE(ShellSort(
      values, [](int a, int b) { return a < b; }, [] { return false; }));
  EXPECT_EQ(values, (std::vector<int>{0, 1, 2, 3, 4, 5, 9}));
}

TEST(SizeSort, CombinesDuplicatesWithinTheirRunUpTo9999) {
  const TMaterialItem plate = SortLine(kTypePlate, "p1", 40, 240, 12, 120);
  struct Case {
    const char* what;
    std::vector<TMaterialItem> lines;
    std::vector<TSortedItemEntry> expected;
  };
  TMaterialItem sixty = plate;
  sixty.Quantity = 60;
  TMaterialItem otherMark = plate;
  otherMark.PieceMark = "p2";
  // p2 has the larger quantity but still comes second, because the mark is compared before the
  // quantity.
  otherMark.Quantity = 60;
  TMaterialItem big = plate;
  big.Quantity = 6000;
  TMaterialItem bigger = plate;
  bigger.Quantity = 5000;
  TMaterialItem third = plate;
  third.Quantity = 3999;
  TMaterialItem zero = plate;
  zero.Quantity = 0;
  // Among duplicates the larger quantity comes first, then absorbs later ones while the sum stays
  // within 9999. With three lines, 6000 + 5000 = 11000 is passed over, and 6000 + 3999 = 9999 just
  // fits. For 40 + 0 the combined quantity is 40, not 0, which tells that a line was absorbed
  // although the sum did not change.
  const Case cases[] = {
      {"40 + 60: the 60 first, absorbing the 40", {plate, sixty}, {{2, 100}}},
      {"a different mark is no duplicate", {plate, otherMark}, {{1, 0}, {2, 0}}},
      {"6000 + 5000 would pass 9999", {big, bigger}, {{1, 0}, {2, 0}}},
      {"a later duplicate that fits is still taken", {big, bigger, third}, {{1, 9999}, {2, 0}}},
      {"a zero quantity is absorbed too", {zero, plate}, {{2, 40}}},
      {"a single line", {plate}, {{1, 0}}},
      {"no lines", {}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SortTypeLinesBySize(kTypePlate, c.lines).Entries, c.expected) << c.what;
}

TEST(SizeSort, LongRunsCombineAsShortOnes) {
  // 40 lines of one size, two marks taking turns, 600 pieces each: per mark
  // the first line fills up to 9600 (16 lines), the next takes the other 4.
  std::vector<TMaterialItem> lines;
  for (int i = 0; i < 40; ++i) lines.push_back(SortLine(kTypePlate, i % 2 ? "b" : "a", 600, 240));
  const TTypeSizeSort sorted = SortTypeLinesBySize(kTypePlate, lines);
  ASSERT_EQ(sorted.Entries.size(), 4u);
  const std::string marks[] = {"a", "a", "b", "b"};
  // Each mark has 20 lines and 12000 pieces: 16 lines make 9600, a 17th would make 10200, and the
  // remaining four make 2400.
  const int quantities[] = {9600, 2400, 9600, 2400};
  for (std::size_t k = 0; k < 4; ++k) {
    // The lines of one mark are all equal, and a Shell sort does not promise to keep equal lines
    // in entry order, so the check is on the mark rather than on which record heads the group.
    EXPECT_EQ(lines[static_cast<std::size_t>(sorted.Entries[k].RecordNumber - 1)].PieceMark, marks[k]) << k;
    EXPECT_EQ(sorted.Entries[k].CombinedQuantity, quantities[k]) << k;
  }
}

}  // namespace
}  // namespace kv
