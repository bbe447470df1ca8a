/*
 * Turns a job's buy-list options into file bytes and back, and decides which file a job's options
 * are taken from. The read tries the job's own file first, then the default file, then settles for
 * every option set, and its return value tells the caller which of these happened. Both files go
 * through the same short-file check, so a truncated file raises an error instead of being passed
 * over. Writing makes the byte string once and hands it on for both files.
 */
#include "nesting/buy_list_options.h"

#include <cerrno>

#include "files/file_folder_ops.h"
#include "files/file_variable.h"
#include "files/read_in_system_folder.h"
#include "files/retry_loop.h"
#include "files/retrying_file_ops.h"
#include "files/share_locks.h"
#include "nesting/job_and_default_files.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "store/job_paths.h"
#include "store/opened_job_folder.h"

namespace kv {
namespace {

// Reads the open file and closes it; a short file raises the read failure.
void ReadOpenOptionsFile(FileVariable& file, TBuyListIndicators& indicators) {
  // A short job file raises here too; it does not give way to the defaults as one that cannot be
  // opened does.
  if (!ParseBuyListIndicators(ReadOpenFileAndClose(file, kBuyListOptionCount), indicators))
    throw KvInOutError("A BlockRead from the following file failed: " + LineBreak + file.Name());
}

}  // namespace

std::string BuyListIndicatorsBytes(const TBuyListIndicators& indicators) {
  std::string bytes;
  for (bool set : indicators) bytes += set ? '1' : '0';
  return bytes;
}

bool ParseBuyListIndicators(std::string_view bytes, TBuyListIndicators& indicators) {
  // The size is checked before the first assignment, which is what leaves the caller's options
  // untouched on failure; bytes past the sixteenth are ignored.
  if (bytes.size() < static_cast<std::size_t>(kBuyListOptionCount)) return false;
  for (int i = 0; i < kBuyListOptionCount; ++i)
    indicators[static_cast<std::size_t>(i)] = bytes[static_cast<std::size_t>(i)] != '0';
  return true;
}

BuyListOptionsSource ReadBuyListIndicators(const std::string& dataRoot, int folderNumber, int jobNumber,
                                           TBuyListIndicators& indicators, std::string* unreadableReason) {
  // The job's file is read through its folder as opened: a member's link at
  // the folder's name gets none of theirs read as the job's.
  if (const auto opened = OpenJobFolderWherePresent(dataRoot, folderNumber)) {
    const OpenedJobFolder& folder = *opened;
    const std::string jobPath = folder.PathOf(BuyListOptionsFileName(dataRoot, folderNumber, jobNumber));
    const bool readJobFile = NamingTheJobFolder(folder, [&] {
      if (FileExists(jobPath).Absent()) return false;
      FileVariable file;
      AssignFile(file, jobPath);
      try {
        ScopedOpenMode mode(kOpenModeReadDenyWrite);
        ResetWithRetries(file, 1);
      } catch (const KvError&) {
        // A job file that cannot be opened gives way to the defaults.
        return false;
      }
      // Kept outside the try block above, so a read failure is not mistaken for a failed open and
      // hidden behind the defaults.
      ReadOpenOptionsFile(file, indicators);
      return true;
    });
    if (readJobFile) return BuyListOptionsSource::JobFile;
  }
  // Set before the default file is looked at, so both early returns below leave every option set.
  indicators = AllBuyListOptionsSet();
  const std::string defaultPath = DefaultBuyListOptionsFileName(dataRoot);
  FileVariable file;
  std::string reason;
  // Stays false when the look itself throws; the open is then skipped and the reason caught below
  // reaches the caller.
  bool looked = false;
  try {
    if (ReadInSystemFolder(defaultPath,
                           [](const std::string& through) { return FileExists(through).Absent(); }))
      return BuyListOptionsSource::BuiltIn;
    looked = true;
  } catch (const KvError& e) {
    reason = e.ErrorCode() == ELOOP ? e.Message() : FailureReason(e);
  }
  if (!looked || !OpenDefaultFileForReading(defaultPath, file, reason)) {
    if (unreadableReason) *unreadableReason = reason;
    return BuyListOptionsSource::DefaultUnreadable;
  }
  ReadOpenOptionsFile(file, indicators);
  return BuyListOptionsSource::DefaultFile;
}

std::string BuyListOptionsUnreadableText(const std::string& dataRoot, const std::string& reason) {
  const std::string text = "The following file could not be opened for reading: " + LineBreak +
                           DefaultBuyListOptionsFileName(dataRoot);
  return reason.empty() ? text : text + DoubleLineBreak + reason;
}

void WriteBuyListIndicators(const std::string& dataRoot, int folderNumber, int jobNumber,
                            const TBuyListIndicators& indicators, bool writeDefaultsToo) {
  WriteJobAndDefaultFiles(BuyListOptionsFileName(dataRoot, folderNumber, jobNumber),
                          DefaultBuyListOptionsFileName(dataRoot), BuyListIndicatorsBytes(indicators),
                          writeDefaultsToo);
}

}  // namespace kv
