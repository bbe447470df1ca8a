// Item files on disk: whole files, single records, damaged and cut files,
// the field-by-field readers and writers, and the sorted twin.
#include "store/item_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "material_item_printer.h"
#include "platform/posix_io.h"
#include "shared/file_variable.h"
#include "shared/kv_error.h"
#include "shared/retrying_file_ops.h"
#include "store/item_record_codec.h"
#include "store/item_record_fields.h"
#include "store/job_paths.h"
#include "store/sorted_item_file.h"
#include "support/fake_sleeper.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

TMaterialItem Line(int type, const std::string& mark, int quantity) {
  TMaterialItem item;
  item.MaterialType = type;
  item.PieceMark = mark;
  item.Quantity = quantity;
  item.Desc1 = 120;
  item.Desc2 = 26;
  item.ItemLength = 3840;
  item.GradePrefix = 'A';
  item.Grade = 992;
  item.Remarks = "R-" + mark;
  return item;
}

std::vector<TMaterialItem> ThreeLines() { return {Line(1, "B1", 3), Line(1, "B2", 300), Line(1, "B3", 1)}; }

// Reading back gives what was written, sequence trimmed.
std::vector<TMaterialItem> AsRead(std::vector<TMaterialItem> items) {
  for (auto& item : items) item.Sequence = std::string(TrimItemRecordText(item.Sequence));
  return items;
}

class ItemFiles : public ::testing::Test {
 protected:
  std::string ItemFile(int type) const {
    posix::MakeDirectory(folder_.Path() + "/Data");
    posix::MakeDirectory(GetFolderDirectory(folder_.Path(), 7));
    return GetMaterialFilePath(type, folder_.Path(), 7, 12);
  }
  void WriteLines(const std::string& path, int type, std::vector<TMaterialItem> items) {
    test::WriteFileBytes(path, EncodeMaterialItemFile(type, items));
  }

  test::TempFolder folder_;
  test::FakeSleeper sleeper_;
};

TEST_F(ItemFiles, WholeFileRoundTripThroughFileVariables) {
  const std::string path = ItemFile(1);
  std::vector<TMaterialItem> lines = ThreeLines();
  {
    FileVariable file(FileKind::Untyped);
    AssignFile(file, path);
    RewriteWithRetries(file, 1);
    WriteMaterialItemFile(file, 1, lines);
    CloseFileWithRetries(file);
  }
  std::vector<TMaterialItem> again = ThreeLines();
  EXPECT_EQ(test::ReadFileBytes(path), EncodeMaterialItemFile(1, again));
  EXPECT_EQ(test::ReadFileBytes(path).substr(0, 2), std::string("\x00\x03", 2));
  EXPECT_EQ(lines[0].Sequence, "    ");  // padded in place by the writer

  const TMaterialItemFile contents = ReadMaterialItemFile(path, 1, false);
  EXPECT_EQ(contents.Count, 3);
  EXPECT_FALSE(contents.Damaged);
  EXPECT_EQ(contents.Items, AsRead(ThreeLines()));
  EXPECT_EQ(ReadMaterialFileItemCount(1, folder_.Path(), 7, 12), 3);
  EXPECT_EQ(sleeper_.Count(), 0);
}

TEST_F(ItemFiles, RecordByRecordAsTheListIsRebuilt) {
  const std::string path = ItemFile(12);
  FileVariable out(FileKind::Untyped);
  AssignFile(out, path);
  RewriteWithRetries(out, 1);
  WriteBigEndianWord(out, 2);
  TMaterialItem first = Line(12, "G1", 5);
  first.Desc3 = 4;
  TMaterialItem second = Line(12, "G2", 256);
  WriteMaterialItemRecord(out, 12, first);
  WriteMaterialItemRecord(out, 12, second);
  CloseFileWithRetries(out);

  FileVariable in(FileKind::Untyped);
  AssignFile(in, path);
  ResetWithRetries(in, 1);
  EXPECT_EQ(ReadBigEndianWord(in), 2);
  TMaterialItem item;
  int length = 0;
  ReadMaterialItemRecord(false, in, 12, item, length);
  EXPECT_EQ(item.PieceMark, "G1");
  EXPECT_EQ(item.Desc3, 4);
  EXPECT_EQ(length, 35 + 2 + 1 + 4 + 0 + 4);
  ReadMaterialItemRecord(false, in, 12, item, length);
  EXPECT_EQ(item.PieceMark, "G2");
  EXPECT_EQ(item.Quantity, 256);
  EXPECT_EQ(length, 35 + 2 + 2 + 4 + 0 + 4);
  EXPECT_TRUE(EndOfFile(in));
  CloseFileWithRetries(in);
}

