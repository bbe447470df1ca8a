// What the errno of a failed call means, read by the looks and by the
// retrying layer side by side: one table, each row tried on every question a
// look answers and on a retried open.
#include "shared/call_failure.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/posix_io.h"
#include "shared/file_folder_ops.h"
#include "shared/file_polling.h"
#include "shared/file_variable.h"
#include "shared/kv_error.h"
#include "shared/retrying_file_ops.h"
#include "shared/share_mode.h"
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
    // No waiting mends these.
    {EACCES, Look::RaisedAtOnce, Retry::RaisedAtOnce},
    {EPERM, Look::RaisedAtOnce, Retry::RaisedAtOnce},
    {EROFS, Look::RaisedAtOnce, Retry::RaisedAtOnce},
    {EOVERFLOW, Look::RaisedAtOnce, Retry::RaisedAtOnce},
    // A network share that is slow, was remounted or lost its server for a
    // moment, a file another user holds, a full disk: they can pass.
    {EIO, Look::Retried, Retry::Retried},
    {ESTALE, Look::Retried, Retry::Retried},
    {ETIMEDOUT, Look::Retried, Retry::Retried},
    {EHOSTUNREACH, Look::Retried, Retry::Retried},
    {EINTR, Look::Retried, Retry::Retried},
    {EBUSY, Look::Retried, Retry::Retried},  // the sharing violation of our own lock probe
    {ENOSPC, Look::Retried, Retry::Retried},
    {EMFILE, Look::Retried, Retry::Retried},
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
