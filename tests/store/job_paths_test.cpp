// Paths of a job's files: one spelling each, "/" separators only.
#include "store/job_paths.h"

#include <gtest/gtest.h>

#include <set>

#include "store/material_item.h"

namespace kv {
namespace {

// Pins the exact spelling of the paths built for a root, a folder number and a job number, since a
// changed spelling would no longer find files already on disk. The numbers are padded to four
// digits, so folder 7 gives Data_0007 and job 12 gives _0012. The first two tests compare whole
// strings, the third checks rules that hold across many builders at the largest four-digit
// numbers, and the last covers unusual roots and a number too long for the padding. Nothing here
// touches the disk; the calls are compared as text only.
TEST(JobPaths, FilesOfJob12InFolder7) {
  const std::string root = "/srv/kelvatro";
  const std::string dir = "/srv/kelvatro/Data/Data_0007";
  EXPECT_EQ(GetFolderDirectory(root, 7), dir);
  EXPECT_EQ(GetJobFileSuffix(12), "_0012");
  EXPECT_EQ(GetMaterialFilePath(1, root, 7, 12), dir + "/Ww_0012");
  // The sorted copy has an S between the type's prefix and the job suffix: Ww_0012 becomes
  // WwS_0012, and H1_0012 becomes H1S_0012.
  EXPECT_EQ(GetSortedMaterialFilePath(1, root, 7, 12), dir + "/WwS_0012");
  EXPECT_EQ(GetMaterialFilePath(16, root, 7, 12), dir + "/H1_0012");
  EXPECT_EQ(GetSortedMaterialFilePath(16, root, 7, 12), dir + "/H1S_0012");
  EXPECT_EQ(GetMaterialFilePath(24, root, 7, 12), dir + "/Ma_0012");
  // Type 0 has no prefix, so the name is the bare suffix. The call still returns a path and does
  // not fail.
  EXPECT_EQ(GetMaterialFilePath(0, root, 7, 12), dir + "/_0012");
  // The place of the suffix differs by file and must be kept as it is. Some names end in a dot and
  // the suffix, as ExtdEst._0012 does, while others put the suffix before an extension, as
  // BuyList_0012.Def does.
  EXPECT_EQ(ExtendedEstimatingFileName(root, 7, 12), dir + "/ExtdEst._0012");
  EXPECT_EQ(PrintoutInfoFileNameForJob(root, 7, 12), dir + "/PrntInfo._0012");
  // The same file can be named from the root and folder number or from the folder's directory, and
  // both must give the same string.
  EXPECT_EQ(PrintoutInfoFileNameInFolder(dir, 12), dir + "/PrntInfo._0012");
  EXPECT_EQ(GetLengthNestingValuesPath(root, 7, 12), dir + "/LenVals._0012");
  EXPECT_EQ(PlateStockFileName(root, 7, 12), dir + "/PlatVals._0012");
  EXPECT_EQ(ShearingThresholdsFileName(root, 7, 12), dir + "/ShearingThresholds._0012");
  EXPECT_EQ(BuyListOptionsFileName(root, 7, 12), dir + "/BuyList_0012.Def");
  EXPECT_EQ(LengthNestingResultFileName(root, 7, 12), dir + "/Linnest_0012");
  EXPECT_EQ(PlateNestingResultFileName(root, 7, 12), dir + "/Plates_0012.Nst");
}

TEST(JobPaths, EveryOtherFileOfTheJobFolderAndRoot) {
  const std::string root = "/srv/kelvatro";
  const std::string dir = "/srv/kelvatro/Data/Data_0007";
  // Only the directory and the suffix are filled in, with no index numbers, so the builder that
  // takes this record has to work from those two strings.
  TFolderAndJobCombo record;
  record.Folder.WorkingDirectory = dir;
  record.Job.FilenameSuffix = "_0012";
  // Each row pairs a built path with its full expected text. Two of the builders add to a path
  // they are given: staging appends .Sav, and the unconverted history appends .Unconverted for
  // number 1 but .Unconverted2 for number 2, so the first one carries no digit. The nesting work
  // file is given a directory that already ends in a slash, and no second one may appear.
  const struct {
    std::string path;
    std::string expected;
  } rows[] = {
      {GetFolderListPath(root), root + "/folders.txt"},
      {GetJobDirectoryPath(root, 7), dir + "/Directry"},
      {JobLockFilePathUnder(root, 7, 12), dir + "/Job_0012.Lck"},
      {GetJobTypesPath(root, 7, 12), dir + "/Types_0012"},
      {GetUnsortPath(root, 7, 12), dir + "/Unsort_0012"},
      {GetUnsortPathInFolder(dir, "_0012"), dir + "/Unsort_0012"},
      {GetItemQuantitiesPath(dir, "_0012"), dir + "/ItmQuan_0012"},
      {GetDefaultSequencePath(root, 7, 12), dir + "/Sequence._0012"},
      {GetFunctionKeyTextsPath(root, 7, 12), dir + "/FK_0012"},
      {GetJobGradesPath(root, 7, 12), dir + "/Grades_0012.Def"},
      {GetPieceMarkSchemePath(root, 7, 12), dir + "/MkScheme._0012"},
      {GetShippedHistoryPath(root, 7, 12), dir + "/Shipped_0012"},
      {PrintoutInfoFileName(record), dir + "/PrntInfo._0012"},
      {JobSaveJournalPath(root, 7, 12), dir + "/SaveJrnl_0012"},
      {JobSaveStagingPath(dir + "/Ww_0012"), dir + "/Ww_0012.Sav"},
      {UnconvertedShippedHistoryPath(dir + "/Shipped_0012", 1), dir + "/Shipped_0012.Unconverted"},
      {DefaultPlateStockFileName(root), root + "/Nestvals.Plt"},
      {DefaultShearingThresholdsFileName(root), root + "/ShearingThresholds.Def"},
      {PlateNestingWorkFileName("/home/u/.cache/kelvatro/", "93015", 12, ".Wip"),
       "/home/u/.cache/kelvatro/93015_Plate-_0012.Wip"},
      {UnconvertedShippedHistoryPath(dir + "/Shipped_0012", 2), dir + "/Shipped_0012.Unconverted2"},
      {GetDefaultGradesPath(root), root + "/Grades.Def"},
      {GetDefaultPieceMarkSchemePath(root), root + "/MkScheme.Def"},
      {DefaultExtendedEstimatingFileName(root), root + "/ExtdEst.Def"},
      {DefaultReportTextFileName(root), root + "/Printout.Txt"},
      {DefaultReportPDFFileName(root), root + "/Oru.Pdf"},
      {DefaultPrintoutFontFileName("/home/u/settings"), "/home/u/settings/DfltFont.Txt"},
      {SiteInformationFileName(root), root + "/SiteInfo.Txt"},
  };
  for (const auto& row : rows) EXPECT_EQ(row.path, row.expected);
}

// Every name builder, for the largest numbers and for a folder given by its
// directory: "/" separators only, never a "\".
TEST(JobPaths, NoBackslashAnywhereAndEveryTypeHasItsOwnName) {
  // A set keeps equal strings once, so two types that shared a name would make the final count too
  // small.
  std::set<std::string> names;
  // Types run from 1, which leaves out type 0 and its empty prefix.
  for (int type = 1; type <= kMaterialTypeCount; ++type) {
    // The two kinds use different folder and job numbers, 9999 and 1, so an unsorted path never
    // equals a sorted one here. The count thus compares types within each kind.
    for (const std::string& path :
         {GetMaterialFilePath(type, "/d", 9999, 9999), GetSortedMaterialFilePath(type, "/d", 1, 1)}) {
      EXPECT_EQ(path.find('\\'), std::string::npos) << path;
      names.insert(path);
    }
  }
  // 24 types with two paths each give 48. A new type changes this number, and so does a prefix
  // used twice.
  EXPECT_EQ(names.size(), 48u);

  const std::string root = "/d";
  const std::string dir = GetFolderDirectory(root, 9999);
  const std::string suffix = GetJobFileSuffix(9999);
  // Built from the results of the other builders and not from fixed text, so the record form is
  // tested with the same directory and suffix as the rest.
  TFolderAndJobCombo record;
  record.Folder.WorkingDirectory = dir;
  record.Job.FilenameSuffix = suffix;
  // A builder added to the store is covered by this check only once it is listed here.
  const std::string others[] = {
      dir,
      GetMaterialFilePath(0, root, 9999, 9999),
      ExtendedEstimatingFileName(root, 9999, 9999),
      PrintoutInfoFileNameForJob(root, 9999, 9999),
      PrintoutInfoFileNameInFolder(dir, 9999),
      PrintoutInfoFileName(record),
      GetLengthNestingValuesPath(root, 9999, 9999),
      PlateStockFileName(root, 9999, 9999),
      ShearingThresholdsFileName(root, 9999, 9999),
      BuyListOptionsFileName(root, 9999, 9999),
      LengthNestingResultFileName(root, 9999, 9999),
      PlateNestingResultFileName(root, 9999, 9999),
      GetFolderListPath(root),
      GetJobDirectoryPath(root, 9999),
      JobLockFilePathUnder(root, 9999, 9999),
      GetJobTypesPath(root, 9999, 9999),
      GetUnsortPath(root, 9999, 9999),
      GetUnsortPathInFolder(dir, suffix),
      GetItemQuantitiesPath(dir, suffix),
      GetDefaultSequencePath(root, 9999, 9999),
      GetFunctionKeyTextsPath(root, 9999, 9999),
      GetJobGradesPath(root, 9999, 9999),
      GetPieceMarkSchemePath(root, 9999, 9999),
      GetShippedHistoryPath(root, 9999, 9999),
      JobSaveJournalPath(root, 9999, 9999),
      GetDefaultGradesPath(root),
      GetDefaultPieceMarkSchemePath(root),
      DefaultReportTextFileName(root),
      DefaultReportPDFFileName(root),
      SiteInformationFileName(root),
  };
  for (const std::string& path : others) {
    EXPECT_EQ(path.find('\\'), std::string::npos) << path;
    // Searching backwards from position 0 finds the text only at the very start, so this requires
    // each path to lie under the root. The folder directory itself, /d/Data/Data_9999, passes as
    // well.
    EXPECT_EQ(path.rfind(root + "/", 0), 0u) << path;
  }
}

TEST(JobPaths, RootWithTrailingSlashAndLargeNumbers) {
  // A slash at the end of the root is not doubled, and this holds for the root "/" alone, which
  // gives /Data/Data_0001.
  EXPECT_EQ(GetFolderDirectory("/srv/k/", 1), "/srv/k/Data/Data_0001");
  EXPECT_EQ(GetFolderDirectory("/", 1), "/Data/Data_0001");
  // A relative root stays relative; it is not turned into an absolute path.
  EXPECT_EQ(GetFolderDirectory("rel", 9999), "rel/Data/Data_9999");
  // Four digits is a minimum width and not a limit: 12345 keeps all five digits. Cutting it to
  // four would let two jobs share one suffix.
  EXPECT_EQ(GetJobFileSuffix(12345), "_12345");
}

}  // namespace
}  // namespace kv