// A file cut inside record 2 of 3: record 1, one placeholder, one message,
// nothing past the cut, and no pause of the retry layer.
TEST_F(ItemFiles, FileCutInsideTheSecondRecord) {
  const std::string path = ItemFile(1);
  WriteLines(path, 1, ThreeLines());
  const std::string whole = test::ReadFileBytes(path);
  const std::size_t firstEnd = 2 + 35 + 2 + 1 + 4 + 4;
  test::WriteFileBytes(path, whole.substr(0, firstEnd + 10));

  test::ScriptedUserMessages messages;
  messages.Answer(MessageButton::Ok);
  const TMaterialItemFile contents = ReadMaterialItemFile(path, 1, false);
  EXPECT_EQ(contents.Count, 3);
  EXPECT_TRUE(contents.Damaged);
  ASSERT_EQ(contents.Items.size(), 2u);
  EXPECT_EQ(contents.Items[0], AsRead(ThreeLines())[0]);
  EXPECT_EQ(contents.Items[1], DataReadErrorPlaceholder(1, "B2"));
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Error);
  EXPECT_EQ(messages.Shown()[0].text, ItemReadErrorMessage(1, "B2"));
  EXPECT_EQ(sleeper_.Count(), 0);

  // With reRaise the failure reaches the caller and nobody is told.
  messages.Clear();
  EXPECT_THROW(ReadMaterialItemFile(path, 1, true), KvInOutError);
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_EQ(sleeper_.Count(), 0);
}

TEST_F(ItemFiles, SingleRecordReaderOnACutFile) {
  const std::string path = ItemFile(1);
  WriteLines(path, 1, ThreeLines());
  const std::string whole = test::ReadFileBytes(path);
  const std::size_t firstEnd = 2 + 35 + 2 + 1 + 4 + 4;
  test::WriteFileBytes(path, whole.substr(0, firstEnd + 20));  // inside record 2

  test::ScriptedUserMessages messages;
  messages.Answer(MessageButton::Ok).Answer(MessageButton::Ok);
  FileVariable in(FileKind::Untyped);
  AssignFile(in, path);
  ResetWithRetries(in, 1);
  ReadBigEndianWord(in);
  TMaterialItem item;
  int length = 0;
  ReadMaterialItemRecord(false, in, 1, item, length);
  EXPECT_EQ(item.PieceMark, "B1");

  item.PieceMark = "STALE";
  ReadMaterialItemRecord(false, in, 1, item, length);
  EXPECT_EQ(item, DataReadErrorPlaceholder(1, "B2"));
  EXPECT_EQ(length, 35 + 2 + 2 + 4 + 4);

  // The third record is not decoded from the middle of the second.
  length = -1;
  ReadMaterialItemRecord(false, in, 1, item, length);
  EXPECT_EQ(item, DataReadErrorPlaceholder(1, ""));
  EXPECT_EQ(length, -1);  // its header could not be read
  ASSERT_EQ(messages.Shown().size(), 2u);
  EXPECT_EQ(messages.Shown()[1].text.find("piece mark"), std::string::npos);

  // With reRaise: the failure, no dialog, and what was read so far.
  messages.Clear();
  SeekWithRetries(in, 2);
  ReadMaterialItemRecord(true, in, 1, item, length);
  EXPECT_THROW(ReadMaterialItemRecord(true, in, 1, item, length), KvInOutError);
  EXPECT_EQ(item.PieceMark, "B2");
  EXPECT_TRUE(messages.Shown().empty());
  CloseFileWithRetries(in);
  EXPECT_EQ(sleeper_.Count(), 0);
}

