/*
 * Answers questions about the Linux surroundings from environment variables, the account database,
 * the kernel's release and the XDG files on disk. Folder answers build on one another: the home
 * folder backs the XDG base folders, these back the cache path, and a choice between cache and
 * runtime folder comes before anything is made private. The program for an extension is found in a
 * chain: extension to MIME type, MIME type to desktop entry, entry to executable. Folder answers
 * are worked out anew on each call; the only state kept is the two version globals, which stay
 * zero until InitializeOperatingSystemValues has run. Failure shows as an empty string, the text
 * "ERROR" or a KvError, depending on the function.
 */
#include "files/environment.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include "files/file_polling.h"
#include "platform/file_system_facts.h"
#include "platform/posix_environment.h"
#include "platform/posix_process.h"
#include "platform/private_folder.h"
#include "shared/ansi_codec.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"

namespace kv {

std::int32_t OperatingSystemMajorVersion = 0;
std::int32_t OperatingSystemMinorVersion = 0;

namespace {

constexpr std::uint8_t kOtherPlatform = 3;

bool IsAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

// Stops at one character so that the root stays "/": "/a//" becomes "/a", and "//" becomes "/".
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// A relative or empty HOME is passed over in favour of the account database. The result is either
// absolute or empty, and callers must test for empty before appending to it, or they would build a
// path from the root.
std::string HomeFolder() {
  const std::string fromEnvironment = posix::EnvironmentValue("HOME");
  if (IsAbsolute(fromEnvironment)) return WithoutTrailingSlash(fromEnvironment);
  std::string name, home;
  if (posix::ReadEffectiveUser(name, home) && IsAbsolute(home)) return WithoutTrailingSlash(home);
  return {};
}

// An XDG base folder: the variable when it holds an absolute path, else the
// fallback under the home folder.
std::string XdgFolder(const char* variable, const std::string& fallbackUnderHome) {
  const std::string value = posix::EnvironmentValue(variable);
  if (IsAbsolute(value)) return WithoutTrailingSlash(value);
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/" + fallbackUnderHome;
}

// Whether the place a folder is or would be made on shows true owners: the
// nearest folder on the way to it that exists is asked. A look that fails
// tells no truth.
bool PlaceShowsTrueOwners(std::string path) {
  // Climbs one folder at a time: with only "/a" present, "/a/b/c" is tried, then "/a/b", then
  // "/a", which is the one asked. The root ends the loop without being looked up.
  while (path.size() > 1) {
    try {
      if (LookUpNameOnce(path, true).Present()) break;
    } catch (const KvError&) {
      return false;
    }
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return false;
    // For "/a" the last slash is at 0, and the minimum length of 1 keeps "/" instead of an empty
    // path.
    path = path.substr(0, std::max<std::size_t>(slash, 1));
  }
  return PathShowsTrueOwners(path);
}

// The order is the precedence: the user's own folder comes first, so ProgramOfDesktopEntry finds
// the user's entry before the system's, and MimeTypeOfExtension keeps the earlier folder's type
// when weights are equal.
std::vector<std::string> XdgDataFolders() {
  std::vector<std::string> folders;
  const std::string dataHome = XdgFolder("XDG_DATA_HOME", ".local/share");
  if (!dataHome.empty()) folders.push_back(dataHome);
  std::string dirs = posix::EnvironmentValue("XDG_DATA_DIRS");
  if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
  std::size_t start = 0;
  // For "/a:/b" start goes 0, 3, 6 and the loop ends past the size of 5. Empty items, such as the
  // one after a closing colon, are dropped by the absolute-path test.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string folder = dirs.substr(start, end - start);
    if (IsAbsolute(folder)) folders.push_back(WithoutTrailingSlash(folder));
    start = end + 1;
  }
  return folders;
}

// A folder named in user-dirs.dirs, as XDG_DESKTOP_DIR="$HOME/Desktop".
std::string FolderFromUserDirs(const std::string& home, const std::string& name) {
  const std::string configHome = XdgFolder("XDG_CONFIG_HOME", ".config");
  if (configHome.empty()) return {};
  std::ifstream in(configHome + "/user-dirs.dirs");
  std::string line;
  const std::string key = name + "=";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) != 0) continue;
    std::string value = TrimBlanksAndControls(line.substr(key.size()));
    // The size test keeps a lone quote from counting as both the opening and the closing one. An
    // unusable line is skipped, and a later line with the same key may still answer.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      unescaped += value[i];
    }
    if (unescaped.rfind("$HOME", 0) == 0) {
      const std::string rest = unescaped.substr(5);
      // Only the whole word $HOME is replaced: with home "/home/u", "$HOME/Desktop" gives
      // "/home/u/Desktop", while "$HOMEwork" is refused.
      if (!rest.empty() && rest.front() != '/') continue;
      return home + rest;
    }
    if (IsAbsolute(unescaped)) return unescaped;
  }
  return {};
}

std::string Hex4(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(n) & 0xFFFFu);
  return text;
}

