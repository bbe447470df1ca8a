#include "store/function_key_texts.h"

#include "files/atomic_file_save.h"
#include "files/file_folder_ops.h"
#include "files/retrying_file_ops.h"
#include "shared/string_routines.h"
#include "store/job_paths.h"
#include "store/opened_job_folder.h"

namespace kv {

std::string FractionTextForFunctionKey(int n) {
  static constexpr const char* kFractions[] = {" 1/16",  " 1/8",  " 3/16",  " 1/4",  " 5/16",
                                               " 3/8",   " 7/16", " 1/2",   " 9/16", " 5/8",
                                               " 11/16", " 3/4",  " 13/16", " 7/8",  " 15/16"};
  if (n < 1 || n > 15) return "ERROR!";
  return kFractions[n - 1];
}

void SetDefaultFunctionKeyTexts(TAltFunctionKeyTexts& texts) {
  for (std::string& text : texts) text.clear();
}

void ReadAltFunctionKeyTexts(const std::string& dataRoot, int folderNumber, int jobNumber,
                             TAltFunctionKeyTexts& texts) {
  // The job's file is read through its folder as opened: a member's link at
  // the folder's name gets none of theirs read as the job's. No folder holds
  // no file: no texts.
  const auto opened = OpenJobFolderWherePresent(dataRoot, folderNumber);
  if (!opened) {
    SetDefaultFunctionKeyTexts(texts);
    return;
  }
  const OpenedJobFolder& folder = *opened;
  const std::string path = folder.PathOf(GetFunctionKeyTextsPath(dataRoot, folderNumber, jobNumber));
  NamingTheJobFolder(folder, [&] {
    // A short file cannot become whole by waiting: no texts, at once. No file
    // (or a folder, size 0) is as short.
    if (FileSizeByName(path) < kFunctionKeyFileSize) {
      SetDefaultFunctionKeyTexts(texts);
      return;
    }
    std::string bytes;
    ReadFileStartWithRetries(path, kFunctionKeyFileSize, bytes);
    for (int k = 0; k < kAltFunctionKeyCount; ++k)
      texts[static_cast<std::size_t>(k)] =
          bytes.substr(static_cast<std::size_t>(k * kAltFunctionKeyTextWidth), kAltFunctionKeyTextWidth);
  });
}

void WriteAltFunctionKeyTexts(const std::string& dataRoot, int folderNumber, int jobNumber,
                              const TAltFunctionKeyTexts& texts) {
  std::string bytes;
  for (const std::string& text : texts) {
    std::string field = text.substr(0, kAltFunctionKeyTextWidth);
    PadRightWithSpaces(field, kAltFunctionKeyTextWidth);
    bytes += field;
  }
  SaveFileInJobFolder(GetFunctionKeyTextsPath(dataRoot, folderNumber, jobNumber), bytes);
}

std::optional<std::string> FunctionKeyText(int functionKey, bool shift, bool ctrl, bool alt,
                                           const TAltFunctionKeyTexts& altTexts) {
  if (functionKey < 1 || functionKey > kAltFunctionKeyCount) return std::nullopt;
  if (static_cast<int>(shift) + static_cast<int>(ctrl) + static_cast<int>(alt) != 1) return std::nullopt;
  if (alt) return TrimTrailingSpaces(altTexts[static_cast<std::size_t>(functionKey - 1)]);
  if (shift) return FractionTextForFunctionKey(functionKey);
  if (functionKey <= 5) return FractionTextForFunctionKey(functionKey + 10);
  return std::nullopt;
}

}  // namespace kv
