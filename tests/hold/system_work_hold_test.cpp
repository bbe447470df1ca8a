// The marks of the runs that work on a whole system (the removal's
// Removing.Lck, setup's Installing.Lck): taken, probed and let go of in the
// system folder as opened, and the system's in-use test with them. A link another member put at a mark's name
// is never followed: nothing is made or held where it leads, and the take is refused naming the name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "hold/lock_file_hold.h"
#include "hold/system_removal_hold.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "support/fake_sleeper.h"
#include "support/hold_taker_process.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

TEST(SystemWorkHold, ALinkAtAMarksNameIsNeverFollowed) {
  for (const char* mark : {kSystemRemovalFileName, kSystemInstallationFileName}) {
    SCOPED_TRACE(mark);
    FakeSleeper sleeper;
    TempFolder system, elsewhere;
    const std::string led = elsewhere / "Led.Lck";
    ASSERT_EQ(::symlink(led.c_str(), (system / mark).c_str()), 0);
    SystemWorkHold hold(mark);
    try {
      (void)hold.TakeFor(system.Path());
      ADD_FAILURE() << "the take followed the link";
    } catch (const KvNotAPlainFileError& e) {
      EXPECT_NE(e.Message().find(system / mark), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(hold.Held());
    EXPECT_FALSE(std::filesystem::exists(led)) << "a file was made where the link leads";
    EXPECT_TRUE(std::filesystem::is_symlink(system / mark));
    // Once it is gone, the mark is taken and let go of as usual.
    ASSERT_EQ(::unlink((system / mark).c_str()), 0);
    ASSERT_EQ(hold.TakeFor(system.Path()), SystemWorkHold::Take::Held);
    EXPECT_TRUE(std::filesystem::exists(system / mark));
    EXPECT_EQ(SystemWorkAtStartText(system.Path()), std::string(mark) == kSystemRemovalFileName
                                                        ? SystemBeingRemovedText(system.Path())
                                                        : SystemBeingInstalledText(system.Path()));
    hold.Release();
    EXPECT_FALSE(std::filesystem::exists(system / mark));
    EXPECT_EQ(SystemWorkAtStartText(system.Path()), "");
  }
}

// A member renames the system folder away and puts a link to a folder of
// theirs at its name just as setup or the removal takes its mark. The
// in-use test that follows goes through the folder the mark was taken in:
// the program running there keeps the run out, and nothing is made where
// the link leads.
TEST(SystemWorkHold, TheInUseTestGoesThroughTheFolderAsOpenedWhateverItsNameLeadsToMeanwhile) {
  for (const char* mark : {kSystemRemovalFileName, kSystemInstallationFileName}) {
    SCOPED_TRACE(mark);
    FakeSleeper sleeper;
    TempFolder place, members;
    const std::string system = place / "Morvane";
    std::filesystem::create_directory(system);
    HoldTakerProcess program("program", system);
    ASSERT_TRUE(program.Holds()) << program.FirstLine();
    SystemWorkHold hold(mark);
    SystemWorkHold::Take taken = SystemWorkHold::Take::Held;
    {
      posix::FaultInjector faults;
      faults.Before(
          posix::Call::MakeDirectory,
          [&] {
            std::filesystem::rename(system, place / "Morvane moved");
            std::filesystem::create_directory_symlink(members.Path(), system);
          },
          0, mark);
      taken = hold.TakeFor(system);
    }
    EXPECT_EQ(taken, SystemWorkHold::Take::InUse);
    EXPECT_FALSE(hold.Held());
    EXPECT_TRUE(std::filesystem::is_empty(members.Path())) << "the in-use test went where the link leads";
    EXPECT_FALSE(std::filesystem::exists(place / (std::string("Morvane moved/") + mark)))
        << "the mark was left";
    program.Kill();
  }
}

}  // namespace
}  // namespace kv::test
