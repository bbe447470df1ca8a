#include "store/folder_swap_record.h"

#include <array>
#include <charconv>
#include <string_view>

#include "shared/atomic_file_save.h"
#include "shared/file_folder_ops.h"
#include "shared/file_polling.h"
#include "shared/retrying_file_ops.h"
#include "store/job_paths.h"

namespace kv {
namespace {

const std::string kLineBreak = "\r\n";
const std::string kFolderLabel = "Folder: ";
const std::string kCopyLabel = "Copy: ";
// A handful of lines; anything longer is not a record.
constexpr std::int64_t kLongestRecord = 4096;

const std::array<std::pair<FolderSwapStep, std::string_view>, 4> kStepNames = {{
    {FolderSwapStep::Exchange, "Exchange"},
    {FolderSwapStep::FolderAside, "Folder aside"},
    {FolderSwapStep::CopyIntoPlace, "Copy into place"},
    {FolderSwapStep::FolderBack, "Folder back"},
}};

std::string IdentityLine(const std::string& label, const posix::FileStatus& folder) {
  return label + std::to_string(folder.device) + " " + std::to_string(folder.inode) + kLineBreak;
}

bool ParseNumber(std::string_view text, std::uint64_t& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

bool ParseIdentity(std::string_view line, const std::string& label, posix::FileStatus& folder) {
  if (line.substr(0, label.size()) != label) return false;
  line.remove_prefix(label.size());
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return false;
  folder.type = posix::FileType::Directory;
  return ParseNumber(line.substr(0, blank), folder.device) &&
         ParseNumber(line.substr(blank + 1), folder.inode);
}

bool ParseStep(std::string_view line, FolderSwapStep& step) {
  for (const auto& [value, name] : kStepNames) {
    if (line == name) {
      step = value;
      return true;
    }
  }
  return false;
}

bool ParseRecord(const std::string& text, FolderSwapRecord& record) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find(kLineBreak, at);
    if (end == std::string::npos) return false;  // every line ends with a line break
    lines.push_back(std::string_view(text).substr(at, end - at));
    at = end + kLineBreak.size();
  }
  if (lines.size() < 2 || !ParseIdentity(lines[0], kFolderLabel, record.oldFolder) ||
      !ParseIdentity(lines[1], kCopyLabel, record.copy))
    return false;
  record.steps.clear();
  for (std::size_t i = 2; i < lines.size(); ++i) {
    FolderSwapStep step{};
    if (!ParseStep(lines[i], step)) return false;
    record.steps.push_back(step);
  }
  return true;
}

}  // namespace

bool FolderSwapRecord::MayHaveClaimedTheName() const {
  return !steps.empty() &&
         (steps.back() == FolderSwapStep::CopyIntoPlace || steps.back() == FolderSwapStep::FolderBack);
}

std::string FolderSwapRecordText(const FolderSwapRecord& record) {
  std::string text = IdentityLine(kFolderLabel, record.oldFolder) + IdentityLine(kCopyLabel, record.copy);
  for (FolderSwapStep step : record.steps) {
    for (const auto& [value, name] : kStepNames)
      if (value == step) text += std::string(name) + kLineBreak;
  }
  return text;
}

void SaveFolderSwapRecord(const std::string& dataRoot, int folderNumber, const FolderSwapRecord& record) {
  SaveFileAtomically(FolderSwapRecordPath(dataRoot, folderNumber), FolderSwapRecordText(record));
}

FolderSwapRecordState ReadFolderSwapRecord(const std::string& dataRoot, int folderNumber,
                                           FolderSwapRecord& record) {
  const std::string path = FolderSwapRecordPath(dataRoot, folderNumber);
  if (EntryNamePresent(path).Absent()) return FolderSwapRecordState::Missing;
  std::string text;
  if (!ReadFileStartWithRetries(path, -1, text, kLongestRecord)) return FolderSwapRecordState::Damaged;
  return ParseRecord(text, record) ? FolderSwapRecordState::Read : FolderSwapRecordState::Damaged;
}

void RemoveAbandonedFolderSwapRecordSaves(const std::string& dataRoot, int folderNumber) {
  std::string dataFolder;
  bool noParent = false;
  const std::string path = FolderSwapRecordPath(dataRoot, folderNumber);
  SplitParentFolder(path, dataFolder, noParent);
  const std::string name = path.substr(dataFolder.size() + 1);
  RemoveAbandonedTemporaryFiles(dataFolder,
                                [&name](const std::string& savedName) { return savedName == name; });
}

void RemoveFolderSwapRecord(const std::string& dataRoot, int folderNumber) {
  const std::string path = FolderSwapRecordPath(dataRoot, folderNumber);
  if (EntryNamePresent(path).Present()) DeleteFileVerified(path, true);
}

}  // namespace kv
