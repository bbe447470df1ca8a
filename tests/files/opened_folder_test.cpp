// A folder opened once by a run that works in it while other users may
// rename it: what it tells when the folder left its name, and whether it is
// the folder the run has just made.
#include "files/opened_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix_io.h"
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

// Anything but a folder at the name is not opened, and told as no folder,
// as an open of a folder that follows no link tells a link.
TEST(OpenedFolder, OnlyAFolderAtTheNameIsOpened) {
  TempFolder place;
  FakeSleeper sleeper;
  fs::create_directory(place / "elsewhere");
  fs::create_directory_symlink(place / "elsewhere", place / "link");
  fs::create_symlink(place / "none", place / "dangling");
  WriteFileBytes(place / "file", "x");
  const OpenedFolder holding(place.Path());
  const struct {
    const char* name;
    int error;
  } cases[] = {{"link", ENOTDIR}, {"dangling", ENOTDIR}, {"file", ENOTDIR}, {"missing", ENOENT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OpenedFolder folder(place / c.name);
    EXPECT_FALSE(folder.Opened());
    EXPECT_TRUE(folder.OpenFailedForMove());
    EXPECT_EQ(folder.OpenError(), c.error);
    const OpenedFolder within(holding, c.name);
    EXPECT_FALSE(within.Opened());
    EXPECT_EQ(within.OpenError(), c.error);
  }
}

// Reaching the names in a folder takes only the right to pass through it:
// a folder held to reach names from is not opened for reading, which only
// its listing needs.
TEST(OpenedFolder, AFolderThisUserMayPassThroughButNotListIsOpened) {
  TempFolder place;
  FakeSleeper sleeper;
  const std::string path = place / "Data_0004";
  fs::create_directory(path);
  WriteFileBytes(path + "/Types_0001", "E");
  ::chmod((path + "/Types_0001").c_str(), 0644);
  ::chmod(path.c_str(), 0711);
  ::chmod(place.Path().c_str(), 0711);
  // Root reads every folder: the folder is opened as another user.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::seteuid(65534), 0);
  }
  bool opened = false;
  int openError = 0;
  int fileError = -1;
  int listingError = -1;
  {
    const OpenedFolder folder(path);
    opened = folder.Opened();
    openError = folder.OpenError();
    if (opened) {
      const posix::Result file = posix::OpenAt(folder.Descriptor(), "Types_0001", posix::kOpenRead);
      fileError = file.error;
      if (file.Ok()) posix::Close(static_cast<int>(file.value));
      std::vector<posix::DirectoryEntry> entries;
      listingError = posix::ListDirectoryOfDescriptor(folder.Descriptor(), entries).error;
    }
  }
  if (root) {
    ASSERT_EQ(::seteuid(0), 0);
  }
  ASSERT_TRUE(opened) << posix::ErrorText(openError);
  EXPECT_EQ(fileError, 0);
  EXPECT_EQ(listingError, EACCES);
}

}  // namespace
}  // namespace kv::test
