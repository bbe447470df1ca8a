/*
 * Checks the files of a length nest at the level of their bytes: the nest result, the work file of
 * stock patterns and the Stocks records. Sample bytes are built from 16-bit words, decoded,
 * compared field by field and encoded again, which must give the same bytes. Further tests feed
 * damaged bytes to the decoders and oversized values to the encoder, and both must throw KvError.
 */
#include "nesting/length_nest_files.h"

#include <gtest/gtest.h>

#include "shared/kv_error.h"
#include "store/job_paths.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// Writes each value as 16 bits, low byte first. A negative value becomes its two's complement:
// -3840 is F100 in hex and gives the bytes 00 F1.
std::string Words(std::initializer_list<int> words) {
  std::string bytes;
  for (int w : words) {
    const auto u = static_cast<std::uint16_t>(w);
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

// A W group cut from 20'-0 and 40'-0 (a 40'-0 stock holding 20'-0 and 19'-11
// with a 2-sixteenths kerf uses 7668 and drops 12), one item set aside, then
// a rod type with an all-non-nestable group.
const std::string kSampleResult = Words(
    {1, 1, 2, 4, 2,      0,  1, 2, 3840, 7680, 1, 1,    5,      -3840, 0, 2,  2, 7, 3, -7668, 12,    -31000,
     1, 9, 2, 2, -30000, 20, 0, 0, 0,    8,    1, 7680, -31000, 2,     1, 40, 2, 2, 3, 2,     -30000});

TEST(LengthNestFiles, ResultRoundTripsByteForByte) {
  const TLengthNestResultFile result = DecodeLengthNestResult(kSampleResult);
  ASSERT_EQ(result.Types.size(), 2u);
  const auto& group = result.Types[0].Groups.at(0);
  EXPECT_EQ(group.StockLengths, (std::vector<int>{3840, 7680}));
  ASSERT_EQ(group.Patterns.size(), 2u);
  EXPECT_EQ(group.Patterns[1].Source, kSourceInHouse);
  EXPECT_EQ(group.Patterns[1].ItemNumbers, (std::vector<int>{7, 3}));
  // 3840 and 3824 sixteenths plus two cuts of 2 make 7668, which leaves 12 of the 7680. The file
  // holds the used length negated; the decoder turns it positive.
  EXPECT_EQ(group.Patterns[1].UsedLength, 7668);
  EXPECT_EQ(group.Patterns[1].Drop, 12);
  EXPECT_EQ(group.NonNestable, (std::vector<TNonNestableEntry>{{9, 2, 2}}));
  EXPECT_TRUE(result.Types[0].NestCamberedItems);
  EXPECT_EQ(result.Types[1].SafetyBuffer, 8);
  EXPECT_EQ(result.Types[1].Groups.at(0).NonNestable.size(), 2u);
  EXPECT_EQ(EncodeLengthNestResult(result), kSampleResult);
}

TEST(LengthNestFiles, DamagedResultsAreRefusedWithAReason) {
  // The cut at 20 bytes keeps ten words and ends after the two stock lengths. Stock numbers count
  // from 1, so stock 2 does not exist where 3840 is the one length listed.
  const std::string cases[] = {
      kSampleResult.substr(0, kSampleResult.size() - 1),                            // odd length
      kSampleResult.substr(0, 20),                                                  // ends inside a group
      Words({1, 1, 2, 4, 2, 0, 1, 1, 3840, 2, 1, 5, -3840, 0, -31000, 0, -30000}),  // stock 2 of 1
      Words({1, 1, 2, 4, 2, 0, 1, 501}),                                            // too many stocks
      Words({1, 10, 0, 0, 0, 0}),                                                   // plate is not lineal
      Words({1, 1, 2, 4, 2, 0, 1, 1, 3840, -31000, 1001}),                          // too many set aside
      Words({1, 1, 2, 4, 2, 0, 1, 1, 3840, 1, 3, 5, -3840, 0, -31000, 0, -30000}),  // source 3
  };
  for (const auto& bytes : cases) EXPECT_THROW(DecodeLengthNestResult(bytes), KvError);
}

TEST(LengthNestFiles, WorkFileAndStocksRecordsRoundTrip) {
  std::vector<TLengthNestPattern> patterns{{1, 1, {4, 4, 2}, 7000, 680}, {2, 2, {1}, 3000, 0}};
  const std::string work = EncodeStockWorkFile(patterns);
  // The negated used length closes the list of item numbers, which has no count of its own: 4, 4,
  // 2 end at -7000, and the drop follows.
  EXPECT_EQ(work, Words({1, 1, 4, 4, 2, -7000, 680, 2, 2, 1, -3000, 0}));
  EXPECT_EQ(DecodeStockWorkFile(work, 2), patterns);
  // The same bytes are accepted with 2 and refused with 1, so the number passed has to fit the
  // contents.
  EXPECT_THROW(DecodeStockWorkFile(work, 1), KvError);

  TStocksRecord record{1, 7680, 1100, 140, 40000, 0, 'A', 572, "GR50\x80", 12};
  const std::string bytes = EncodeStocksRecords({record});
  ASSERT_EQ(bytes.size(), 42u);
  const auto back = DecodeStocksRecords(bytes);
  ASSERT_EQ(back.size(), 1u);
  // Read as a signed word, 40000 would come back as -25536.
  EXPECT_EQ(back[0].Desc2, 40000);  // size codes keep their 16 bits
  // The suffix fills 12 bytes: five characters, the byte 80 among them, and seven blanks. The
  // padded form is copied into the record below so that the comparison can be made on the whole
  // record.
  EXPECT_EQ(back[0].GradeSuffix, std::string("GR50\x80       "));
  record.GradeSuffix = back[0].GradeSuffix;
  EXPECT_EQ(back[0], record);
  EXPECT_EQ(EncodeStocksRecords(back), bytes);
}

TEST(LengthNestFiles, ValuesAWordCannotHoldAreRefused) {
  TLengthNestResultFile result;
  // As a signed word the item number 40000 would be -25536, and a negative word ends the item
  // list.
  result.Types.push_back({1, 0, 0, 0, 0, false, {{{3840}, {{1, 1, {40000}, 100, 3740}}, {}}}});
  EXPECT_THROW(EncodeLengthNestResult(result), KvError);
  // Makes the pattern valid again, so that the second refusal comes from the non-nestable entry
  // alone.
  result.Types[0].Groups[0].Patterns[0].ItemNumbers = {1};
  result.Types[0].Groups[0].NonNestable = {{2, 40000, 2}};
  EXPECT_THROW(EncodeLengthNestResult(result), KvError);
}

TEST(LengthNestFiles, NamesAndCrashSafeWrites) {
  EXPECT_EQ(StockTempFileName("/w", "1234", 7680), "/w/1234_7680");
  // A work folder given with a trailing slash still yields a single one.
  EXPECT_EQ(BuildStocksFileName("/w/", "1234", "_0012"), "/w/1234_Stocks._0012");
  test::TempFolder folder;
  EXPECT_EQ(ChooseNestingWorkFolder(folder.Path()), folder.Path());
  const TLengthNestResultFile result = DecodeLengthNestResult(kSampleResult);
  WriteLengthNestResultFile(folder / "Linnest_0012", result);
  EXPECT_EQ(test::ReadFileBytes(folder / "Linnest_0012"), kSampleResult);
}

}  // namespace
}  // namespace kv
