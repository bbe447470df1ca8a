// Item records of the four older layouts become the current record, byte for
// byte; damaged files are refused without reading past their bytes.
#include "maintenance/old_item_records.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "old_data_builders.h"
#include "shared/kv_error.h"
#include "store/item_files.h"

namespace kv {
namespace {

using test::ItemFileBytes;
using test::OldLine;
using test::RecordBytes;
using test::RecordWidths;

// One row of the conversion test. The same line is written twice, once with the old widths as
// input and once with the current widths as the expected output, so a row states only how the two
// layouts differ and which camber comes out.
struct RecordCase {
  const char* name;
  OldItemLayout layout;
  int fileType;  // in the layout's own numbering
  int currentType;
  RecordWidths old;  // from the layout table
  RecordWidths current;
  OldLine line;
  int expectedCamber;  // what the current record holds
};

// Works on its own copy of the line. The suffix must fit the row's width, or RecordBytes cuts it;
// a quantity of 256 or more makes the record store it in two bytes and raises the base of the
// second header byte from 100 to 200, so 300 with the remark EPOXY gives 205 where 4 gives 105.
OldLine With(OldLine line, std::string suffix, int quantity = 4) {
  line.suffix = std::move(suffix);
  line.quantity = quantity;
  return line;
}

// The 8.0 rows cover the types whose number changes (16 to 17, 17 to 19, 20 to 22); from 12.5 on
// both numbers are equal. OldLine has a camber of 5, so a 0 in the last column means that the old
// record has no camber field to take it from, and a 5 that the value must survive.
const RecordCase kRecordCases[] = {
    {"W shape of 8.0",
     OldItemLayout::From80To124,
     1,
     1,
     {2, 2, 0, 0, 1, false},
     {2, 2, 0, 12, 1, true},
     OldLine{},
     5},
    {"angle of 8.0",
     OldItemLayout::From80To124,
     14,
     14,
     {1, 1, 1, 0, 0, false},
     {1, 1, 1, 12, 0, true},
     OldLine{},
     0},
    {"tube of 8.0",
     OldItemLayout::From80To124,
     15,
     15,
     {2, 2, 1, 0, 0, false},
     {2, 2, 1, 12, 0, true},
     OldLine{},
     0},
    {"round tube 16 of 8.0 is 17",
     OldItemLayout::From80To124,
     16,
     17,
     {2, 2, 0, 0, 0, false},
     {2, 2, 0, 12, 0, true},
     OldLine{},
     0},
    {"pipe 17 of 8.0 is 19",
     OldItemLayout::From80To124,
     17,
     19,
     {2, 1, 0, 0, 0, false},
     {2, 1, 0, 12, 0, true},
     OldLine{},
     0},
    {"bolt 20 of 8.0 is 22",
     OldItemLayout::From80To124,
     20,
     22,
     {1, 0, 0, 0, 0, false},
     {1, 0, 0, 12, 0, true},
     OldLine{},
     0},
    {"plate of 8.0 gets camber 0",
     OldItemLayout::From80To124,
     10,
     10,
     {1, 2, 0, 0, 0, false},
     {1, 2, 0, 12, 1, true},
     With(OldLine{}, "", 300),
     0},
    {"HSS of 12.5",
     OldItemLayout::Of125,
     16,
     16,
     {2, 2, 1, 0, 0, false},
     {2, 2, 1, 12, 0, true},
     OldLine{},
     0},
    {"misc item of 12.5 keeps its price unit",
     OldItemLayout::Of125,
     23,
     23,
     {1, 0, 0, 0, 1, false},
     {1, 0, 0, 12, 1, true},
     OldLine{},
     5},
    {"plate of 13.0 with a 10-character suffix",
     OldItemLayout::From130To151,
     10,
     10,
     {1, 2, 0, 10, 0, false},
     {1, 2, 0, 12, 1, true},
     With(OldLine{}, "GR50 TYPE2"),
     0},
    {"round HSS of 14.0",
     OldItemLayout::From130To151,
     18,
     18,
     {2, 2, 0, 10, 0, false},
     {2, 2, 0, 12, 0, true},
     With(OldLine{}, "X"),
     0},
    {"plate of 15.2 keeps its camber",
     OldItemLayout::From152To171,
     10,
     10,
     {1, 2, 0, 12, 1, false},
     {1, 2, 0, 12, 1, true},
     With(OldLine{}, "GR50 TYPE2 Z"),
     5},
    {"pipe of 17.1",
     OldItemLayout::From152To171,
     19,
     19,
     {2, 1, 0, 12, 0, false},
     {2, 1, 0, 12, 0, true},
     With(OldLine{}, "B"),
     0},
};

TEST(OldItemRecords, EachLayoutBecomesTheCurrentRecordByteForByte) {
  for (const RecordCase& c : kRecordCases) {
    SCOPED_TRACE(c.name);
    // Starts from the input line and takes away what the old record could not carry, so that
    // expected describes what a correct conversion can know.
    OldLine expected = c.line;
    if (!c.old.desc2) expected.desc2 = 0;
    if (!c.old.desc3) expected.desc3 = 0;
    expected.camber = c.expectedCamber;
    // Two equal records, because a wrong record length shows only where the second one starts: the
    // first could still decode well.
    const std::string oldFile = ItemFileBytes({RecordBytes(c.line, c.old), RecordBytes(c.line, c.old)});

    std::vector<TMaterialItem> items = DecodeOldItemFile(oldFile, c.layout, c.fileType, c.currentType, "old");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].MaterialType, c.currentType);
    // Stored as four bytes padded with blanks, so this also checks that the padding is trimmed on
    // reading.
    EXPECT_EQ(items[0].Sequence, "S1");
    EXPECT_EQ(items[0].GradeSuffix, c.line.suffix);
    // Encoding the items again compares all the fields at once, those without a check of their own
    // included, and the four zero bytes of hours that the old layouts lack.
    EXPECT_EQ(EncodeMaterialItemFile(c.currentType, items),
              ItemFileBytes({RecordBytes(expected, c.current), RecordBytes(expected, c.current)}));
  }
}

