/*
 * Two questions about a folder are each answered by a pair of functions that share a plain text
 * format. The Run function touches the file system and prints lines; its partner starts
 * probeProgram with the matching argument, captures those lines and parses them. A run that fails,
 * a nonzero exit code or text that does not parse becomes nullopt. What one half writes and the
 * other reads must change together.
 */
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
  // A failed write leaves the stream false, so the exit code 1 makes the parent drop the output.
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
  // The order is the one the child writes in. An empty text still counts as a line, since the
  // child ends each with a newline; fewer than four lines give nothing.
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

constexpr const char* kListingErrorTag = "error ";

// The folders and links in a folder; a type the listing does not give is
// looked up. Nothing when it cannot be listed, and then the errno in error.
TFolderNames NamesIn(const std::string& folder, int* error = nullptr) {
  std::vector<posix::DirectoryEntry> entries;
  TFolderNames names;
  if (const posix::Result listed = posix::ListDirectory(folder, entries); !listed.Ok()) {
    if (error != nullptr) *error = listed.error;
    return names;
  }
  for (const posix::DirectoryEntry& entry : entries) {
    posix::FileType type = entry.type;
    if (type != posix::FileType::Directory && type != posix::FileType::Link) {
      posix::FileStatus status;
      // An entry whose look-up fails keeps its listed type and so lands in neither list.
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
    // Keeps the order of first sight; a computer found both at the top level and through a
    // workgroup's link is listed once.
    if (std::find(computers.begin(), computers.end(), name) == computers.end()) computers.push_back(name);
  };
  int error = 0;
  const TFolderNames top = NamesIn(mount, &error);
  if (error != 0) {
    out << kListingErrorTag << error << '\n';
    out.flush();
    return out ? 0 : 1;
  }
  for (const std::string& name : top.Folders) {
    const TFolderNames inside = NamesIn(mount + "/" + name);
    // Without links the name itself is taken for a computer, also when its folder could not be
    // listed, as that error is not asked for here. With WORK holding a link PC1 and PC1 holding
    // none, only PC1 is added.
    if (inside.Links.empty()) add(name);
    for (const std::string& computer : inside.Links) add(computer);
  }
  for (const std::string& computer : computers) {
    const TFolderNames shares = NamesIn(mount + "/" + computer);
    // A name that shows links here is a workgroup, whose folders are not shares.
    if (!shares.Links.empty()) continue;
    for (const std::string& share : shares.Folders) out << mount << '/' << computer << '/' << share << '\n';
    out.flush();
  }
  return out ? 0 : 1;
}

std::optional<TShareFolderListing> ListShareFolders(const std::string& probeProgram, const std::string& mount,
                                                    int timeoutMs) {
  std::string output;
  int exitCode = 0;
  if (posix::RunAndCaptureOutput(probeProgram, {kListShareFoldersArgument, mount}, timeoutMs, 1 << 20, output,
                                 exitCode) != 0 ||
      exitCode != 0)
    return std::nullopt;
  TShareFolderListing listing;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    // A folder's line is a path; anything else is the error's.
    if (line.front() == '/') {
      listing.Folders.push_back(line);
      continue;
    }
    if (line.rfind(kListingErrorTag, 0) != 0) return std::nullopt;
    try {
      // The tag is six characters long, so "error 13" leaves "13" to convert.
      listing.Error = std::stoi(line.substr(std::string(kListingErrorTag).size()));
    } catch (const std::exception&) {
      return std::nullopt;
    }
    // Zero stands for a mount that was listed, so an error line must carry a positive number.
    if (listing.Error <= 0) return std::nullopt;
  }
  return listing;
}

}  // namespace kv