TEST_F(ItemFiles, DamagedHeaderStopsTheFileWithoutReadingGarbage) {
  const std::string path = ItemFile(1);
  WriteLines(path, 1, ThreeLines());
  std::string bytes = test::ReadFileBytes(path);
  const std::size_t second = 2 + 35 + 2 + 1 + 4 + 4;
  bytes[second] = static_cast<char>(250);  // a piece mark of 25 characters
  test::WriteFileBytes(path, bytes);

  test::ScriptedUserMessages messages;
  messages.AnswerAllWithDefault();
  const TMaterialItemFile contents = ReadMaterialItemFile(path, 1, false);
  ASSERT_EQ(contents.Items.size(), 2u);
  EXPECT_EQ(contents.Items[1], DataReadErrorPlaceholder(1, ""));
  EXPECT_EQ(messages.Shown().size(), 1u);

  // The in-memory reader keeps handing out placeholders, quietly.
  MaterialItemFileReader reader(1);
  reader.LoadBytes(bytes, path);
  TMaterialItem item;
  int length = 0;
  EXPECT_TRUE(reader.ReadNext(false, item, length));
  EXPECT_FALSE(reader.ReadNext(false, item, length));
  EXPECT_FALSE(reader.ReadNext(false, item, length));
  EXPECT_EQ(item, DataReadErrorPlaceholder(1, ""));
  EXPECT_TRUE(reader.Failed());
  EXPECT_EQ(messages.Shown().size(), 2u);
  EXPECT_THROW(reader.ReadNext(true, item, length), KvInOutError);

  // The single-record reader with a header no record can have.
  FileVariable in(FileKind::Untyped);
  AssignFile(in, path);
  ResetWithRetries(in, 1);
  SeekWithRetries(in, second);
  EXPECT_THROW(ReadMaterialItemRecord(true, in, 1, item, length), KvInOutError);
  SeekWithRetries(in, second);
  ReadMaterialItemRecord(false, in, 1, item, length);
  EXPECT_EQ(item.Remarks, "*** DATA READ ERROR! ***");
  EXPECT_TRUE(EndOfFile(in));
  CloseFileWithRetries(in);
}

TEST_F(ItemFiles, ReadErrorOfTheSystemBecomesThePlaceholder) {
  const std::string path = ItemFile(10);
  WriteLines(path, 10, {Line(10, "P1", 1)});
  test::ScriptedUserMessages messages;
  messages.AnswerAllWithDefault();

  FileVariable in(FileKind::Untyped);
  AssignFile(in, path);
  ResetWithRetries(in, 1);
  ReadBigEndianWord(in);
  TMaterialItem item;
  int length = 0;
  {
    posix::FaultInjector faults;
    faults.Fail(posix::Call::Read, EIO, 1);
    EXPECT_THROW(ReadMaterialItemRecord(true, in, 10, item, length), KvInOutError);
  }
  SeekWithRetries(in, 2);
  {
    posix::FaultInjector faults;
    faults.Fail(posix::Call::Read, EIO, 1);
    ReadMaterialItemRecord(false, in, 10, item, length);
  }
  EXPECT_EQ(item, DataReadErrorPlaceholder(10, ""));
  EXPECT_EQ(messages.Shown().size(), 1u);
  CloseFileWithRetries(in);
}

TEST_F(ItemFiles, ShortAndMissingFiles) {
  const std::string path = ItemFile(22);
  // Every reader of the count refuses a file without one in the same words.
  const std::string damaged =
      "The following file is too short to hold its count of items and is damaged:\r\n" + path;
  for (const std::string& bytes : {std::string(), std::string(1, '\0')}) {
    SCOPED_TRACE(bytes.size());
    test::WriteFileBytes(path, bytes);
    const std::function<void()> readers[] = {
        [&] { ReadMaterialItemFile(path, 22, false); },
        [&] { ReadMaterialFileItemCount(22, folder_.Path(), 7, 12); },
        [&] { MaterialItemFileReader(22).LoadBytes(bytes, path); },
    };
    for (const auto& read : readers) {
      try {
        read();
        ADD_FAILURE() << "a file without its count was read";
      } catch (const KvInOutError& e) {
        EXPECT_EQ(e.Message(), damaged);
      }
    }
  }
  EXPECT_EQ(sleeper_.Count(), 0);

  test::WriteFileBytes(path, std::string(2, '\0'));
  EXPECT_EQ(ReadMaterialItemFile(path, 22, false).Items.size(), 0u);

  // A missing file is the file layer's open failure, after its retries.
  EXPECT_THROW(ReadMaterialFileItemCount(21, folder_.Path(), 7, 12), KvInOutError);
  EXPECT_GT(sleeper_.Count(), 0);
}

