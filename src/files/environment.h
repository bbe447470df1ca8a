#pragma once
// What the system asks the operating system about its surroundings. The
// routines keep the names the rest of the system knows them by; on Linux the
// "Windows drive" is the root of the file system, the user's temporary
// folder is a private per-user folder, and special folders follow the XDG
// rules.
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

// Special-folder numbers the system asks for.
inline constexpr int kSpecialFolderDocuments = 5;
inline constexpr int kSpecialFolderDesktop = 16;
inline constexpr int kSpecialFolderProfile = 40;

// The kernel's version, read once at start-up (InitializeOperatingSystemValues)
// and never changed; the start-up checks hold it to the oldest supported.
extern std::int32_t OperatingSystemMajorVersion;
extern std::int32_t OperatingSystemMinorVersion;

void InitializeOperatingSystemValues();

// The kernel's release: platform 3 ("any other platform": Linux); major and minor from "6.1.0-18-amd64";
// build the patch level (low 16 bits); service pack the kernel's version
// text (at most 128 characters).
void ReadOperatingSystemVersion(std::uint8_t& platform, std::int32_t& major, std::int32_t& minor,
                                std::int32_t& build, std::string& servicePack);
bool IsRunningOn64BitWindows();
// The effective user is root.
bool UserIsAdministrator();

// The same private folder as GetUserTempFolder: this system keeps no work
// files in a temporary folder that other users can write to.
std::string GetWindowsTempFolder();
// A folder only this user can enter ($XDG_CACHE_HOME/kelvatro/temp, made
// with mode 0700 when missing); "ERROR" when it cannot be had safely. Where
// the cache lies on a share's client, which shows owners and modes of its
// own making (platform/file_system_facts.h), nothing there can be known to
// be the user's alone: the user's runtime folder
// ($XDG_RUNTIME_DIR/kelvatro/temp), which is local and the user's, serves
// instead, and without one there is no such folder.
std::string GetUserTempFolder();
// The user's private cache folder, $XDG_CACHE_HOME/kelvatro, named only
// (nothing is made); empty when there is no cache folder.
std::string PrivateCacheFolderPath();
// GetUserTempFolder's folder, named only (nothing is made, the place is
// only looked at); empty when there is no cache folder.
std::string UserTempFolderPath();
// The runtime folder's one, named only; empty without $XDG_RUNTIME_DIR.
std::string RuntimeTempFolderPath();
// Where the libraries a program starts (the toolkit's font configuration)
// keep their caches, judged before they start as GetUserTempFolder judges
// the program's own folder: empty where the user's cache folder
// ($XDG_CACHE_HOME, else ~/.cache) is the user's own, so that they keep
// them there as usual; else a folder of the program's in the user's runtime
// folder ($XDG_RUNTIME_DIR/kelvatro/cache), made private, to be given them
// instead; empty too where there is neither (nothing better to give).
std::string LibraryCacheFolderInstead();
// Why GetUserTempFolder answered "ERROR", for a message that names the
// folder.
inline constexpr const char* kUserTempFolderRefusal =
    "it cannot be made, it is a link or another user's, another user may change a folder above it, or "
    "it lies on a network share whose client shows owners of its own making and the user has no runtime "
    "folder (XDG_RUNTIME_DIR) to use instead";
// 40 the home folder, 16 the desktop folder (XDG user dirs, else
// $HOME/Desktop), 5 the documents folder (XDG user dirs, else
// $HOME/Documents when it exists, else the home folder); created when asked. Raises KvError for any other
// number or a blank result.
std::string GetSpecialFolderPath(int csidl, bool create);
// An XDG base folder: the variable when it holds an absolute path, else the
// fallback below the home folder ("$XDG_DATA_HOME", ".local/share"); empty
// when neither is known.
std::string XdgBaseFolder(const char* variable, const std::string& fallbackUnderHome);
// The effective user's login name; "ERROR" after an error dialog when the
// password database has no name for the user.
std::string WindowsUserName();
// The root of the file system that holds the operating system, "/": the
// volume whose identity names the per-user settings folder.
std::string GetWindowsDriveLetter();

// The full path of the program the desktop opens files of this extension
// with ("pdf" or ".pdf"); empty when there is none or xdg-mime is missing.
std::string AssociatedProgramForExtension(std::string_view extension);

}  // namespace kv
