#pragma once
// Every path of a folder or job of the data tree is built here, with "/"
// separators and each file name in the one spelling its writer uses. Job 12
// of folder 7 lives in <root>/Data/Data_0007 with names ending in _0012.
// Pure name building: numbers outside 1..9999 give longer digit runs, never
// a failure.
#include <string>
#include <string_view>
#include <vector>

#include "store/store_types.h"

namespace kv {

// dataRoot + "/Data/Data_" + the folder number as four digits.
std::string GetFolderDirectory(const std::string& dataRoot, int folderNumber);

// "_" + the job number as four digits.
std::string GetJobFileSuffix(int jobNumber);

// Whether a file name in a folder directory is one of the files of the job
// whose suffix this is: the suffix ends the name or comes before a dot
// ("Ww_0012", "Plates_0012.Nst", "PrntInfo._0012", "Ww_0012.Sav").
bool IsFileNameOfJob(std::string_view name, std::string_view jobSuffix);
// The job whose file the name is by that rule (the first "_" and four digits
// that end the name or come before a dot), or 0 for none.
int JobNumberOfFileName(std::string_view name);

// The item file of one material type ("Ww_0012"); a number outside 1..24
// gives the folder directory + "/" + the suffix.
std::string GetMaterialFilePath(int materialType, const std::string& dataRoot, int folderNumber,
                                int jobNumber);
// Its sorted twin ("WwS_0012").
std::string GetSortedMaterialFilePath(int materialType, const std::string& dataRoot, int folderNumber,
                                      int jobNumber);

std::string ExtendedEstimatingFileName(const std::string& dataRoot, int folderNumber, int jobNumber);
std::string PrintoutInfoFileNameForJob(const std::string& dataRoot, int folderNumber, int jobNumber);
std::string PrintoutInfoFileNameInFolder(const std::string& folderDirectory, int jobNumber);
// The same from an open-job record: its folder's working directory and its
// job's file-name suffix.
std::string PrintoutInfoFileName(const TFolderAndJobCombo& record);
std::string GetLengthNestingValuesPath(const std::string& dataRoot, int folderNumber, int jobNumber);
std::string PlateStockFileName(const std::string& dataRoot, int folderNumber, int jobNumber);
std::string ShearingThresholdsFileName(const std::string& dataRoot, int folderNumber, int jobNumber);
std::string BuyListOptionsFileName(const std::string& dataRoot, int folderNumber, int jobNumber);

// The results of length and plate nesting; a job with either is nested.
std::string LengthNestingResultFileName(const std::string& dataRoot, int folderNumber, int jobNumber);
std::string PlateNestingResultFileName(const std::string& dataRoot, int folderNumber, int jobNumber);

// The length-nesting values that jobs without their own file use: "Nestvals.Len" at the data root.
std::string GetDefaultLengthNestingValuesPath(const std::string& dataRoot);
// Work files of one nest in its work folder, named with the run's start tag:
// the patterns cut from one stock length ("<tag>_7680") and the stocks used
// and drops for the inventory update ("<tag>_Stocks._0012").
std::string StockTempFileName(const std::string& workFolder, const std::string& startTag, int stockLength);
std::string BuildStocksFileName(const std::string& workFolder, const std::string& startTag,
                                const std::string& jobSuffix);

// --- The data tree: lists and job locks ---

// dataRoot + "/folders.txt": the folder list.
std::string GetFolderListPath(const std::string& dataRoot);
// The folder's job list, "Directry" in its folder directory.
std::string GetJobDirectoryPath(const std::string& dataRoot, int folderNumber);
// The job's lock file, "Job_0012.Lck" in its folder directory.
std::string JobLockFilePathUnder(const std::string& dataRoot, int folderNumber, int jobNumber);
// Whether a folder directory's entry is a job's lock file (Job_0012.Lck):
// it holds no data, and a user who has the job open holds it.
bool IsJobLockFileName(const std::string& name);

// --- Files that describe a job ---

std::string GetJobTypesPath(const std::string& dataRoot, int folderNumber, int jobNumber);  // Types_0012
std::string GetUnsortPath(const std::string& dataRoot, int folderNumber, int jobNumber);    // Unsort_0012
std::string GetUnsortPathInFolder(const std::string& folderDirectory, const std::string& jobSuffix);
std::string GetItemQuantitiesPath(const std::string& folderDirectory,
                                  const std::string& jobSuffix);  // ItmQuan_0012
std::string GetDefaultSequencePath(const std::string& dataRoot, int folderNumber,
                                   int jobNumber);  // Sequence._0012
// The Alt function-key texts, spelled "FK" as the main window writes them.
std::string GetFunctionKeyTextsPath(const std::string& dataRoot, int folderNumber, int jobNumber);  // FK_0012

// Per-job files whose formats other parts of the store own.
std::string GetJobGradesPath(const std::string& dataRoot, int folderNumber,
                             int jobNumber);  // Grades_0012.Def
std::string GetPieceMarkSchemePath(const std::string& dataRoot, int folderNumber,
                                   int jobNumber);  // MkScheme._0012
std::string GetShippedHistoryPath(const std::string& dataRoot, int folderNumber,
                                  int jobNumber);  // Shipped_0012
// Where the upgrade keeps a history it could not convert, beside it:
// "Shipped_0012.Unconverted", then "Shipped_0012.Unconverted2" and so on
// when an earlier one is still there.
std::string UnconvertedShippedHistoryPath(const std::string& historyFileName, int attempt);

// A save of a job's lines stages each new file as its final name + ".Sav"
// and lists the renames in the journal "SaveJrnl_0012" before it makes any
// of them, so that an interrupted save can be completed by the next holder.
std::string JobSaveJournalPath(const std::string& dataRoot, int folderNumber, int jobNumber);
std::string JobSaveStagingPath(const std::string& finalPath);

// --- Work files of a nesting run ---

// The plate-nesting work files of a job in the run's work folder:
// workFolder + "/" + startTag + "_Plate-" + "_0012" + extension (".Wip",
// ".Bst" or ".Non").
std::string PlateNestingWorkFileName(const std::string& workFolder, const std::string& startTag,
                                     int jobNumber, const std::string& extension);
// Whether a file name is one of the work files a nest of the job leaves in
// its work folder: the plate engine's .Wip, .Bst and .Non files and the
// Stocks file, whatever the start tag.
bool IsNestingWorkFileNameOfJob(std::string_view name, int jobNumber);

// --- The upgrade of a folder written by an older version ---

// Where a folder is converted before it takes the folder's place:
// <root>/Data/Data_0007.Upgrading. The copy being converted lies in it as
// Data/Data_0007, so that it serves as the data root of every path routine.
std::string FolderUpgradeStagingRoot(const std::string& dataRoot, int folderNumber);
// The converted copy once it is complete, waiting to be swapped in
// (<root>/Data/Data_0007.Upgraded), and the old folder where a file system
// that cannot swap two names in one step puts it meanwhile (Data_0007.Replaced).
std::string UpgradedFolderPath(const std::string& dataRoot, int folderNumber);
std::string ReplacedFolderPath(const std::string& dataRoot, int folderNumber);
// Jobs that could not be converted are kept, as they were, in
// <root>/Data/Data_0007.Unconverted/Job_0012 (Job_0012.2 and so on when an
// earlier one is still there).
std::string UnconvertedJobsFolder(const std::string& dataRoot, int folderNumber);
std::string UnconvertedJobFolderPath(const std::string& dataRoot, int folderNumber, int jobNumber,
                                     int attempt);
// The list of the jobs an upgrade of the folder has begun to set aside, in
// its staging root: <root>/Data/Data_0007.Upgrading/JobsSetAside.Txt.
std::string FolderUpgradeSetAsideRecordPath(const std::string& dataRoot, int folderNumber);
// The record of a swap of a copy for the folder while it runs
// (folder_swap_record.h): <root>/Data/Data_0007.Swap.Txt.
std::string FolderSwapRecordPath(const std::string& dataRoot, int folderNumber);
// The mark of a folder the upgrade converted, inside it:
// <root>/Data/Data_0007/Layout.Ver, a line with the data version of its
// layout (folder_upgrade.h).
std::string FolderLayoutMarkPath(const std::string& dataRoot, int folderNumber);

// --- Backup and restore of a folder ---

// Where folder backups go unless the user names another folder:
// <root>/Backups, one subfolder per folder name.
std::string BackupsFolderPath(const std::string& dataRoot);
// Where a restore builds the folder from the archive before it takes the
// folder's place: <root>/Data/Data_0007.Restoring. The folder being built
// lies in it as Data/Data_0007, so that it serves as the data root of every
// path routine (the upgrade of an old archive runs there).
std::string FolderRestoreStagingRoot(const std::string& dataRoot, int folderNumber);

// --- The data root ---

// Estimate.Def: the price unit of each material type, for the whole tree.
std::string PriceUnitsFilePath(const std::string& dataRoot);

// The system-wide defaults for jobs without their own file.
std::string GetDefaultGradesPath(const std::string& dataRoot);               // Grades.Def
std::string GetDefaultPieceMarkSchemePath(const std::string& dataRoot);      // MkScheme.Def
std::string DefaultPlateStockFileName(const std::string& dataRoot);          // Nestvals.Plt
std::string DefaultShearingThresholdsFileName(const std::string& dataRoot);  // ShearingThresholds.Def
std::string DefaultBuyListOptionsFileName(const std::string& dataRoot);      // BuyList.Def
std::string DefaultExtendedEstimatingFileName(const std::string& dataRoot);  // ExtdEst.Def

// Where reports go to a text file or a PDF unless the user names another.
std::string DefaultReportTextFileName(const std::string& dataRoot);  // Printout.Txt
std::string DefaultReportPDFFileName(const std::string& dataRoot);   // Oru.Pdf

// The user's default print font, in the per-user settings folder: "DfltFont.Txt".
std::string DefaultPrintoutFontFileName(const std::string& userSettingsFolder);

// The site information (the shop's name, address and numbers), a text file of
// CRLF-ended key=value lines at the data root: "SiteInfo.Txt".
std::string SiteInformationFileName(const std::string& dataRoot);

// Every file the system keeps directly in the data root, as the routines
// above name them: the folder list, the price units, the system-wide
// defaults, the reports' default output files and the site information.
// The uninstaller removes these by name, so a new file at the root belongs
// in this list.
std::vector<std::string> DataRootFilePaths(const std::string& dataRoot);

}  // namespace kv