// A damaged count claims 65535 records: the reader takes memory for what the
// bytes can hold, not for the count (which it still reports).
TEST_F(ItemFiles, MemoryFollowsTheBytesNotTheStoredCount) {
  const std::string path = ItemFile(1);
  test::ScriptedUserMessages messages;
  messages.AnswerAllWithDefault();

  test::WriteFileBytes(path, "\xFF\xFF");
  TMaterialItemFile contents = ReadMaterialItemFile(path, 1, false);
  EXPECT_EQ(contents.Count, 65535);
  EXPECT_TRUE(contents.Damaged);
  ASSERT_EQ(contents.Items.size(), 1u);
  EXPECT_EQ(contents.Items[0], DataReadErrorPlaceholder(1, ""));
  EXPECT_LE(contents.Items.capacity(), 1u);

  std::vector<TMaterialItem> lines = ThreeLines();
  std::string bytes = EncodeMaterialItemFile(1, lines);
  bytes[0] = '\xFF';
  bytes[1] = '\xFF';
  test::WriteFileBytes(path, bytes);
  contents = ReadMaterialItemFile(path, 1, false);
  EXPECT_EQ(contents.Items.size(), 4u) << "three records and the placeholder for the missing fourth";
  EXPECT_LT(contents.Items.capacity(), 100u);
}

TEST_F(ItemFiles, TooManyLinesForOneFileAreRefused) {
  TMaterialItem bolt;
  bolt.Quantity = 1;
  std::vector<TMaterialItem> lines(65536, bolt);
  EXPECT_THROW(EncodeMaterialItemFile(22, lines), KvError);
  lines.pop_back();
  EXPECT_EQ(EncodeMaterialItemFile(22, lines).substr(0, 2), "\xFF\xFF");
}

