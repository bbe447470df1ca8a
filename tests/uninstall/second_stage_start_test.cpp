// The first stage hands the removal to its copy of the second stage in the
// user's private temporary folder, and only to that copy: with the user's
// cache in a shared sticky folder where another user made the program's
// folder first, nothing is copied there; where the folders are the user's,
// another user can neither swap the folder nor replace the copy, and what
// starts is the copy made and checked, whatever its name names by then.
// Another user is user 65534, acting through setpriv, so the kernel decides
// what it may do.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/environment.h"
#include "platform/posix_io.h"
#include "platform/posix_process.h"
#include "shared/blank_line.h"
#include "support/bindfs_mount.h"
#include "support/fake_sleeper.h"
#include "support/required_tools.h"
#include "support/run_as_nobody.h"
#include "support/scoped_environment.h"
#include "support/scripted_user_messages.h"
#include "support/standin_program.h"
#include "support/temp_folder.h"
#include "uninstall/first_stage.h"

namespace kv::test {
namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

class SecondStageStart : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = ProgramAsNobody::Unavailable(); !why.empty())
      KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
    // Others may pass through, as through /home.
    ASSERT_EQ(::chmod(root.Path().c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(system.c_str(), 0755), 0);
    PlaceStandIn(system + "/Dravik.Exe");
    // A folder all users share, as /tmp is.
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    WriteFileBytes(planted, "#!/bin/sh\ntouch '" + mark + "'\n");
    ASSERT_EQ(::chmod(planted.c_str(), 0755), 0);
  }

  // Runs a shell script as another user; true when it succeeded.
  static bool AsAnotherUser(const std::string& script) {
    ProgramAsNobody shell("/bin/sh", {"-c", QString::fromStdString(script)});
    shell.ExpectEndedCleanly();
    return shell.Process().exitCode() == 0;
  }

  FakeSleeper sleeper;
  TempFolder root;
  const std::string system = root / "Kelvatro system";
  const std::string shared = root / "tmp";
  // Another user's program, which leaves this mark when it runs.
  const std::string planted = root / "Planted";
  const std::string mark = root / "the planted program ran";
  ScopedEnvironment environment;
};

// Another user who made kelvatro in the shared folder first could swap the
// temporary folder between the copy and its start: nothing is copied there.
TEST_F(SecondStageStart, ACacheInASharedFolderWhereAnotherUserMadeTheProgramsFolderIsRefused) {
  environment.Set("XDG_CACHE_HOME", shared);
  ASSERT_TRUE(AsAnotherUser("mkdir -m 0777 '" + shared + "/kelvatro'"));
  TempFolder records;
  StandInScript standIn(records, "exit:0");
  ScriptedUserMessages messages;
  const std::string copy = CopySecondStageToTemporaryFolder(system);
  if (!copy.empty()) {
    // What the other user could then do before the start.
    EXPECT_TRUE(AsAnotherUser("cd '" + shared + "/kelvatro' && mv temp taken && mkdir temp && cp '" +
                              planted + "' temp/Dravik.Exe"));
    posix::ChildProcess child;
    if (StartSecondStage(copy, system, child) == 0) {
      EXPECT_TRUE(child.WaitForExit(30000));
    }
  }
  EXPECT_EQ(copy, "");
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{"The file Dravik.Exe could not be copied from " + system + " to " +
                                     shared + "/kelvatro/temp." + kBlankLine +
                                     "The folder cannot be used: " + kUserTempFolderRefusal + "."});
  EXPECT_FALSE(Exists(shared + "/kelvatro/temp"));
  EXPECT_FALSE(Exists(mark));
  EXPECT_FALSE(standIn.Recorded());
}

