// The calls on an item itself through a descriptor opened only as a place
// to reach names from (O_PATH), as every folder a run works in is held: the
// kernel refuses them on such a descriptor (EBADF), so they reach the item
// another way, and never through its name.
#include "platform/posix_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

class PlaceOnlyDescriptor : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(folder_);
    const posix::Result opened = posix::Open(folder_, posix::kOpenPathOnly | posix::kOpenDirectory);
    ASSERT_TRUE(opened.Ok()) << posix::ErrorText(opened.error);
    fd_ = static_cast<int>(opened.value);
    // Renamed away, with another folder at its name: what the calls reach
    // is the folder held, not the name.
    fs::rename(folder_, moved_);
    fs::create_directory(folder_);
  }
  void TearDown() override {
    if (fd_ >= 0) posix::Close(fd_);
  }

  struct stat StatusOf(const std::string& path) const {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status;
  }

  TempFolder place_;
  const std::string folder_ = place_ / "Data_0003";
  const std::string moved_ = place_ / "Data_0003 moved";
  int fd_ = -1;
};

TEST_F(PlaceOnlyDescriptor, TheHeldFolderTakesAModeATimeAndAFlush) {
  const unsigned before = StatusOf(folder_).st_mode & 07777;

  const posix::Result moded = posix::ChangeModeOfDescriptor(fd_, 0750);
  ASSERT_TRUE(moded.Ok()) << posix::ErrorText(moded.error);
  EXPECT_EQ(StatusOf(moved_).st_mode & 07777, 0750u);

  const posix::Result dated = posix::SetModificationTimeOfDescriptor(fd_, 1'000'000'000, 250);
  ASSERT_TRUE(dated.Ok()) << posix::ErrorText(dated.error);
  const struct stat held = StatusOf(moved_);
  EXPECT_EQ(held.st_mtim.tv_sec, 1'000'000'000);
  EXPECT_EQ(held.st_mtim.tv_nsec, 250);

  const posix::Result flushed = posix::Sync(fd_);
  EXPECT_TRUE(flushed.Ok()) << posix::ErrorText(flushed.error);

  const struct stat atTheName = StatusOf(folder_);
  EXPECT_EQ(atTheName.st_mode & 07777, before) << "the folder now at the name was changed";
  EXPECT_NE(atTheName.st_mtim.tv_sec, 1'000'000'000) << "the folder now at the name was changed";
}

}  // namespace
}  // namespace kv::test
