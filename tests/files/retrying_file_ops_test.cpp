// The retry rule of the file layer: attempts, pauses, final texts, and the
// block reads and writes under injected system-call faults.
#include "files/retrying_file_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/file_variable.h"
#include "files/retry_policy.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "support/error_message_of.h"
#include "support/fake_sleeper.h"
#include "support/open_descriptors.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

using posix::Call;
using test::FakeSleeper;
using test::MessageOf;
using test::TempFolder;

// The bytes run A to Z and start over after 26, so a block that lands at the wrong offset shows up
// unless it is off by a multiple of 26. Pattern(400).substr(7, 300), used below, starts with 'H'.
std::string Pattern(std::size_t n) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>('A' + i % 26);
  return bytes;
}

TEST(RetryPolicy, DefaultsAreTheSystemsAttemptsAndPauses) {
  const RetryPolicy policy = RetryPolicy::Defaults();
  // Eighteen attempts mean seventeen pauses, since none follows the last attempt. The vectors of
  // 17 pauses further down rest on this.
  EXPECT_EQ(policy.attempts, 18);
  EXPECT_EQ(policy.shortPauseMs, 1000);
  EXPECT_EQ(policy.longPauseMs, 2500);
  EXPECT_EQ(policy.probes, 18);
  EXPECT_EQ(policy.probePauseMs, 2500);
  EXPECT_EQ(policy.writeTestAttempts, 3);
  EXPECT_EQ(policy.writeTestPauseMs, 300);
  // Only the sign is checked, so the limit itself may change without touching this test.
  EXPECT_GT(policy.pollLimit, 0);
  // Both hooks are empty by default. The stop request test further down fills in stopRequested
  // itself.
  EXPECT_FALSE(policy.sleep);
  EXPECT_FALSE(policy.stopRequested);
}

TEST(RetryPolicyDeathTest, RealPauseIsRefusedInTests) {
  // The threadsafe style starts the test program afresh for the dying child instead of going on
  // from a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // No FakeSleeper is in place here, so the call reaches the real pause. The process must die with
  // this name in its error output.
  EXPECT_DEATH(RetryPause(1000), "KV_FORBID_REAL_SLEEP");
}

TEST(RetryRule, FailureTextsAfterTheLastAttempt) {
  TempFolder folder;
  // Nothing creates this file, so the opens fail with ENOENT by themselves and need no injected
  // fault.
  const std::string missing = folder / "Items_0001";
  // The address cannot be known beforehand, so the pattern asks only for decimal digits that end
  // the message.
  const std::regex details(
      "\r\n\r\nStandard exception message: No such file or directory\r\n\r\nException occurred at address: "
      "[0-9]+$");
  struct Row {
    const char* text;
    std::function<void(FileVariable&)> op;
    FileKind kind;
  };
  // Rewrite has no row, because it would create the missing file and succeed. The next test makes
  // it fail with an injected fault.
  const Row rows[] = {
      {"The following file could not be opened with Reset: ", [](FileVariable& f) { ResetWithRetries(f, 1); },
       FileKind::Untyped},
      {"The following file could not be opened with Reset: ",
       [](FileVariable& f) { ResetTextWithRetries(f); }, FileKind::Text},
      {"The following file could not be opened with Append: ",
       [](FileVariable& f) { AppendTextWithRetries(f); }, FileKind::Text},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // A new sleeper for each row keeps the pauses of the row before out of the count.
    FakeSleeper sleeper;
    FileVariable file(row.kind);
    AssignFile(file, missing);
    // If the operation throws nothing, the code stays 0 and the message empty, and the checks
    // after the catch fail.
    int errorCode = 0;
    std::string message;
    try {
      row.op(file);
    } catch (const KvInOutError& e) {
      message = e.Message();
      errorCode = e.ErrorCode();
    }
    EXPECT_EQ(errorCode, ENOENT);
    // rfind with start 0 can match only at the very beginning, so this is a "starts with" check.
    // The tests below use the same form.
    EXPECT_EQ(message.rfind(std::string(row.text) + "\r\n" + missing, 0), 0u) << message;
    EXPECT_TRUE(std::regex_search(message, details)) << message;
    EXPECT_EQ(sleeper.Pauses(), std::vector<int>(17, 1000));
  }
}