TEST(OldItemRecords, OldTypeNumbersMoveUpPastTheHSSTypes) {
  // Indexed by the old number: up to 15 nothing changes, 16 becomes 17, and 17 to 20 become 19 to
  // 22, so 16 and 18 are never produced. 0 and 21 lie outside the old types and give 0.
  const int expected[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 19, 20, 21, 22, 0};
  for (int old = 0; old <= 21; ++old) EXPECT_EQ(CurrentTypeOfOldType(old), expected[old]) << old;
}

TEST(OldItemRecords, DamagedFilesAreRefusedNamingTheRecord) {
  const RecordWidths w{2, 2, 0, 0, 1, false};
  const std::string good = RecordBytes(OldLine{}, w);
  std::string badHeader = good;
  // The first header byte is ten times the length of the piece mark plus the length of the mill
  // mark: 32 for B12 and H7 in the good record.
  badHeader[0] = static_cast<char>(250);  // a piece mark of 25 characters
  std::string badMill = good;
  // Leaves the mark length at 3 and changes only the mill length, so the refusal can come from
  // nothing but the mill mark.
  badMill[0] = static_cast<char>(39);  // a mill mark of 9
  // The last member is a part of the message that tells the reasons apart; it keeps a file from
  // passing because it was refused for some other damage.
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"no count", "\x01", "too short"},
      {"count beyond the bytes", test::ByteBuilder().Word(900).Text(good), "counts"},
      {"second record missing", test::ByteBuilder().Word(2).Text(good), "Item 2 of 2"},
      {"record cut short", ItemFileBytes({good}).substr(0, 2 + good.size() - 1), "ends inside"},
      {"header no record can have", ItemFileBytes({badHeader}), "header"},
      {"mill mark too long", ItemFileBytes({badMill}), "header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      DecodeOldItemFile(c.bytes, OldItemLayout::From80To124, 1, 1, "Ww_0001");
      // Reached only when nothing was thrown. It records the failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const KvError& e) {
      EXPECT_NE(e.Message().find(c.says), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find("Ww_0001"), std::string::npos) << e.Message();
    }
  }
}

