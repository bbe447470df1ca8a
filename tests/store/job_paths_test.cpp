// Paths of a job's files: one spelling each, "/" separators only.
#include "store/job_paths.h"

#include <gtest/gtest.h>

#include <set>

#include "store/material_item.h"

namespace kv {
namespace {

TEST(JobPaths, FilesOfJob12InFolder7) {
  const std::string root = "/srv/kelvatro";
  const std::string dir = "/srv/kelvatro/Data/Data_0007";
  EXPECT_EQ(GetFolderDirectory(root, 7), dir);
  EXPECT_EQ(GetJobFileSuffix(12), "_0012");
  EXPECT_EQ(GetMaterialFilePath(1, root, 7, 12), dir + "/Ww_0012");
  EXPECT_EQ(GetSortedMaterialFilePath(1, root, 7, 12), dir + "/WwS_0012");
  EXPECT_EQ(GetMaterialFilePath(16, root, 7, 12), dir + "/H1_0012");
  EXPECT_EQ(GetSortedMaterialFilePath(16, root, 7, 12), dir + "/H1S_0012");
  EXPECT_EQ(GetMaterialFilePath(24, root, 7, 12), dir + "/Ma_0012");
  EXPECT_EQ(GetMaterialFilePath(0, root, 7, 12), dir + "/_0012");
  EXPECT_EQ(ExtendedEstimatingFileName(root, 7, 12), dir + "/ExtdEst._0012");
  EXPECT_EQ(PrintoutInfoFileNameForJob(root, 7, 12), dir + "/PrntInfo._0012");
  EXPECT_EQ(PrintoutInfoFileNameInFolder(dir, 12), dir + "/PrntInfo._0012");
  EXPECT_EQ(GetLengthNestingValuesPath(root, 7, 12), dir + "/LenVals._0012");
  EXPECT_EQ(PlateStockFileName(root, 7, 12), dir + "/PlatVals._0012");
  EXPECT_EQ(ShearingThresholdsFileName(root, 7, 12), dir + "/ShearingThresholds._0012");
  EXPECT_EQ(BuyListOptionsFileName(root, 7, 12), dir + "/BuyList_0012.Def");
  EXPECT_EQ(LengthNestingResultFileName(root, 7, 12), dir + "/Linnest_0012");
  EXPECT_EQ(PlateNestingResultFileName(root, 7, 12), dir + "/Plates_0012.Nst");
}

TEST(JobPaths, NoBackslashAnywhereAndEveryTypeHasItsOwnName) {
  std::set<std::string> names;
  for (int type = 1; type <= kMaterialTypeCount; ++type) {
    for (const std::string& path :
         {GetMaterialFilePath(type, "/d", 9999, 9999), GetSortedMaterialFilePath(type, "/d", 1, 1)}) {
      EXPECT_EQ(path.find('\\'), std::string::npos) << path;
      names.insert(path);
    }
  }
  EXPECT_EQ(names.size(), 48u);
}

TEST(JobPaths, RootWithTrailingSlashAndLargeNumbers) {
  EXPECT_EQ(GetFolderDirectory("/srv/k/", 1), "/srv/k/Data/Data_0001");
  EXPECT_EQ(GetFolderDirectory("/", 1), "/Data/Data_0001");
  EXPECT_EQ(GetFolderDirectory("rel", 9999), "rel/Data/Data_9999");
  EXPECT_EQ(GetJobFileSuffix(12345), "_12345");
}

}  // namespace
}  // namespace kv