// The MIME type that the shared MIME database gives files named *.ext.
std::string MimeTypeOfExtension(const std::string& extension) {
  // Compares whole globs as text and expands no wildcards, so a glob such as "*.[ch]" matches no
  // ordinary extension. Across all folders the highest weight wins.
  const std::string pattern = "*" + AsciiLowerCase(extension);
  std::string best;
  int bestWeight = -1;
  for (const std::string& folder : XdgDataFolders()) {
    std::ifstream in(folder + "/mime/globs2");
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line.front() == '#') continue;
      const std::size_t first = line.find(':');
      // In "50:application/pdf:*.pdf" the colons are at 2 and 18, which gives weight 50, the type
      // between them and the glob after them. Without a first colon, second is npos as well and
      // the line is skipped.
      const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
      if (second == std::string::npos) continue;
      std::string glob = line.substr(second + 1);
      const std::size_t flags = glob.find(':');
      // With the cs flag the extension must match in its own case: "*.C" marked so serves ".C" but
      // not ".c".
      const bool caseSensitive = flags != std::string::npos && glob.find("cs", flags) != std::string::npos;
      glob = glob.substr(0, flags);
      const bool matches = caseSensitive ? glob == "*" + extension : AsciiLowerCase(glob) == pattern;
      if (!matches) continue;
      const int weight = std::atoi(line.substr(0, first).c_str());
      if (weight > bestWeight) {
        bestWeight = weight;
        best = line.substr(first + 1, second - first - 1);
      }
    }
  }
  return best;
}

// The program of a desktop entry's Exec line: its first word.
std::string ProgramOfDesktopEntry(const std::string& desktopId) {
  std::vector<std::string> names{desktopId};
  // An entry in a subfolder has the folder joined to its id by a dash, so "kde-app.desktop" is
  // also sought as "kde/app.desktop". Only the first dash is tried as a folder.
  if (const std::size_t dash = desktopId.find('-'); dash != std::string::npos)
    names.push_back(desktopId.substr(0, dash) + "/" + desktopId.substr(dash + 1));
  for (const std::string& folder : XdgDataFolders()) {
    for (const std::string& name : names) {
      std::ifstream in(folder + "/applications/" + name);
      if (!in) continue;
      std::string line;
      bool inEntry = false;
      while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() == '[') {
          // Other groups, such as those for extra actions, can have Exec lines of their own; only
          // the main group's counts.
          inEntry = line == "[Desktop Entry]";
          continue;
        }
        if (!inEntry || line.rfind("Exec=", 0) != 0) continue;
        const std::string exec = TrimBlanksAndControls(line.substr(5));
        std::string program;
        if (!exec.empty() && exec.front() == '"') {
          for (std::size_t i = 1; i < exec.size() && exec[i] != '"'; ++i) {
            if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
            program += exec[i];
          }
        } else {
          program = exec.substr(0, exec.find(' '));
        }
        return posix::FindExecutable(program);
      }
      // The first entry file that opens decides. If it has no Exec line the answer is empty, and
      // folders of lower precedence are not searched.
      return {};
    }
  }
  return {};
}

}  // namespace

void InitializeOperatingSystemValues() {
  std::uint8_t platform = 0;
  std::int32_t build = 0;
  std::string servicePack;
  ReadOperatingSystemVersion(platform, OperatingSystemMajorVersion, OperatingSystemMinorVersion, build,
                             servicePack);
}

void ReadOperatingSystemVersion(std::uint8_t& platform, std::int32_t& major, std::int32_t& minor,
                                std::int32_t& build, std::string& servicePack) {
  platform = kOtherPlatform;
  major = minor = build = 0;
  servicePack.clear();
  posix::KernelRelease release;
  // An unreadable release leaves the zeros and the empty text set above, so callers never see
  // stale values.
  if (!posix::ReadKernelRelease(release)) return;
  std::int32_t parts[3] = {0, 0, 0};
  std::size_t at = 0;
  for (int part = 0; part < 3 && at < release.release.size(); ++part) {
    while (at < release.release.size() && release.release[at] >= '0' && release.release[at] <= '9') {
      // Further digits are dropped once a part reaches 100,000,000, so the largest value is
      // 999,999,999 and the 32-bit integer cannot overflow.
      if (parts[part] < 100'000'000) parts[part] = parts[part] * 10 + (release.release[at] - '0');
      ++at;
    }
    if (at >= release.release.size() || release.release[at] != '.') break;
    ++at;
  }
  major = parts[0];
  minor = parts[1];
  build = parts[2] & 0xFFFF;
  servicePack = release.version.substr(0, 128);
}

bool IsRunningOn64BitWindows() {
  posix::KernelRelease release;
  // Judges the kernel's machine name, not this program: "x86_64" and "aarch64" count, "i686" does
  // not. The pointer size serves only when the kernel gives no answer.
  if (posix::ReadKernelRelease(release)) return release.machine.find("64") != std::string::npos;
  return sizeof(void*) == 8;
}

bool UserIsAdministrator() { return posix::EffectiveUserIsRoot(); }

std::string GetWindowsTempFolder() { return GetUserTempFolder(); }

