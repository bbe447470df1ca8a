/*
 * Keeps the two small text files a swap is put right from: the record beside the folders and the
 * one-line mark inside each of them. Saving runs a record through FolderSwapRecordText. Reading
 * takes the text back through ParseRecord, which splits it into lines and checks each one, so the
 * writer and the parsers must change together. The functions ending in At work through a folder
 * descriptor the caller holds open, the others by path. Both removals read the file again first
 * and raise when it differs from what the caller expects.
 */
#include "store/folder_swap_record.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

#include "files/atomic_file_save.h"
#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "files/retrying_file_ops.h"
#include "files/save_in_opened_folder.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/random_mark.h"
#include "shared/string_routines.h"
#include "shared/whole_number_text.h"
#include "store/job_paths.h"

namespace kv {
namespace {

// The blank at the end belongs to the label: ParseIdentity compares the whole prefix, so a change
// here makes records already saved read as damaged.
const std::string kFolderLabel = "Folder: ";
const std::string kCopyLabel = "Copy: ";
const std::string kMarkFileName = "Swap.Id";
// Anything longer is not a record.
constexpr std::int64_t kLongestRecord = kLongestFolderSwapRecord;

// These words are the saved form of the steps and are matched exactly. Each step that gets
// recorded needs an entry, since FolderSwapRecordText writes nothing for a step it does not find
// here.
const std::array<std::pair<FolderSwapStep, std::string_view>, 4> kStepNames = {{
    {FolderSwapStep::Exchange, "Exchange"},
    {FolderSwapStep::FolderAside, "Folder aside"},
    {FolderSwapStep::CopyIntoPlace, "Copy into place"},
    {FolderSwapStep::FolderBack, "Folder back"},
}};

// A mark, or an earlier release's "<device> <inode>", which names nothing
// that another computer or a later mount could find: read as no mark.
bool ParseIdentity(std::string_view line, const std::string& label, std::string& mark) {
  if (line.substr(0, label.size()) != label) return false;
  line.remove_prefix(label.size());
  if (IsRandomMark(line)) {
    mark = std::string(line);
    return true;
  }
  // From here on the mark stays empty, even where the line is accepted. After the label, "2049
  // 131" has its blank at 4 and a whole number on each side, so it gives true with no mark; "2049"
  // alone gives false.
  mark.clear();
  // What this release saves again of such a record as it settles it: no mark.
  if (line.empty()) return true;
  const std::size_t blank = line.find(' ');
  return blank != std::string_view::npos && IsWholeNumber(line.substr(0, blank)) &&
         IsWholeNumber(line.substr(blank + 1));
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

// The lines are views into text, which must outlive them. An empty text gives no lines and still
// counts as whole, so callers check the number of lines too.
std::vector<std::string_view> LinesOf(const std::string& text, bool& whole) {
  std::vector<std::string_view> lines;
  whole = true;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find(LineBreak, at);
    if (end == std::string::npos) {  // every line ends with a line break
      whole = false;
      return lines;
    }
    lines.push_back(std::string_view(text).substr(at, end - at));
    at = end + LineBreak.size();
  }
  return lines;
}

// On false the record may already be partly filled, so it is to be used only after true.
bool ParseRecord(const std::string& text, FolderSwapRecord& record) {
  bool whole = false;
  const std::vector<std::string_view> lines = LinesOf(text, whole);
  if (!whole || lines.size() < 2 || !ParseIdentity(lines[0], kFolderLabel, record.folderMark) ||
      !ParseIdentity(lines[1], kCopyLabel, record.copyMark))
    return false;
  // One mark without the other is no record this or an earlier release wrote.
  if (record.folderMark.empty() != record.copyMark.empty()) return false;
  // The caller's record may hold steps from before. Two identity lines alone are a valid record
  // with no step begun.
  record.steps.clear();
  for (std::size_t i = 2; i < lines.size(); ++i) {
    FolderSwapStep step{};
    // One unknown step refuses the whole record: skipping it could leave the wrong step as the
    // last, which MayHaveClaimedTheName goes by.
    if (!ParseStep(lines[i], step)) return false;
    record.steps.push_back(step);
  }
  return true;
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// The mark a file's text holds; empty when it holds none.
std::string MarkOfText(const std::string& text) {
  bool whole = false;
  const std::vector<std::string_view> lines = LinesOf(text, whole);
  return whole && lines.size() == 1 && IsRandomMark(lines[0]) ? std::string(lines[0]) : std::string();
}

}  // namespace

// Only the last step counts. "Folder aside" alone gives false, since it moves the folder away from
// its name; followed by "Copy into place" it gives true, as that rename targets the name.
bool FolderSwapRecord::MayHaveClaimedTheName() const {
  return !steps.empty() &&
         (steps.back() == FolderSwapStep::CopyIntoPlace || steps.back() == FolderSwapStep::FolderBack);
}

// Steps are written in the order they were begun. Empty marks leave the bare labels, which
// ParseIdentity reads back as no mark.
std::string FolderSwapRecordText(const FolderSwapRecord& record) {
  std::string text = kFolderLabel + record.folderMark + LineBreak + kCopyLabel + record.copyMark + LineBreak;
  for (FolderSwapStep step : record.steps) {
    for (const auto& [value, name] : kStepNames)
      if (value == step) text += std::string(name) + LineBreak;
  }
  return text;
}

void SaveFolderSwapRecord(const std::string& dataRoot, int folderNumber, const FolderSwapRecord& record) {
  SaveFileAtomically(FolderSwapRecordPath(dataRoot, folderNumber), FolderSwapRecordText(record));
}

void SaveFolderSwapRecordAt(int foldersFd, const std::string& dataRoot, int folderNumber,
                            const FolderSwapRecord& record, const std::function<void()>& beforeEachStep) {
  const std::string path = FolderSwapRecordPath(dataRoot, folderNumber);
  SaveFileInFolderAt(foldersFd, FolderOf(path), FileNameOfPath(path), FolderSwapRecordText(record),
                     beforeEachStep);
}

FolderSwapRecordState ReadFolderSwapRecordAt(int foldersFd, const std::string& dataRoot, int folderNumber,
                                             FolderSwapRecord& record) {
  const std::string path = FolderSwapRecordPath(dataRoot, folderNumber);
  std::optional<std::string> text;
  try {
    // One byte beyond the limit is asked for, so that a longer file shows itself by its size
    // instead of being cut to a text that might parse.
    text = ReadFileStartInFolderAt(foldersFd, FolderOf(path), FileNameOfPath(path), kLongestRecord + 1);
  } catch (const KvError& e) {
    // A link at the record's name counts as damaged, not missing, so the caller does not go on as
    // if no swap had been recorded. Other failures are passed on.
    if (e.ErrorCode() != ELOOP) throw;
    return FolderSwapRecordState::Damaged;
  }
  // Only an absent file is missing. An empty one has fewer than two lines and so is damaged.
  if (!text) return FolderSwapRecordState::Missing;
  return text->size() <= static_cast<std::size_t>(kLongestRecord) && ParseRecord(*text, record)
             ? FolderSwapRecordState::Read
             : FolderSwapRecordState::Damaged;
}

void RemoveFolderSwapRecordAt(int foldersFd, const std::string& dataRoot, int folderNumber,
                              const FolderSwapRecord& expected) {
  const std::string path = FolderSwapRecordPath(dataRoot, folderNumber);
  // What is compared is the text made from both parsed records, not the bytes on disk, so an
  // earlier release's device and inode lines match a record whose marks are empty.
  DeleteFileInFolderAt(foldersFd, FolderOf(path), FileNameOfPath(path), [&] {
    FolderSwapRecord now;
    if (ReadFolderSwapRecordAt(foldersFd, dataRoot, folderNumber, now) != FolderSwapRecordState::Read ||
        FolderSwapRecordText(now) != FolderSwapRecordText(expected))
      throw KvError("The record of the swap " + path + " is no longer the one read: it stays.");
  });
}

std::string FolderSwapMarkPath(const std::string& folder) { return folder + "/" + kMarkFileName; }

// The temporary file of a mark's save counts as a mark file too, so one left by a save cut short
// is not taken for contents of the folder.
bool IsFolderSwapMarkFileName(const std::string& name) {
  return name == kMarkFileName || SavedNameOfTemporaryFile(name) == kMarkFileName;
}

std::string NewFolderSwapMark() { return NewRandomMark(); }

void MarkFolderForSwap(const std::string& folder, const std::string& mark) {
  // The line break is needed: MarkOfText takes a text without it for no mark.
  SaveFileAtomically(FolderSwapMarkPath(folder), mark + LineBreak);
}

std::string ReadFolderSwapMark(const std::string& folder) {
  const std::string path = FolderSwapMarkPath(folder);
  if (EntryNamePresent(path).Absent()) return {};
  std::string text;
  if (!ReadFileStartWithRetries(path, -1, text, kLongestRecord)) return {};
  return MarkOfText(text);
}

void MarkFolderForSwapAt(int folderFd, const std::string& folder, const std::string& mark,
                         const std::function<void()>& beforeEachStep) {
  SaveFileInFolderAt(folderFd, folder, kMarkFileName, mark + LineBreak, beforeEachStep);
}

// An empty answer covers a missing file and a text that is not exactly one mark. Other failures
// raise, so that a folder that could not be read is not taken for an unmarked one.
std::string ReadFolderSwapMarkAt(int folderFd, const std::string& folder) {
  try {
    const std::optional<std::string> text =
        ReadFileStartInFolderAt(folderFd, folder, kMarkFileName, kLongestRecord);
    return text ? MarkOfText(*text) : std::string();
  } catch (const KvError& e) {
    // A link or anything but a plain file at the name is no mark.
    if (e.ErrorCode() == ELOOP) return {};
    throw;
  }
}

void RemoveFolderSwapMarkAt(int folderFd, const std::string& folder, const std::string& mark) {
  DeleteFileInFolderAt(folderFd, folder, kMarkFileName, [&] {
    if (ReadFolderSwapMarkAt(folderFd, folder) != mark)
      throw KvError("The mark " + FolderSwapMarkPath(folder) + " is no longer the one read: it stays.");
  });
  // Comes after the mark is dealt with: when the check above raises, the abandoned saves stay as
  // well.
  RemoveAbandonedFolderSwapMarkSavesAt(folderFd, folder);
}

bool RemoveAbandonedFolderSwapMarkSavesAt(int folderFd, const std::string& folder) {
  return RemoveAbandonedSavesInFolderAt(folderFd, folder, kMarkFileName);
}

}  // namespace kv
