// The folder a restore or an upgrade replaces, opened from the system folder:
// where it cannot be opened the user is told why as it is. A folder this
// user may not open is a refusal of rights, never a folder that is missing
// or has a link at its name, and is raised as the refusal, not as a folder
// another user moved away.
#include "maintenance/opened_data_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/posix_environment.h"
#include "platform/posix_io.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

constexpr int kFolder = 7;

TEST(OpenedDataFolder, AFolderThatCannotBeOpenedIsToldAsWhatKeptItFromOpening) {
  const struct {
    const char* what;
    // The open of the system folder's, Data's or the folder's name fails so.
    int error;
    bool folderMade;
    const char* why;
    bool movedAway;
  } cases[] = {
      {"rights refused", EACCES, true, "this user has no right to open it or a folder on the way", false},
      {"not permitted", EPERM, true, "this user has no right to open it or a folder on the way", false},
      {"missing", 0, false, "nothing stands at ", true},
  };
  const test::FakeSleeper sleeper;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const test::TempFolder root;
    const std::string folder = GetFolderDirectory(root.Path(), kFolder);
    if (c.folderMade) std::filesystem::create_directories(folder);
    posix::FaultInjector faults;
    if (c.error != 0) faults.Fail(posix::Call::Open, c.error, 1 << 30, 0, FileNameOfPath(folder));
    const OpenedDataFolder opened(root.Path(), kFolder);
    ASSERT_FALSE(opened.Opened());
    try {
      opened.RaiseUnlessOpened();
      ADD_FAILURE() << "nothing raised";
    } catch (const KvFolderMovedError& e) {
      EXPECT_TRUE(c.movedAway) << e.what();
      const std::string text = e.what();
      EXPECT_NE(text.find(std::string("could not be opened: ") + c.why), std::string::npos) << text;
      EXPECT_TRUE(text.ends_with(".  Nothing has been changed.")) << text;
    } catch (const KvError& e) {
      EXPECT_FALSE(c.movedAway) << e.what();
      const std::string text = e.what();
      EXPECT_EQ(e.ErrorCode(), c.error);
      EXPECT_NE(text.find("The folder " + folder + " could not be opened: " + c.why), std::string::npos)
          << text;
      EXPECT_EQ(text.find("missing"), std::string::npos) << text;
      EXPECT_TRUE(text.ends_with(".  Nothing has been changed.")) << text;
    }
  }
}

// A folder that was never opened cannot be told where it went: what stands
// in its way is, at the first name on the way that holds no folder (that
// folder is the one named), with its owner, who put it there.
TEST(OpenedDataFolder, AFolderNeverOpenedIsToldWhatStandsInItsWayAndWhose) {
  // Any user but this one: the owner told is the item's, not the runner's.
  constexpr uid_t kMember = 65534;
  const std::string memberName = posix::UserNameOfId(kMember).empty()
                                     ? "the user numbered " + std::to_string(kMember)
                                     : posix::UserNameOfId(kMember);
  enum class Stands { Nothing, Link, File };
  const struct {
    const char* what;
    // Below the system folder: "" for the system folder itself.
    const char* at;
    Stands stands;
    const char* told;
  } cases[] = {
      {"nothing at the folder's name", "Data/Data_0007", Stands::Nothing, "nothing stands at its name."},
      {"a link at the folder's name", "Data/Data_0007", Stands::Link,
       "a link stands at its name, which is not followed."},
      {"a file at the folder's name", "Data/Data_0007", Stands::File, "a file stands at its name."},
      {"nothing at Data", "Data", Stands::Nothing, "nothing stands at its name."},
      {"a link at Data", "Data", Stands::Link, "a link stands at its name, which is not followed."},
      {"a file at Data", "Data", Stands::File, "a file stands at its name."},
      {"a link at the system folder", "", Stands::Link, "a link stands at its name, which is not followed."},
  };
  const test::FakeSleeper sleeper;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const test::TempFolder place;
    const std::string root = place.Path() + "/Shop";
    const std::string elsewhere = place.Path() + "/Elsewhere";
    std::filesystem::create_directories(GetFolderDirectory(root, kFolder));
    std::filesystem::create_directories(GetFolderDirectory(elsewhere, kFolder));
    const std::string at = std::string(c.at).empty() ? root : root + "/" + c.at;
    std::filesystem::remove_all(at);
    if (c.stands == Stands::Link)
      std::filesystem::create_directory_symlink(elsewhere + at.substr(root.size()), at);
    else if (c.stands == Stands::File)
      test::WriteFileBytes(at, "a member's");
    if (c.stands != Stands::Nothing) ASSERT_EQ(::lchown(at.c_str(), kMember, static_cast<gid_t>(-1)), 0);
    const OpenedDataFolder opened(root, kFolder);
    ASSERT_FALSE(opened.Opened());
    std::string told = c.told;
    if (c.stands != Stands::Nothing) told += "  It belongs to " + memberName + ".";
    try {
      opened.RaiseUnlessOpened();
      ADD_FAILURE() << "nothing raised";
    } catch (const KvFolderMovedError& e) {
      EXPECT_EQ(std::string(e.what()),
                "The folder " + at + " could not be opened: " + told + "  Nothing has been changed.");
    }
  }
}

}  // namespace
}  // namespace kv
