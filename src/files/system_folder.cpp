#include "files/system_folder.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <optional>
#include <vector>

#include "files/call_failure.h"
#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "files/opened_folder.h"
#include "files/save_in_opened_folder.h"
#include "platform/posix_io.h"
#include "shared/ansi_codec.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"

namespace kv {
namespace {

// Files that only older releases installed, one per release, tested in this
// order; the first found gives the folder's version. These names are the
// system's record of what those releases left in a program folder.
struct OlderReleaseMarker {
  const char* name;
  int version;
};
constexpr OlderReleaseMarker kOlderReleaseMarkers[] = {
    {"Oru55.Exe", 55}, {"Oru54.Exe", 54}, {"Oru53.Exe", 53}, {"Oru52.Exe", 52},
    {"Oru51.Exe", 51}, {"Oru50.Exe", 50}, {"Oru42.Exe", 42}, {"Sample12.Job", 12},
};

// The components that make a complete system, in the order they are tested.
constexpr const char* kSystemComponents[] = {
    kLauncherFileName,
    kVersionFileName,
    "Data/Data_0001/Directry",
    "Data/Data_0052/Directry",
};

int ParseVersionLine(const std::string& line) {
  const std::string text = TrimSpaces(line);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

// The version file's three lines fit in far less; what lies beyond this is
// no part of them.
constexpr std::int64_t kLongestVersionFile = 64 * 1024;

// The lines of a text as the file layer reads a text file's: each ends with
// CR LF, LF or a lone CR, and the end of the text is not a line.
std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

}  // namespace

std::string FindInFolderIgnoringCase(const std::string& folder, const std::string& relativePath) {
  std::string current = folder;
  if (current.size() > 1 && current.back() == '/') current.pop_back();
  std::size_t start = 0;
  while (start <= relativePath.size()) {
    const std::size_t slash = relativePath.find('/', start);
    const std::string component =
        relativePath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    start = slash == std::string::npos ? relativePath.size() + 1 : slash + 1;
    if (component.empty()) continue;
    const std::string exact = current + "/" + component;
    if (EntryNamePresent(exact).Present()) {
      current = exact;
      continue;
    }
    std::vector<posix::DirectoryEntry> entries;
    if (const posix::Result r = posix::ListDirectory(current, entries); !r.Ok()) {
      if (LookTakesAsAbsent(ClassifyCallFailure(r.error))) return {};
      throw KvInOutError("The folder " + current + " could not be read: " + posix::ErrorText(r.error),
                         r.error);
    }
    std::string found;
    for (const auto& entry : entries) {
      if (SameTextAscii(entry.name, component)) {
        found = current + "/" + entry.name;
        break;
      }
    }
    if (found.empty() || EntryNamePresent(found).Absent()) return {};
    current = found;
  }
  return current;
}

std::string FindInOpenedFolderIgnoringCase(const OpenedFolder& folder, const std::string& relativePath) {
  try {
    return folder.NamedByPath(FindInFolderIgnoringCase(folder.PathThroughIt(), relativePath));
  } catch (KvError& e) {
    e.SetMessage(folder.NamedByPath(e.Message()));
    throw;
  }
}

std::string VersionCaption(const std::string& versionText) { return "64-bit Version " + versionText; }

TSystemVersion ReadSystemVersion(const std::string& folder) {
  TSystemVersion result;
  if (FolderExists(folder).Absent()) return result;
  // Every member of the shop may rename the version file away and put a
  // link at its name, leading to a file of another user's: the folder is
  // opened once and the file read through it, with no link followed at its
  // name, and a folder that cannot be opened so is told, not passed over.
  const OpenedFolder system(folder);
  if (!system.Opened())
    throw KvInOutError("The folder " + folder + " could not be opened: " + system.WhyNotOpened(),
                       system.OpenError());
  const std::string found = FindInFolderIgnoringCase(system.PathThroughIt(), kVersionFileName);
  if (!found.empty()) {
    // A version file that cannot be read is no answer: taken for "no
    // system", setup would build a new data tree over the shop's. So the
    // failure is raised, naming the file; and a folder, a link, a pipe or a
    // device in its place (which a read would block on, or never read) is
    // told so.
    const std::string name = FileNameOfPath(found);
    const std::string versionFile = system.Path() + "/" + name;
    const NameLook look = LookUpNameAt(system.Descriptor(), name, versionFile);
    if (look.Present() && look.Status().type != posix::FileType::Regular) {
      const posix::FileType type = look.Status().type;
      throw KvInOutError("The file " + versionFile + " cannot be read: it is " +
                             (type == posix::FileType::Directory ? "a folder"
                              : type == posix::FileType::Link    ? "a link, which is not followed"
                                                                 : "not a plain file") +
                             ", not the system's version file.",
                         type == posix::FileType::Directory ? EISDIR
                         : type == posix::FileType::Link    ? ELOOP
                                                            : EINVAL);
    }
    const std::optional<std::string> text =
        ReadFileStartInFolderAt(system.Descriptor(), system.Path(), name, kLongestVersionFile);
    if (!text) return result;
    const std::vector<std::string> lines = TextLines(*text);
    if (!lines.empty()) result.Version = ParseVersionLine(lines[0]);
    if (lines.size() > 1) result.VersionText = lines[1];
    if (lines.size() > 2) result.ReleaseText = lines[2];
    return result;
  }
  for (const auto& marker : kOlderReleaseMarkers) {
    if (!FindInFolderIgnoringCase(system.PathThroughIt(), marker.name).empty()) {
      result.Version = marker.version;
      break;
    }
  }
  return result;
}

int ReadSystemVersion(const std::string& folder, std::string& versionText, std::string& releaseText) {
  TSystemVersion v = ReadSystemVersion(folder);
  versionText = std::move(v.VersionText);
  releaseText = std::move(v.ReleaseText);
  return v.Version;
}

bool IsValidSystemFolder(const std::string& folder) {
  // Nothing at the name: no system, told at once rather than waited for.
  if (FolderExists(folder).Absent()) return false;
  {
    // A link at the name: ReadSystemVersion tells it.
    const OpenedFolder system(folder);
    if (!system.Opened()) return ReadSystemVersion(folder).Version == kCurrentSystemVersion;
    for (const char* component : kSystemComponents)
      if (FindInOpenedFolderIgnoringCase(system, component).empty()) return false;
  }
  return ReadSystemVersion(folder).Version == kCurrentSystemVersion;
}

}  // namespace kv
