#include "store/site_info.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "files/opened_folder.h"
#include "files/save_in_opened_folder.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "store/data_tree.h"
#include "store/job_paths.h"

namespace kv {
namespace {

// A site file is a few hundred bytes; anything far larger is not one.
constexpr std::int64_t kLargestReadableSiteFile = 64 * 1024;

using FieldOf = std::string TOruSystemInfo::*;
constexpr std::array<std::pair<std::string_view, FieldOf>, 5> kFields{{
    {"CompanyName", &TOruSystemInfo::CompanyName},
    {"CompanyAddress", &TOruSystemInfo::CompanyAddress},
    {"CompanyCityStateZip", &TOruSystemInfo::CompanyCityStateZip},
    {"CompanyPhone", &TOruSystemInfo::CompanyPhone},
    {"CompanyFax", &TOruSystemInfo::CompanyFax},
}};

std::string OneLine(std::string value) {
  for (char& c : value)
    if (c == '\r' || c == '\n') c = ' ';
  return value;
}

}  // namespace

std::string SiteInformationText(const TOruSystemInfo& info) {
  std::string text;
  for (const auto& [key, field] : kFields) text += std::string(key) + "=" + OneLine(info.*field) + LineBreak;
  return text;
}

TOruSystemInfo ParseSiteInformationText(std::string_view text) {
  TOruSystemInfo info;
  std::array<bool, kFields.size()> seen{};
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, equals);
    for (std::size_t i = 0; i < kFields.size(); ++i) {
      if (seen[i] || key != kFields[i].first) continue;
      info.*(kFields[i].second) = std::string(line.substr(equals + 1));
      seen[i] = true;
    }
  }
  return info;
}

bool ReadSiteInformation(const std::string& dataRoot, TOruSystemInfo& info) {
  info = TOruSystemInfo{};
  // Read through the data root as opened, with no link followed at the
  // file's name: a member who renames the file away and puts a link there
  // gets nothing of another user's read as the shop's.
  const OpenedFolder root(dataRoot);
  if (!root.Opened()) return false;
  std::optional<std::string> text;
  try {
    text = ReadFileStartInFolderAt(root.Descriptor(), root.Path(),
                                   FileNameOfPath(SiteInformationFileName(dataRoot)),
                                   kLargestReadableSiteFile + 1);
  } catch (const KvError&) {
    return false;
  }
  if (!text || static_cast<std::int64_t>(text->size()) > kLargestReadableSiteFile) return false;
  info = ParseSiteInformationText(*text);
  return true;
}

void WriteSiteInformation(const std::string& dataRoot, const TOruSystemInfo& info) {
  // Through the data root as opened, which must still stand at its name at
  // each step, so that nothing is written where a link put there leads.
  const OpenedFolder root(dataRoot);
  RaiseUnlessOpenedBelowData(root);
  SaveFileInFolderAt(root.Descriptor(), root.Path(), FileNameOfPath(SiteInformationFileName(dataRoot)),
                     SiteInformationText(info), [&root] { root.StopUnlessAtItsName(); });
}

}  // namespace kv
