// The item record's bytes: golden records worked out by hand from the layout,
// the record length of every type, the documented losses, refused values and
// damaged input.
#include "store/item_record_codec.h"

#include <gtest/gtest.h>

#include <string>

#include "material_item_printer.h"
#include "shared/kv_error.h"

namespace kv {
namespace {

// "14 64 42" -> bytes; "20*12" repeats a byte.
std::string Bytes(std::string_view hex) {
  // Pairs of hex digits become bytes, and blanks are skipped between them. A count after `*` is
  // decimal while the byte before it is hex, so "20*12" gives twelve bytes of 0x20.
  std::string out;
  std::size_t i = 0;
  while (i < hex.size()) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    const int byte = std::stoi(std::string(hex.substr(i, 2)), nullptr, 16);
    i += 2;
    int times = 1;
    if (i < hex.size() && hex[i] == '*') {
      std::size_t used = 0;
      // `stoi` stops at the first character that is not a digit and puts the number of digits it
      // took in `used`. For "20*12 00", `i` stands at the star, `used` becomes 2, and the step of
      // 1 + 2 lands on the blank after the count.
      times = std::stoi(std::string(hex.substr(i + 1)), &used);
      i += 1 + used;
    }
    out.append(times, static_cast<char>(byte));
  }
  return out;
}

// Takes the item by value because the encoder pads its `Sequence` in place; the caller's line
// stays as it was and can be compared or encoded again.
std::string Encode(int type, TMaterialItem item) {
  std::string bytes;
  EncodeMaterialItemRecord(type, item, bytes);
  return bytes;
}

// Decodes into a default-built item, so the result is the fresh line that other decodes are
// compared with. The string must hold exactly one record: `pos` has to end at its last byte, so
// bytes left over fail the test as well.
TMaterialItem Decode(int type, const std::string& bytes, int& recordLength) {
  TMaterialItem item;
  std::size_t pos = 0;
  EXPECT_EQ(DecodeMaterialItemRecord(bytes, pos, type, item, recordLength), ItemRecordDecodeResult::Ok);
  EXPECT_EQ(pos, bytes.size());
  return item;
}

// The plain line many tests start from and then change. It has no mill mark, suffix or remarks,
// and its `Desc1` of 1200 needs two bytes, so it fits only types that store that size in two.
TMaterialItem WShapeLine() {
  TMaterialItem item;
  item.MaterialType = 1;
  item.PieceMark = "B1";
  item.Quantity = 3;
  item.Desc1 = 1200;
  item.Desc2 = 260;
  item.ItemLength = 3840;
  item.Sequence = "A";
  item.GradePrefix = 'A';
  item.Grade = 992;
  return item;
}

TMaterialItem GratingLine() {
  TMaterialItem item;
  item.MaterialType = 12;
  item.PieceMark = "G1";
  // Above 255, so the quantity takes two bytes, 01 2C, and the header has to say so.
  item.Quantity = 300;
  item.Desc1 = 19;
  item.Desc2 = 36;
  item.Desc3 = 5;
  item.ItemLength = 1152;
  item.MillMark = "H7";
  item.Sequence = "12";
  item.GradePrefix = 'A';
  item.Grade = 569;
  // One byte per letter, so the text counts as 5 in the header. The hex escape ends at the P,
  // which is no hex digit.
  item.Remarks = "\xC9POXY";  // ÉPOXY in Windows-1252
  item.WholePrice = 1234;
  item.DecimalPrice = 56;
  item.WholeShop = 2;
  item.DecimalShop = 50;
  return item;
}

// An angle: one-byte sizes, a third size, no camber, every text present.
TMaterialItem AngleLine() {
  TMaterialItem item;
  item.MaterialType = 14;
  item.PieceMark = "L7";
  item.Quantity = 4;
  item.Desc1 = 64;
  item.Desc2 = 48;
  item.Desc3 = 6;
  item.ItemLength = 3840;
  item.MillMark = "H1";
  item.Sequence = "S2";
  item.GradePrefix = 'A';
  item.Grade = 992;
  // Shorter than the 12 bytes kept for a suffix: the record fills the rest with nine blanks, which
  // decoding takes off again.
  item.GradeSuffix = "-50";
  item.Remarks = "R-L7";
  return item;
}

// With no texts and the largest quantity that fits one byte, this gives the shortest record there
// is: header 00 64 and 36 bytes in all.
TMaterialItem BoltLine() {
  TMaterialItem item;
  item.MaterialType = 22;
  item.Quantity = 255;
  item.Desc1 = 6;
  item.ItemLength = 48;
  item.GradePrefix = 'A';
  item.Grade = 325;
  return item;
}

// Every field at the largest value a W shape's record holds.
TMaterialItem WidestWShapeLine() {
  TMaterialItem item;
  item.MaterialType = 1;
  // 19 characters, the longest piece mark the record takes. The other texts are at their limits
  // too: 8 for the mill mark, 4 for the sequence, 12 for the suffix and 30 for the remarks.
  item.PieceMark = "ABCDEFGHIJKLMNOPQRS";
  item.Quantity = 65535;
  item.Desc1 = 65535;
  item.Desc2 = 65534;
  item.ItemLength = 65533;
  item.MillMark = "MILL1234";
  item.Sequence = "SEQ9";
  item.GradePrefix = '^';
  item.Grade = 65535;
  item.GradeSuffix = "123456789012";
  item.Camber = 255;
  item.Remarks = "RRRRRRRRRRRRRRRRRRRRRRRRRRRRRR";
  item.WholePrice = 65535;
  item.DecimalPrice = 255;
  // The hour fields count down from 254 to 247, so two of them written or read in each other's
  // place would change the bytes.
  item.WholeShop = 254;
  item.DecimalShop = 253;
  item.WholeField = 252;
  item.DecimalField = 251;
  item.WholeEquipment = 250;
  item.DecimalEquipment = 249;
  item.WholeCrane = 248;
  item.DecimalCrane = 247;
  return item;
}

// One line and the exact bytes it must become; the name only labels a failure.
struct Golden {
  const char* name;
  TMaterialItem item;
  std::string bytes;
};

// Numbers stand high byte first: 1200 is 04 B0. The order is header, piece mark, quantity, the
// sizes the type stores, length, mill mark, sequence (4), grade prefix, grade, suffix (12), camber
// where stored, remarks, price (2 + 1) and four pairs of hours.
std::vector<Golden> GoldenRecords() {
  // The first header byte is ten times the piece mark's length plus the mill mark's; the second is
  // 100 or 200, for a quantity of one or two bytes, plus the length of the remarks. The grating
  // has texts of 2, 2 and 5 and a quantity of 300: 22 and 205, or 16 CD.
  return {
      {"W shape", WShapeLine(),
       Bytes("14 64 42 31 03 04 B0 01 04 0F 00 41 20 20 20 41 03 E0 20*12 00 00 00 00*9")},
      {"bar grating", GratingLine(),
       Bytes("16 CD 47 31 01 2C 00 13 00 24 05 04 80 48 37 31 32 20 20 41 02 39 20*12 "
             "C9 50 4F 58 59 04 D2 38 02 32 00*6")},
      {"angle", AngleLine(),
       Bytes("16 68 4C 37 04 40 30 06 0F 00 48 31 53 32 20 20 41 03 E0 2D 35 30 20*9 52 2D 4C 37 00*11")},
      {"bolt", BoltLine(), Bytes("00 64 FF 06 00 30 20 20 20 20 41 01 45 20*12 00*11")},
      {"widest W shape", WidestWShapeLine(),
       Bytes("C6 E6 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 FF FF FF FF FF FE FF FD "
             "4D 49 4C 4C 31 32 33 34 53 45 51 39 5E FF FF 31 32 33 34 35 36 37 38 39 30 31 32 FF "
             "52*30 FF FF FF FE FD FC FB FA F9 F8 F7")},
  };
}

TEST(ItemRecordCodec, GoldenRecordsAreWrittenAndReadByteForByte) {
  for (const auto& golden : GoldenRecords()) {
    SCOPED_TRACE(golden.name);
    // A copy, because encoding pads the sequence of the item it is given.
    TMaterialItem item = golden.item;
    // Text already in the buffer must survive: the encoder appends and does not start the string
    // over.
    std::string bytes = "prefix";
    EncodeMaterialItemRecord(item.MaterialType, item, bytes);
    EXPECT_EQ(bytes, "prefix" + golden.bytes);

    int recordLength = -1;
    TMaterialItem back = Decode(golden.item.MaterialType, golden.bytes, recordLength);
    EXPECT_EQ(recordLength, static_cast<int>(golden.bytes.size()));
    TMaterialItem expected = golden.item;  // the sequence comes back trimmed
    EXPECT_EQ(back, expected);
  }
  // Checks the hand-written hex itself, so a byte missed or doubled there is noticed. The W shape
  // has 35 fixed bytes, 4 for its type, 1 for the quantity and 2 for the mark: 42.
  EXPECT_EQ(GoldenRecords()[0].bytes.size(), 42u);
  EXPECT_EQ(GoldenRecords()[1].bytes.size(), 50u);
  EXPECT_EQ(GoldenRecords()[2].bytes.size(), 46u);
  EXPECT_EQ(GoldenRecords()[3].bytes.size(), 36u);
  EXPECT_EQ(GoldenRecords()[4].bytes.size(), 98u);
}

TEST(ItemRecordCodec, QuantityWidthSwitchesAt256) {
  TMaterialItem item = WShapeLine();
  item.Remarks = "ABC";
  item.Quantity = 255;
  std::string one = Encode(1, item);
  // 100 for a one-byte quantity plus 3 for "ABC". The cast matters for the 203 below, which would
  // compare as a negative number where `char` is signed.
  EXPECT_EQ(static_cast<unsigned char>(one[1]), 103);
  EXPECT_EQ(one.size(), 45u);
  // Offset 4 is the quantity: two header bytes and the two of "B1" come first.
  EXPECT_EQ(one.substr(4, 1), Bytes("FF"));

  item.Quantity = 256;
  std::string two = Encode(1, item);
  EXPECT_EQ(static_cast<unsigned char>(two[1]), 203);
  EXPECT_EQ(two.size(), 46u);
  EXPECT_EQ(two.substr(4, 2), Bytes("01 00"));

  int length = 0;
  EXPECT_EQ(Decode(1, one, length).Quantity, 255);
  EXPECT_EQ(Decode(1, two, length).Quantity, 256);
}

TEST(ItemRecordCodec, EveryTypeAndQuantityWidthReportsTheBytesItTakes) {
  // Bytes a type needs beyond the 35 shared by all, which count one byte for `Desc1`. A W shape
  // needs 4: a second byte for `Desc1`, two for `Desc2` and one for the camber. Index 0 is only
  // filler, as types start at 1.
  const int expectedExtra[25] = {0, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 3, 4, 2, 2, 4, 4, 3, 3, 2, 0, 0, 0, 1, 1};
  for (int type = 1; type <= 24; ++type) {
    EXPECT_EQ(ItemRecordExtraBytes(type), expectedExtra[type]) << type;
    for (int quantity : {7, 4000}) {
      SCOPED_TRACE("type " + std::to_string(type) + " quantity " + std::to_string(quantity));
      TMaterialItem item;
      item.MaterialType = type;
      item.PieceMark = "PM" + std::to_string(type);
      item.MillMark = "M";
      item.Remarks = "remark";
      item.Quantity = quantity;
      // Fits one byte, so the types that store `Desc1` that narrowly accept it as well.
      item.Desc1 = 200;
      item.ItemLength = 100;
      // Two records back to back: the first's reported length must land on the second.
      std::string bytes = Encode(type, item);
      const std::size_t firstSize = bytes.size();
      item.PieceMark = "NEXT";
      bytes += Encode(type, item);

      const int width = quantity < 256 ? 1 : 2;
      // The terms are the fixed part, the piece mark "PM" with the type's digits, the quantity,
      // the type's extra bytes, the mill mark and the remarks. Type 12 with quantity 4000 gives 35
      // + 4 + 2 + 4 + 1 + 6 = 52.
      const int expectedLength =
          35 + (2 + static_cast<int>(std::to_string(type).size())) + width + expectedExtra[type] + 1 + 6;
      EXPECT_EQ(static_cast<int>(firstSize), expectedLength);

      std::size_t pos = 0;
      TMaterialItem first;
      int length = 0;
      // Stops the test on failure, since the second record can only be read from the place where
      // this decode leaves `pos`.
      ASSERT_EQ(DecodeMaterialItemRecord(bytes, pos, type, first, length), ItemRecordDecodeResult::Ok);
      EXPECT_EQ(length, expectedLength);
      EXPECT_EQ(pos, firstSize);

      // Skipping by the header alone lands on the same place.
      ItemRecordHeader header;
      // Two bytes and the type are enough to find the next record, without decoding any field.
      ASSERT_TRUE(DecodeItemRecordHeaderBytes(bytes[0], bytes[1], header));
      EXPECT_EQ(ItemRecordLength(type, header), expectedLength);

      TMaterialItem second;
      ASSERT_EQ(DecodeMaterialItemRecord(bytes, pos, type, second, length), ItemRecordDecodeResult::Ok);
      EXPECT_EQ(second.PieceMark, "NEXT");
      EXPECT_EQ(second.Quantity, quantity);
      EXPECT_EQ(pos, bytes.size());
    }
  }
  // Numbers just outside the types 1 to 24 are answered with 0.
  EXPECT_EQ(ItemRecordExtraBytes(0), 0);
  EXPECT_EQ(ItemRecordExtraBytes(25), 0);
}

// A reader decodes into lines it already holds (a job opened again): every
// field must come from the record, none from the line decoded over.
TEST(ItemRecordCodec, DecodingOverAnotherLineLeavesNothingOfIt) {
  TMaterialItem stale;
  stale.MaterialType = 99;
  stale.PieceMark = "OLD-MARK-LONGER-THAN";
  stale.Quantity = stale.Desc1 = stale.Desc2 = stale.Desc3 = stale.ItemLength = 777;
  stale.GradePrefix = 'Z';
  stale.Grade = stale.Camber = 777;
  stale.GradeSuffix = "OLDSUFFIX";
  stale.MillMark = "OLDMILL";
  stale.Remarks = "OLD REMARKS THAT RUN LONG";
  stale.Sequence = "OLD";
  stale.WholePrice = stale.DecimalPrice = stale.WholeShop = stale.DecimalShop = stale.WholeField =
      stale.DecimalField = stale.WholeEquipment = stale.DecimalEquipment = stale.WholeCrane =
          stale.DecimalCrane = 77;
  for (int type = 1; type <= kMaterialTypeCount; ++type) {
    SCOPED_TRACE(type);
    TMaterialItem line;
    line.MaterialType = type;
    line.Quantity = 2;
    line.Desc1 = 5;
    line.ItemLength = 100;
    const std::string bytes = Encode(type, line);
    int length = 0;
    // Compared with a fresh decode, so a field the type does not store must come out as the same 0
    // and not keep the stale 777.
    const TMaterialItem fresh = Decode(type, bytes, length);
    TMaterialItem over = stale;
    std::size_t pos = 0;
    ASSERT_EQ(DecodeMaterialItemRecord(bytes, pos, type, over, length), ItemRecordDecodeResult::Ok);
    EXPECT_EQ(over, fresh);
  }
}

// Texts decoded over an earlier line's texts, longer or shorter than they,
// come out as a fresh decode gives them.
TEST(ItemRecordCodec, DecodingOverLongerAndShorterTextsGivesTheFreshLine) {
  TMaterialItem shortTexts = WShapeLine();
  shortTexts.PieceMark = "B7";
  shortTexts.MillMark = "H";
  shortTexts.Remarks = "SHOP";
  shortTexts.Sequence = "2";
  shortTexts.GradeSuffix = "-50";
  // The order makes the texts shrink, then vanish (the plain W shape has no mill mark, suffix or
  // remarks), then grow to full length again.
  const TMaterialItem lines[] = {WidestWShapeLine(), shortTexts, WShapeLine(), WidestWShapeLine()};
  // Declared outside the loop so that each decode lands on the line left by the one before.
  TMaterialItem reused;
  for (const TMaterialItem& line : lines) {
    const std::string bytes = Encode(1, line);
    int length = 0;
    std::size_t pos = 0;
    ASSERT_EQ(DecodeMaterialItemRecord(bytes, pos, 1, reused, length), ItemRecordDecodeResult::Ok);
    EXPECT_EQ(reused, Decode(1, bytes, length)) << line.PieceMark;
  }
}

TEST(ItemRecordCodec, EmptyTextsGiveTheTypesShortestRecord) {
  for (int type = 1; type <= 24; ++type) {
    TMaterialItem item;
    item.Quantity = 1;
    const std::string bytes = Encode(type, item);
    // 35 fixed bytes and one for the quantity. Sequence and suffix take their 16 bytes even when
    // empty, and the extra bytes run from 0 to 4, hence the bounds of 36 and 40.
    EXPECT_EQ(bytes.size(), 36u + ItemRecordExtraBytes(type)) << type;
    EXPECT_GE(bytes.size(), 36u);
    EXPECT_LE(bytes.size(), 40u);
  }
}

TEST(ItemRecordCodec, DocumentedLossesOnTheWayThroughTheRecord) {
  TMaterialItem item = WShapeLine();
  // Sequence and suffix have fixed widths and are cut to 4 and 12 characters without an error,
  // unlike the piece mark, mill mark and remarks, which are refused when too long.
  item.Sequence = "ABCDEF";
  item.GradeSuffix = "ABCDEFGHIJKLM";
  std::string bytes = Encode(1, item);
  int length = 0;
  TMaterialItem back = Decode(1, bytes, length);
  EXPECT_EQ(back.Sequence, "ABCD");
  EXPECT_EQ(back.GradeSuffix, "ABCDEFGHIJKL");

  // The writer pads the sequence in memory too.
  TMaterialItem padded = WShapeLine();
  // Needed because the encoder appends; the earlier record would otherwise stay in front.
  bytes.clear();
  EncodeMaterialItemRecord(1, padded, bytes);
  EXPECT_EQ(padded.Sequence, "A   ");

  // Fields a type does not store read back as 0.
  struct Row {
    int type;
    bool keepsDesc2, keepsDesc3, keepsCamber;
  } rows[] = {{1, true, false, true},   {10, true, false, true},   {12, true, true, false},
              {13, true, false, false}, {14, true, true, false},   {16, true, true, false},
              {19, true, false, false}, {20, false, false, false}, {23, false, false, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.type);
    TMaterialItem line;
    line.Quantity = 1;
    // The four values differ, so one read from another's place shows, and all fit one byte, so no
    // type here refuses them.
    line.Desc1 = 9;
    line.Desc2 = 11;
    line.Desc3 = 12;
    line.Camber = 13;
    TMaterialItem read = Decode(r.type, Encode(r.type, line), length);
    EXPECT_EQ(read.Desc1, 9);
    EXPECT_EQ(read.Desc2, r.keepsDesc2 ? 11 : 0);
    EXPECT_EQ(read.Desc3, r.keepsDesc3 ? 12 : 0);
    EXPECT_EQ(read.Camber, r.keepsCamber ? 13 : 0);
  }

  // Sequence and suffix lose the blanks and control characters at their ends.
  TMaterialItem blanks = WShapeLine();
  blanks.Sequence = " 7\t";
  // Only the end of a suffix is trimmed: its leading blank comes back, while the sequence above
  // loses both ends.
  blanks.GradeSuffix = " MOD  ";
  TMaterialItem read = Decode(1, Encode(1, blanks), length);
  EXPECT_EQ(read.Sequence, "7");
  EXPECT_EQ(read.GradeSuffix, " MOD");
}

TEST(ItemRecordCodec, FreeTextsKeepEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  // Steps of 19 take the piece mark through all 256 byte values in 14 pieces, the last of 9 bytes.
  // Zeros and blanks survive because the header holds the lengths of these texts, so nothing is
  // padded or trimmed.
  for (std::size_t start = 0; start < all.size(); start += 19) {
    TMaterialItem item = WShapeLine();
    item.PieceMark = all.substr(start, 19);
    // The remainder is at most 247, so 8 bytes are always there to take; for the remarks it is at
    // most 225, which leaves 30.
    item.MillMark = all.substr((start + 100) % 248, 8);
    item.Remarks = all.substr((start * 7) % 226, 30);
    int length = 0;
    TMaterialItem back = Decode(1, Encode(1, item), length);
    EXPECT_EQ(back.PieceMark, item.PieceMark);
    EXPECT_EQ(back.MillMark, item.MillMark);
    EXPECT_EQ(back.Remarks, item.Remarks);
  }
}

TEST(ItemRecordCodec, ValuesTheRecordCannotHoldAreRefused) {
  struct Row {
    const char* what;
    int type;
    void (*change)(TMaterialItem&);
  } rows[] = {
      {"quantity above 65535", 1, [](TMaterialItem& i) { i.Quantity = 65536; }},
      {"negative quantity", 1, [](TMaterialItem& i) { i.Quantity = -1; }},
      {"two-byte Desc1", 1, [](TMaterialItem& i) { i.Desc1 = 65536; }},
      {"one-byte Desc1 of a plate", 10, [](TMaterialItem& i) { i.Desc1 = 256; }},
      {"one-byte Desc2 of a bar", 13, [](TMaterialItem& i) { i.Desc2 = 256; }},
      {"Desc3 of an angle", 14, [](TMaterialItem& i) { i.Desc3 = 300; }},
      {"length", 1, [](TMaterialItem& i) { i.ItemLength = 70000; }},
      {"negative length", 1, [](TMaterialItem& i) { i.ItemLength = -5; }},
      {"grade", 1, [](TMaterialItem& i) { i.Grade = 65536; }},
      {"camber", 1, [](TMaterialItem& i) { i.Camber = 256; }},
      {"misc price unit", 23, [](TMaterialItem& i) { i.Camber = -1; }},
      {"whole price", 1, [](TMaterialItem& i) { i.WholePrice = 65536; }},
      {"whole shop hours", 1, [](TMaterialItem& i) { i.WholeShop = 256; }},
      {"crane hundredths", 1, [](TMaterialItem& i) { i.DecimalCrane = 256; }},
      {"piece mark of 20", 1, [](TMaterialItem& i) { i.PieceMark = std::string(20, 'P'); }},
      {"mill mark of 9", 1, [](TMaterialItem& i) { i.MillMark = std::string(9, 'M'); }},
      {"remarks of 31", 1, [](TMaterialItem& i) { i.Remarks = std::string(31, 'R'); }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    TMaterialItem item = WShapeLine();
    r.change(item);
    // A refused item must leave the buffer untouched, so a caller that collects records in one
    // string does not end up with part of one.
    std::string bytes = "kept";
    EXPECT_THROW(EncodeMaterialItemRecord(r.type, item, bytes), KvError);
    EXPECT_EQ(bytes, "kept");
    EXPECT_FALSE(ItemRecordRangeProblem(r.type, item).empty());
  }

  // Values in fields the type does not store are dropped, not refused.
  TMaterialItem rod = WShapeLine();
  rod.Desc2 = 999999;
  rod.Camber = -7;
  // The W shape's 1200 would be refused here, as type 20 has one byte for `Desc1`; what remains
  // out of range is only in fields it does not store.
  rod.Desc1 = 200;
  EXPECT_NO_THROW(Encode(20, rod));

  std::string bytes;
  TMaterialItem any = WShapeLine();
  EXPECT_THROW(EncodeMaterialItemRecord(0, any, bytes), KvError);
  EXPECT_THROW(EncodeMaterialItemRecord(25, any, bytes), KvError);
}

TEST(ItemRecordCodec, ARecordCutAnywhereIsTruncatedAndKeepsWhatItCan) {
  const std::string whole = Encode(12, GratingLine());
  // Stops one short of the full 50 bytes, so at least one byte is missing at each cut.
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    TMaterialItem item;
    item.PieceMark = "STALE";
    int length = -1;
    std::size_t pos = 0;
    EXPECT_EQ(DecodeMaterialItemRecord(whole.substr(0, cut), pos, 12, item, length),
              ItemRecordDecodeResult::Truncated);
    // The position stays at the record's start unless the whole record was read.
    EXPECT_EQ(pos, 0u);
    EXPECT_EQ(item.MaterialType, 12);
    // The length follows from the two header bytes alone, so it is known from a cut of 2 on;
    // before that the caller's -1 stays.
    EXPECT_EQ(length, cut < 2 ? -1 : 50);
    // The mark ends after two header bytes and its own two. With fewer it comes back empty.
    EXPECT_EQ(item.PieceMark, cut >= 4 ? "G1" : "");  // never the caller's old mark
  }
}

TEST(ItemRecordCodec, HeadersNoRecordCanHaveAreDamaged) {
  struct Row {
    // Lengths over the limits: 200 and 250 mean piece marks of 20 and 25, 199 a mill mark of 9,
    // and 131 remarks of 31. The 10 and the 100 are valid by themselves, so in those rows just one
    // byte is wrong.
    unsigned char byte1, byte2;
  } rows[] = {{200, 100}, {250, 100}, {19 * 10 + 9, 100}, {10, 131}, {10, 199}, {255, 255}};
  for (const auto& r : rows) {
    std::string bytes = Encode(1, WShapeLine());
    bytes[0] = static_cast<char>(r.byte1);
    bytes[1] = static_cast<char>(r.byte2);
    // More bytes than the longest record, 98, so the answer cannot be that the record was cut
    // short.
    bytes += std::string(200, 'x');
    TMaterialItem item;
    std::size_t pos = 0;
    int length = 0;
    EXPECT_EQ(DecodeMaterialItemRecord(bytes, pos, 1, item, length), ItemRecordDecodeResult::Damaged)
        << int(r.byte1) << " " << int(r.byte2);
    EXPECT_EQ(pos, 0u);
    EXPECT_TRUE(item.PieceMark.empty());
  }
}

TEST(ItemRecordCodec, PlaceholderLineAndItsMessage) {
  const TMaterialItem placeholder = DataReadErrorPlaceholder(1, "  B12  ");
  TMaterialItem expected;
  expected.MaterialType = 1;
  expected.PieceMark = "B12";
  expected.Quantity = 1;
  expected.Desc1 = expected.Desc2 = expected.Desc3 = 10;
  expected.ItemLength = 1;
  expected.Remarks = "*** DATA READ ERROR! ***";
  EXPECT_EQ(placeholder, expected);
  // Cut to 19, the longest mark the encoder accepts; a longer one would make the placeholder
  // itself impossible to save.
  EXPECT_EQ(DataReadErrorPlaceholder(3, std::string(25, 'Z')).PieceMark, std::string(19, 'Z'));

  EXPECT_EQ(ItemReadErrorMessage(1, " B12 "),
            "An error occurred while reading an item from an unsorted material file.\r\n\r\n"
            "The affected item is of this material type: W Shapes\r\n\r\n"
            "The item has this piece mark: B12\r\n\r\n"
            "Later, look for a special item remark of \"*** DATA READ ERROR! ***\", and delete that item.");
  // A mark of blanks trims to nothing, and the paragraph about the piece mark is left out.
  EXPECT_EQ(ItemReadErrorMessage(12, "   "),
            "An error occurred while reading an item from an unsorted material file.\r\n\r\n"
            "The affected item is of this material type: Bar Grating\r\n\r\n"
            "Later, look for a special item remark of \"*** DATA READ ERROR! ***\", and delete that item.");

  // The placeholder is a line like any other: written back, it reads back.
  const TMaterialItem grating = DataReadErrorPlaceholder(12, "G1");
  int length = 0;
  // Bar grating stores all three sizes, so each 10 comes back. A W shape's placeholder would not
  // compare equal, as its `Desc3` is not stored and reads back as 0.
  EXPECT_EQ(Decode(12, Encode(12, grating), length), grating);
}

}  // namespace
}  // namespace kv