// The field writers of the layout give the same bytes as the whole-record
// writer, and the field readers walk and skip them.
TEST_F(ItemFiles, FieldByFieldReadersAndWriters) {
  const std::string path = ItemFile(14);
  TMaterialItem angle = Line(14, "L7", 4);
  angle.Desc1 = 64;
  angle.Desc2 = 48;
  angle.Desc3 = 6;
  angle.MillMark = "H1";
  angle.Sequence = "S2";
  angle.GradeSuffix = "-50";
  {
    FileVariable out(FileKind::Untyped);
    AssignFile(out, path);
    RewriteWithRetries(out, 1);
    WriteBigEndianWord(out, 2);
    int mark, mill, remarks, width;
    WriteItemRecordHeader(out, angle.PieceMark, mark, angle.MillMark, mill, angle.Remarks, remarks,
                          angle.Quantity, width);
    EXPECT_EQ(mark, 2);
    EXPECT_EQ(mill, 2);
    EXPECT_EQ(remarks, 4);
    EXPECT_EQ(width, 1);
    WritePieceMarkChars(out, angle.PieceMark, mark);
    WriteByteValue(out, angle.Quantity);
    WriteByteValue(out, angle.Desc1);
    WriteByteValue(out, angle.Desc2);
    WriteByteValue(out, angle.Desc3);
    WriteBigEndianWord(out, angle.ItemLength);
    WriteMillMarkChars(out, angle.MillMark, mill);
    WriteSequenceChars(out, angle.Sequence);
    WriteCharByte(out, angle.GradePrefix);
    WriteBigEndianWord(out, angle.Grade);
    WriteGradeSuffixChars(out, angle.GradeSuffix);
    WriteRemarksChars(out, angle.Remarks, remarks);
    WriteBigEndianWord(out, 0);
    for (int i = 0; i < 9; ++i) WriteByteValue(out, 0);
    TMaterialItem second = Line(14, "L8", 1000);
    second.Desc1 = 10;
    second.Desc2 = 20;
    WriteMaterialItemRecord(out, 14, second);

    EXPECT_THROW(WriteByteValue(out, 256), KvError);
    EXPECT_THROW(WriteBigEndianWord(out, -1), KvError);
    EXPECT_THROW(WritePieceMarkChars(out, "AB", 3), KvError);
    CloseFileWithRetries(out);
  }
  std::string expectedFile("\x00\x02", 2);
  TMaterialItem copy = angle;
  EncodeMaterialItemRecord(14, copy, expectedFile);
  TMaterialItem second = Line(14, "L8", 1000);
  second.Desc1 = 10;
  second.Desc2 = 20;
  EncodeMaterialItemRecord(14, second, expectedFile);
  EXPECT_EQ(test::ReadFileBytes(path), expectedFile);

  FileVariable in(FileKind::Untyped);
  AssignFile(in, path);
  ResetWithRetries(in, 1);
  int count = 0;
  ReadBigEndianWordInto(in, count);
  EXPECT_EQ(count, 2);
  int mark, mill, remarks, width;
  DecodeItemRecordHeader(in, mark, mill, remarks, width);
  piece_mark_type markChars;
  ReadPieceMarkChars(in, markChars, mark);
  EXPECT_EQ(FixedCharsToString(markChars), "L7" + std::string(17, ' '));
  int quantity = 0, desc1 = 0;
  ReadByteIntoInteger(in, quantity);
  desc1 = ReadByteAsInteger(in);
  EXPECT_EQ(quantity, 4);
  EXPECT_EQ(desc1, 64);
  EXPECT_EQ(ReadByteAsInteger(in), 48);
  EXPECT_EQ(ReadByteAsInteger(in), 6);
  EXPECT_EQ(ReadBigEndianWord(in), 3840);
  std::string text;
  ReadMillMarkString(in, text, mill);
  EXPECT_EQ(text, "H1");
  ReadSequenceString(in, text);
  EXPECT_EQ(text, "S2");
  char prefix = 0;
  ReadByteIntoWord(in, prefix);
  EXPECT_EQ(prefix, 'A');
  EXPECT_EQ(ReadBigEndianWord(in), 992);
  ReadGradeSuffixString(in, text);
  EXPECT_EQ(text, "-50");
  remarks_type remarkChars;
  ReadRemarksChars(in, remarkChars, remarks);
  EXPECT_EQ(FixedCharsToString(remarkChars), "R-L7" + std::string(26, ' '));
  SeekWithRetries(in, FilePosition(in) + 11);

  // Skip record 2 by its header alone: that lands on the end of the file.
  DecodeItemRecordHeader(in, mark, mill, remarks, width);
  EXPECT_EQ(width, 2);
  SkipRestOfItemRecord(in, 14, mark, mill, remarks, width);
  EXPECT_TRUE(EndOfFile(in));

  // A damaged header cannot overrun a fixed-width field.
  SeekWithRetries(in, 2);
  EXPECT_THROW(ReadPieceMarkChars(in, markChars, 25), KvInOutError);
  EXPECT_EQ(FilePosition(in), 2);
  EXPECT_THROW(ReadRemarksChars(in, remarkChars, 31), KvInOutError);
  // Reading past the end fails at once.
  SeekWithRetries(in, FileSize(in) - 1);
  EXPECT_THROW(ReadBigEndianWord(in), KvInOutError);
  CloseFileWithRetries(in);
  EXPECT_EQ(sleeper_.Count(), 0);
}

TEST_F(ItemFiles, WordCellTexts) {
  const std::string path = folder_ / "cells";
  FileVariable out(FileKind::Untyped);
  AssignFile(out, path);
  RewriteWithRetries(out, 2);
  WriteGradeSuffixToWordCells(out, "\x80-50");
  WriteGradeSuffixToWordCells(out, "ABCDEFGHIJKLMNO");  // cut to 12
  CloseFileWithRetries(out);
  auto cells = [](const std::string& text) {
    std::string bytes;
    for (char c : text) bytes += std::string(1, c) + std::string(1, '\0');
    return bytes;
  };
  EXPECT_EQ(test::ReadFileBytes(path), cells("\x80-50        ") + cells("ABCDEFGHIJKL"));

  // Older files hold UTF-16 units in their cells; ten-cell texts come from them too.
  std::string older = cells("A") + std::string("\x14\x20", 2) + cells("50        ") + cells("TE        ");
  test::WriteFileBytes(path, older);
  FileVariable in(FileKind::Untyped);
  AssignFile(in, path);
  ResetWithRetries(in, 2);
  std::string text;
  ReadGradeSuffixFromWordCells(in, text);
  EXPECT_EQ(text,
            "A\x97"
            "50");  // U+2014, the em dash, is 0x97 in Windows-1252
  ReadTenWordCellString(in, text);
  EXPECT_EQ(text, "TE");
  EXPECT_TRUE(EndOfFile(in));
  CloseFileWithRetries(in);
}

