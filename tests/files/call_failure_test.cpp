// What the errno of a failed call means, read by the looks and by every
// retrying loop of the file layer side by side: one table, each row tried on
// every question a look answers, on a retried open and on each other loop.
#include "files/call_failure.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "files/file_variable.h"
#include "files/retrying_file_ops.h"
#include "files/share_mode.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "support/error_message_of.h"
#include "support/fake_sleeper.h"
#include "support/look_questions.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

using posix::Call;
using test::FakeSleeper;
using test::MessageOf;
using test::TempFolder;

constexpr int kShortPause = 1000;
constexpr int kRetries = 17;  // pauses between the policy's 18 attempts
constexpr int kAlways = 1000;

// What a look makes of the error.
enum class Look { Absent, Retried, RaisedAtOnce };
// What the retrying layer makes of it.
enum class Retry { Retried, RaisedAtOnce };

struct ErrorRow {
  int error;
  Look look;
  Retry retry;
};

const ErrorRow kErrors[] = {
    // Nothing at the name now; the retrying layer waits for another user's save.
    {ENOENT, Look::Absent, Retry::Retried},
    // Nothing can ever be at the name.
    {ENOTDIR, Look::Absent, Retry::RaisedAtOnce},
    {ENAMETOOLONG, Look::Absent, Retry::RaisedAtOnce},
    {ELOOP, Look::Absent, Retry::RaisedAtOnce},
    // No waiting mends these: whatever is not known to pass is told at once.
    {EACCES, Look::RaisedAtOnce, Retry::RaisedAtOnce},
    {EPERM, Look::RaisedAtOnce, Retry::RaisedAtOnce},
    {EROFS, Look::RaisedAtOnce, Retry::RaisedAtOnce},
    {EOVERFLOW, Look::RaisedAtOnce, Retry::RaisedAtOnce},
    {EISDIR, Look::RaisedAtOnce, Retry::RaisedAtOnce},
    {EXDEV, Look::RaisedAtOnce, Retry::RaisedAtOnce},
    {ENOTEMPTY, Look::RaisedAtOnce, Retry::RaisedAtOnce},
    {EINVAL, Look::RaisedAtOnce, Retry::RaisedAtOnce},
    {EEXIST, Look::RaisedAtOnce, Retry::RaisedAtOnce},
    {EMFILE, Look::RaisedAtOnce, Retry::RaisedAtOnce},  // our own descriptors: a leak, not the share
    {ENOSYS, Look::RaisedAtOnce, Retry::RaisedAtOnce},
    // A network share that is slow, was remounted or lost its server for a
    // moment, a file another user holds, a full place: they can pass.
    {EIO, Look::Retried, Retry::Retried},
    {ESTALE, Look::Retried, Retry::Retried},
    {ETIMEDOUT, Look::Retried, Retry::Retried},
    {EAGAIN, Look::Retried, Retry::Retried},
    {EINTR, Look::Retried, Retry::Retried},
    {EBUSY, Look::Retried, Retry::Retried},  // the sharing violation of our own lock probe
    {ETXTBSY, Look::Retried, Retry::Retried},
    {ENFILE, Look::Retried, Retry::Retried},
    {ENOSPC, Look::Retried, Retry::Retried},
    {EDQUOT, Look::Retried, Retry::Retried},
    {ENETDOWN, Look::Retried, Retry::Retried},
    {ENETUNREACH, Look::Retried, Retry::Retried},
    {ENETRESET, Look::Retried, Retry::Retried},
    {ECONNABORTED, Look::Retried, Retry::Retried},
    {ECONNRESET, Look::Retried, Retry::Retried},
    {ECONNREFUSED, Look::Retried, Retry::Retried},
    {ENOTCONN, Look::Retried, Retry::Retried},
    {EHOSTDOWN, Look::Retried, Retry::Retried},
    {EHOSTUNREACH, Look::Retried, Retry::Retried},
};

std::string LookFailedStart(const std::string& name, int error) {
  return "It could not be found out whether the following file exists: \r\n" + name +
         "\r\n\r\nStandard exception message: " + posix::ErrorText(error);
}

std::string ResetFailedStart(const std::string& name, int error) {
  return "The following file could not be opened with Reset: \r\n" + name +
         "\r\n\r\nStandard exception message: " + posix::ErrorText(error);
}

void Reset(const std::string& name) {
  FileVariable file(FileKind::Untyped);
  AssignFile(file, name);
  {
    ScopedOpenMode mode(kOpenModeRead);
    ResetWithRetries(file, 1);
  }
  CloseFileWithRetries(file);
}

