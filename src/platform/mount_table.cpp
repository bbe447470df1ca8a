/*
 * Parses the kernel's mount list into entries, sorts file system types into network and FUSE ones,
 * and uses the entries to translate a local path into server, share and inner path. Only
 * ReadMountTable touches the system; the rest works on text, so a path is compared as written,
 * with links and ".." left unresolved. SmbShareLocationOfPath first finds the mount that holds the
 * path, then splits what follows the mount point.
 */
#include "platform/mount_table.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace kv {
namespace {

// The kernel writes blank, tab, newline and backslash in a path as \ooo.
std::string DecodeOctalEscapes(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // An escape needs three characters after the backslash; a shorter or non-octal one is copied
    // as it stands. "\040" gives 32, a blank.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string digits = field.substr(i + 1, 3);
      if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
        out += static_cast<char>(std::stoi(digits, nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(const std::string& text) {
  std::vector<MountEntry> entries;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // id parent major:minor root mount-point options [optional...] - type source super-options
    std::istringstream fields(line);
    // Splitting at blanks comes before decoding: a blank within a path is still \040 here and
    // cannot break a word in two.
    std::vector<std::string> words{std::istream_iterator<std::string>(fields),
                                   std::istream_iterator<std::string>()};
    std::size_t separator = 0;
    // The number of optional words varies, so the "-" is searched for from word 6 on. In "40 25
    // 0:36 / /srv rw shared:7 - nfs4 host:/data rw" it is word 7, the type word 8 and the source
    // word 9. Zero can stand for "not found", as no match lies below 6.
    for (std::size_t i = 6; i < words.size(); ++i)
      if (words[i] == "-") {
        separator = i;
        break;
      }
    if (words.size() < 7 || separator == 0 || separator + 1 >= words.size()) continue;
    entries.push_back(
        {DecodeOctalEscapes(words[4]), words[separator + 1],
         separator + 2 < words.size() ? DecodeOctalEscapes(words[separator + 2]) : std::string(), words[2]});
  }
  return entries;
}

std::vector<MountEntry> ReadMountTable() {
  std::ifstream in("/proc/self/mountinfo");
  if (!in) return {};
  return ParseMountInfo(std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

bool IsNetworkFileSystemType(const std::string& type) {
  static const char* const kNetworkTypes[] = {"nfs",  "nfs4", "cifs", "smb3", "smbfs",     "ncpfs", "afs",
                                              "ceph", "9p",   "coda", "gpfs", "glusterfs", "lustre"};
  for (const char* network : kNetworkTypes)
    if (type == network) return true;
  return IsFuseFileSystemType(type);
}

// The dot matters: "fuseblk" is neither "fuse" nor prefixed by "fuse.", so it does not count.
bool IsFuseFileSystemType(const std::string& type) { return type == "fuse" || type.rfind("fuse.", 0) == 0; }

namespace {

// The parts of a path below a folder, "" and "." left out.
std::vector<std::string> PathParts(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Empty parts are dropped too, so "/a//./b/" gives "a" and "b". A ".." is kept as an ordinary
  // part.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start && path.compare(start, end - start, ".") != 0)
      parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string JoinedParts(const std::vector<std::string>& parts, std::size_t from) {
  std::string joined;
  for (std::size_t i = from; i < parts.size(); ++i) joined += (joined.empty() ? "" : "/") + parts[i];
  return joined;
}

// Whether path lies at or below the mount point; below is what follows it.
bool LiesBelow(const std::string& path, const std::string& mountPoint, std::string& below) {
  // The root needs its own case: in "/home" the character after the mount point "/" is "h", which
  // the test for a following slash would refuse.
  if (mountPoint == "/") {
    below = path;
    return !path.empty() && path.front() == '/';
  }
  if (path.compare(0, mountPoint.size(), mountPoint) != 0) return false;
  // Keeps "/mnt/data2" from counting as below "/mnt/data". A path equal to the mount point passes
  // and leaves below empty.
  if (path.size() > mountPoint.size() && path[mountPoint.size()] != '/') return false;
  below = path.substr(mountPoint.size());
  return true;
}

}  // namespace

std::optional<SmbShareLocation> SmbShareLocationOfPath(const std::vector<MountEntry>& mounts,
                                                       const std::string& path) {
  const MountEntry* holder = nullptr;
  std::string below;
  // The longest mount point that contains the path wins: with "/" and "/net" mounted,
  // "/net/srv/pub/a" belongs to "/net" and leaves "/srv/pub/a".
  for (const MountEntry& mount : mounts) {
    std::string rest;
    // A later mount over the same point hides the earlier one.
    if (LiesBelow(path, mount.MountPoint, rest) &&
        (!holder || mount.MountPoint.size() >= holder->MountPoint.size())) {
      holder = &mount;
      below = rest;
    }
  }
  if (!holder) return std::nullopt;
  const std::vector<std::string> parts = PathParts(below);
  // The first two parts are server and share: "/srv/pub/docs/a" gives "srv", "pub" and "docs/a".
  // With fewer, the path stops above a share.
  if (holder->Type == "fuse.smbnetfs") {
    if (parts.size() < 2) return std::nullopt;
    return SmbShareLocation{parts[0], parts[1], JoinedParts(parts, 2)};
  }
  if (holder->Type != "cifs" && holder->Type != "smb3") return std::nullopt;
  if (holder->Source.rfind("//", 0) != 0) return std::nullopt;
  std::vector<std::string> source = PathParts(holder->Source.substr(2));
  if (source.size() < 2) return std::nullopt;
  // The mounted folder goes before the path's own parts: with //srv/pub/docs mounted at /mnt,
  // "/mnt/a" becomes "docs/a" within the share. The root of a mounted share gives an empty Within.
  source.insert(source.end(), parts.begin(), parts.end());
  return SmbShareLocation{source[0], source[1], JoinedParts(source, 2)};
}

}  // namespace kv