TEST(RetryRule, RewriteAndCloseAndSeekTexts) {
  TempFolder folder;
  const std::string path = folder / "Unsort_0001";
  posix::FaultInjector faults;
  {
    FakeSleeper sleeper;
    // The 18 failures are used up by the 18 attempts of one call, so the rewrite of the same path
    // further down meets no fault.
    faults.Fail(Call::Open, EIO, 18);
    FileVariable file;
    AssignFile(file, path);
    EXPECT_EQ(MessageOf([&] { RewriteWithRetries(file, 1); })
                  .rfind("The following file could not be opened with Rewrite: \r\n" + path +
                             "\r\n\r\nStandard exception message: Input/output error\r\n\r\n",
                         0),
              0u);
    EXPECT_EQ(sleeper.Pauses(), std::vector<int>(17, 1000));
  }
  // This variable stays open through the failed seek and truncate below and is let go only by the
  // close in the last block.
  FileVariable file;
  AssignFile(file, path);
  RewriteWithRetries(file, 2);
  {
    FakeSleeper sleeper;
    faults.Fail(Call::Seek, EIO, 18);
    EXPECT_EQ(MessageOf([&] {
                SeekWithRetries(file, 3);
              }).rfind("A Seek within following file failed: \r\n" + path, 0),
              0u);
    // A failed seek, truncate or erase waits the long pause of 2500 ms, while a failed open waits
    // 1000 ms.
    EXPECT_EQ(sleeper.Pauses(), std::vector<int>(17, 2500));
  }
  {
    FakeSleeper sleeper;
    faults.Fail(Call::Truncate, EIO, 18);
    EXPECT_EQ(MessageOf([&] {
                TruncateWithRetries(file);
              }).rfind("A Truncate operation on the following file failed: \r\n" + path, 0),
              0u);
    EXPECT_EQ(sleeper.Pauses(), std::vector<int>(17, 2500));
  }
  {
    FakeSleeper sleeper;
    // A failed close has let the descriptor go: it is reported at once, not
    // tried again on a descriptor that may be another file's by now.
    const std::set<std::string> before = test::OpenDescriptors();
    // One fault is enough here. If the close were tried again, the second try would meet no fault
    // and no message would come out.
    faults.Fail(Call::Close, EIO);
    EXPECT_EQ(MessageOf([&] { CloseFileWithRetries(file); })
                  .rfind("The following file could not be closed: \r\n" + path +
                             "\r\n\r\nStandard exception message: Input/output error",
                         0),
              0u);
    // The variable counts as closed although the call threw, so a later close or destructor has no
    // descriptor left to act on.
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(sleeper.Pauses().empty());
    const std::set<std::string> after = test::OpenDescriptors();
    // The first set was taken while the file was open. One descriptor fewer, with the rest all
    // found in the first set, means that just this one went and no new one was left behind.
    EXPECT_EQ(after.size() + 1, before.size());
    EXPECT_TRUE(std::includes(before.begin(), before.end(), after.begin(), after.end()));
  }
}

TEST(RetryRule, ErasePausesLongAndNamesTheFile) {
  TempFolder folder;
  const std::string path = folder / "Seq_0001";
  // The file really exists, so the injected EBUSY is the only thing that stops the erase.
  test::WriteFileBytes(path, "x");
  posix::FaultInjector faults;
  faults.Fail(Call::Unlink, EBUSY, 18);
  FakeSleeper sleeper;
  FileVariable file;
  AssignFile(file, path);
  EXPECT_EQ(
      MessageOf([&] {
        EraseWithRetries(file, path);
      }).rfind("Could not erase the following file: \r\n" + path + "\r\n\r\nStandard exception message: ", 0),
      0u);
  EXPECT_EQ(sleeper.Pauses(), std::vector<int>(17, 2500));
  EXPECT_TRUE(std::filesystem::exists(path));

  faults.ClearRules();
  // The 17 pauses of the failed erase are forgotten, so the count below belongs to the second
  // erase alone.
  sleeper.Clear();
  EraseWithRetries(file, path);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(sleeper.Count(), 0);
}

