// Where a nest's work files are reached: through the job's folder as opened,
// by their paths only in the user's private temporary folder, and never by
// path in a folder that is neither (a link at the private folder's name
// included).
#include "nesting/nest_work_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files/environment.h"
#include "shared/kv_error.h"
#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

TEST(NestWorkFolder, OnlyTheUsersPrivateFolderIsReachedByPathAndAJobsFolderThroughItself) {
  test::FakeSleeper sleeper;
  test::TempFolder cache;
  test::TempFolder root;
  test::ScopedEnvironment environment("XDG_CACHE_HOME", cache.Path());
  const std::string temp = GetUserTempFolder();
  ASSERT_EQ(temp, cache.Path() + "/kelvatro/temp");
  const std::string jobFolder = GetFolderDirectory(root.Path(), 3);
  fs::create_directories(jobFolder);
  test::WriteFileBytes(jobFolder + "/4711_Stocks._0002", "job's");

  EXPECT_EQ(OpenNestWorkFolder(temp), nullptr);
  EXPECT_EQ(NestWorkFilePath(nullptr, temp + "/4711_Stocks._0002"), temp + "/4711_Stocks._0002");

  const auto opened = OpenNestWorkFolder(jobFolder);
  ASSERT_NE(opened, nullptr);
  const std::string through = NestWorkFilePath(opened.get(), jobFolder + "/4711_Stocks._0002");
  EXPECT_EQ(through.rfind(opened->Through() + "/", 0), 0u) << through;
  // Moved away, the folder as opened is still what the path reaches.
  fs::rename(jobFolder, jobFolder + " moved");
  EXPECT_EQ(test::ReadFileBytes(through), "job's");

  // A folder that is neither, and a link a member put at the private
  // folder's name, are no work folder reached by path.
  const std::string plain = root.Path() + "/work";
  fs::create_directories(plain);
  EXPECT_THROW(OpenNestWorkFolder(plain), KvError);
  test::TempFolder elsewhere;
  fs::remove(temp);
  fs::create_directory_symlink(elsewhere.Path(), temp);
  EXPECT_THROW(OpenNestWorkFolder(temp), KvError);
}

}  // namespace
}  // namespace kv
