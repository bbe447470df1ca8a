// The launcher's mutex as the main program takes it: a hold by another
// program is waited out (5 attempts 2500 ms apart), a failure that cannot
// pass is told at once, and either way the file and the reason are told.
#include "hold/program_mutex.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "files/share_mode.h"
#include "platform/posix_io.h"
#include "support/fake_sleeper.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

constexpr char kName[] = "Oru_93512_main";

TEST(ProgramMutex, OnlyAFailureThatCanPassIsTriedAgain) {
  struct Case {
    const char* what;
    int error;           // of the mutex file's open, every time; 0 for none
    int passingOpens;    // opens that fail before one succeeds
    bool heldByAnother;  // another program holds the mutex throughout
    bool created;
    int pauses;
    std::string reasonEnd;  // after the file's name and ": "
  } cases[] = {
      {"free", 0, 0, false, true, 0, ""},
      {"a share that fails for a moment", EIO, 2, false, true, 2, ""},
      {"held by another program", 0, 0, true, false, kProgramMutexAttempts - 1, SharingViolationText()},
      {"a share that keeps failing", EIO, 1 << 20, false, false, kProgramMutexAttempts - 1,
       "Input/output error"},
      {"no permission", EACCES, 1 << 20, false, false, 0, "Permission denied"},
      {"no room for a file", ENOSPC, 1 << 20, false, false, kProgramMutexAttempts - 1,
       "No space left on device"},
  };
  test::TempFolder runtime;
  test::ScopedEnvironment env("XDG_RUNTIME_DIR", runtime.Path());
  const std::string path = NamedProgramMutexPath(kName);
  ASSERT_EQ(path, runtime / "kelvatro/Oru_93512_main.lock");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NamedProgramMutex other;
    if (c.heldByAnother) ASSERT_TRUE(other.Create(kName));
    test::FakeSleeper sleeper;
    posix::FaultInjector faults;
    if (c.error != 0) faults.Fail(posix::Call::Open, c.error, c.passingOpens, 0, "Oru_93512_main.lock");
    NamedProgramMutex mutex;
    std::string reason = "not cleared";
    EXPECT_EQ(mutex.CreateWithRetries(kName, &reason), c.created);
    EXPECT_EQ(mutex.Held(), c.created);
    EXPECT_EQ(sleeper.Pauses(), std::vector<int>(static_cast<std::size_t>(c.pauses), kProgramMutexPauseMs));
    EXPECT_EQ(reason, c.created ? "" : path + ": " + c.reasonEnd);
  }
}

// A place where the private folder cannot be made fails at once, naming
// the folder and why.
TEST(ProgramMutex, AFolderThatCannotBeMadePrivateIsToldAtOnce) {
  test::TempFolder runtime;
  test::ScopedEnvironment env("XDG_RUNTIME_DIR", runtime.Path());
  test::WriteFileBytes(runtime / "kelvatro", "a file where the folder belongs");
  test::FakeSleeper sleeper;
  NamedProgramMutex mutex;
  std::string reason;
  EXPECT_FALSE(mutex.CreateWithRetries(kName, &reason));
  EXPECT_TRUE(sleeper.Pauses().empty());
  EXPECT_EQ(reason, "The folder " + runtime / "kelvatro" +
                        " could not be made private to the user: " + posix::ErrorText(ENOTDIR));
}

// A hold that ends while the program waits: the mutex is had at the next attempt.
TEST(ProgramMutex, AHoldThatEndsIsWaitedOut) {
  test::TempFolder runtime;
  test::ScopedEnvironment env("XDG_RUNTIME_DIR", runtime.Path());
  std::optional<NamedProgramMutex> other(std::in_place);
  ASSERT_TRUE(other->Create(kName));
  test::FakeSleeper sleeper;
  sleeper.After(2, [&] { other.reset(); });
  NamedProgramMutex mutex;
  EXPECT_TRUE(mutex.CreateWithRetries(kName));
  EXPECT_EQ(sleeper.Count(), 2);
  EXPECT_TRUE(NamedProgramMutexExists(kName));
}

}  // namespace
}  // namespace kv