TEST(RetryRule, SucceedsWithoutAMessageOnceTheFailureEnds) {
  TempFolder folder;
  const std::string path = folder / "Types_0001";
  test::WriteFileBytes(path, "abc");
  FakeSleeper sleeper;
  posix::FaultInjector faults;
  faults.Fail(Call::Open, EAGAIN, 5);
  FileVariable file;
  AssignFile(file, path);
  ResetWithRetries(file, 1);  // sixth attempt
  EXPECT_TRUE(file.IsOpen());
  // Five failures cost five pauses, and the attempt that succeeds adds none.
  EXPECT_EQ(sleeper.Pauses(), std::vector<int>(5, 1000));
}

TEST(RetryRule, OtherExceptionsPassThroughAtOnceUnchanged) {
  FakeSleeper sleeper;
  int attempts = 0;
  try {
    // The operation text is handed over as a function. Here it must not show up in the message,
    // because only file failures get it put in front.
    RetryFileOperation(
        1000, [] { return std::string("never used"); },
        [&] {
          ++attempts;
          throw std::runtime_error("not a file failure");
        });
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "not a file failure");
  }
  // Neither a second attempt nor a pause is allowed: trying again is kept for failures of the file
  // layer's own error class.
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(sleeper.Count(), 0);
}

TEST(RetryRule, LastFailureKeepsItsClassAndCode) {
  // This takes the place of the 2500 ms pauses. A real one would end the process, as the death
  // test above shows.
  FakeSleeper sleeper;
  try {
    // The error that comes out is still a KvInOutError with ENOSPC, so callers can go on choosing
    // by class and code. Only its text grows, by the operation text in front and the address
    // behind.
    RetryFileOperation(
        2500, [] { return std::string("Operation text"); }, [] { throw KvInOutError("Disk full", ENOSPC); });
    FAIL();
  } catch (const KvInOutError& e) {
    EXPECT_EQ(e.ErrorCode(), ENOSPC);
    EXPECT_EQ(e.Message().rfind("Operation text\r\n\r\nStandard exception message: Disk full\r\n\r\n"
                                "Exception occurred at address: ",
                                0),
              0u);
  }
}

TEST(RetryRule, StopRequestEndsTheWaitingAtOnce) {
  RetryPolicy policy = RetryPolicy::Defaults();
  // The stop is requested from the start, yet the first attempt is still made. The request is
  // heeded after a failure, before the pause.
  policy.stopRequested = [] { return true; };
  FakeSleeper sleeper(policy);
  int attempts = 0;
  // What comes out is the file failure itself, not a special error for the stop.
  EXPECT_THROW(RetryFileOperation(
                   1000, [] { return std::string("x"); },
                   [&] {
                     ++attempts;
                     throw KvInOutError("busy", EBUSY);
                   }),
               KvInOutError);
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(sleeper.Count(), 0);
}

TEST(ExceptionDetails, Texts) {
  // No exception is being handled here. With an empty lead the blank line between lead and details
  // is left out as well.
  EXPECT_EQ(AppendExceptionDetails(""), "There is no exception currently raised.");
  EXPECT_EQ(AppendExceptionDetails("Lead"), "Lead\r\n\r\nThere is no exception currently raised.");
  try {
    throw KvError("Inner message");
  } catch (const KvError& e) {
    // The function is not given the exception and finds the one being handled itself, so it has to
    // be called inside the handler.
    EXPECT_EQ(AppendExceptionDetails(""),
              "Standard exception message: Inner message\r\n\r\n"
              "Exception occurred at address: " +
                  std::to_string(e.Address()));
    EXPECT_NE(e.Address(), 0u);
  }
}

