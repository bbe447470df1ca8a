// The launcher's plan: which build it starts, from where, and with which
// command line; and when a local copy counts as current.
#include "launcher/launch_plan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "files/file_folder_ops.h"
#include "hold/program_mutex.h"
#include "support/fake_sleeper.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

// The first argument is compared whole and the later ones don't count: {"32", "x"} gives the
// 32-bit build, while "32 " with its trailing blank and {"x", "32"} give the 64-bit one. On a
// 32-bit system the 32-bit build is the answer even for "64".
TEST(LaunchPlanTest, OnlyAFirstArgumentOfExactly32ChoosesThe32BitBuildOnA64BitSystem) {
  const struct {
    std::vector<std::string> arguments;
    bool system64;
    const char* program;
  } cases[] = {
      {{}, true, kMainProgram64},      {{"32"}, true, kMainProgram32},  {{"32", "x"}, true, kMainProgram32},
      {{"32 "}, true, kMainProgram64}, {{"x32"}, true, kMainProgram64}, {{"x", "32"}, true, kMainProgram64},
      {{"64"}, true, kMainProgram64},  {{}, false, kMainProgram32},     {{"64"}, false, kMainProgram32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments) + (c.system64 ? " 64-bit" : " 32-bit"));
    EXPECT_EQ(ChooseMainProgram(c.arguments, c.system64), c.program);
  }
}

// The date is set after the bytes, because writing them would move it to the present. Two files
// written here with equal bytes therefore agree in date as well, and a case can change one
// property alone.
void WriteProgram(const std::string& path, const std::string& bytes) {
  WriteFileBytes(path, bytes);
  SetFileAgeWithRetries(path, PackedFileDate(2025, 3, 14, 10, 20, 30));
}

// A system folder and a local folder with the same program files, the
// same dates and the same bytes.
struct ProgramFolders {
  ProgramFolders() {
    for (const std::string& folder : {system, local}) {
      mkdir(folder.c_str(), 0755);
      mkdir((folder + "/Oru32").c_str(), 0755);
      mkdir((folder + "/Oru64").c_str(), 0755);
      WriteProgram(folder + "/Oru32/Oru32.Exe", "ELF 32-bit build");
      WriteProgram(folder + "/Oru64/Oru64.Exe", "ELF 64-bit build");
    }
  }
  // Must stay declared before the two paths: they are initialized from it, and all three have to
  // be ready when the constructor's body makes the folders.
  TempFolder root;
  std::string system = root / "system with blanks";
  std::string local = root / "local";
};

TLaunchSurroundings Remote(std::vector<std::string> localFolders) {
  TLaunchSurroundings surroundings;
  surroundings.SystemIsRemote = true;
  surroundings.LocalFolders = std::move(localFolders);
  return surroundings;
}

// As a base class, ProgramFolders gives every test a freshly laid out pair of folders, finished
// before the sleeper member is constructed.
class LocalCopyTest : public testing::Test, public ProgramFolders {
 protected:
  FakeSleeper sleeper;
};

TEST_F(LocalCopyTest, ALocalSystemIsStartedFromItselfWithTheFourArguments) {
  // The 64-bit setting keeps its default, and the Oru64 path expected below relies on that default
  // being true.
  TLaunchSurroundings surroundings;
  surroundings.SystemIsRemote = false;
  // A matching local copy is on offer, so the plan must pass it over for the sole reason that the
  // system is not remote.
  surroundings.LocalFolders = {local};
  // The slash at the end must not survive into the plan: the program path and both folder
  // arguments are expected without it.
  const TLaunchPlan plan = PlanLaunch(system + "/", {}, surroundings, "Oru_1_main");
  EXPECT_EQ(plan.ProgramPath(), system + "/Oru64/Oru64.Exe");
  EXPECT_EQ(plan.Arguments(),
            (std::vector<std::string>{"Oru_1_main", system, system, "NoBackgroundCopyNeeded"}));
}