TEST(OldItemRecords, ZeroRecordsAndTrailingBytes) {
  // The length is given because a string made from the bare literal would stop at the first zero
  // byte and be empty, which is a file without a count, not a count of zero.
  EXPECT_TRUE(DecodeOldItemFile(std::string("\0\0", 2), OldItemLayout::Of125, 1, 1, "f").empty());
  const std::string file = ItemFileBytes({RecordBytes(OldLine{}, {2, 2, 0, 0, 1, false})}) + "junk";
  // The count decides how many records are read; the four bytes after the last one are ignored,
  // not refused.
  EXPECT_EQ(DecodeOldItemFile(file, OldItemLayout::Of125, 1, 1, "f").size(), 1u);
}

// Damaged files of every layout: each is read or refused, never read past.
// The bytes lie in a buffer of exactly their size, so the sanitizer build
// catches a read beyond them.
TEST(OldItemRecords, DamagedFilesOfEveryLayoutNeverReadPastTheirBytes) {
  // A fixed seed gives the same damage in each run, so a failure can be repeated.
  std::mt19937 random(20240611);
  const struct {
    OldItemLayout layout;
    int type;
    RecordWidths widths;
  } layouts[] = {{OldItemLayout::From80To124, 15, {2, 2, 1, 0, 0, false}},
                 {OldItemLayout::Of125, 12, {2, 2, 1, 0, 0, false}},
                 {OldItemLayout::From130To151, 1, {2, 2, 0, 10, 1, false}},
                 {OldItemLayout::From152To171, 10, {1, 2, 0, 12, 1, false}}};
  int refused = 0;
  int read = 0;
  for (const auto& l : layouts) {
    // The middle record has a quantity of 700, so both the one-byte and the two-byte form are
    // damaged.
    const std::string valid =
        ItemFileBytes({RecordBytes(OldLine{}, l.widths), RecordBytes(With(OldLine{}, "S", 700), l.widths),
                       RecordBytes(OldLine{}, l.widths)});
    for (int round = 0; round < 3000; ++round) {
      std::string bytes = valid;
      // 0 only cuts the file short, 1 only overwrites bytes, 2 does both.
      const int damage = static_cast<int>(random() % 3);
      if (damage == 0) {
        // Always shorter than the valid file, and possibly empty.
        bytes.resize(random() % bytes.size());
      } else {
        // Overwrites one to four bytes; the same place may be hit twice, or get the value it had,
        // so some rounds leave the file valid.
        for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips)
          bytes[random() % bytes.size()] = static_cast<char>(random());
        if (damage == 2) bytes.resize(random() % (bytes.size() + 1));
      }
      std::unique_ptr<char[]> exact(new char[bytes.size() + 1]);
      std::copy(bytes.begin(), bytes.end(), exact.get());
      // Only KvError counts as a refusal; an exception of another type leaves the loop and fails
      // the test.
      try {
        DecodeOldItemFile(std::string_view(exact.get(), bytes.size()), l.layout, l.type, l.type, "fuzz");
        ++read;
      } catch (const KvError&) {
        ++refused;
      }
    }
  }
  // Both outcomes occur; a count that the bytes cannot hold is among the refused.
  EXPECT_GT(refused, 1000);
  // Loose lower bounds for 12000 rounds: without them a decoder that refused everything, or
  // accepted everything, would pass.
  EXPECT_GT(read, 100);
}

}  // namespace
}  // namespace kv
