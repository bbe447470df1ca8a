/*
 * Settles which folder the setup program installs from and takes single files out of the archives
 * there. GetInstallationSource turns the command line or the current folder into paths without
 * trailing slashes; the two text functions then look for the primary archive in the source folder
 * and answer with an empty string when it is there, so a caller tests for emptiness.
 * ExtractOneFile keeps no state and needs none of the others to have run; it turns the archive
 * reader's KvErrors into text.
 */
#include "setup/installation_source.h"

#include <memory>

#include "files/file_folder_ops.h"
#include "maintenance/folder_archive.h"
#include "setup/setup_file_routines.h"
#include "setup/system_files_installation.h"
#include "shared/kv_error.h"
#include "shared/user_messages.h"

namespace kv {
namespace {

// "/srv/media//" becomes "/srv/media", but "/" stays whole because the loop stops at one
// character; an empty string comes back empty.
std::string WithoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

TInstallationSource GetInstallationSource(const std::vector<std::string>& arguments,
                                          const std::string& currentFolder) {
  TInstallationSource source;
  if (arguments.size() == 2) {
    source.SourceFolder = WithoutTrailingSlash(arguments[0]);
    source.SecondFolder = WithoutTrailingSlash(arguments[1]);
    if (FolderExists(source.SourceFolder).Absent() || FolderExists(source.SecondFolder).Absent()) {
      ShowErrorMessage("The setup program has been passed directory parameters of " + source.SourceFolder +
                       " and " + source.SecondFolder + "." + "\r\n\r\n" +
                       "One or both of these parameters is incorrect.  Program operation will continue, " +
                       "but results will be unpredictable.");
    }
  } else {
    source.SourceFolder = WithoutTrailingSlash(currentFolder);
  }
  return source;
}

std::string MissingInstallationComponentsText(const std::string& sourceFolder) {
  if (FileExists(PathInFolder(sourceFolder, kPrimaryArchiveName)).Present()) return {};
  return sourceFolder + " does not contain all necessary installation components!";
}

std::string SetupStartedOutsideTheMediaText(const std::string& sourceFolder) {
  const std::string missing = MissingInstallationComponentsText(sourceFolder);
  if (missing.empty()) return {};
  return missing + "\r\n\r\n" + "Quillet looked for the installation media in " + sourceFolder +
         ", the folder it was started from.  Quillet must be started from the folder that holds the media " +
         "(the folder with " + kPrimaryArchiveName +
         " and Quillet itself), for example by typing ./Quillet " + "in a terminal opened in that folder.";
}

std::optional<std::string> ExtractOneFile(const std::string& source, const std::string& archiveName,
                                          const std::string& fileName, const std::string& destinationFolder) {
  const std::string archivePath = PathInFolder(source, archiveName);
  std::unique_ptr<FolderArchiveReader> reader;
  // CheckEntries shares this try, so an archive that opens but fails its entry check gets the same
  // message, before ExtractInto is called.
  try {
    reader = std::make_unique<FolderArchiveReader>(archivePath);
    reader->CheckEntries();
  } catch (const KvError&) {
    return "An error occurred while opening the archive " + archivePath + ".";
  }
  bool found = false;
  ExtractOptions options;
  // Compares the whole path inside the archive, so an entry of that name in a subfolder does not
  // match. found is kept apart from ExtractInto's result: an extraction that matched nothing must
  // not count as success.
  options.include = [&](const ArchiveEntry& entry) {
    const bool wanted = !entry.IsFolder && entry.Path == fileName;
    found = found || wanted;
    return wanted;
  };
  try {
    if (reader->ExtractInto(destinationFolder, {}, options) && found) return std::nullopt;
  } catch (const KvError&) {
  }
  return fileName + " could not be extracted from " + archivePath + " to a destination of " +
         destinationFolder + ".";
}

}  // namespace kv