TEST_F(LocalCopyTest, ARemoteSystemStartsTheCurrentLocalCopyButKeepsItsOwnFolders) {
  // Nothing creates the folder "empty", so the search has to go on past a candidate without
  // programs and take the second one.
  const TLaunchPlan plan = PlanLaunch(system, {"32"}, Remote({root / "empty", local}), "Oru_1_main");
  EXPECT_EQ(plan.ProgramPath(), local + "/Oru32/Oru32.Exe");
  // Only the base folder of the program moves to the local copy; the arguments still carry the
  // system's folder twice.
  EXPECT_EQ(plan.SystemFolder, system);
  EXPECT_EQ(plan.Arguments(),
            (std::vector<std::string>{"Oru_1_main", system, system, "NoBackgroundCopyNeeded"}));
}

TEST_F(LocalCopyTest, ACopyThatDiffersInAnyWayIsNotStartedAndTheBackgroundCopyIsAskedFor) {
  const struct {
    const char* name;
    std::function<void(const std::string& system, const std::string& local)> change;
  } cases[] = {
      {"missing 32-bit program",
       [](const std::string&, const std::string& l) { unlink((l + "/Oru32/Oru32.Exe").c_str()); }},
      {"other date of the 32-bit program",
       [](const std::string&, const std::string& l) {
         // Two seconds later than the date WriteProgram gives, with bytes and size untouched, so
         // the date alone has to make the copy stale.
         SetFileAgeWithRetries(l + "/Oru32/Oru32.Exe", PackedFileDate(2025, 3, 14, 10, 20, 32));
       }},
      {"other size", [](const std::string&,
                        const std::string& l) { WriteProgram(l + "/Oru64/Oru64.Exe", "ELF 64-bit build!"); }},
      // Same size and date: only the bytes tell.
      {"changed bytes",
       [](const std::string&, const std::string& l) {
         WriteProgram(l + "/Oru64/Oru64.Exe", "ELF 64-bit BUILD");
       }},
      {"a link to the system's own file",
       [](const std::string& s, const std::string& l) {
         // The old file must go first, as symlink fails on a name that exists. Read through the
         // link, bytes, size and date would all match, so the copy has to be turned down for being
         // a link.
         unlink((l + "/Oru64/Oru64.Exe").c_str());
         symlink((s + "/Oru64/Oru64.Exe").c_str(), (l + "/Oru64/Oru64.Exe").c_str());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folders, which hide the fixture's, so one case's change cannot make
    // the next one pass.
    ProgramFolders folders;
    const std::string& system = folders.system;
    const std::string& local = folders.local;
    // Shows that the copy counted as current beforehand, so the change is what turns the answer.
    EXPECT_TRUE(ProgramFilesAreIdentical(system, local));
    c.change(system, local);
    EXPECT_FALSE(ProgramFilesAreIdentical(system, local));
    // Whichever build is started: a difference in either makes the copy stale.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"32"}}) {
      const TLaunchPlan plan = PlanLaunch(system, arguments, Remote({local}), "Oru_1_main");
      EXPECT_EQ(plan.BaseFolder, system);
      EXPECT_EQ(plan.BackgroundCopyWord, "DoBackgroundCopy");
    }
  }
}

TEST(LaunchNamesTest, TheMutexNameIsOneTheMainProgramCanCreateAndTheSystemFolderIsTheLaunchersOwn) {
  TempFolder runtime;
  ScopedEnvironment environment("XDG_RUNTIME_DIR", runtime.Path());
  const std::string name = NewMainProgramMutexName();
  EXPECT_EQ(name.rfind("Oru_", 0), 0u) << name;
  EXPECT_EQ(name.substr(name.size() - 5), "_main") << name;
  // The underscores on both sides make this the whole process id: 12 would not be found in
  // "_123_".
  EXPECT_NE(name.find("_" + std::to_string(getpid()) + "_"), std::string::npos) << name;
  EXPECT_NE(NamedProgramMutexPath(name), "") << name;
  EXPECT_EQ(LauncherSystemFolder("/srv/Kel vatro/Oru.Exe"), "/srv/Kel vatro");
}

}  // namespace
}  // namespace kv::test
