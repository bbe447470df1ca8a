// Item files on disk: whole files, single records, damaged and cut files,
// and the sorted twin.
#include "store/item_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "files/file_variable.h"
#include "files/retrying_file_ops.h"
#include "material_item_printer.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "store/item_file_count.h"
#include "store/item_record_codec.h"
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
  const std::string count = ItemFileCountBytes(2);
  BlockWriteWithRetries(out, count.data(), kItemFileCountBytes);
  TMaterialItem first = Line(12, "G1", 5);
  first.Desc3 = 4;
  TMaterialItem second = Line(12, "G2", 256);
  WriteMaterialItemRecord(out, 12, first);
  WriteMaterialItemRecord(out, 12, second);
  CloseFileWithRetries(out);

  FileVariable in(FileKind::Untyped);
  AssignFile(in, path);
  ResetWithRetries(in, 1);
  EXPECT_EQ(ReadMaterialFileItemCount(12, folder_.Path(), 7, 12), 2);
  SeekWithRetries(in, kItemFileCountBytes);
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
  SeekWithRetries(in, 2);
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
  SeekWithRetries(in, 2);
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
  posix::MakeDirectory(folder.Path() + "/Data");
  posix::MakeDirectory(GetFolderDirectory(folder.Path(), 7));
  const std::string path = GetFolderDirectory(folder.Path(), 7) + "/WwS_0012";
  const std::vector<TSortedItemEntry> entries{{2, 0}, {1, 30}, {4, 0}};
  WriteSortedItemFile(path, entries, 4);
  EXPECT_EQ(test::ReadFileBytes(path), std::string("\x02\x00\xFF\xFF\x1E\x00\x04\x00", 8));
  EXPECT_EQ(ReadSortedItemFile(path, 4), entries);
  EXPECT_THROW(ReadSortedItemFile(path, 3), KvInOutError);  // the item file lost a line since
}

}  // namespace
}  // namespace kv
