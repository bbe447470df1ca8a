// A folder counts as still from a look before its listing until a name is
// made, renamed or removed in it, or its status changes, and never where its
// place does not stamp every change with this computer's clock.
#include "files/still_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/fresh_status.h"
#include "platform/posix_clock.h"
#include "platform/posix_io.h"
#include "support/bindfs_mount.h"
#include "support/required_tools.h"
#include "support/still_folder_wait.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct HeldOpen {
  explicit HeldOpen(const std::string& path)
      : fd(static_cast<int>(posix::Open(path, posix::kOpenRead | posix::kOpenDirectory).value)) {}
  ~HeldOpen() { posix::Close(fd); }
  int fd;
};

// Each change after the look makes the folder changed for good; a write
// into a file in place, which is the file's own change, and a read of the
// folder do not.
TEST(StillFolder, AnyNameMadeRenamedOrRemovedAfterTheLookEndsIt) {
  const struct {
    const char* what;
    bool ends;
    std::function<void(const std::string& folder)> change;
  } cases[] = {
      {"nothing", false, [](const std::string&) {}},
      {"a listing", false,
       [](const std::string& folder) {
         for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
         }
       }},
      {"a file written in place", false,
       [](const std::string& folder) { Write(folder + "/Types_0001", "new"); }},
      {"a file made", true, [](const std::string& folder) { Write(folder + "/Made", "m"); }},
      {"a file renamed over another", true,
       [](const std::string& folder) {
         Write(folder + "/Types_0001.Sav", "staged");
         std::filesystem::rename(folder + "/Types_0001.Sav", folder + "/Types_0001");
       }},
      {"a file removed", true,
       [](const std::string& folder) { std::filesystem::remove(folder + "/Types_0001"); }},
      {"a folder made", true,
       [](const std::string& folder) { std::filesystem::create_directory(folder + "/Sub"); }},
      {"its mode changed", true, [](const std::string& folder) { ::chmod(folder.c_str(), 0750); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder root;
    const std::string folder = root / "Data";
    std::filesystem::create_directory(folder);
    Write(folder + "/Types_0001", "old");
    ASSERT_TRUE(test::WaitUntilStill(folder));
    StillFolder still = StillFolder::LookBeforeListing(folder);
    ASSERT_TRUE(still.Witnessing());
    const HeldOpen held(folder);
    EXPECT_TRUE(still.StillNow(held.fd));
    c.change(folder);
    EXPECT_EQ(still.StillNow(held.fd), !c.ends);
    EXPECT_EQ(still.Witnessing(), !c.ends);
    // Back as it was, or long since: changed all the same.
    if (c.ends) {
      ASSERT_TRUE(test::WaitUntilStill(folder));
      EXPECT_FALSE(still.StillNow(held.fd));
    }
  }
}

// Another folder in the same place, and the same folder looked at just
// after a change (a change in the same step of the clock would get the same
// time), prove nothing.
TEST(StillFolder, AnotherFolderOrOneJustChangedIsNotStill) {
  test::TempFolder root;
  const std::string folder = root / "Data";
  const std::string other = root / "Other";
  std::filesystem::create_directory(folder);
  std::filesystem::create_directory(other);
  ASSERT_TRUE(test::WaitUntilStill(folder));
  ASSERT_TRUE(test::WaitUntilStill(other));
  StillFolder still = StillFolder::LookBeforeListing(folder);
  const HeldOpen otherHeld(other);
  EXPECT_FALSE(still.StillNow(otherHeld.fd));
  EXPECT_FALSE(StillFolder().StillNow(otherHeld.fd));
  EXPECT_FALSE(StillFolder::LookBeforeListing(root / "Missing").Witnessing());
  // Changed, then looked at within the step: the look counts only once the
  // change is two steps old.
  Write(folder + "/Made", "m");
  posix::FileStatus status;
  posix::ChangeTime changed;
  ASSERT_TRUE(posix::FreshStatus(folder, true, status, changed).Ok());
  const StillFolder justChanged = StillFolder::LookBeforeListing(folder);
  const posix::WallClockReading now = posix::ReadWallClock();
  const std::int64_t age =
      (now.seconds - changed.seconds) * 1000000000 + (now.nanoseconds - changed.nanoseconds);
  if (age < posix::FileTimeClockStepNanoseconds()) EXPECT_FALSE(justChanged.Witnessing()) << age;
}

// Through a FUSE view (as a share's client shows a folder), whose times are
// of its making, a folder long unchanged is never still.
TEST(StillFolder, AFolderSeenThroughAShareClientIsNeverStill) {
  test::TempFolder root;
  test::TempFolder mountPlace;
  std::filesystem::create_directory(root / "Data");
  const test::BindfsMount view(root.Path(), mountPlace / "View");
  if (!view.Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(view.SkipReason());
  const std::string folder = view.Path() + "/Data";
  ASSERT_TRUE(test::WaitUntilStill(root / "Data"));
  StillFolder still = StillFolder::LookBeforeListing(folder);
  const HeldOpen held(folder);
  EXPECT_FALSE(still.StillNow(held.fd));
}

}  // namespace
}  // namespace kv
