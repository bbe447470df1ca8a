#include "nesting/job_and_default_files.h"

#include <cerrno>
#include <exception>

#include "files/read_in_system_folder.h"
#include "files/retry_loop.h"
#include "files/retrying_file_ops.h"
#include "files/save_in_system_folder.h"
#include "files/share_locks.h"
#include "files/share_mode.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "store/opened_job_folder.h"

namespace kv {
namespace {

constexpr int kDefaultFileAttempts = 3;
constexpr int kDefaultFilePauseMs = 250;

}  // namespace

std::string ReadOpenFileAndClose(FileVariable& file, int maxBytes) {
  std::string bytes(static_cast<std::size_t>(maxBytes), '\0');
  std::int64_t got = 0;
  try {
    got = BlockRead(file, bytes.data(), maxBytes);
    CloseFileWithRetries(file);
  } catch (...) {
    CloseFileIgnoringErrors(file);
    throw;
  }
  bytes.resize(static_cast<std::size_t>(got));
  return bytes;
}

bool OpenDefaultFileForReading(const std::string& defaultPath, FileVariable& file,
                               std::string& failureReason) {
  failureReason.clear();
  try {
    // Through the system folder as opened: no link at its name or at the
    // file's is followed.
    ReadInSystemFolder(defaultPath, [&](const std::string& through) {
      RetryWhileFailureCanPassAtMost(kDefaultFileAttempts, kDefaultFilePauseMs, [&] {
        // Each attempt waits while another user writes the file, as every
        // shared reading does; a hold that outlasts the wait is tried again.
        if (!WaitWhileAnybodyHoldsFileExclusively(through))
          throw KvInOutError(SharingViolationText(), SharingViolationError());
        FileVariable attemptFile;
        AssignFile(attemptFile, through);
        ScopedOpenMode mode(kOpenModeReadDenyWrite);
        Reset(attemptFile, 1);
        ShowOpenFileAs(attemptFile, defaultPath);
        file = std::move(attemptFile);
      });
    });
    return true;
  } catch (const KvError& e) {
    // A link at the file's or the folder's name is told as that, with its owner.
    failureReason = e.ErrorCode() == ELOOP ? e.Message() : FailureReason(e);
    return false;
  }
}

void WriteJobAndDefaultFiles(const std::string& jobPath, const std::string& defaultPath,
                             const std::string& bytes, bool writeDefaultsToo) {
  std::exception_ptr jobFailure;
  try {
    SaveFileInJobFolder(jobPath, bytes);
  } catch (const KvError&) {
    // The defaults are still wanted when the job's file cannot be written.
    jobFailure = std::current_exception();
  }
  if (writeDefaultsToo) {
    try {
      RetryWhileFailureCanPassAtMost(kDefaultFileAttempts, kDefaultFilePauseMs,
                                     [&] { SaveFileInSystemFolder(defaultPath, bytes); });
    } catch (const KvError& e) {
      throw KvInOutError("The following file could not be opened for writing: " + LineBreak + defaultPath +
                             DoubleLineBreak + FailureReason(e),
                         e.ErrorCode());
    }
  }
  if (jobFailure) std::rethrow_exception(jobFailure);
}

}  // namespace kv
