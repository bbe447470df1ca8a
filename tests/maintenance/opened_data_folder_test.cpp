// The folder a restore or an upgrade replaces, opened from the system folder:
// where it cannot be opened the user is told why as it is. A folder this
// user may not open is a refusal of rights, never a folder that is missing
// or has a link at its name, and is raised as the refusal, not as a folder
// another user moved away.
#include "maintenance/opened_data_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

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
      {"missing", 0, false, "it is missing, or a link or a file stands at its name", true},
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

}  // namespace
}  // namespace kv
