#include "store/jobs_set_aside_record.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "shared/file_folder_ops.h"
#include "shared/kv_error.h"
#include "shared/retrying_file_ops.h"
#include "shared/string_routines.h"
#include "shared/whole_number_text.h"
#include "store/folder_swap_record.h"
#include "store/job_paths.h"

namespace kv {
namespace {

const std::string kConvertedFolderLabel = "Converted folder: ";
// Far more than 9999 places need.
constexpr std::int64_t kLongestSetAsideRecord = 1 << 20;

// A mark, or an earlier release's "<device> <inode>" (read as no mark).
bool ParseConvertedCopy(std::string_view text, std::string& mark) {
  const std::size_t blank = text.find(' ');
  if (blank != std::string_view::npos) {
    mark.clear();
    return IsWholeNumber(text.substr(0, blank)) && IsWholeNumber(text.substr(blank + 1));
  }
  mark = std::string(text);
  return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Only a plain name inside the folder of kept jobs is ever removed.
bool IsPlaceName(const std::string& name) {
  return name.compare(0, 4, "Job_") == 0 && name.find('/') == std::string::npos;
}

struct RecordRead {
  std::string convertedMark;  // empty for a record of an earlier release
  std::vector<std::string> places;
};

// The record as written; nothing when it is missing or does not read as one
// (then nothing is known about the places, and nothing is removed).
std::optional<RecordRead> ReadRecord(const std::string& path) {
  if (FileExists(path).Absent()) return std::nullopt;
  std::string text;
  if (!ReadFileStartWithRetries(path, -1, text, kLongestSetAsideRecord)) return std::nullopt;
  RecordRead record;
  std::size_t at = 0;
  bool first = true;
  while (at < text.size()) {
    std::size_t end = text.find(LineBreak, at);
    if (end == std::string::npos) return std::nullopt;  // every line ends with a line break
    const std::string line = text.substr(at, end - at);
    at = end + LineBreak.size();
    if (first) {
      first = false;
      if (line.compare(0, kConvertedFolderLabel.size(), kConvertedFolderLabel) != 0 ||
          !ParseConvertedCopy(std::string_view(line).substr(kConvertedFolderLabel.size()),
                              record.convertedMark)) {
        return std::nullopt;
      }
    } else if (IsPlaceName(line)) {
      record.places.push_back(line);
    } else {
      return std::nullopt;
    }
  }
  if (first) return std::nullopt;
  return record;
}

}  // namespace

std::string JobsSetAsideRecordText(const std::string& convertedMark, const std::vector<std::string>& places) {
  std::string text = kConvertedFolderLabel + convertedMark + LineBreak;
  for (const std::string& place : places) text += place + LineBreak;
  return text;
}

void RemoveJobsSetAsideByUnfinishedUpgrade(const std::string& dataRoot, int folderNumber) {
  const std::string path = FolderUpgradeSetAsideRecordPath(dataRoot, folderNumber);
  const std::optional<RecordRead> record = ReadRecord(path);
  if (!record) return;
  const std::string live = GetFolderDirectory(dataRoot, folderNumber);
  if (FolderExists(live).Absent()) return;
  // Only a folder proven not to be the converted copy still holds the jobs.
  if (!record->convertedMark.empty() && ReadFolderSwapMark(live) != record->convertedMark) {
    const std::string kept = UnconvertedJobsFolder(dataRoot, folderNumber);
    for (const std::string& place : record->places) {
      if (FolderExists(kept + "/" + place).Present()) DeleteFolderTree(kept + "/" + place);
    }
    if (FolderExists(kept).Present() && FolderIsEmpty(kept)) RemoveDirectoryVerified(kept);
  }
  DeleteFileVerified(path, true);
}

}  // namespace kv