// A cache on a share's client, here a view that shows another user's folder
// as the user's own and closed to all: that user could swap the temporary
// folder there and plant a program of theirs. Nothing is copied there:
// the copy goes to the user's runtime folder, which is local and the
// user's, or, without one, the removal does not start; nothing of the
// other user's runs either way.
TEST_F(SecondStageStart, ACacheOnAShareClientIsNotUsedWhateverOwnersItShows) {
  const std::string others = root / "folder of another user";
  ASSERT_EQ(::mkdir(others.c_str(), 0755), 0);
  ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
  // The other user made the program's folder there first.
  ASSERT_TRUE(AsAnotherUser("mkdir '" + others + "/kelvatro'"));
  const std::string view = root / "cache";
  BindfsMount mount(others, view, {"--force-user=root", "--force-group=root", "--perms=0700"});
  if (!mount.Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(mount.SkipReason());
  const std::string runtime = root / "runtime";
  ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  const struct {
    const char* what;
    std::optional<std::string> runtimeFolder;
    std::string copy;
  } cases[] = {
      {"with a runtime folder", runtime, runtime + "/kelvatro/temp/Dravik.Exe"},
      {"without one", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnvironment variables;
    variables.Set("XDG_CACHE_HOME", view).Set("XDG_RUNTIME_DIR", c.runtimeFolder);
    TempFolder records;
    StandInScript standIn(records, "exit:0");
    ScriptedUserMessages messages;
    const std::string copy = CopySecondStageToTemporaryFolder(system);
    EXPECT_EQ(copy, c.copy);
    // What the other user can do in their folder before the start.
    EXPECT_TRUE(AsAnotherUser("cd '" + others + "/kelvatro' && if [ -e temp ]; then mv temp taken; fi && " +
                              "mkdir -p temp && cp '" + planted + "' temp/Dravik.Exe"));
    if (!copy.empty()) {
      posix::ChildProcess child;
      ASSERT_EQ(StartSecondStage(copy, system, child), 0);
      ASSERT_TRUE(child.WaitForExit(30000));
      ASSERT_TRUE(standIn.Recorded());
      EXPECT_EQ(standIn.Record(), (std::vector<std::string>{runtime + "/kelvatro/temp", system}));
      EXPECT_TRUE(messages.Texts().empty()) << testing::PrintToString(messages.Texts());
    } else {
      EXPECT_FALSE(standIn.Recorded());
      EXPECT_EQ(messages.Texts(),
                std::vector<std::string>{"The file Dravik.Exe could not be copied from " + system + " to " +
                                         view + "/kelvatro/temp." + kBlankLine +
                                         "The folder cannot be used: " + kUserTempFolderRefusal + "."});
    }
    EXPECT_FALSE(Exists(mark));
    // Nothing of this user's was written into the other user's folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(others)) {
      struct stat st {};
      ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, 65534u) << entry.path();
    }
  }
}

// In the user's own folder in the shared one, the copy made is the program
// that starts, or nothing starts.
TEST_F(SecondStageStart, WhatStartsIsTheCopyMadeOrNothing) {
  const std::string cache = shared + "/cache of the user";
  const std::string temporary = cache + "/kelvatro/temp";
  const std::string copyPath = temporary + "/Dravik.Exe";
  const auto plantedTakesTheCopysName = [&] {
    ASSERT_EQ(::link(planted.c_str(), (temporary + "/Planted").c_str()), 0);
    ASSERT_EQ(::rename((temporary + "/Planted").c_str(), copyPath.c_str()), 0);
  };
  const struct {
    const char* what;
    std::function<void()> beforeTheStart;
    // Between the check of the opened copy and the start.
    std::function<void()> afterTheCheck;
    int started;
  } cases[] = {
      {"another user swaps the temporary folder",
       [&] {
         EXPECT_FALSE(AsAnotherUser("cd '" + cache + "/kelvatro' && mv temp taken && mkdir temp && cp '" +
                                    planted + "' temp/Dravik.Exe"));
       },
       {},
       0},
      {"another user replaces the copy",
       [&] { EXPECT_FALSE(AsAnotherUser("cp '" + planted + "' '" + copyPath + "'")); },
       {},
       0},
      // As no other user can do it there, the test does it for one.
      {"another user's program has the copy's name",
       [&] {
         ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
         plantedTakesTheCopysName();
       },
       {},
       EPERM},
      {"the user's own file takes the name after the copy was checked", {}, plantedTakesTheCopysName, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(::chown(planted.c_str(), 0, 0), 0);
    std::filesystem::remove_all(cache);
    ASSERT_EQ(::mkdir(cache.c_str(), 0755), 0);
    ScopedEnvironment cacheVariable("XDG_CACHE_HOME", cache);
    TempFolder records;
    StandInScript standIn(records, "exit:0");
    ScriptedUserMessages messages;
    const std::string copy = CopySecondStageToTemporaryFolder(system);
    ASSERT_EQ(copy, copyPath);
    if (c.beforeTheStart) {
      ASSERT_NO_FATAL_FAILURE(c.beforeTheStart());
    }
    std::optional<posix::FaultInjector> faults;
    bool tookTheName = false;
    if (c.afterTheCheck) {
      faults.emplace().Before(posix::Call::Status, [&] {
        c.afterTheCheck();
        tookTheName = true;
      });
    }
    posix::ChildProcess child;
    EXPECT_EQ(StartSecondStage(copy, system, child), c.started);
    faults.reset();
    if (c.afterTheCheck) {
      EXPECT_TRUE(tookTheName) << "nothing took the name between the check and the start";
    }
    if (c.started == 0) {
      ASSERT_TRUE(child.WaitForExit(30000));
      EXPECT_EQ(child.ExitCode(), 0);
      ASSERT_TRUE(standIn.Recorded());
      EXPECT_EQ(standIn.Record(), (std::vector<std::string>{temporary, system}));
    } else {
      EXPECT_FALSE(child.Started());
      // Whatever started ends before the mark is looked for.
      if (child.Started()) {
        EXPECT_TRUE(child.WaitForExit(30000));
      }
      EXPECT_FALSE(standIn.Recorded());
    }
    EXPECT_FALSE(Exists(mark));
    EXPECT_TRUE(messages.Texts().empty()) << testing::PrintToString(messages.Texts());
  }
}

}  // namespace
}  // namespace kv::test
