// Flushing a tree written anew: every file and folder once, links not
// followed, and a flush that fails is an error naming what it was for.
#include "files/folder_flush.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "files/opened_folder.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using posix::Call;

std::string MessageOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const KvInOutError& e) {
    return e.what();
  }
  return "(nothing raised)";
}

// More files than are flushed in one batch, in a folder two deep, and a
// link to a folder outside whose files are none of the tree's.
TEST(FolderFlush, EveryFileAndFolderOfTheTreeIsFlushedOnceAndLinksAreNotFollowed) {
  test::TempFolder root;
  const std::string tree = root / "Tree";
  fs::create_directories(tree + "/Sub/Deeper");
  for (int i = 0; i < 300; ++i) test::WriteFileBytes(tree + "/Sub/File" + std::to_string(i), "bytes");
  test::WriteFileBytes(tree + "/Sub/Deeper/Last", "bytes");
  fs::create_directories(root / "Outside");
  test::WriteFileBytes(root / "Outside/NotOurs", "bytes");
  fs::create_directory_symlink(root / "Outside", tree + "/Link");
  posix::FaultInjector counter;
  FlushFolderTreeToDisk(tree);
  EXPECT_EQ(counter.Calls(Call::Sync), 301 + 3);
}

TEST(FolderFlush, AFailedFlushNamesTheFileOrFolder) {
  test::TempFolder root;
  const std::string tree = root / "Tree";
  fs::create_directories(tree);
  test::WriteFileBytes(tree + "/Ww_0001", "bytes");
  struct Case {
    const char* name;
    Call call;
    int error;
    int skip;  // the file's calls come before the folder's
    std::string expected;
  } cases[] = {
      {"the file's flush fails", Call::Sync, EIO, 0, "The file " + tree + "/Ww_0001 could not be flushed"},
      {"the file cannot be flushed at all", Call::Sync, EINVAL, 0,
       "The file " + tree + "/Ww_0001 could not be flushed"},
      {"the file cannot be opened", Call::Open, EACCES, 0,
       "The file " + tree + "/Ww_0001 could not be flushed"},
      {"the folder's flush fails", Call::Sync, EIO, 1, "The folder " + tree + " could not be flushed"},
      {"the folder cannot be opened", Call::Open, EACCES, 1, "The folder " + tree + " could not be flushed"},
      {"the folder cannot be listed", Call::ListDirectory, EIO, 0,
       "The folder " + tree + " could not be flushed"},
  };
  // Reached by its path, and through the descriptor of the folder a run
  // opened, where the message still names each file and folder by its path.
  const OpenedFolder opened(tree);
  ASSERT_TRUE(opened.Opened());
  for (const bool throughDescriptor : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (throughDescriptor ? ", through the folder as opened" : ""));
      posix::FaultInjector faults;
      faults.Fail(c.call, c.error, 1, c.skip);
      const std::string message = MessageOf([&] {
        if (throughDescriptor)
          FlushFolderTreeToDisk(opened.PathThroughIt(), tree);
        else
          FlushFolderTreeToDisk(tree);
      });
      EXPECT_EQ(message.rfind(c.expected, 0), 0u) << message;
      EXPECT_EQ(message.find("/proc/self/fd/"), std::string::npos) << message;
    }
  }
  // One folder alone, through the descriptor.
  {
    posix::FaultInjector faults;
    faults.Fail(Call::Sync, EIO);
    const std::string message = MessageOf([&] { FlushFolderToDisk(opened.PathThroughIt(), tree); });
    EXPECT_EQ(message.rfind("The folder " + tree + " could not be flushed", 0), 0u) << message;
  }
  // A file system that cannot flush a folder at all (some network ones).
  for (const int error : {EINVAL, ENOTSUP}) {
    posix::FaultInjector faults;
    faults.Fail(Call::Sync, error, 1, 1);
    EXPECT_NO_THROW(FlushFolderTreeToDisk(tree));
  }
}

}  // namespace
}  // namespace kv
