/*
 * Composes path strings for the data tree and recognizes file names built the same way; the code
 * here opens and checks no files. Paths inside a folder start from GetFolderDirectory, and most
 * per-job names then pass through JobFileInFolder, which puts the job suffix between a start and
 * an optional end. The two file-name tests and the nesting work-file test read that suffix back
 * out of a bare name, so the spelling of the suffix and the tests must change together. Nothing is
 * kept between calls, so they can come in any order. Failed allocation apart, a wrong number shows
 * up as an odd path and not as an error.
 */
#include "store/job_paths.h"

#include <string_view>

#include "shared/number_text.h"
#include "store/material_types.h"

namespace kv {
namespace {

std::string FourDigits(int n) { return ZeroPaddedNumber(n, 4); }

// A root given with a trailing "/" must not double it.
std::string_view WithoutTrailingSlash(std::string_view root) {
  while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
  // The loop stops at one character, so "/" and "//" both arrive here as "/". Emptying it lets
  // callers append "/Data" and get "/Data", not "//Data".
  if (root == "/") root = "";
  // The result is a view into the caller's characters, so it must be used while that string still
  // lives. The callers here copy it into a std::string at once, which the + that follows also
  // needs.
  return root;
}

// folder directory + "/" + start + suffix + end
std::string JobFileInFolder(const std::string& dataRoot, int folderNumber, int jobNumber,
                            std::string_view start, std::string_view end = {}) {
  // With root "/srv/kv/", folder 7, job 12, start "Plates" and end ".Nst" this builds
  // "/srv/kv/Data/Data_0007/Plates_0012.Nst". Without an end the suffix closes the name.
  std::string path = GetFolderDirectory(dataRoot, folderNumber);
  path += '/';
  path += start;
  path += GetJobFileSuffix(jobNumber);
  path += end;
  return path;
}

}  // namespace

std::string GetFolderDirectory(const std::string& dataRoot, int folderNumber) {
  // An empty root gives "/Data/Data_0007", the same as root "/". JobReading's name table relies on
  // an empty root being accepted: it passes one with folder 0 and keeps just the file name.
  return std::string(WithoutTrailingSlash(dataRoot)) + "/Data/Data_" + FourDigits(folderNumber);
}

std::string GetJobFileSuffix(int jobNumber) { return "_" + FourDigits(jobNumber); }

bool IsFileNameOfJob(std::string_view name, std::string_view jobSuffix) {
  // An empty suffix is found at every position, the end of the name included, so without this test
  // any name would count as the job's.
  if (jobSuffix.empty()) return false;
  // One failed match does not settle it, since the suffix may occur again further on. In
  // "A_0012x_0012" the match at 1 is followed by "x", and the one at 7 ends the name.
  for (std::size_t at = name.find(jobSuffix); at != std::string_view::npos;
       at = name.find(jobSuffix, at + 1)) {
    const std::size_t end = at + jobSuffix.size();
    // The end test comes first, so name[end] is read only inside the name. It also keeps longer
    // numbers apart: "Ww_00123" is no file of suffix "_0012", because "3" follows the match.
    if (end == name.size() || name[end] == '.') return true;
  }
  return false;
}

int JobNumberOfFileName(std::string_view name) {
  for (std::size_t at = name.find('_'); at != std::string_view::npos; at = name.find('_', at + 1)) {
    // One underscore and four digits: in "Ww_0012.Sav" the underscore is at 2, so end is 7, where
    // the dot stands.
    const std::size_t end = at + 5;
    // Too short a rest is ruled out before name[end] is read. A fifth digit fails here too, so
    // "Ww_12345" gives 0.
    if (end > name.size() || (end < name.size() && name[end] != '.')) continue;
    int number = 0;
    bool digits = true;
    for (std::size_t i = at + 1; i < end && digits; ++i) {
      digits = name[i] >= '0' && name[i] <= '9';
      // This also runs for the character that failed the digit test, but the number is then
      // discarded because digits is false.
      number = number * 10 + (name[i] - '0');
    }
    // "_0000" is passed over and the search goes on, which leaves 0 free to mean that no job was
    // found.
    if (digits && number > 0) return number;
  }
  return 0;
}

std::string GetMaterialFilePath(int materialType, const std::string& dataRoot, int folderNumber,
                                int jobNumber) {
  return JobFileInFolder(dataRoot, folderNumber, jobNumber, MaterialTypeFileCode(materialType));
}

std::string GetSortedMaterialFilePath(int materialType, const std::string& dataRoot, int folderNumber,
                                      int jobNumber) {
  // The joined code is a temporary that JobFileInFolder sees through a view. It lives until the
  // call has returned, long enough for the copy into the path.
  return JobFileInFolder(dataRoot, folderNumber, jobNumber, MaterialTypeFileCode(materialType) + "S");
}

std::string ExtendedEstimatingFileName(const std::string& dataRoot, int folderNumber, int jobNumber) {
  // The dot in the start stands before the suffix, giving "ExtdEst._0012". The suffix still ends
  // the name, so IsFileNameOfJob accepts it.
  return JobFileInFolder(dataRoot, folderNumber, jobNumber, "ExtdEst.");
}

std::string PrintoutInfoFileNameForJob(const std::string& dataRoot, int folderNumber, int jobNumber) {
  return JobFileInFolder(dataRoot, folderNumber, jobNumber, "PrntInfo.");
}

std::string PrintoutInfoFileNameInFolder(const std::string& folderDirectory, int jobNumber) {
  // The directory is used as given, so it should come without a trailing slash, as
  // GetFolderDirectory returns it.
  return folderDirectory + "/PrntInfo." + GetJobFileSuffix(jobNumber);
}

std::string PrintoutInfoFileName(const TFolderAndJobCombo& record) {
  // The record's suffix is appended as it stands; it has to carry its own "_" to give the same
  // name as the two routines above.
  return record.Folder.WorkingDirectory + "/PrntInfo." + record.Job.FilenameSuffix;
}

std::string GetLengthNestingValuesPath(const std::string& dataRoot, int folderNumber, int jobNumber) {
  return JobFileInFolder(dataRoot, folderNumber, jobNumber, "LenVals.");
}

std::string PlateStockFileName(const std::string& dataRoot, int folderNumber, int jobNumber) {
  return JobFileInFolder(dataRoot, folderNumber, jobNumber, "PlatVals.");
}

std::string ShearingThresholdsFileName(const std::string& dataRoot, int folderNumber, int jobNumber) {
  return JobFileInFolder(dataRoot, folderNumber, jobNumber, "ShearingThresholds.");
}

std::string BuyListOptionsFileName(const std::string& dataRoot, int folderNumber, int jobNumber) {
  return JobFileInFolder(dataRoot, folderNumber, jobNumber, "BuyList", ".Def");
}

std::string LengthNestingResultFileName(const std::string& dataRoot, int folderNumber, int jobNumber) {
  return JobFileInFolder(dataRoot, folderNumber, jobNumber, "Linnest");
}

std::string PlateNestingResultFileName(const std::string& dataRoot, int folderNumber, int jobNumber) {
  return JobFileInFolder(dataRoot, folderNumber, jobNumber, "Plates", ".Nst");
}

// --- The data tree: lists and job locks ---

std::string GetFolderListPath(const std::string& dataRoot) {
  return std::string(WithoutTrailingSlash(dataRoot)) + "/folders.txt";
}

std::string GetJobDirectoryPath(const std::string& dataRoot, int folderNumber) {
  // There is no job suffix in this name, so the job file-name tests leave the list out of any
  // job's files.
  return GetFolderDirectory(dataRoot, folderNumber) + "/Directry";
}

std::string JobLockFilePathUnder(const std::string& dataRoot, int folderNumber, int jobNumber) {
  // The lock name also passes IsFileNameOfJob, since a dot follows the suffix. Code that gathers a
  // job's data files by that test needs IsJobLockFileName to tell the lock apart.
  return JobFileInFolder(dataRoot, folderNumber, jobNumber, "Job", ".Lck");
}

bool IsJobLockFileName(const std::string& name) {
  // Twelve is "Job_", four characters and ".Lck". The size is tested first because compare throws
  // when its start position lies beyond the end of the string.
  return name.size() == 12 && name.compare(0, 4, "Job_") == 0 && name.compare(8, 4, ".Lck") == 0;
}

// --- Files that describe a job ---

std::string GetJobTypesPath(const std::string& dataRoot, int folderNumber, int jobNumber) {
  return JobFileInFolder(dataRoot, folderNumber, jobNumber, "Types");
}

std::string GetUnsortPath(const std::string& dataRoot, int folderNumber, int jobNumber) {
  return JobFileInFolder(dataRoot, folderNumber, jobNumber, "Unsort");
}

std::string GetUnsortPathInFolder(const std::string& folderDirectory, const std::string& jobSuffix) {
  // Equals GetUnsortPath when the directory comes from GetFolderDirectory and the suffix from
  // GetJobFileSuffix.
  return folderDirectory + "/Unsort" + jobSuffix;
}

std::string GetItemQuantitiesPath(const std::string& folderDirectory, const std::string& jobSuffix) {
  return folderDirectory + "/ItmQuan" + jobSuffix;
}

std::string GetDefaultSequencePath(const std::string& dataRoot, int folderNumber, int jobNumber) {
  return JobFileInFolder(dataRoot, folderNumber, jobNumber, "Sequence.");
}

std::string GetFunctionKeyTextsPath(const std::string& dataRoot, int folderNumber, int jobNumber) {
  return JobFileInFolder(dataRoot, folderNumber, jobNumber, "FK");
}

std::string GetJobGradesPath(const std::string& dataRoot, int folderNumber, int jobNumber) {
  return JobFileInFolder(dataRoot, folderNumber, jobNumber, "Grades", ".Def");
}

std::string GetPieceMarkSchemePath(const std::string& dataRoot, int folderNumber, int jobNumber) {
  return JobFileInFolder(dataRoot, folderNumber, jobNumber, "MkScheme.");
}

std::string GetShippedHistoryPath(const std::string& dataRoot, int folderNumber, int jobNumber) {
  return JobFileInFolder(dataRoot, folderNumber, jobNumber, "Shipped");
}

std::string UnconvertedShippedHistoryPath(const std::string& historyFileName, int attempt) {
  // An attempt of 1 or less adds no number and 2 adds "2". The dot after the job suffix keeps the
  // name among the job's files for IsFileNameOfJob.
  return historyFileName + ".Unconverted" + (attempt > 1 ? std::to_string(attempt) : std::string());
}

std::string JobSaveJournalPath(const std::string& dataRoot, int folderNumber, int jobNumber) {
  // JobReading looks for this name before and after it reads a job's files, to notice a save
  // running meanwhile.
  return JobFileInFolder(dataRoot, folderNumber, jobNumber, "SaveJrnl");
}

// The ending is added after any extension, as in "Plates_0012.Nst.Sav". JobReading knows staged
// copies by these last four characters, so the two must stay alike.
std::string JobSaveStagingPath(const std::string& finalPath) { return finalPath + ".Sav"; }

// --- The upgrade of a folder written by an older version ---

std::string FolderUpgradeStagingRoot(const std::string& dataRoot, int folderNumber) {
  // The ending is joined to the directory name without a "/", so the staging root lies beside the
  // folder and not in it. Passing this result back as the data root for folder 7 gives
  // "Data_0007.Upgrading/Data/Data_0007".
  return GetFolderDirectory(dataRoot, folderNumber) + ".Upgrading";
}

std::string UpgradedFolderPath(const std::string& dataRoot, int folderNumber) {
  return GetFolderDirectory(dataRoot, folderNumber) + ".Upgraded";
}

std::string ReplacedFolderPath(const std::string& dataRoot, int folderNumber) {
  return GetFolderDirectory(dataRoot, folderNumber) + ".Replaced";
}

std::string BackupsFolderPath(const std::string& dataRoot) { return dataRoot + "/Backups"; }

std::string FolderRestoreStagingRoot(const std::string& dataRoot, int folderNumber) {
  return GetFolderDirectory(dataRoot, folderNumber) + ".Restoring";
}

std::string FolderLayoutMarkPath(const std::string& dataRoot, int folderNumber) {
  // Unlike the names beside the folder, this one lies within it, so the mark moves along when the
  // directory is renamed.
  return GetFolderDirectory(dataRoot, folderNumber) + "/Layout.Ver";
}

std::string UnconvertedJobsFolder(const std::string& dataRoot, int folderNumber) {
  return GetFolderDirectory(dataRoot, folderNumber) + ".Unconverted";
}

std::string UnconvertedJobFolderPath(const std::string& dataRoot, int folderNumber, int jobNumber,
                                     int attempt) {
  // Here a dot precedes the attempt number, "Job_0012.2", while a history file's number follows
  // its word directly.
  return UnconvertedJobsFolder(dataRoot, folderNumber) + "/Job" + GetJobFileSuffix(jobNumber) +
         (attempt > 1 ? "." + std::to_string(attempt) : std::string());
}

std::string FolderUpgradeSetAsideRecordPath(const std::string& dataRoot, int folderNumber) {
  return FolderUpgradeStagingRoot(dataRoot, folderNumber) + "/JobsSetAside.Txt";
}

std::string FolderSwapRecordPath(const std::string& dataRoot, int folderNumber) {
  // Beside the folder, so renaming the folder directory leaves the record where it is.
  return GetFolderDirectory(dataRoot, folderNumber) + ".Swap.Txt";
}

// --- The data root ---

std::string GetDefaultLengthNestingValuesPath(const std::string& dataRoot) {
  return std::string(WithoutTrailingSlash(dataRoot)) + "/Nestvals.Len";
}

std::string StockTempFileName(const std::string& workFolder, const std::string& startTag, int stockLength) {
  return std::string(WithoutTrailingSlash(workFolder)) + "/" + startTag + "_" + std::to_string(stockLength);
}

std::string BuildStocksFileName(const std::string& workFolder, const std::string& startTag,
                                const std::string& jobSuffix) {
  // The suffix brings its own underscore, hence "T1_Stocks._0012" for tag "T1".
  // IsNestingWorkFileNameOfJob looks for exactly this ending.
  return std::string(WithoutTrailingSlash(workFolder)) + "/" + startTag + "_Stocks." + jobSuffix;
}

std::string PriceUnitsFilePath(const std::string& dataRoot) {
  return std::string(WithoutTrailingSlash(dataRoot)) + "/Estimate.Def";
}

std::string GetDefaultGradesPath(const std::string& dataRoot) {
  return std::string(WithoutTrailingSlash(dataRoot)) + "/Grades.Def";
}

std::string DefaultPlateStockFileName(const std::string& dataRoot) {
  return std::string(WithoutTrailingSlash(dataRoot)) + "/Nestvals.Plt";
}

std::string DefaultShearingThresholdsFileName(const std::string& dataRoot) {
  return std::string(WithoutTrailingSlash(dataRoot)) + "/ShearingThresholds.Def";
}

std::string DefaultBuyListOptionsFileName(const std::string& dataRoot) {
  return std::string(WithoutTrailingSlash(dataRoot)) + "/BuyList.Def";
}

std::string PlateNestingWorkFileName(const std::string& workFolder, const std::string& startTag,
                                     int jobNumber, const std::string& extension) {
  return std::string(WithoutTrailingSlash(workFolder)) + "/" + startTag + "_Plate-" +
         GetJobFileSuffix(jobNumber) + extension;
}

bool IsNestingWorkFileNameOfJob(std::string_view name, int jobNumber) {
  const std::string suffix = GetJobFileSuffix(jobNumber);
  // The name must be longer than the ending, so at least one character of start tag is required:
  // "T1_Plate-_0012.Wip" passes, "_Plate-_0012.Wip" does not.
  auto taggedEnd = [name](const std::string& end) { return name.size() > end.size() && name.ends_with(end); };
  // An extension newly given to PlateNestingWorkFileName has to be added here, or its files go
  // unrecognized. Names from StockTempFileName hold a stock length and no job number, so they
  // cannot be matched to a job.
  for (const char* extension : {".Wip", ".Bst", ".Non"})
    if (taggedEnd("_Plate-" + suffix + extension)) return true;
  return taggedEnd("_Stocks." + suffix);
}

std::string GetDefaultPieceMarkSchemePath(const std::string& dataRoot) {
  return std::string(WithoutTrailingSlash(dataRoot)) + "/MkScheme.Def";
}

std::string DefaultExtendedEstimatingFileName(const std::string& dataRoot) {
  return std::string(WithoutTrailingSlash(dataRoot)) + "/ExtdEst.Def";
}

std::string DefaultReportTextFileName(const std::string& dataRoot) {
  return std::string(WithoutTrailingSlash(dataRoot)) + "/Printout.Txt";
}

std::string DefaultReportPDFFileName(const std::string& dataRoot) {
  return std::string(WithoutTrailingSlash(dataRoot)) + "/Oru.Pdf";
}

std::string DefaultPrintoutFontFileName(const std::string& userSettingsFolder) {
  return std::string(WithoutTrailingSlash(userSettingsFolder)) + "/DfltFont.Txt";
}

std::string SiteInformationFileName(const std::string& dataRoot) {
  return std::string(WithoutTrailingSlash(dataRoot)) + "/SiteInfo.Txt";
}

std::vector<std::string> DataRootFilePaths(const std::string& dataRoot) {
  // The paths are listed whether or not the files exist. The print font file is absent because it
  // belongs to the user settings folder, and the backups path because it names a directory.
  return {GetFolderListPath(dataRoot),
          PriceUnitsFilePath(dataRoot),
          GetDefaultGradesPath(dataRoot),
          GetDefaultPieceMarkSchemePath(dataRoot),
          GetDefaultLengthNestingValuesPath(dataRoot),
          DefaultPlateStockFileName(dataRoot),
          DefaultShearingThresholdsFileName(dataRoot),
          DefaultBuyListOptionsFileName(dataRoot),
          DefaultExtendedEstimatingFileName(dataRoot),
          DefaultReportTextFileName(dataRoot),
          DefaultReportPDFFileName(dataRoot),
          SiteInformationFileName(dataRoot)};
}

}  // namespace kv
