#include "reports/print_file.h"

#include <cerrno>
#include <stdexcept>

#include "files/environment.h"
#include "files/file_folder_ops.h"
#include "files/retry_loop.h"
#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"

namespace kv {
namespace {

// Text reaches the file in pieces of about this size: few system calls for a
// long report, and little held back should the program stop.
constexpr std::size_t kPrintBufferBytes = 64 * 1024;
constexpr int kWriteTries = 3;
constexpr int kWriteRetryPauseMs = 500;

// True when the user chose to cancel printing. The question names the file
// and the reason of the last failure. A box closed without Yes or No is shown
// again: the answer decides whether the report goes on.
bool UserCancelsAfterWriteFailure(const std::string& name, const std::string& reason) {
  MessageRequest request;
  request.kind = MessageKind::Error;
  request.text = "An error occurred while writing to the printer output file." + LineBreak + name +
                 LineBreak + reason + DoubleLineBreak + "Do you want to cancel printing?" + DoubleLineBreak +
                 "Click Yes to cancel or No to try again.";
  request.buttons = {MessageButton::Yes, MessageButton::No};
  request.defaultButton = MessageButton::Yes;
  for (;;) {
    const MessageButton answer = Messages().Show(request);
    if (answer == MessageButton::Yes) return true;
    if (answer == MessageButton::No) return false;
  }
}

}  // namespace

TPrintFile::~TPrintFile() = default;

void TPrintFile::Create(const std::string& name) {
  const std::string path = name;  // the caller may pass Name() itself
  if (file_.IsOpen()) AbandonFile(file_);
  discarding_ = false;
  buffer_.clear();
  written_ = 0;
  cancelPrinting_ = false;
  AssignFile(file_, path);
  // The last run's file goes first; a link of that name is removed, never followed.
  if (EntryNamePresent(path).Present()) DeleteFileVerified(path, false);
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] { return "The following file could not be opened with Rewrite: " + std::string("\r\n") + path; },
      [&] { CreateNewFileWithSharing(file_, FileAccess::Write, FileSharing::DenyWrite, 1); });
}

void TPrintFile::OpenDiscarding() {
  if (file_.IsOpen()) AbandonFile(file_);
  buffer_.clear();
  written_ = 0;
  cancelPrinting_ = false;
  discarding_ = true;
}

void TPrintFile::Write(std::string_view text) {
  if (cancelPrinting_ || discarding_) return;
  if (!file_.IsOpen()) throw std::logic_error("Writing to a print file that is not open");
  buffer_.append(text);
  if (buffer_.size() >= kPrintBufferBytes) Flush();
}

void TPrintFile::WriteBufferOnce() {
  while (written_ < buffer_.size()) {
    const posix::Result r =
        posix::Write(file_.Handle(), buffer_.data() + written_, buffer_.size() - written_);
    if (!r.Ok()) throw KvInOutError(posix::ErrorText(r.error), r.error);
    // A write that takes nothing and reports no error: the disk is full.
    if (r.value <= 0) throw KvInOutError(posix::ErrorText(ENOSPC), ENOSPC);
    written_ += static_cast<std::size_t>(r.value);
  }
}

void TPrintFile::Flush() {
  while (!cancelPrinting_ && written_ < buffer_.size()) {
    // A failure that can pass (a full disk, a share for a moment) is tried
    // three times; any other is put to the user at once.
    try {
      RetryWhileFailureCanPassAtMost(kWriteTries, kWriteRetryPauseMs, [this] { WriteBufferOnce(); });
      break;
    } catch (const KvError& e) {
      if (UserCancelsAfterWriteFailure(file_.Name(), FailureReason(e))) cancelPrinting_ = true;
    }
  }
  buffer_.clear();
  written_ = 0;
}

void TPrintFile::Close() {
  discarding_ = false;
  if (!file_.IsOpen()) return;
  Flush();
  if (cancelPrinting_)
    CloseFileIgnoringErrors(file_);
  else
    CloseFileWithRetries(file_);
}

void TPrintFile::SetCancelPrinting() {
  cancelPrinting_ = true;
  buffer_.clear();
  written_ = 0;
}

bool FinishPrintFile(TPrintFile& file, const std::string& name) {
  try {
    file.Close();
  } catch (...) {
    AbandonPrintFile(file, name);
    throw;
  }
  if (!file.CancelPrinting()) return false;
  DeleteFileIfPresent(name, true);
  return true;
}

void AbandonPrintFile(TPrintFile& file, const std::string& name) {
  file.SetCancelPrinting();
  try {
    file.Close();
  } catch (...) {
  }
  DeleteFileIfPresent(name, true);
}

std::string PrintFileName(const std::string& folder, const std::string& startTag,
                          const TFolderAndJobCombo& folderAndJob) {
  return folder + "/" + startTag + "_PrntData." + folderAndJob.Job.FilenameSuffix;
}

std::string PrintFileFolder() {
  std::string folder = GetUserTempFolder();
  if (folder == "ERROR") {
    const std::string named = UserTempFolderPath();
    throw KvError("The private temporary folder " + (named.empty() ? std::string() : named + " ") +
                  "for the printer output file could not be prepared: " + kUserTempFolderRefusal + ".");
  }
  return folder;
}

}  // namespace kv
