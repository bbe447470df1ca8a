#pragma once
// Where the setup program installs from: the folder holding the
// installation archives. Started with exactly two arguments, the first names
// that folder and the second a second folder, which only has to differ from
// the target; with any other number the current folder is the source.
#include <optional>
#include <string>
#include <vector>

namespace kv {

struct TInstallationSource {
  std::string SourceFolder;
  std::string SecondFolder;
};

// arguments are those after the program name. A named folder that does not
// exist is reported and kept.
TInstallationSource GetInstallationSource(const std::vector<std::string>& arguments,
                                          const std::string& currentFolder);

// Extracts one file of source/archiveName into destinationFolder. Shows
// nothing: the message of a failure ("... could not be extracted from ...
// to a destination of ...", "An error occurred while opening the archive
// ..."), or nothing when the file was extracted.
std::optional<std::string> ExtractOneFile(const std::string& source, const std::string& archiveName,
                                          const std::string& fileName, const std::string& destinationFolder);

}  // namespace kv