// Each errno, failing once and then for every attempt. A look takes a name
// that is missing or cannot exist for absent at once, retries an error that
// can pass (once: the answer is the real one) and raises it after the last
// attempt, and raises any other at once, naming the file and the reason.
TEST(CallFailures, ALookMeansWhatItsErrorSays) {
  TempFolder folder;
  test::MakeLookedAtNames(folder);
  for (const test::LookQuestion& question : test::LookQuestions(folder)) {
    for (const ErrorRow& row : kErrors) {
      const std::string what = std::string(question.what) + " with " + posix::ErrorText(row.error);
      {
        FakeSleeper sleeper;
        posix::FaultInjector faults;
        faults.Fail(Call::Status, row.error, 1);
        if (row.look == Look::RaisedAtOnce) {
          const std::string message = MessageOf([&] { question.ask(question.presentName); });
          EXPECT_EQ(message.rfind(LookFailedStart(question.presentName, row.error), 0), 0u)
              << what << ": " << message;
        } else {
          EXPECT_EQ(question.ask(question.presentName), row.look == Look::Retried) << what;
        }
        EXPECT_EQ(sleeper.Pauses(), std::vector<int>(row.look == Look::Retried ? 1u : 0u, kShortPause))
            << what;
      }
      if (row.look != Look::Retried) continue;
      FakeSleeper sleeper;
      posix::FaultInjector faults;
      faults.Fail(Call::Status, row.error, kAlways);
      const std::string message = MessageOf([&] { question.ask(question.presentName); });
      EXPECT_EQ(message.rfind(LookFailedStart(question.presentName, row.error), 0), 0u)
          << what << ": " << message;
      EXPECT_EQ(sleeper.Pauses(), std::vector<int>(kRetries, kShortPause)) << what;
    }
  }
}

// The same errors on a retried open: only those that can pass (and a name
// missing for a moment) are worth the pauses; the rest are raised at the
// first attempt with the open's failure text, nothing slept.
TEST(CallFailures, ARetriedOpenWaitsOnlyForWhatCanPass) {
  TempFolder folder;
  const std::string name = folder / "Job_0001.Dat";
  test::WriteFileBytes(name, "x");
  for (const ErrorRow& row : kErrors) {
    const std::string what = posix::ErrorText(row.error);
    {
      FakeSleeper sleeper;
      posix::FaultInjector faults;
      faults.Fail(Call::Open, row.error, 1, 0, "Job_0001.Dat");
      if (row.retry == Retry::Retried) {
        Reset(name);
        EXPECT_EQ(sleeper.Pauses(), std::vector<int>(1, kShortPause)) << what;
      } else {
        const std::string message = MessageOf([&] { Reset(name); });
        EXPECT_EQ(message.rfind(ResetFailedStart(name, row.error), 0), 0u) << what << ": " << message;
        EXPECT_TRUE(sleeper.Pauses().empty()) << what;
      }
    }
    FakeSleeper sleeper;
    posix::FaultInjector faults;
    faults.Fail(Call::Open, row.error, kAlways, 0, "Job_0001.Dat");
    const std::string message = MessageOf([&] { Reset(name); });
    EXPECT_EQ(message.rfind(ResetFailedStart(name, row.error), 0), 0u) << what << ": " << message;
    EXPECT_EQ(sleeper.Pauses(), std::vector<int>(row.retry == Retry::Retried ? kRetries : 0, kShortPause))
        << what;
  }
}

// A file variable closed on every path of a test.
struct OpenedFile {
  explicit OpenedFile(const std::string& name, FileKind kind = FileKind::Untyped) : file(kind) {
    AssignFile(file, name);
  }
  ~OpenedFile() { CloseTextFileIgnoringErrors(file); }
  FileVariable file;
};

// A retrying loop of the file layer, and the call under it that fails.
struct FileLoop {
  const char* what;
  Call call;
  int pause;
  // Runs the loop on the file (or folder) of that name, arming the fault
  // right before the loop itself starts.
  std::function<void(const std::string& name, const std::function<void()>& arm)> run;
  // How its failure text starts, naming the file.
  std::function<std::string(const std::string& name)> text;
};

std::string NamedText(const std::string& text, const std::string& name) { return text + "\r\n" + name; }

