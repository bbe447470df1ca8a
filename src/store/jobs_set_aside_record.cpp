#include "store/jobs_set_aside_record.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "files/opened_folder.h"
#include "files/retrying_file_ops.h"
#include "files/save_in_opened_folder.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "shared/whole_number_text.h"
#include "store/data_tree.h"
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
// (then nothing is known about the places, and nothing is removed). A link,
// or anything but a file, at its name is no record.
std::optional<RecordRead> ReadRecord(const OpenedFolder& staging, const std::string& path) {
  std::optional<std::string> read;
  try {
    read = ReadFileStartInFolderAt(staging.Descriptor(), staging.Path(), FileNameOfPath(path),
                                   kLongestSetAsideRecord + 1);
  } catch (const KvError& e) {
    if (e.ErrorCode() != ELOOP) throw;
  }
  if (!read || read->size() > static_cast<std::size_t>(kLongestSetAsideRecord)) return std::nullopt;
  const std::string& text = *read;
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

// Removes each place in the folder of kept jobs (keptPath, a folder below
// folders), and that folder once nothing else is left in it.
void RemovePlaces(const OpenedFolder& folders, const std::string& keptPath,
                  const std::vector<std::string>& places, const std::function<void()>& beforeEachDelete) {
  const OpenedFolder kept(folders, FileNameOfPath(keptPath));
  if (!kept.Opened())
    throw KvInOutError("The folder " + keptPath + " could not be opened.", kept.OpenError());
  for (const std::string& place : places) {
    if (LookUpNameAt(kept.Descriptor(), place, keptPath + "/" + place).Absent()) continue;
    beforeEachDelete();
    DeleteFolderTreeAt(kept.Descriptor(), place, keptPath + "/" + place);
  }
  if (ListFolderEntriesAt(kept.Descriptor(), keptPath).empty()) {
    beforeEachDelete();
    kept.RemoveIfEmptyAndInPlace();
  }
}

}  // namespace

std::string JobsSetAsideRecordText(const std::string& convertedMark, const std::vector<std::string>& places) {
  std::string text = kConvertedFolderLabel + convertedMark + LineBreak;
  for (const std::string& place : places) text += place + LineBreak;
  return text;
}

void RemoveJobsSetAsideByUnfinishedUpgrade(const std::string& dataRoot, int folderNumber) {
  const OpenedFoldersFolder opened(dataRoot);
  const OpenedFolder& folders = opened.folders;
  if (!folders.Opened()) {
    // Nothing of the data tree stands at its name: nothing is known there.
    if (folders.OpenFailedForMove()) return;
    throw KvInOutError("The folder " + folders.Path() + " could not be opened.", folders.OpenError());
  }
  RemoveJobsSetAsideByUnfinishedUpgrade(folders, dataRoot, folderNumber,
                                        [&] { folders.StopUnlessAtItsName(); });
}

void RemoveJobsSetAsideByUnfinishedUpgrade(const OpenedFolder& folders, const std::string& dataRoot,
                                           int folderNumber, const std::function<void()>& beforeEachDelete) {
  const std::string path = FolderUpgradeSetAsideRecordPath(dataRoot, folderNumber);
  const std::string stagingRoot = FolderUpgradeStagingRoot(dataRoot, folderNumber);
  // Each folder is looked at before it is opened: an open would take a
  // missing name for one that may come back, and wait for it.
  const auto folderAt = [&](const std::string& shown) {
    return LookUpNameAt(folders.Descriptor(), FileNameOfPath(shown), shown).IsFolder();
  };
  if (!folderAt(stagingRoot)) return;
  const OpenedFolder staging(folders, FileNameOfPath(stagingRoot));
  if (!staging.Opened())
    throw KvInOutError("The folder " + stagingRoot + " could not be opened.", staging.OpenError());
  const std::optional<RecordRead> record = ReadRecord(staging, path);
  if (!record) return;
  const std::string live = GetFolderDirectory(dataRoot, folderNumber);
  if (!folderAt(live)) return;
  const OpenedFolder folder(folders, FileNameOfPath(live));
  if (!folder.Opened())
    throw KvInOutError("The folder " + live + " could not be opened.", folder.OpenError());
  // Only a folder proven not to be the converted copy still holds the jobs.
  if (!record->convertedMark.empty() &&
      ReadFolderSwapMarkAt(folder.Descriptor(), live) != record->convertedMark) {
    const std::string keptPath = UnconvertedJobsFolder(dataRoot, folderNumber);
    if (folderAt(keptPath)) RemovePlaces(folders, keptPath, record->places, beforeEachDelete);
  }
  beforeEachDelete();
  DeleteFileInFolderAt(staging.Descriptor(), stagingRoot, FileNameOfPath(path));
}

}  // namespace kv
