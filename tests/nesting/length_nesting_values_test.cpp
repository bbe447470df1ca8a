#include "nesting/length_nesting_values.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "files/file_folder_ops.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// A file as the values editor writes it: every byte a valid value.
std::string SampleBytes() {
  std::string bytes;
  bytes += static_cast<char>(60);
  bytes += static_cast<char>(40);
  for (int type = 1; type <= 21; ++type) {
    if (!HasLengthNestingBlock(type)) continue;
    for (int i = 0; i < 9; ++i) bytes += static_cast<char>(i == 0 ? 0 : 15 + 5 * i + type % 3);
    bytes += static_cast<char>(40);
    bytes += static_cast<char>(type);        // cut width
    bytes += static_cast<char>(4);           // milling
    bytes += static_cast<char>(2);           // squaring
    bytes += static_cast<char>(200 + type);  // safety buffer
    if (type <= 9) bytes += type % 2 ? '1' : '0';
  }
  return bytes;
}

TEST(LengthNestingValues, FileRoundTripsByteForByte) {
  const std::string bytes = SampleBytes();
  ASSERT_EQ(bytes.size(), 263u);
  TLengthNestingValues values;
  ASSERT_TRUE(DecodeLengthNestingValues(bytes, values));
  EXPECT_EQ(values.AbsoluteLongestStock, 60 * 192);
  EXPECT_EQ(values.StockLengths[13][1], 21 * 192);
  EXPECT_EQ(values.SafetyBuffer[21], 221);
  EXPECT_TRUE(values.NestCamberedItems[1]);
  EXPECT_FALSE(values.NestCamberedItems[2]);
  EXPECT_EQ(EncodeLengthNestingValues(values), bytes);
}

TEST(LengthNestingValues, ReadingRules) {
  std::string bytes = SampleBytes();
  bytes[2 + 1] = static_cast<char>(105);  // type 1, second stock length
  bytes[2 + 14] = 'x';                    // type 1 camber flag: anything but "0" is yes
  TLengthNestingValues values;
  values.CutWidth[10] = 77;  // plate entries are not in the file
  values.NestCamberedItems[11] = true;
  ASSERT_TRUE(DecodeLengthNestingValues(bytes, values));
  EXPECT_EQ(values.StockLengths[1][1], 20160);
  EXPECT_EQ(values.StockLengths[1][0], 0);
  EXPECT_TRUE(values.NestCamberedItems[1]);
  EXPECT_EQ(values.CutWidth[10], 77);
  EXPECT_TRUE(values.NestCamberedItems[11]);
}

TEST(LengthNestingValues, WritingDropsInchesAndRefusesWhatDoesNotFit) {
  TLengthNestingValues values;
  ASSERT_TRUE(DecodeLengthNestingValues(SampleBytes(), values));
  values.StockLengths[1][3] = 3936;  // 20'-6"
  TLengthNestingValues back;
  ASSERT_TRUE(DecodeLengthNestingValues(EncodeLengthNestingValues(values), back));
  EXPECT_EQ(back.StockLengths[1][3], 3840);

  TLengthNestingValues wide = values;
  wide.CutWidth[14] = 256;
  EXPECT_THROW(EncodeLengthNestingValues(wide), KvError);
  wide = values;
  wide.StockLengths[20][0] = 256 * 192;
  EXPECT_THROW(EncodeLengthNestingValues(wide), KvError);
}

TEST(LengthNestingValues, AJobFileWinsOverTheDefault) {
  test::TempFolder root;
  ForceDirectoriesWithRetries(GetFolderDirectory(root.Path(), 3));
  TLengthNestingValues defaults, job;
  ASSERT_TRUE(DecodeLengthNestingValues(SampleBytes(), defaults));
  job = defaults;
  job.CutWidth[1] = 9;
  job.PreferredLongestStock = 30 * 192;

  WriteLengthNestingValues(root.Path(), 3, 11, defaults, true);  // job 11 and the default
  WriteLengthNestingValues(root.Path(), 3, 12, job, false);      // job 12 only
  EXPECT_EQ(test::ReadFileBytes(GetDefaultLengthNestingValuesPath(root.Path())),
            test::ReadFileBytes(GetLengthNestingValuesPath(root.Path(), 3, 11)));

  TLengthNestingValues read;
  EXPECT_EQ(ReadLengthNestingValues(root.Path(), 3, 12, read), LengthNestingValuesSource::JobFile);
  EXPECT_EQ(read, job);
  DeleteFileVerified(GetLengthNestingValuesPath(root.Path(), 3, 11), false);
  EXPECT_EQ(ReadLengthNestingValues(root.Path(), 3, 11, read), LengthNestingValuesSource::DefaultFile);
  EXPECT_EQ(read, defaults);
}

TEST(LengthNestingValues, MissingAndShortFiles) {
  test::TempFolder root;
  test::FakeSleeper sleeper;
  ForceDirectoriesWithRetries(GetFolderDirectory(root.Path(), 1));
  TLengthNestingValues values;
  values.CutWidth[1] = 5;
  EXPECT_EQ(ReadLengthNestingValues(root.Path(), 1, 1, values), LengthNestingValuesSource::DefaultUnreadable);
  EXPECT_EQ(values.CutWidth[1], 5);
  EXPECT_NE(LengthNestingValuesUnreadableText(root.Path()).find("Nestvals.Len"), std::string::npos);

  test::WriteFileBytes(GetLengthNestingValuesPath(root.Path(), 1, 1), SampleBytes().substr(0, 20));
  try {
    ReadLengthNestingValues(root.Path(), 1, 1, values);
    FAIL() << "a short file must not read as whole";
  } catch (const KvError& e) {
    EXPECT_NE(e.Message().find("A BlockRead from the following file failed: "), std::string::npos);
  }
  EXPECT_EQ(values.AbsoluteLongestStock, 60 * 192);  // read before the end
}