// A block write that fails once, or partly, leaves the file exactly as one
// good write would: the retry writes again where the call started.
TEST(BlockWrite, FailedOrPartWrittenBlockIsWrittenAgainInPlace) {
  // Forty bytes are four records of 10, the size the file is opened with below.
  const std::string head = Pattern(40);
  // The block starts with 'H', while head has 'U' at byte 20, where the block goes. Leftover or
  // shifted bytes therefore differ from the expected ones.
  const std::string block = Pattern(400).substr(7, 300);
  struct Row {
    const char* name;
    std::function<void(posix::FaultInjector&)> arrange;
    std::vector<int> pauses;
  };
  // A write that takes some bytes goes on with the rest without a pause: after 10 of 300 bytes the
  // other 290 follow at once. One that takes no bytes counts as a failed attempt and costs a
  // pause.
  const Row rows[] = {
      {"fails once", [](posix::FaultInjector& f) { f.Fail(Call::Write, EIO); }, {1000}},
      {"writes part, then fails",
       [](posix::FaultInjector& f) {
         // The first call takes 100 bytes and the next one fails. The retry must go back to byte
         // 20, since starting the block again at byte 120 would leave it there twice in part.
         f.Shorten(Call::Write, 100);
         f.Fail(Call::Write, ENOSPC);
       },
       {1000}},
      {"writes nothing", [](posix::FaultInjector& f) { f.Shorten(Call::Write, 0); }, {1000}},
      {"interrupted part way, then goes on", [](posix::FaultInjector& f) { f.Shorten(Call::Write, 10); }, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder folder;
    const std::string expectedPath = folder / "expected";
    const std::string path = folder / "Items_0001";
    // The block covers the last two of head's four records, so the result is 20 + 300 = 320 bytes.
    test::WriteFileBytes(expectedPath, head.substr(0, 20) + block);

    FakeSleeper sleeper;
    FileVariable file;
    AssignFile(file, path);
    RewriteWithRetries(file, 10);
    BlockWriteWithRetries(file, head.data(), 4);
    SeekWithRetries(file, 2);
    {
      // The injector lives only in this block, so its faults are meant for this one write and not
      // for the close and the reads after it.
      posix::FaultInjector faults;
      row.arrange(faults);
      BlockWriteWithRetries(file, block.data(), 30);
    }
    // Positions count records: 2 + 30 = 32. Bytes written by a failed attempt must not be counted
    // on top.
    EXPECT_EQ(FilePosition(file), 32);
    CloseFileWithRetries(file);
    EXPECT_EQ(test::ReadFileBytes(path), test::ReadFileBytes(expectedPath));
    EXPECT_EQ(sleeper.Pauses(), row.pauses);
  }
}

TEST(BlockWrite, FullDiskIsReportedNotSwallowed) {
  TempFolder folder;
  const std::string path = folder / "Shipped_0001";
  FakeSleeper sleeper;
  FileVariable file;
  AssignFile(file, path);
  RewriteWithRetries(file, 4);
  posix::FaultInjector faults;
  faults.Fail(Call::Write, ENOSPC, 18);
  const std::string data = Pattern(16);
  try {
    BlockWriteWithRetries(file, data.data(), 4);
    FAIL();
  } catch (const KvInOutError& e) {
    EXPECT_EQ(e.ErrorCode(), ENOSPC);
    EXPECT_EQ(e.Message().rfind("A BlockWrite to the following file failed: \r\n" + path +
                                    "\r\n\r\nStandard exception message: No space left on device",
                                0),
              0u)
        << e.Message();
  }
  EXPECT_EQ(sleeper.Pauses(), std::vector<int>(17, 1000));

  // A write that always comes up short gives the system's own text.
  faults.ClearRules();
  sleeper.Clear();
  // Eighteen writes take zero bytes and set no error, one for each attempt. The text must then
  // come from comparing the counts, not from a system error.
  faults.Shorten(Call::Write, 0, 18);
  try {
    BlockWriteWithRetries(file, data.data(), 4);
    FAIL();
  } catch (const KvInOutError& e) {
    EXPECT_NE(
        e.Message().find("Standard exception message: AmtTransferred does not match Count after BlockWrite."),
        std::string::npos);
  }
}

TEST(BlockRead, ShortReadStartsAgainWhereTheCallStarted) {
  TempFolder folder;
  const std::string path = folder / "Items_0002";
  const std::string data = Pattern(1000);
  test::WriteFileBytes(path, data);
  FakeSleeper sleeper;
  FileVariable file;
  AssignFile(file, path);
  ResetWithRetries(file, 10);
  // Record 5 of 10 bytes is byte 50, and the 20 records read below fill the buffer of 200 bytes.
  SeekWithRetries(file, 5);
  std::string buffer(200, '\0');
  {
    posix::FaultInjector faults;
    // Half of the records arrive, then the read looks like the end of the file.
    faults.Shorten(Call::Read, 100);
    // The 100 bytes that arrived are no failure by themselves, but this empty read ends the
    // attempt. That gives the single pause expected below.
    faults.Shorten(Call::Read, 0);
    BlockReadWithRetries(file, buffer.data(), 20);
  }
  // Had the retry gone on from where the first attempt stopped, the buffer would start with the
  // bytes at 150 instead of 50.
  EXPECT_EQ(buffer, data.substr(50, 200));
  EXPECT_EQ(FilePosition(file), 25);
  EXPECT_EQ(sleeper.Pauses(), std::vector<int>{1000});
}

TEST(BlockRead, ReadPastTheEndFailsAfterEighteenShortReads) {
  TempFolder folder;
  const std::string path = folder / "Items_0003";
  // The shortage is real here, with no injected fault. From record 5 only 95 - 50 = 45 bytes are
  // left of the 100 asked for.
  test::WriteFileBytes(path, Pattern(95));
  FakeSleeper sleeper;
  FileVariable file;
  AssignFile(file, path);
  ResetWithRetries(file, 10);
  SeekWithRetries(file, 5);
  std::string buffer(100, '\0');
  const std::string message = MessageOf([&] { BlockReadWithRetries(file, buffer.data(), 10); });
  EXPECT_EQ(message.rfind("A BlockRead from the following file failed: \r\n" + path +
                              "\r\n\r\nStandard exception message: Read beyond end of file",
                          0),
            0u)
      << message;
  EXPECT_EQ(sleeper.Pauses(), std::vector<int>(17, 1000));
  // Every retry started again at the call's position.
  EXPECT_EQ(buffer.substr(0, 40), Pattern(95).substr(50, 40));
}

// A read the share could not answer for a moment is read again from where
// the call started; one that cannot pass is told at once, naming the file.
TEST(BlockRead, ErrorOfTheReadItselfFollowsTheRetryRule) {
  TempFolder folder;
  const std::string path = folder / "Items_0004";
  test::WriteFileBytes(path, Pattern(100));
  FakeSleeper sleeper;
  FileVariable file;
  AssignFile(file, path);
  ResetWithRetries(file, 1);
  SeekWithRetries(file, 30);
  posix::FaultInjector faults;
  // A reset connection counts as an error that can pass, so it costs one pause and the read is
  // made again from byte 30.
  faults.Fail(Call::Read, ECONNRESET);
  std::string buffer(10, '\0');
  BlockReadWithRetries(file, buffer.data(), 10);
  EXPECT_EQ(buffer, Pattern(100).substr(30, 10));
  EXPECT_EQ(sleeper.Pauses(), std::vector<int>{1000});

  sleeper.Clear();
  faults.ClearRules();
  // One fault is enough to tell the two kinds of error apart: a retry would meet no fault, read
  // the bytes and give no message.
  faults.Fail(Call::Read, EISDIR);
  EXPECT_EQ(MessageOf([&] { BlockReadWithRetries(file, buffer.data(), 10); })
                .rfind("A BlockRead from the following file failed: \r\n" + path +
                           "\r\n\r\nStandard exception message: " + posix::ErrorText(EISDIR),
                       0),
            0u);
  EXPECT_EQ(sleeper.Count(), 0);
  CloseFileWithRetries(file);
}

TEST(TextFile, ReadsAnyLineEndAndWritesCrLf) {
  TempFolder folder;
  const std::string path = folder / "PrntInfo._0001";
  // The CR of this line's CR LF is the last byte of the first read-ahead
  // chunk; the pair must still be one line end.
  const std::string longLine(65512, 'q');
  // The text before the long line takes 5 + 4 + 6 + 6 + 2 = 23 bytes, so the CR after it is byte
  // 23 + 65512 + 1 = 65536. If the short lines change in length, longLine must change with them.
  test::WriteFileBytes(path, "one\r\ntwo\nthree\rfour\r\n\r\n" + longLine + "\r\nlast");
  FileVariable file(FileKind::Text);
  AssignFile(file, path);
  ResetTextWithRetries(file);
  std::vector<std::string> lines;
  std::string line;
  while (ReadTextLine(file, line)) lines.push_back(line);
  EXPECT_TRUE(TextEndOfFile(file));
  CloseTextFileWithRetries(file);
  // A lone CR and a lone LF each end a line, two line ends in a row give an empty line, and the
  // last line counts although nothing ends it.
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four", "", longLine, "last"}));

  RewriteTextWithRetries(file);
  WriteTextLine(file, "alpha");
  // WriteText adds no line end, so the text appended after the reopening goes on in the same line
  // and gives "betagamma".
  WriteText(file, "beta");
  CloseTextFileWithRetries(file);
  AppendTextWithRetries(file);
  WriteTextLine(file, "gamma");
  CloseTextFileWithRetries(file);
  EXPECT_EQ(test::ReadFileBytes(path), "alpha\r\nbetagamma\r\n");
}

TEST(TextFile, FailedFlushAtCloseLosesNoTextAndWritesNothingTwice) {
  TempFolder folder;
  const std::string path = folder / "Grades._0001";
  FakeSleeper sleeper;
  FileVariable file(FileKind::Text);
  AssignFile(file, path);
  RewriteTextWithRetries(file);
  // The two lines come to 5 + 6 = 11 bytes, which are still waiting to be written when the faults
  // are set up below.
  WriteTextLine(file, "A36");
  WriteTextLine(file, "A572");
  {
    posix::FaultInjector faults;
    // The first write takes "A36" and its CR, and the next one fails. Unlike a block write, the
    // retry must go on with the 7 bytes left, or the first 4 would be in the file twice.
    faults.Shorten(Call::Write, 4);
    faults.Fail(Call::Write, EIO);
    CloseTextFileWithRetries(file);
  }
  EXPECT_EQ(test::ReadFileBytes(path), "A36\r\nA572\r\n");
  // Writing out the text is tried again with the long pause of a close, whereas a failure of the
  // system's close itself is not tried again.
  EXPECT_EQ(sleeper.Pauses(), std::vector<int>{2500});
}

TEST(TextFile, CloseIgnoringErrorsLetsTheFileGoEvenWhenTextCannotBeWritten) {
  TempFolder folder;
  const std::string path = folder / "Grades._0002";
  FileVariable file(FileKind::Text);
  AssignFile(file, path);
  RewriteTextWithRetries(file);
  WriteText(file, "text");
  posix::FaultInjector faults;
  // With 100 failures the text cannot get out even if the write is tried 18 times, so the file has
  // to be let go with its text unwritten.
  faults.Fail(Call::Write, EIO, 100);
  CloseTextFileIgnoringErrors(file);
  EXPECT_FALSE(file.IsOpen());
}

TEST(FileVariable, ClosedVariableReleasesItsShareLocks) {
  TempFolder folder;
  const std::string path = folder / "Directry";
  test::WriteFileBytes(path, "x");
  FakeSleeper sleeper;
  {
    FileVariable holder;
    AssignFile(holder, path);
    // The mode applies to opens made while this object lives. It is declared after holder, so it
    // is gone before holder is destroyed.
    ScopedOpenMode mode(kOpenModeExclusiveReadWrite);
    ResetWithRetries(holder, 1);
    // Going out of scope without a close must not leave the file held.
  }
  FileVariable file;
  AssignFile(file, path);
  ResetWithRetries(file, 1);
  // With no pause the very first attempt opened the file. A lock left behind by holder would have
  // cost at least one.
  EXPECT_EQ(sleeper.Count(), 0);
}

TEST(FileVariable, RewriteNeverEmptiesAFileThatAnotherOpenHolds) {
  TempFolder folder;
  const std::string path = folder / "Items_0005";
  test::WriteFileBytes(path, "precious");
  FileVariable holder;
  AssignFile(holder, path);
  {
    // The mode ends with this block, but holder stays open and goes on denying writers. The
    // rewrite below runs with the default mode again.
    ScopedOpenMode mode(kOpenModeReadDenyWrite);
    ResetWithRetries(holder, 1);
  }
  FakeSleeper sleeper;
  FileVariable writer;
  AssignFile(writer, path);
  EXPECT_THROW(RewriteWithRetries(writer, 1), KvInOutError);
  // The rewrite has to be refused before it cuts the file to zero length. If it emptied the file
  // first and looked for holders afterwards, the content would be gone despite the error.
  EXPECT_EQ(test::ReadFileBytes(path), "precious");
}

}  // namespace
}  // namespace kv
