#include "setup/system_version_probe.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "platform/posix_io.h"
#include "platform/posix_process.h"

namespace kv {

int RunSystemVersionProbe(const std::string& folder, std::ostream& out) {
  const TSystemVersion version = ReadSystemVersion(folder);
  out << (IsValidSystemFolder(folder) ? 1 : 0) << '\n'
      << version.Version << '\n'
      << version.VersionText << '\n'
      << version.ReleaseText << '\n';
  out.flush();
  return out ? 0 : 1;
}

std::optional<TSystemProbe> ProbeSystemFolder(const std::string& probeProgram, const std::string& folder,
                                              int timeoutMs) {
  std::string output;
  int exitCode = 0;
  if (posix::RunAndCaptureOutput(probeProgram, {kProbeSystemVersionArgument, folder}, timeoutMs, 4096, output,
                                 exitCode) != 0 ||
      exitCode != 0)
    return std::nullopt;
  std::istringstream lines(output);
  std::string valid, number;
  TSystemProbe probe;
  if (!std::getline(lines, valid) || !std::getline(lines, number) ||
      !std::getline(lines, probe.Version.VersionText) || !std::getline(lines, probe.Version.ReleaseText))
    return std::nullopt;
  try {
    probe.Version.Version = std::stoi(number);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  probe.ValidSystemFolder = valid == "1";
  return probe;
}

namespace {

struct TFolderNames {
  std::vector<std::string> Folders;  // hidden names ("$" at the end) passed over
  std::vector<std::string> Links;
};

// The folders and links in a folder; a type the listing does not give is
// looked up. Nothing when it cannot be listed.
TFolderNames NamesIn(const std::string& folder) {
  std::vector<posix::DirectoryEntry> entries;
  TFolderNames names;
  if (!posix::ListDirectory(folder, entries).Ok()) return names;
  for (const posix::DirectoryEntry& entry : entries) {
    posix::FileType type = entry.type;
    if (type != posix::FileType::Directory && type != posix::FileType::Link) {
      posix::FileStatus status;
      if (posix::Status(folder + "/" + entry.name, false, status).Ok()) type = status.type;
    }
    if (type == posix::FileType::Link) names.Links.push_back(entry.name);
    if (type == posix::FileType::Directory && !entry.name.empty() && entry.name.back() != '$')
      names.Folders.push_back(entry.name);
  }
  return names;
}

}  // namespace

int RunShareFolderListing(const std::string& mount, std::ostream& out) {
  // A computer's folder holds its shares; a workgroup's holds links named
  // after its computers, which the top level reaches by those names.
  std::vector<std::string> computers;
  const auto add = [&](const std::string& name) {
    if (std::find(computers.begin(), computers.end(), name) == computers.end()) computers.push_back(name);
  };
  for (const std::string& name : NamesIn(mount).Folders) {
    const TFolderNames inside = NamesIn(mount + "/" + name);
    if (inside.Links.empty()) add(name);
    for (const std::string& computer : inside.Links) add(computer);
  }
  for (const std::string& computer : computers) {
    const TFolderNames shares = NamesIn(mount + "/" + computer);
    if (!shares.Links.empty()) continue;
    for (const std::string& share : shares.Folders) out << mount << '/' << computer << '/' << share << '\n';
    out.flush();
  }
  return out ? 0 : 1;
}

std::optional<std::vector<std::string>> ListShareFolders(const std::string& probeProgram,
                                                         const std::string& mount, int timeoutMs) {
  std::string output;
  int exitCode = 0;
  if (posix::RunAndCaptureOutput(probeProgram, {kListShareFoldersArgument, mount}, timeoutMs, 1 << 20, output,
                                 exitCode) != 0 ||
      exitCode != 0)
    return std::nullopt;
  std::vector<std::string> folders;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) folders.push_back(line);
  return folders;
}

}  // namespace kv