// The default file is read and written with 3 attempts 250 ms apart, but
// only a failure that can pass is worth them: any other is told at once,
// naming the file and the reason. (Each attempt at reading first probes for
// a writer, then opens: the faults here hit the open.)
TEST(LengthNestingValues, OnlyAFailureOfTheDefaultFileThatCanPassIsTriedAgain) {
  struct Case {
    const char* what;
    int error;
    int times;  // failed opens of the default file
    bool opened;
    std::vector<int> pauses;
    const char* reason;
  } cases[] = {
      {"passing once", EIO, 1, true, {250}, ""},
      {"passing every time", EIO, 3, false, {250, 250}, "Input/output error"},
      {"held every time",
       EBUSY,
       3,
       false,
       {250, 250},
       "The process cannot access the file because it is being used by another process."},
      {"no permission", EACCES, 1, false, {}, "Permission denied"},
      {"a folder in its place", EISDIR, 1, false, {}, "Is a directory"},
  };
  test::TempFolder root;
  ForceDirectoriesWithRetries(GetFolderDirectory(root.Path(), 1));
  const std::string defaultPath = GetDefaultLengthNestingValuesPath(root.Path());
  test::WriteFileBytes(defaultPath, SampleBytes());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::FakeSleeper sleeper;
    posix::FaultInjector faults;
    // Every other open of the file is the attempt's; the probe before it
    // passes. A call that passes counts towards the skip of every rule.
    for (int attempt = 0; attempt < c.times; ++attempt)
      faults.Fail(posix::Call::Open, c.error, 1, attempt + 1, "Nestvals.Len");
    TLengthNestingValues values;
    std::string reason;
    EXPECT_EQ(
        ReadLengthNestingValues(root.Path(), 1, 1, values, &reason),
        c.opened ? LengthNestingValuesSource::DefaultFile : LengthNestingValuesSource::DefaultUnreadable);
    EXPECT_EQ(sleeper.Pauses(), c.pauses);
    EXPECT_EQ(reason, c.reason);
    if (!c.opened)
      EXPECT_EQ(
          LengthNestingValuesUnreadableText(root.Path(), reason),
          "The following file could not be opened for reading: \r\n" + defaultPath + "\r\n\r\n" + c.reason);
  }

  // Writing: a failure that cannot pass is told at once with its reason; one
  // that outlasts the file layer's own retries gets the default file's.
  TLengthNestingValues values;
  ASSERT_TRUE(DecodeLengthNestingValues(SampleBytes(), values));
  values.CutWidth[1] = 7;
  {
    test::FakeSleeper sleeper;
    posix::FaultInjector faults;
    faults.Fail(posix::Call::Open, EACCES, 1, 0, "Nestvals.Len");
    try {
      WriteLengthNestingValues(root.Path(), 1, 1, values, true);
      ADD_FAILURE() << "the default file was written";
    } catch (const KvError& e) {
      EXPECT_EQ(e.Message(), "The following file could not be opened for writing: \r\n" + defaultPath +
                                 "\r\n\r\nPermission denied");
      EXPECT_EQ(e.ErrorCode(), EACCES);
    }
    EXPECT_TRUE(sleeper.Pauses().empty());
    EXPECT_EQ(test::ReadFileBytes(defaultPath), SampleBytes());
  }
  {
    test::FakeSleeper sleeper;
    posix::FaultInjector faults;
    const int fileLayerAttempts = RetryPolicy::Defaults().attempts;
    faults.Fail(posix::Call::Open, EIO, fileLayerAttempts, 0, "Nestvals.Len");
    WriteLengthNestingValues(root.Path(), 1, 1, values, true);
    std::vector<int> pauses(static_cast<std::size_t>(fileLayerAttempts - 1), 1000);
    pauses.push_back(250);
    EXPECT_EQ(sleeper.Pauses(), pauses);
    EXPECT_EQ(test::ReadFileBytes(defaultPath), EncodeLengthNestingValues(values));
  }
}

TEST(LengthNestingValues, ShellSortMovesCompanions) {
  int keys[] = {0, 5, 3, 3, 1};
  int companions[] = {0, 10, 20, 30, 40};
  ShellSortIntegersWithCompanion(4, keys, companions);
  EXPECT_EQ(std::vector<int>(keys + 1, keys + 5), (std::vector<int>{1, 3, 3, 5}));
  EXPECT_EQ(std::vector<int>(companions + 1, companions + 5), (std::vector<int>{40, 20, 30, 10}));
  int one[] = {0, 9};
  int oneCompanion[] = {0, 8};
  ShellSortIntegersWithCompanion(1, one, oneCompanion);
  EXPECT_EQ(one[1], 9);
  EXPECT_EQ(oneCompanion[1], 8);
}

}  // namespace
}  // namespace kv
