#include "nesting/buy_list_options.h"

#include "shared/atomic_file_save.h"
#include "shared/file_folder_ops.h"
#include "shared/file_variable.h"
#include "shared/kv_error.h"
#include "shared/retry_policy.h"
#include "shared/retrying_file_ops.h"
#include "shared/share_locks.h"
#include "shared/string_routines.h"
#include "store/job_paths.h"

namespace kv {
namespace {

constexpr int kDefaultFileAttempts = 3;
constexpr int kDefaultFilePauseMs = 250;

// Reads the open file and closes it; a short file raises the read failure.
void ReadOpenOptionsFile(FileVariable& file, TBuyListIndicators& indicators) {
  std::string bytes(kBuyListOptionCount, '\0');
  std::int64_t got = 0;
  try {
    got = BlockRead(file, bytes.data(), kBuyListOptionCount);
    CloseFileWithRetries(file);
  } catch (...) {
    CloseFileIgnoringErrors(file);
    throw;
  }
  bytes.resize(static_cast<std::size_t>(got));
  if (!ParseBuyListIndicators(bytes, indicators))
    throw KvInOutError("A BlockRead from the following file failed: " + LineBreak + file.Name());
}

}  // namespace

std::string BuyListIndicatorsBytes(const TBuyListIndicators& indicators) {
  std::string bytes;
  for (bool set : indicators) bytes += set ? '1' : '0';
  return bytes;
}

bool ParseBuyListIndicators(std::string_view bytes, TBuyListIndicators& indicators) {
  if (bytes.size() < static_cast<std::size_t>(kBuyListOptionCount)) return false;
  for (int i = 0; i < kBuyListOptionCount; ++i) indicators[static_cast<std::size_t>(i)] = bytes[static_cast<std::size_t>(i)] != '0';
  return true;
}

BuyListOptionsSource ReadBuyListIndicators(const std::string& dataRoot, int folderNumber, int jobNumber,
                                           TBuyListIndicators& indicators) {
  const std::string jobPath = BuyListOptionsFileName(dataRoot, folderNumber, jobNumber);
  if (FileExists(jobPath)) {
    FileVariable file;
    AssignFile(file, jobPath);
    bool opened = true;
    try {
      ScopedOpenMode mode(kOpenModeReadDenyWrite);
      ResetWithRetries(file, 1);
    } catch (const KvError&) {
      // A job file that cannot be opened gives way to the defaults.
      opened = false;
    }
    if (opened) {
      ReadOpenOptionsFile(file, indicators);
      return BuyListOptionsSource::JobFile;
    }
  }
  indicators = AllBuyListOptionsSet();
  const std::string defaultPath = DefaultBuyListOptionsFileName(dataRoot);
  if (!FileExists(defaultPath)) return BuyListOptionsSource::BuiltIn;
  for (int attempt = 1; attempt <= kDefaultFileAttempts; ++attempt) {
    FileVariable file;
    AssignFile(file, defaultPath);
    if (OpenFileForSharedReading(defaultPath, 1, file) == kFileOpenDone) {
      ReadOpenOptionsFile(file, indicators);
      return BuyListOptionsSource::DefaultFile;
    }
    if (attempt < kDefaultFileAttempts) RetryPause(kDefaultFilePauseMs);
  }
  return BuyListOptionsSource::DefaultUnreadable;
}

std::string BuyListOptionsUnreadableText(const std::string& dataRoot) {
  return "The following file could not be opened for reading: " + LineBreak + DefaultBuyListOptionsFileName(dataRoot);
}

void WriteBuyListIndicators(const std::string& dataRoot, int folderNumber, int jobNumber,
                            const TBuyListIndicators& indicators, bool writeDefaultsToo) {
  const std::string bytes = BuyListIndicatorsBytes(indicators);
  std::exception_ptr jobFailure;
  try {
    SaveFileAtomically(BuyListOptionsFileName(dataRoot, folderNumber, jobNumber), bytes);
  } catch (const KvError&) {
    // The defaults are still wanted when the job's file cannot be written.
    jobFailure = std::current_exception();
  }
  if (writeDefaultsToo) {
    const std::string defaultPath = DefaultBuyListOptionsFileName(dataRoot);
    for (int attempt = 1;; ++attempt) {
      try {
        SaveFileAtomically(defaultPath, bytes);
        break;
      } catch (const KvError&) {
        if (attempt >= kDefaultFileAttempts)
          throw KvInOutError("The following file could not be opened for writing: " + LineBreak + defaultPath);
        RetryPause(kDefaultFilePauseMs);
      }
    }
  }
  if (jobFailure) std::rethrow_exception(jobFailure);
}

}  // namespace kv
