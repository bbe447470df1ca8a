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
    std::vector<std::string> words{std::istream_iterator<std::string>(fields),
                                   std::istream_iterator<std::string>()};
    std::size_t separator = 0;
    for (std::size_t i = 6; i < words.size(); ++i)
      if (words[i] == "-") {
        separator = i;
        break;
      }
    if (words.size() < 7 || separator == 0 || separator + 1 >= words.size()) continue;
    entries.push_back({DecodeOctalEscapes(words[4]), words[separator + 1]});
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

bool IsFuseFileSystemType(const std::string& type) { return type == "fuse" || type.rfind("fuse.", 0) == 0; }

}  // namespace kv
