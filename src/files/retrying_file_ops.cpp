#include "files/retrying_file_ops.h"

#include <cerrno>
#include <exception>
#include <utility>

#include "files/call_failure.h"
#include "files/file_in_opened_folder.h"
#include "files/file_polling.h"
#include "files/let_go_file_delete.h"
#include "files/retry_loop.h"
#include "files/retry_policy.h"
#include "files/share_mode.h"
#include "files/whole_file_buffer.h"
#include "platform/posix_io.h"
#include "shared/blank_line.h"
#include "shared/kv_error.h"

namespace kv {
namespace {

const std::string kLineBreak = "\r\n";

std::string NamedText(const char* text, const FileVariable& file) { return text + kLineBreak + file.Name(); }

}  // namespace

std::string AppendExceptionDetails(const std::string& text) {
  std::string result = text.empty() ? std::string() : text + kBlankLine;
  std::exception_ptr current = std::current_exception();
  if (!current) return result + "There is no exception currently raised.";
  std::string message;
  std::uintptr_t address = 0;
  try {
    std::rethrow_exception(current);
  } catch (const KvError& e) {
    message = e.Message();
    address = e.Address();
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
  }
  return result + "Standard exception message: " + message + kBlankLine +
         "Exception occurred at address: " + std::to_string(address);
}

void RetryFileOperation(int pauseMs, const std::function<std::string()>& failureText,
                        const std::function<void()>& op) {
  try {
    RetryWhileFailureCanPass(pauseMs, op);
  } catch (KvError& e) {
    e.SetMessage(AppendExceptionDetails(failureText()));
    throw;
  }
}

namespace {

// The retry rule for one operation on a file variable; its failure text
// names the file.
void RetryOnFile(FileVariable& file, int pauseMs, const char* text, const std::function<void()>& op) {
  RetryFileOperation(
      pauseMs, [&] { return NamedText(text, file); }, op);
}

int OpenPause() { return CurrentRetryPolicy().shortPauseMs; }
int LongPause() { return CurrentRetryPolicy().longPauseMs; }

constexpr const char* kResetText = "The following file could not be opened with Reset: ";
constexpr const char* kRewriteText = "The following file could not be opened with Rewrite: ";
constexpr const char* kBlockReadText = "A BlockRead from the following file failed: ";
constexpr const char* kSizeText = "The size of the following file could not be read: ";

}  // namespace

void ResetWithRetries(FileVariable& file, std::uint32_t recordSize) {
  RetryOnFile(file, OpenPause(), kResetText, [&] { Reset(file, recordSize); });
}

void ResetTextWithRetries(FileVariable& file) {
  RetryOnFile(file, OpenPause(), kResetText, [&] { ResetText(file); });
}

void RewriteWithRetries(FileVariable& file, std::uint32_t recordSize) {
  RetryOnFile(file, OpenPause(), kRewriteText, [&] { Rewrite(file, recordSize); });
}

void RewriteNewWithRetries(FileVariable& file, std::uint32_t recordSize) {
  RetryOnFile(file, OpenPause(), kRewriteText, [&] { RewriteNew(file, recordSize); });
}

void RewriteTextWithRetries(FileVariable& file) {
  RetryOnFile(file, OpenPause(), kRewriteText, [&] { RewriteText(file); });
}

void AppendTextWithRetries(FileVariable& file) {
  RetryOnFile(file, OpenPause(),
              "The following file could not be opened with Append: ", [&] { AppendText(file); });
}

void BlockReadWithRetries(FileVariable& file, void* buffer, std::int64_t count) {
  if (count <= 0) return;
  const std::int64_t start = FilePosition(file);
  bool again = false;
  // A short read is a failure that can pass (another user is still writing
  // the file), as is a read the share could not answer for a moment.
  RetryOnFile(file, OpenPause(), kBlockReadText, [&] {
    // Each attempt reads from where the call started.
    if (std::exchange(again, true)) Seek(file, start);
    BlockReadExactly(file, buffer, count);
  });
}

void BlockWriteWithRetries(FileVariable& file, const void* buffer, std::int64_t count) {
  if (count <= 0) return;
  const std::int64_t start = FilePosition(file);
  bool again = false;
  RetryOnFile(file, OpenPause(), "A BlockWrite to the following file failed: ", [&] {
    // A partly written block is written again in the same place, not appended.
    if (std::exchange(again, true)) Seek(file, start);
    if (BlockWrite(file, buffer, count) < count)
      throw KvInOutError("AmtTransferred does not match Count after BlockWrite.", EIO);
  });
}

void SeekWithRetries(FileVariable& file, std::int64_t record) {
  RetryOnFile(file, LongPause(), "A Seek within following file failed: ", [&] { Seek(file, record); });
}

void TruncateWithRetries(FileVariable& file) {
  RetryOnFile(file, LongPause(),
              "A Truncate operation on the following file failed: ", [&] { Truncate(file); });
}

namespace {

// Text that could not be written is tried again. A close that failed has
// released the descriptor and cannot be tried again; its failure (a
// write-back error on a network drive, say) is reported at once instead of
// being hidden behind "File not open".
void CloseWithRetries(FileVariable& file) {
  try {
    RetryWhileFailureCanPass(
        LongPause(), [&] { CloseFile(file); }, [&](const KvError&) { return file.IsOpen(); });
  } catch (KvError& e) {
    e.SetMessage(AppendExceptionDetails(NamedText("The following file could not be closed: ", file)));
    throw;
  }
}

}  // namespace

void CloseFileWithRetries(FileVariable& file) { CloseWithRetries(file); }

void CloseTextFileWithRetries(FileVariable& file) { CloseWithRetries(file); }

void EraseWithRetries(FileVariable& file, const std::string& name) {
  const std::string text = NamedText("Could not erase the following file: ", file);
  RetryFileOperation(
      CurrentRetryPolicy().longPauseMs, [&] { return text; }, [&] { Erase(file); });
  if (!PollUntil([&] { return FileNamePresent(name).Absent(); })) throw KvInOutError(text, EEXIST);
}

void CloseFileIgnoringErrors(FileVariable& file) {
  try {
    CloseFile(file);
  } catch (...) {
  }
}

void CloseTextFileIgnoringErrors(FileVariable& file) {
  try {
    CloseFile(file);
  } catch (...) {
    // The text could not be written: the file is let go without it.
    AbandonFile(file);
  }
}

std::string ReadFirstTextLineAndClose(FileVariable& file) {
  std::string line;
  try {
    ReadTextLine(file, line);
    CloseTextFileWithRetries(file);
  } catch (...) {
    CloseTextFileIgnoringErrors(file);
    throw;
  }
  return line;
}

namespace {

// Opens name for reading, others allowed to read and write, runs read on it
// and closes it; read's answer.
template <class Read>
bool ReadOpenedFile(const std::string& name, Read read) {
  FileVariable file;
  AssignFile(file, name);
  {
    ScopedOpenMode mode(kOpenModeRead);
    ResetWithRetries(file, 1);
  }
  bool done = false;
  try {
    done = read(file);
    CloseFileWithRetries(file);
  } catch (...) {
    CloseFileIgnoringErrors(file);
    throw;
  }
  return done;
}

void ReadNamingFile(FileVariable& file, void* buffer, std::int64_t count) {
  try {
    BlockReadExactly(file, buffer, count);
  } catch (KvError& e) {
    e.SetMessage(AppendExceptionDetails(NamedText(kBlockReadText, file)));
    throw;
  }
}

}  // namespace

std::int64_t FileSizeWithRetries(FileVariable& file) {
  std::int64_t size = 0;
  RetryOnFile(file, OpenPause(), kSizeText, [&] { size = FileSize(file); });
  return size;
}

bool ReadWholeOpenFile(FileVariable& file, std::string& bytes, std::int64_t tooLong) {
  bool fits = true;
  const char* failed = kSizeText;
  RetryFileOperation(
      OpenPause(), [&] { return NamedText(failed, file); },
      [&] {
        failed = kSizeText;
        const std::int64_t size = FileSize(file);
        fits = tooLong < 0 || size <= tooLong;
        if (!fits) return;
        failed = kBlockReadText;
        bytes.resize(static_cast<std::size_t>(size));
        Seek(file, 0);
        // A read that ends early is tried again at the size the file has then.
        if (size > 0) BlockReadExactly(file, bytes.data(), size);
      });
  if (!fits) bytes.clear();
  return fits;
}

bool ReadFileStartWithRetries(const std::string& name, std::int64_t count, std::string& bytes,
                              std::int64_t tooLong) {
  return ReadOpenedFile(name, [&](FileVariable& file) {
    const std::int64_t size = count < 0 ? FileSizeWithRetries(file) : count;
    if (count < 0 && tooLong >= 0 && size > tooLong) return false;
    bytes.resize(static_cast<std::size_t>(size));
    if (size > 0) ReadNamingFile(file, bytes.data(), size);
    return true;
  });
}

bool ReadWholeFileInto(const std::string& name, WholeFileBuffer& buffer, std::int64_t tooLong,
                       std::size_t& offset, std::size_t& size) {
  return ReadOpenedFile(name, [&](FileVariable& file) {
    const std::int64_t length = FileSizeWithRetries(file);
    if (tooLong >= 0 && length > tooLong) return false;
    const auto bytes = static_cast<std::size_t>(length);
    const std::size_t at = buffer.Size();
    char* into = buffer.Append(bytes);
    try {
      if (bytes > 0) ReadNamingFile(file, into, length);
    } catch (...) {
      buffer.Drop(bytes);
      throw;
    }
    offset = at;
    size = bytes;
    return true;
  });
}

namespace {

// EraseHeldFileAndClose at the variable's name as a path, or (folderFd not
// negative) at name in the folder open at folderFd.
void EraseHeldFileAndCloseIn(FileVariable& file, int folderFd, const std::string& nameInFolder) {
  const std::string name = file.Name();
  const std::string text = NamedText("Could not erase the following file: ", file);
  if (!file.IsOpen()) throw KvInOutError("File not open", EBADF);
  bool refusedWhileOpen = false;
  RetryFileOperation(
      CurrentRetryPolicy().longPauseMs, [&] { return text; },
      [&] {
        if (OtherOpensHoldDescriptor(file.Handle(), name).Held())
          throw KvInOutError(SharingViolationText(), SharingViolationError());
        posix::FileStatus mine;
        if (posix::Result r = posix::StatusOfDescriptor(file.Handle(), mine); !r.Ok())
          throw KvInOutError(posix::ErrorText(r.error), r.error);
        const NameLook there =
            folderFd < 0 ? LookUpNameOnce(name, false) : LookUpNameOnceAt(folderFd, nameInFolder, name);
        if (there.Absent()) return;
        // The name names another file now: it is not ours to delete.
        if (there.Status().device != mine.device || there.Status().inode != mine.inode) return;
        posix::Result r = folderFd < 0 ? posix::Unlink(name) : posix::UnlinkAt(folderFd, nameInFolder, false);
        // Some shares refuse to delete a file that is open (a userspace SMB
        // client): there it is closed first.
        refusedWhileOpen = r.error == EBUSY;
        if (!r.Ok() && !refusedWhileOpen) throw KvInOutError(posix::ErrorText(r.error), r.error);
      });
  if (!refusedWhileOpen) return CloseFileWithRetries(file);
  // A close that fails lets the descriptor go all the same. Such a share
  // refuses the delete to us as well when somebody takes the lock file
  // between our close and the delete: it is then theirs and stays.
  CloseFileIgnoringErrors(file);
  if (folderFd < 0)
    DeleteFileLetGo(name, text);
  else
    DeleteFileLetGoAt(folderFd, nameInFolder, text);
}

}  // namespace

void EraseHeldFileAndClose(FileVariable& file) { EraseHeldFileAndCloseIn(file, -1, {}); }

void EraseHeldFileAndCloseAt(FileVariable& file, int folderFd, const std::string& name) {
  EraseHeldFileAndCloseIn(file, folderFd, name);
}

}  // namespace kv