TEST(SortedItemFile, EntriesAndTheirWords) {
  struct Row {
    const char* what;
    std::vector<TSortedItemEntry> entries;
    int lineCount;
    std::string bytes;
  } rows[] = {
      {"one line", {{1, 0}}, 1, std::string("\x01\x00", 2)},
      {"plain order", {{3, 0}, {1, 0}, {2, 0}}, 3, std::string("\x03\x00\x01\x00\x02\x00", 6)},
      {"combined line", {{2, 100}, {3, 0}}, 3, std::string("\xFE\xFF\x64\x00\x03\x00", 6)},
      {"last combinable", {{32767, 5}}, 32767, std::string("\x01\x80\x05\x00", 4)},
      {"large type", {{65535, 0}, {40000, 0}}, 65535, std::string("\xFF\xFF\x40\x9C", 4)},
      {"empty", {}, 0, ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(EncodeSortedItemEntries(r.entries, r.lineCount), r.bytes);
    std::vector<TSortedItemEntry> back;
    EXPECT_TRUE(DecodeSortedItemEntries(r.bytes, r.lineCount, back));
    EXPECT_EQ(back, r.entries);
  }
}

TEST(SortedItemFile, DamagedListsAndRefusedEntries) {
  std::vector<TSortedItemEntry> entries;
  EXPECT_FALSE(DecodeSortedItemEntries(std::string("\x01", 1), 3, entries));      // odd byte
  EXPECT_FALSE(DecodeSortedItemEntries(std::string("\x04\x00", 2), 3, entries));  // no record 4
  EXPECT_FALSE(DecodeSortedItemEntries(std::string("\x00\x00", 2), 3, entries));  // no record 0
  EXPECT_FALSE(DecodeSortedItemEntries(std::string("\xFE\xFF", 2), 3, entries));  // mark without quantity
  EXPECT_FALSE(DecodeSortedItemEntries(std::string("\xFE\xFF\x00\x00", 4), 3, entries));  // quantity 0
  EXPECT_FALSE(
      DecodeSortedItemEntries(std::string("\x01\x00\x00\x80\x01\x00", 6), 3, entries));  // record 32768
  EXPECT_EQ(entries.size(), 1u);  // what came before the damage

  EXPECT_THROW(EncodeSortedItemEntries({{4, 0}}, 3), KvError);
  EXPECT_THROW(EncodeSortedItemEntries({{0, 0}}, 3), KvError);
  EXPECT_THROW(EncodeSortedItemEntries({{1, 70000}}, 3), KvError);
  EXPECT_THROW(EncodeSortedItemEntries({{1, 2}}, 32768), KvError);  // no marks in a large type
  EXPECT_THROW(EncodeSortedItemEntries({}, 65536), KvError);
}

TEST(SortedItemFile, OnDisk) {
  test::TempFolder folder;
  test::FakeSleeper sleeper;
  const std::string path = folder / "WwS_0012";
  const std::vector<TSortedItemEntry> entries{{2, 0}, {1, 30}, {4, 0}};
  WriteSortedItemFile(path, entries, 4);
  EXPECT_EQ(test::ReadFileBytes(path), std::string("\x02\x00\xFF\xFF\x1E\x00\x04\x00", 8));
  EXPECT_EQ(ReadSortedItemFile(path, 4), entries);
  EXPECT_THROW(ReadSortedItemFile(path, 3), KvInOutError);  // the item file lost a line since
}

}  // namespace
}  // namespace kv