const FileLoop kLoops[] = {
    {"a block read", Call::Read, 1000,
     [](const std::string& name, const std::function<void()>& arm) {
       test::WriteFileBytes(name, "0123456789");
       OpenedFile opened(name);
       Reset(opened.file, 1);
       std::string buffer(10, '\0');
       arm();
       BlockReadWithRetries(opened.file, buffer.data(), 10);
       EXPECT_EQ(buffer, "0123456789");
     },
     [](const std::string& name) { return NamedText("A BlockRead from the following file failed: ", name); }},
    {"a block write", Call::Write, 1000,
     [](const std::string& name, const std::function<void()>& arm) {
       OpenedFile opened(name);
       Rewrite(opened.file, 1);
       arm();
       BlockWriteWithRetries(opened.file, "0123456789", 10);
       CloseFile(opened.file);
       EXPECT_EQ(test::ReadFileBytes(name), "0123456789");
     },
     [](const std::string& name) { return NamedText("A BlockWrite to the following file failed: ", name); }},
    {"a text file's close", Call::Write, 2500,
     [](const std::string& name, const std::function<void()>& arm) {
       OpenedFile opened(name, FileKind::Text);
       RewriteText(opened.file);
       WriteTextLine(opened.file, "Job 1");
       arm();
       CloseTextFileWithRetries(opened.file);
       EXPECT_EQ(test::ReadFileBytes(name), "Job 1\r\n");
     },
     [](const std::string& name) { return NamedText("The following file could not be closed: ", name); }},
    {"the size of an open file", Call::Status, 1000,
     [](const std::string& name, const std::function<void()>& arm) {
       test::WriteFileBytes(name, "0123456789");
       OpenedFile opened(name);
       Reset(opened.file, 1);
       arm();
       EXPECT_EQ(FileSizeWithRetries(opened.file), 10);
     },
     [](const std::string& name) {
       return NamedText("The size of the following file could not be read: ", name);
     }},
    {"a verified delete", Call::Unlink, 2500,
     [](const std::string& name, const std::function<void()>& arm) {
       test::WriteFileBytes(name, "x");
       arm();
       DeleteFileVerified(name, false);
       EXPECT_FALSE(std::filesystem::exists(name));
     },
     [](const std::string& name) { return "Could not delete the file " + name + ", and it has been"; }},
    {"a verified folder removal", Call::RemoveDirectory, 2500,
     [](const std::string& name, const std::function<void()>& arm) {
       std::filesystem::create_directory(name);
       arm();
       RemoveDirectoryVerified(name);
       EXPECT_FALSE(std::filesystem::exists(name));
     },
     [](const std::string& name) { return "Could not remove the directory " + name + ", and it has been"; }},
    {"a folder's listing", Call::ListDirectory, 1000,
     [](const std::string& name, const std::function<void()>& arm) {
       std::filesystem::create_directory(name);
       test::WriteFileBytes(name + "/Job_0001.Lck", "");
       arm();
       EXPECT_FALSE(FolderIsEmpty(name));
     },
     [](const std::string& name) {
       return NamedText("Could not switch into the following directory: ", name);
     }},
    {"a folder path's creation", Call::MakeDirectory, 2500,
     [](const std::string& name, const std::function<void()>& arm) {
       arm();
       ForceDirectoriesWithRetries(name + "/Data_0001");
       EXPECT_TRUE(std::filesystem::is_directory(name + "/Data_0001"));
     },
     [](const std::string& name) { return "Could not create the directory " + name + "/Data_0001"; }},
};

// Every other loop reads the errors as the retried open does: one that can
// pass is tried again with the loop's pause and then told naming the file,
// any other is told at once, nothing slept. (A missing name means something
// of its own to each loop, and cannot exist for none of them.)
TEST(CallFailures, EveryLoopOfTheFileLayerReadsAnErrorTheSame) {
  for (const FileLoop& loop : kLoops) {
    for (const ErrorRow& row : kErrors) {
      if (row.look == Look::Absent) continue;
      const std::string what = std::string(loop.what) + " with " + posix::ErrorText(row.error);
      const bool retried = row.retry == Retry::Retried;
      for (const int times : {1, kAlways}) {
        TempFolder folder;
        const std::string name = folder / "Job_0001.Dat";
        FakeSleeper sleeper;
        posix::FaultInjector faults;
        const auto arm = [&] { faults.Fail(loop.call, row.error, times); };
        if (retried && times == 1) {
          loop.run(name, arm);
          EXPECT_EQ(sleeper.Pauses(), std::vector<int>(1, loop.pause)) << what;
          continue;
        }
        const std::string message = MessageOf([&] { loop.run(name, arm); });
        EXPECT_EQ(message.rfind(loop.text(name), 0), 0u) << what << ": " << message;
        EXPECT_EQ(sleeper.Pauses(), std::vector<int>(retried ? kRetries : 0, loop.pause)) << what;
      }
    }
  }
}

// A file this user may not read is told at once, not after 17 seconds of a
// frozen window, and by the system itself, not by an injected error.
TEST(CallFailures, AFileThatMayNotBeReadIsToldAtOnce) {
  TempFolder folder;
  const std::string name = folder / "Job_0001.Dat";
  test::WriteFileBytes(name, "x");
  std::filesystem::permissions(name, std::filesystem::perms::none);
  FakeSleeper sleeper;
  // Root reads every file: the open is made as another user.
  const uid_t user = geteuid();
  if (user == 0) ASSERT_EQ(seteuid(65534), 0);
  const std::string message = MessageOf([&] { Reset(name); });
  if (user == 0) ASSERT_EQ(seteuid(0), 0);
  EXPECT_EQ(message.rfind(ResetFailedStart(name, EACCES), 0), 0u) << message;
  EXPECT_TRUE(sleeper.Pauses().empty());
}

}  // namespace
}  // namespace kv
