/*
 * Builds the paths of a job's settings and history files by passing the same three arguments to
 * each function in one table; nothing here checks that a file exists.
 */
#include "store/job_settings_files.h"

#include "store/job_paths.h"

namespace kv {

std::vector<std::string> JobSettingsFilePaths(const std::string& dataRoot, int folderNumber, int jobNumber) {
  using Namer = std::string (*)(const std::string&, int, int);
  // A file whose function is left out of this table is missed by the job's deletion and by the
  // backup's look-up by name.
  static constexpr Namer kNamers[] = {
      GetLengthNestingValuesPath, PlateStockFileName,         GetJobGradesPath,
      GetFunctionKeyTextsPath,    PrintoutInfoFileNameForJob, ShearingThresholdsFileName,
      ExtendedEstimatingFileName, GetDefaultSequencePath,     GetPieceMarkSchemePath,
      GetShippedHistoryPath,      BuyListOptionsFileName,
  };
  std::vector<std::string> paths;
  paths.reserve(std::size(kNamers));
  for (Namer name : kNamers) paths.push_back(name(dataRoot, folderNumber, jobNumber));
  return paths;
}

}  // namespace kv
