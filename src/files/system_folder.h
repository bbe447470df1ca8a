#pragma once
// The installed system folder: the names that make a complete system of the
// current version, and the version file Ver.Txt that the setup program puts
// there (line 1 the version number, line 2 the version text, line 3 the
// release text).
#include <string>

namespace kv {

class OpenedFolder;

inline constexpr int kCurrentSystemVersion = 172;

inline constexpr const char* kVersionFileName = "Ver.Txt";
inline constexpr const char* kLauncherFileName = "Oru.Exe";

struct TSystemVersion {
  int Version = 0;
  std::string VersionText;
  std::string ReleaseText;
};

// The title screen's line for a version text: "64-bit Version 17.2a".
std::string VersionCaption(const std::string& versionText);

// Version 0 and empty texts when the folder does not exist. Without a version
// file the version is that of the first marker file of an older release found
// in the folder (see system_folder.cpp), else 0. A first line that is not a
// whole number gives version 0. The file is read through the folder opened
// once, with no link followed at its name or at the folder's. A version file
// that cannot be read (another user's of mode 000, a folder or a link of
// that name) raises KvError naming it, and a folder that cannot be opened
// so (a link at its name) raises naming the folder, after the retries of the
// file layer for a failure that can pass: it is a system whose version is
// not known, never "no system".
TSystemVersion ReadSystemVersion(const std::string& folder);
int ReadSystemVersion(const std::string& folder, std::string& versionText, std::string& releaseText);

// True when the folder holds the launcher, the version file and the job
// lists of data folders 1 and 52, and its version file reads the current
// version. Names are found in the spelling the system writes them, else in
// any letter case (a tree copied from another system). Raises as
// ReadSystemVersion does.
bool IsValidSystemFolder(const std::string& folder);

// The existing entry below the folder that the relative path (with "/")
// names, each component matched exactly or, failing that, without regard to
// case; empty when there is none.
std::string FindInFolderIgnoringCase(const std::string& folder, const std::string& relativePath);
// The same below a folder as a run opened it, found through its descriptor
// (a member's link at the folder's name leads the look nowhere else, and a
// link at the last name is never followed); the entry and any error are
// named by the folder's path.
std::string FindInOpenedFolderIgnoringCase(const OpenedFolder& folder, const std::string& relativePath);

}  // namespace kv
