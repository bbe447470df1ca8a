// The plate-nesting values file and the routines on stock plates.
#include "nesting/plate_nesting_values.h"

#include <gtest/gtest.h>

#include "files/file_folder_ops.h"
#include "store/job_paths.h"
#include "support/error_message_of.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// Fields that are not passed keep the record's own defaults, so two plates built with the same
// arguments compare equal.
StockPlateRecord Plate(int type, int thickness, int width, int length, int quantity = 1) {
  StockPlateRecord p;
  p.mattype = type;
  p.quantity = quantity;
  p.descrip1 = thickness;
  p.descrip2 = width;
  p.length = length;
  p.grade = 36;
  return p;
}

// Turns the file's bytes into signed 16-bit words, low byte first: 00 1E is 0x1E00 = 7680, and FF
// FF is -1. Each byte passes through unsigned char, since a signed one above 0x7F would spill its
// sign into the high byte. An odd last byte is ignored.
std::vector<int> Words(const std::string& bytes) {
  std::vector<int> words;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    words.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                              (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  return words;
}

TEST(PlateNestingValuesFile, EachPlateTakesTwentyTwoWordsInItsTypesLayout) {
  TPlateNestingValues values;
  // Every word of this plate gets a value that differs from the default, so a field written in the
  // wrong place shows up.
  StockPlateRecord plate = Plate(kTypePlate, 8, 960, 1920, 3);
  plate.grade_prefix = 'A';
  plate.grade_suffix = "Gr50";
  plate.camber = 5;
  plate.descrip3 = 99;  // not a plate's field: not written
  plate.cut_or_kerf = 2;
  plate.flip_indicator = true;
  StockPlateRecord grating = Plate(kTypeBarGrating, 1203, 576, 1152);
  grating.descrip3 = 17;
  grating.camber = 4;  // not a grating's field: not written
  grating.cut_or_kerf = 3;
  values.Plates = {plate, grating};
  values.AbsoluteLongestStock = 40 * 192;
  values.PreferredLongestStock = 20 * 192;

  const std::vector<int> w = Words(PlateNestingValuesBytes(values));
  // One word for the count, 22 for each of the two plates and one for each shop limit: 47 in all.
  ASSERT_EQ(w.size(), 1u + 2 * 22 + 2);
  const std::vector<int> plateWords = {10,  3,   8,   960, 1920, 'A', 36,  'G', 'r', '5', '0',
                                       ' ', ' ', ' ', ' ', ' ',  ' ', ' ', ' ', 5,   2,   1};
  // In order: type, quantity, thickness, width, length, grade prefix, grade, twelve characters of
  // suffix filled up with spaces, camber, kerf and flip. That is 7 + 12 + 3 = 22.
  EXPECT_EQ(std::vector<int>(w.begin() + 1, w.begin() + 23), plateWords);
  // The second plate starts at word 23. Its designation goes in before the length and pushes what
  // follows one word along; leaving out the camber takes that word back, so both layouts have the
  // same size.
  EXPECT_EQ(w[23 + 4], 17);  // the designation stands where a plate has nothing
  EXPECT_EQ(w[23 + 20], 3);  // no camber word: the kerf follows the suffix
  EXPECT_EQ(w[23 + 21], 0);
  // The limits follow the last plate, at word 1 + 2 * 22 = 45; 40 * 192 = 7680.
  EXPECT_EQ(w[45], 7680);
  EXPECT_EQ(w[46], 3840);

  const TPlateNestingValues back = ParsePlateNestingValues(PlateNestingValuesBytes(values), "f");
  // Fields outside a type's layout do not survive the round trip: the plate's 99 and the grating's
  // camber of 4 both come back as 0.
  EXPECT_EQ(back.Plates[0].descrip3, 0);
  EXPECT_EQ(back.Plates[0].camber, 5);
  EXPECT_EQ(back.Plates[0].grade_suffix, "Gr50");
  EXPECT_EQ(back.Plates[1].descrip3, 17);
  EXPECT_EQ(back.Plates[1].camber, 0);
  EXPECT_TRUE(back.Plates[0].flip_indicator);
  EXPECT_EQ(back.AbsoluteLongestStock, 7680);
}

TEST(PlateNestingValuesFile, AnEmptyListIsThreeWords) {
  TPlateNestingValues values;
  values.AbsoluteLongestStock = 100;
  values.PreferredLongestStock = 50;
  // The count of 0 is still written, and the limits follow it directly.
  EXPECT_EQ(Words(PlateNestingValuesBytes(values)), (std::vector<int>{0, 100, 50}));
}

TEST(PlateNestingValuesFile, CharacterCellsKeepWindows1252AndReadOtherWritersUnicode) {
  TPlateNestingValues values;
  values.Plates = {Plate(kTypePlate, 4, 100, 200)};
  // The escape ends before the x, which is no hex digit, so the suffix is two characters.
  values.Plates[0].grade_suffix = "\x80x";  // the euro sign
  std::string bytes = PlateNestingValuesBytes(values);
  EXPECT_EQ(ParsePlateNestingValues(bytes, "f").Plates[0].grade_suffix, "\x80x");
  // A writer that stored the character as Unicode U+20AC.
  const std::size_t cell = 2 * (1 + 7);
  // The suffix starts after the count and seven words of the plate, at byte 2 * 8 = 16. The low
  // byte goes first, so U+20AC is stored as AC 20.
  bytes[cell] = '\xAC';
  bytes[cell + 1] = '\x20';
  EXPECT_EQ(ParsePlateNestingValues(bytes, "f").Plates[0].grade_suffix, "\x80x");
  // U+2014, the em dash, is 0x97 in Windows-1252; a character it lacks is "?".
  bytes[cell + 2] = '\x14';
  // The second character is the next word, two bytes on; the first keeps the value set above.
  bytes[cell + 3] = '\x20';
  EXPECT_EQ(ParsePlateNestingValues(bytes, "f").Plates[0].grade_suffix, "\x80\x97");
  bytes[cell + 2] = '\x00';
  // This makes U+4E00, a character that Windows-1252 has no place for.
  bytes[cell + 3] = '\x4E';
  EXPECT_EQ(ParsePlateNestingValues(bytes, "f").Plates[0].grade_suffix, "\x80?");
  // Only 1 is true for the flip word.
  std::string flips = PlateNestingValuesBytes(values);
  // Word 22 is the last of the only plate, as word 0 holds the count. Its low byte is set to 2,
  // which a test for "not zero" would take as true.
  flips[2 * 22] = 2;
  EXPECT_FALSE(ParsePlateNestingValues(flips, "f").Plates[0].flip_indicator);
}

TEST(PlateNestingValuesFile, DamagedOrOversizedFilesAreRefused) {
  TPlateNestingValues values;
  values.Plates = {Plate(kTypePlate, 4, 100, 200)};
  const std::string bytes = PlateNestingValuesBytes(values);
  // One plate takes 1 + 22 + 2 = 25 words, or 50 bytes, so 30 bytes end inside the plate. The
  // message must carry the file name that was passed in.
  EXPECT_NE(test::MessageOf([&] {
              ParsePlateNestingValues(bytes.substr(0, 30), "/r/Nestvals.Plt");
            }).find("/r/Nestvals.Plt"),
            std::string::npos);
  // The count must lie between 0 and 5000. 5001 is the first value over the limit, stored as 89
  // 13, and -1 is stored as FF FF.
  for (int count : {5001, -1}) {
    std::string bad = bytes;
    bad[0] = static_cast<char>(count & 0xFF);
    bad[1] = static_cast<char>((count >> 8) & 0xFF);
    EXPECT_NE(test::MessageOf([&] { ParsePlateNestingValues(bad, "f"); }).find("stock plates"),
              std::string::npos);
  }
  values.Plates.assign(5001, Plate(kTypePlate, 4, 100, 200));
  // The writer keeps the same limit, so it cannot produce a file that the reader would refuse.
  EXPECT_NE(test::MessageOf([&] { PlateNestingValuesBytes(values); }).find("5000"), std::string::npos);
}

class PlateNestingValuesFiles : public ::testing::Test {
 protected:
  // The directory of folder 2 must be there before a job of that folder can be written.
  void SetUp() override { ForceDirectoriesWithRetries(GetFolderDirectory(root_.Path(), 2)); }
  std::string Root() const { return root_.Path(); }
  test::TempFolder root_;
};

TEST_F(PlateNestingValuesFiles, AJobWithoutItsFileReadsTheDefault) {
  TPlateNestingValues defaults;
  defaults.Plates = {Plate(kTypePlate, 4, 768, 1536, 9)};
  TPlateNestingValues own;
  own.Plates = {Plate(kTypeCheckeredPlate, 3, 960, 1920, 2)};
  // True writes job 1 and the defaults. Jobs 8 and 9 have no file of their own, so a read of
  // either has to fall back.
  WritePlateNestingValues(Root(), 2, 1, defaults, true);
  EXPECT_EQ(ReadPlateNestingValues(Root(), 2, 8), defaults);
  WritePlateNestingValues(Root(), 2, 8, own, false);
  // Once job 8 has its own file, that one wins.
  EXPECT_EQ(ReadPlateNestingValues(Root(), 2, 8), own);
  EXPECT_EQ(ReadPlateNestingValues(Root(), 2, 9), defaults);  // the default was not touched
}

TEST_F(PlateNestingValuesFiles, NoFileAtAllIsAnErrorNamingTheDefault) {
  // With neither file present the error names the default, the last place the read can turn to.
  EXPECT_NE(test::MessageOf([&] { ReadPlateNestingValues(Root(), 2, 8); }).find("Nestvals.Plt"),
            std::string::npos);
}

TEST_F(PlateNestingValuesFiles, AValueThatNoWordHoldsIsRefusedBeforeAnythingIsWritten) {
  TPlateNestingValues values;
  values.Plates = {Plate(kTypePlate, 4, 768, 1536)};
  WritePlateNestingValues(Root(), 2, 8, values, false);
  TPlateNestingValues tooLong = values;
  // A signed 16-bit word ends at 32767, so 40000 does not fit.
  tooLong.Plates[0].length = 40000;
  EXPECT_NE(test::MessageOf([&] { WritePlateNestingValues(Root(), 2, 8, tooLong, true); }).find("40000"),
            std::string::npos);
  // The refused write was to go to both files. The job still holds its old values and no default
  // has appeared, so the check came before the first of them was opened.
  EXPECT_EQ(ReadPlateNestingValues(Root(), 2, 8), values);
  EXPECT_FALSE(FileExists(DefaultPlateStockFileName(Root())).Present());
}

// A read tells every 20th plate and its end; a write the end of each file,
// counting the plates once for each file it writes.
TEST_F(PlateNestingValuesFiles, ReadsAndWritesTellHowFarTheyHaveCome) {
  TPlateNestingValues values;
  // 45 is not a multiple of 20, so the last report of a read stands apart from the regular ones.
  // The widths differ so that a mixed-up order would show.
  for (int i = 0; i < 45; ++i) values.Plates.push_back(Plate(kTypePlate, 4, 768 + i, 1536));
  using Steps = std::vector<std::pair<int, int>>;
  Steps steps;
  const TPlateValuesProgress record = [&](int done, int total) { steps.emplace_back(done, total); };
  WritePlateNestingValues(Root(), 2, 8, values, false, record);
  EXPECT_EQ(steps, (Steps{{0, 45}, {45, 45}}));
  steps.clear();
  WritePlateNestingValues(Root(), 2, 8, values, true, record);
  // Two files of 45 plates make a total of 90, and the first file's end is the halfway mark.
  EXPECT_EQ(steps, (Steps{{0, 90}, {45, 90}, {90, 90}}));
  steps.clear();
  EXPECT_EQ(ReadPlateNestingValues(Root(), 2, 8, record), values);
  // The closing report comes at 45, although the last full twenty ended at 40.
  EXPECT_EQ(steps, (Steps{{0, 45}, {20, 45}, {40, 45}, {45, 45}}));
}

TEST(StockPlates, SortByTheElevenKeys) {
  // Each pair: the first sorts before the second on one key, all earlier keys equal.
  auto base = [] { return Plate(kTypePlate, 8, 960, 1920); };
  std::vector<std::pair<StockPlateRecord, StockPlateRecord>> pairs;
  // Both records start equal and each change touches one field, so only that key can decide the
  // order.
  auto add = [&](auto change1, auto change2) {
    StockPlateRecord a = base(), b = base();
    change1(a);
    change2(b);
    pairs.emplace_back(a, b);
  };
  add([](auto& p) { p.mattype = 10; }, [](auto& p) { p.mattype = 11; });
  // The keys run in different directions: type and grade prefix go upward, while thickness, grade,
  // camber, width, length and kerf put the larger value first, and a flipped plate precedes one
  // that is not.
  add([](auto& p) { p.descrip1 = 12; }, [](auto& p) { p.descrip1 = 8; });
  add([](auto& p) { p.grade = 50; }, [](auto& p) { p.grade = 36; });
  add([](auto& p) { p.grade_prefix = 'A'; }, [](auto& p) { p.grade_prefix = 'B'; });
  // Gr2 goes before gr10, although a plain comparison of characters without regard to case would
  // put the 1 before the 2.
  add([](auto& p) { p.grade_suffix = "Gr2"; }, [](auto& p) { p.grade_suffix = "gr10"; });
  add([](auto& p) { p.camber = 9; }, [](auto& p) { p.camber = 1; });
  add([](auto& p) { p.descrip3 = 30; }, [](auto& p) { p.descrip3 = 20; });
  add([](auto& p) { p.descrip2 = 1536; }, [](auto& p) { p.descrip2 = 960; });
  add([](auto& p) { p.length = 3840; }, [](auto& p) { p.length = 1920; });
  add([](auto& p) { p.cut_or_kerf = 4; }, [](auto& p) { p.cut_or_kerf = 2; });
  add([](auto& p) { p.flip_indicator = true; }, [](auto& p) { p.flip_indicator = false; });
  ASSERT_EQ(pairs.size(), 11u);
  for (const auto& [a, b] : pairs) {
    // The pair goes in the wrong way round, so a sort that leaves the list alone fails.
    std::vector<StockPlateRecord> plates = {b, a};
    SortStockPlates(plates);
    // The firsts of neighbouring pairs lie two records apart, so half the distance is the pair's
    // index: 6 records give key 3, counting from 0. This needs the loop to bind by reference.
    EXPECT_TRUE(StockPlatesAreEqual(plates[0], a, false)) << "key " << (&a - &pairs[0].first) / 2;
  }
}

// Both orders are tried, because a sort that moved equal keys could still pass one of them by
// chance. Merging goes by equality, where case does count, so the two plates stay separate
// although they sort alike.
TEST(StockPlates, SuffixesThatDifferOnlyInCaseStayInPlaceButAreNotEqual) {
  StockPlateRecord lower = Plate(kTypePlate, 8, 960, 1920), upper = lower;
  lower.grade_suffix = "b";
  upper.grade_suffix = "B";
  std::vector<StockPlateRecord> plates = {lower, upper};
  SortStockPlates(plates);
  EXPECT_EQ(plates[0].grade_suffix, "b");
  plates = {upper, lower};
  SortStockPlates(plates);
  EXPECT_EQ(plates[0].grade_suffix, "B");
  EXPECT_FALSE(StockPlatesAreEqual(lower, upper, true));
  MergeEqualStockPlates(plates);
  EXPECT_EQ(plates.size(), 2u);
}

TEST(StockPlates, MergeCapsAQuantityAt32767) {
  const StockPlateRecord p = Plate(kTypePlate, 8, 960, 1920);
  // Equal neighbours are added up until one is full, and the rest starts the next plate: 20000 +
  // 20000 = 40000 becomes 32767 and 7233. A sum of exactly 32767 still fits in one, so 30000 +
  // 2767 merge and the 5 stands alone.
  const struct {
    std::vector<int> quantities;
    std::vector<int> merged;
  } rows[] = {
      {{20000, 20000}, {32767, 7233}},
      {{1, 1, 1}, {3}},
      {{32767, 32767}, {32767, 32767}},
      {{30000, 2767, 5}, {32767, 5}},
  };
  for (const auto& r : rows) {
    std::vector<StockPlateRecord> plates;
    for (int q : r.quantities) {
      plates.push_back(p);
      plates.back().quantity = q;
    }
    MergeEqualStockPlates(plates);
    std::vector<int> merged;
    for (const auto& m : plates) merged.push_back(m.quantity);
    EXPECT_EQ(merged, r.merged);
  }
  StockPlateRecord other = p;
  other.cut_or_kerf = 2;
  // The outer two are equal but the middle one differs in its kerf, so nothing merges. A caller
  // that wants all equal plates joined has to sort first.
  std::vector<StockPlateRecord> plates = {p, other, p};
  MergeEqualStockPlates(plates);
  EXPECT_EQ(plates.size(), 3u);  // only neighbours merge
}

TEST(StockPlates, NewPlateAndMaterialLine) {
  TDefaultGradePrefixList prefixes;
  TDefaultGradeList grades;
  TDefaultGradeSuffixList suffixes;
  prefixes.fill(' ');
  grades.fill(0);
  // Only this type's entries are filled, so a grade of 572 in the result can only have been looked
  // up by the plate's type.
  prefixes[kTypeCheckeredPlate] = 'A';
  grades[kTypeCheckeredPlate] = 572;
  suffixes[kTypeCheckeredPlate] = "Gr50";
  StockPlateRecord plate = Plate(kTypePlate, 8, 1, 2, 7);
  // The type must be set before the call, which picks the grades by it. The other fields start
  // with values so that the reset can be seen.
  plate.mattype = kTypeCheckeredPlate;
  NewStockPlateWithDefaultGrades(plate, prefixes, grades, suffixes);
  EXPECT_EQ(plate.quantity, 1);
  // One sum stands for four resets, which is enough here because the starting values were all zero
  // or above.
  EXPECT_EQ(plate.descrip1 + plate.descrip2 + plate.length + plate.cut_or_kerf, 0);
  EXPECT_EQ(plate.grade, 572);
  EXPECT_EQ(plate.grade_suffix, "Gr50");

  plate.quantity = 4;
  plate.descrip1 = 6;
  plate.descrip2 = 960;
  plate.length = 1920;
  plate.camber = 3;
  plate.cut_or_kerf = 2;
  TMaterialItem item;
  // The plate still has the default grades of its type at this point; only sizes, quantity, camber
  // and kerf were changed since.
  StockPlateToMaterialItem(plate, prefixes, grades, suffixes, item);
  EXPECT_EQ(item.MaterialType, kTypeCheckeredPlate);
  EXPECT_EQ(item.Quantity, 4);
  EXPECT_EQ(item.Desc1, 6);
  EXPECT_EQ(item.Desc2, 960);
  EXPECT_EQ(item.ItemLength, 1920);
  EXPECT_EQ(item.GradePrefix, 'A');
  EXPECT_EQ(item.Camber, 3);
}

}  // namespace
}  // namespace kv
