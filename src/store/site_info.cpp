#include "store/site_info.h"

#include <array>
#include <utility>

#include "shared/atomic_file_save.h"
#include "shared/file_folder_ops.h"
#include "shared/kv_error.h"
#include "shared/retrying_file_ops.h"
#include "shared/string_routines.h"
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
  const std::string path = SiteInformationFileName(dataRoot);
  if (FileExists(path).Absent()) return false;
  FileVariable file;
  try {
    AssignFile(file, path);
    ScopedOpenMode mode(kOpenModeRead);
    Reset(file, 1);
    const std::int64_t size = FileSize(file);
    if (size > kLargestReadableSiteFile) {
      CloseFileIgnoringErrors(file);
      return false;
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    if (size > 0) BlockReadExactly(file, text.data(), size);
    CloseFileIgnoringErrors(file);
    info = ParseSiteInformationText(text);
    return true;
  } catch (const KvError&) {
    CloseFileIgnoringErrors(file);
    return false;
  }
}

void WriteSiteInformation(const std::string& dataRoot, const TOruSystemInfo& info) {
  SaveFileAtomically(SiteInformationFileName(dataRoot), SiteInformationText(info));
}

}  // namespace kv
