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

// Empty when sourceFolder holds the installation media (its primary archive,
// setup/system_files_installation.h); else the message
// that it does not, naming the folder. The setup program checks this when
// it starts, before the user can fill in anything, and the install command
// before it creates anything.
std::string MissingInstallationComponentsText(const std::string& sourceFolder);

// That message followed by how to start the setup program: from the folder
// that holds the media. What the setup program shows when it starts
// elsewhere, before it ends.
std::string SetupStartedOutsideTheMediaText(const std::string& sourceFolder);

// Extracts one file of source/archiveName into destinationFolder. Shows
// nothing: the message of a failure ("... could not be extracted from ...
// to a destination of ...", "An error occurred while opening the archive
// ..."), or nothing when the file was extracted.
std::optional<std::string> ExtractOneFile(const std::string& source, const std::string& archiveName,
                                          const std::string& fileName, const std::string& destinationFolder);

}  // namespace kv
