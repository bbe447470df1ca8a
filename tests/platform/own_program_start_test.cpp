// A program of the user's own started through the file it opened and
// checked: whatever its name names by the time the child replaces itself,
// what runs is that file; another user's program, or one that others may
// write, never starts. Otherwise it starts as any program does: in its
// working folder, with its arguments as they stand and no descriptor but
// the standard three.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/posix_io.h"
#include "platform/posix_process.h"
#include "support/bindfs_mount.h"
#include "support/required_tools.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

void CopyProgram(const std::string& from, const std::string& to, mode_t mode = 0700) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  ASSERT_EQ(::chmod(to.c_str(), mode), 0);
}

TEST(OwnProgramStart, WhatRunsIsTheFileCheckedWhateverItsNameNamesByThen) {
  TempFolder folder;
  const std::string program = folder / "Program";
  CopyProgram("/bin/false", program);
  CopyProgram("/bin/true", folder / "Planted");
  posix::FaultInjector faults;
  bool replaced = false;
  // Between the check of the opened file and the start.
  faults.Before(posix::Call::Status,
                [&] { replaced = ::rename((folder / "Planted").c_str(), program.c_str()) == 0; });
  posix::ChildProcess child;
  ASSERT_EQ(child.StartOwnProgram(program, {}, {}), 0);
  EXPECT_TRUE(replaced);
  ASSERT_TRUE(child.WaitForExit(30000));
  // false ran, the copy checked; true, which took its name, did not.
  EXPECT_EQ(child.ExitCode(), 1);
}

TEST(OwnProgramStart, AProgramThatIsNotTheUsersAloneNeverStarts) {
  if (::geteuid() != 0) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL("needs root to give a program to another user");
  TempFolder folder;
  const std::string program = folder / "Program";
  const std::string mark = folder / "ran";
  const struct {
    const char* what;
    std::function<void()> arrange;
    int answer;
    std::string workingFolder = {};
  } cases[] = {
      {"another user's", [&] { ASSERT_EQ(::chown(program.c_str(), 65534, 65534), 0); }, EPERM},
      {"writable by its group", [&] { ASSERT_EQ(::chmod(program.c_str(), 0770), 0); }, EPERM},
      {"writable by others", [&] { ASSERT_EQ(::chmod(program.c_str(), 0702), 0); }, EPERM},
      {"a link to the user's own",
       [&] {
         ASSERT_EQ(::rename(program.c_str(), (folder / "Real").c_str()), 0);
         ASSERT_EQ(::symlink((folder / "Real").c_str(), program.c_str()), 0);
       },
       ELOOP},
      {"a folder",
       [&] {
         ASSERT_EQ(::unlink(program.c_str()), 0);
         ASSERT_EQ(::mkdir(program.c_str(), 0700), 0);
       },
       EACCES},
      {"missing", [&] { ASSERT_EQ(::unlink(program.c_str()), 0); }, ENOENT},
      {"not a program", [&] { WriteFileBytes(program, "not a program"); }, ENOEXEC},
      // Its interpreter would open it again by a name the start has closed:
      // told as no program, not as a missing file.
      {"a script", [&] { WriteFileBytes(program, "#!/bin/sh\ntouch \"$1\"\n"); }, ENOEXEC},
      {"a working folder that is missing", [] {}, ENOENT, folder / "missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(program);
    fs::remove_all(folder / "Real");
    CopyProgram("/bin/touch", program);
    ASSERT_NO_FATAL_FAILURE(c.arrange());
    posix::ChildProcess child;
    EXPECT_EQ(child.StartOwnProgram(program, {mark}, c.workingFolder), c.answer);
    EXPECT_FALSE(child.Started());
    EXPECT_FALSE(fs::exists(mark));
  }
}

// A share's client shows owners and modes of its own making: another user's
// program shown as the user's alone is still another user's.
TEST(OwnProgramStart, AProgramOnAShareClientNeverStartsWhateverOwnerItShows) {
  if (::geteuid() != 0) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL("needs root to give a program to another user");
  TempFolder folder;
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
  const std::string others = folder / "the other user's folder";
  ASSERT_EQ(::mkdir(others.c_str(), 0755), 0);
  CopyProgram("/bin/touch", others + "/Program", 0755);
  ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown((others + "/Program").c_str(), 65534, 65534), 0);
  const std::string view = folder / "view";
  BindfsMount mount(others, view, {"--force-user=root", "--force-group=root", "--perms=0700"});
  if (!mount.Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(mount.SkipReason());
  struct stat shown {};
  ASSERT_EQ(::stat((view + "/Program").c_str(), &shown), 0);
  ASSERT_EQ(shown.st_uid, 0u);
  ASSERT_EQ(shown.st_mode & 07777, 0700u);
  const std::string mark = folder / "ran";
  posix::ChildProcess child;
  EXPECT_EQ(child.StartOwnProgram(view + "/Program", {mark}, {}), EREMOTE);
  EXPECT_FALSE(child.Started());
  if (child.Started()) {
    EXPECT_TRUE(child.WaitForExit(30000));
  }
  EXPECT_FALSE(fs::exists(mark));
}

TEST(OwnProgramStart, RunsInItsWorkingFolderWithItsArgumentsAndNoOtherDescriptor) {
  TempFolder folder;
  const std::string program = folder / "Program";
  CopyProgram("/bin/sh", program);
  ASSERT_EQ(::mkdir((folder / "work").c_str(), 0700), 0);
  // A descriptor of ours that a careless library left open across an exec.
  const int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 3);
  const std::string script = "exec > out; pwd; printf '%s\\n' \"$1\"; [ -e /proc/$$/fd/" +
                             std::to_string(leaked) + " ] && echo leaked; exit 7";
  posix::ChildProcess child;
  const int started =
      child.StartOwnProgram(program, {"-c", script, "sh", "an argument; with \"blanks\""}, folder / "work");
  ::close(leaked);
  ASSERT_EQ(started, 0);
  ASSERT_TRUE(child.WaitForExit(30000));
  EXPECT_EQ(child.ExitCode(), 7);
  EXPECT_EQ(ReadFileBytes(folder / "work/out"), folder / "work\nan argument; with \"blanks\"\n");
}

}  // namespace
}  // namespace kv::test