std::string PrivateCacheFolderPath() {
  const std::string cache = XdgFolder("XDG_CACHE_HOME", ".cache");
  return cache.empty() ? std::string() : cache + "/kelvatro";
}

std::string RuntimeTempFolderPath() {
  const std::string runtime = posix::EnvironmentValue("XDG_RUNTIME_DIR");
  return IsAbsolute(runtime) ? WithoutTrailingSlash(runtime) + "/kelvatro/temp" : std::string();
}

std::string UserTempFolderPath() {
  const std::string cache = PrivateCacheFolderPath();
  if (cache.empty()) return {};
  const std::string folder = cache + "/temp";
  const std::string runtime = RuntimeTempFolderPath();
  // Without a runtime folder the cache is named with no look at its owners, as there is nothing to
  // choose between. Whether it can be used is then for EnsurePrivateFolder to decide in the
  // callers.
  return runtime.empty() || PlaceShowsTrueOwners(folder) ? folder : runtime;
}

std::string LibraryCacheFolderInstead() {
  const std::string cache = PrivateCacheFolderPath();
  if (cache.empty()) return {};
  // The program's folder in the cache had safely there: every folder on the
  // way, the cache folder included, is the user's alone.
  const std::string ours = cache + "/temp";
  if (UserTempFolderPath() == ours && EnsurePrivateFolder(ours, true) == 0) return {};
  const std::string runtime = RuntimeTempFolderPath();
  if (runtime.empty()) return {};
  // Swaps the last part of the path: "/run/user/1000/kelvatro/temp" becomes
  // "/run/user/1000/kelvatro/cache".
  const std::string folder = runtime.substr(0, runtime.rfind('/')) + "/cache";
  return EnsurePrivateFolder(folder, true) == 0 ? folder : std::string();
}

std::string GetUserTempFolder() {
  const std::string folder = UserTempFolderPath();
  // Failure comes back as ordinary text, not an exception, so callers must compare with "ERROR"
  // before using the result as a path.
  if (folder.empty()) return "ERROR";
  return EnsurePrivateFolder(folder, true) == 0 ? folder : "ERROR";
}

std::string GetSpecialFolderPath(int csidl, bool create) {
  std::string path;
  const std::string home = HomeFolder();
  if (!home.empty()) {
    if (csidl == kSpecialFolderProfile) {
      path = home;
    } else if (csidl == kSpecialFolderDesktop) {
      path = FolderFromUserDirs(home, "XDG_DESKTOP_DIR");
      if (path.empty()) path = home + "/Desktop";
    } else if (csidl == kSpecialFolderDocuments) {
      path = FolderFromUserDirs(home, "XDG_DOCUMENTS_DIR");
      if (path.empty()) path = LookUpName(home + "/Documents", true).Present() ? home + "/Documents" : home;
    }
  }
  // An unknown number, a missing home folder and a folder that could not be created all end in
  // this one error. Without create, the path returned may not exist.
  if (path.empty() || (create && !posix::EnsureFolder(path))) {
    throw KvError(
        "The ShGetFolderPath function could not determine the special Windows folder corresponding to "
        "CSIDL constant " +
        std::to_string(csidl) + " (hex " + Hex4(csidl) + ").");
  }
  path = WithoutTrailingSlash(TrimBlanksAndControls(path));
  if (path.empty()) {
    throw KvError(
        "The ShGetFolderPath function succeeded for the special Windows folder corresponding to CSIDL "
        "constant " +
        std::to_string(csidl) + " (hex " + Hex4(csidl) + ") " +
        ", but it returned a blank string as the result.");
  }
  return path;
}

std::string XdgBaseFolder(const char* variable, const std::string& fallbackUnderHome) {
  return XdgFolder(variable, fallbackUnderHome);
}

std::string WindowsUserName() {
  std::string name, home;
  if (!posix::ReadEffectiveUser(name, home) || name.empty()) {
    ShowErrorMessage("WindowsUserName was unable to fetch a valid result.");
    return "ERROR";
  }
  return name;
}

std::string GetWindowsDriveLetter() { return "/"; }

std::string AssociatedProgramForExtension(std::string_view extension) {
  std::string withDot(extension);
  if (withDot.empty()) return {};
  if (withDot.front() != '.') withDot.insert(0, ".");
  const std::string mimeType = MimeTypeOfExtension(withDot);
  if (mimeType.empty()) return {};

  const std::string xdgMime = posix::FindExecutable("xdg-mime");
  if (xdgMime.empty()) return {};
  std::string output;
  int exitCode = 0;
  if (posix::RunAndCaptureOutput(xdgMime, {"query", "default", mimeType}, 10'000, 4096, output, exitCode) !=
          0 ||
      exitCode != 0) {
    return {};
  }
  const std::string desktopId = TrimBlanksAndControls(output.substr(0, output.find('\n')));
  // The id is appended to a folder path as a file name, so an answer containing a slash is
  // refused.
  if (desktopId.empty() || desktopId.find('/') != std::string::npos) return {};
  return ProgramOfDesktopEntry(desktopId);
}

}  // namespace kv
