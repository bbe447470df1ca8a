// A folder opened once by a run that works in it while other users may
// rename it: what it tells when the folder left its name, and whether it is
// the folder the run has just made.
#include "files/opened_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/fake_sleeper.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

std::string StopMessage(const OpenedFolder& folder) {
  try {
    folder.StopUnlessAtItsName();
  } catch (const KvFolderMovedError& e) {
    return e.what();
  }
  return {};
}

// Moved away with a link put at its name, the folder is told with where it
// lies now; deleted, with that this cannot be told.
TEST(OpenedFolder, AFolderThatLeftItsNameIsToldWithWhereItLiesNow) {
  TempFolder place;
  FakeSleeper sleeper;
  const std::string path = place / "Data_0012";
  fs::create_directory(path);
  const OpenedFolder folder(path);
  ASSERT_TRUE(folder.Opened());
  EXPECT_EQ(StopMessage(folder), "");
  fs::rename(path, path + " moved");
  fs::create_directory_symlink(place / "elsewhere", path);
  EXPECT_EQ(StopMessage(folder),
            "The folder " + path +
                " is no longer the one this run opened: another user has moved it away or "
                "put something else at its name.  It now lies at " +
                path + " moved.");
  fs::remove(path + " moved");
  EXPECT_EQ(StopMessage(folder),
            "The folder " + path +
                " is no longer the one this run opened: another user has moved it away or "
                "put something else at its name.  Where it lies now cannot be told here.");
}

// Only an empty folder of this user's can be the one just made.
TEST(OpenedFolder, OnlyAnEmptyFolderOfThisUsersIsTakenForTheOneJustMade) {
  TempFolder place;
  FakeSleeper sleeper;
  fs::create_directory(place / "empty");
  fs::create_directory(place / "holding");
  WriteFileBytes(place / "holding/File.Txt", "x");
  fs::create_directory(place / "another's");
  const bool root = ::geteuid() == 0;
  if (root) ASSERT_EQ(::chown((place / "another's").c_str(), 65534, 65534), 0);
  EXPECT_TRUE(OpenedFolder(place / "empty").IsAsJustMade());
  EXPECT_FALSE(OpenedFolder(place / "holding").IsAsJustMade());
  if (root) EXPECT_FALSE(OpenedFolder(place / "another's").IsAsJustMade());
}

}  // namespace
}  // namespace kv::test
