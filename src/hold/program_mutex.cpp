#include "hold/program_mutex.h"

#include <cerrno>
#include <cstdlib>

#include "files/file_folder_ops.h"
#include "files/file_variable.h"
#include "files/retry_loop.h"
#include "files/retrying_file_ops.h"
#include "files/share_locks.h"
#include "platform/posix_io.h"
#include "platform/private_folder.h"
#include "shared/kv_error.h"

namespace kv {

// $XDG_RUNTIME_DIR belongs to the user alone and is emptied at log-out;
// without it, the user's cache folder.
std::string ProgramMutexFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
    return std::string(runtime) + "/kelvatro";
  }
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/') {
    return std::string(cache) + "/kelvatro/mutex";
  }
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    return std::string(home) + "/.cache/kelvatro/mutex";
  }
  return {};
}

namespace {

// The file of the mutex, its private folder made; raises KvError with the
// reason when the name cannot be a mutex or the folder cannot be had.
std::string MutexPathOrRaise(const std::string& name) {
  // The name comes from the command line: it may name a file in the folder,
  // never a path elsewhere.
  if (name.empty() || SanitizeFileName(name, true) != name || name == "." || name == "..")
    throw KvError("The name cannot be that of a file.", EINVAL);
  const std::string folder = ProgramMutexFolder();
  if (folder.empty()) throw KvError("Neither XDG_RUNTIME_DIR nor a home folder is set.");
  if (const int error = EnsurePrivateFolder(folder, true); error != 0)
    throw KvError(
        "The folder " + folder + " could not be made private to the user: " + posix::ErrorText(error), error);
  return folder + "/" + name + ".lock";
}

}  // namespace

std::string NamedProgramMutexPath(const std::string& name) {
  try {
    return MutexPathOrRaise(name);
  } catch (const KvError&) {
    return {};
  }
}

NamedProgramMutex::NamedProgramMutex() = default;

NamedProgramMutex::~NamedProgramMutex() { Release(); }

void NamedProgramMutex::CreateOrRaise(const std::string& name) {
  Release();
  const std::string path = MutexPathOrRaise(name);
  auto file = std::make_unique<FileVariable>(FileKind::Untyped);
  AssignFile(*file, path);
  try {
    OpenFileWithSharing(*file, FileAccess::ReadWrite, FileSharing::DenyBoth, true, false, 1);
  } catch (KvError& e) {
    e.SetMessage(path + ": " + FailureReason(e));
    throw;
  }
  file_ = std::move(file);
}

bool NamedProgramMutex::Create(const std::string& name) {
  try {
    CreateOrRaise(name);
    return true;
  } catch (const KvError&) {
    return false;
  }
}

bool NamedProgramMutex::CreateWithRetries(const std::string& name, std::string* failureReason) {
  if (failureReason) failureReason->clear();
  try {
    RetryWhileFailureCanPassAtMost(kProgramMutexAttempts, kProgramMutexPauseMs, [&] { CreateOrRaise(name); });
    return true;
  } catch (const KvError& e) {
    if (failureReason) *failureReason = e.Message();
    return false;
  }
}

bool NamedProgramMutex::Held() const { return file_ && file_->IsOpen(); }

void NamedProgramMutex::Release() {
  if (!Held()) {
    file_.reset();
    return;
  }
  try {
    // Only the holder removes the file, and only while it still holds it.
    EraseHeldFileAndClose(*file_);
  } catch (const KvError&) {
    CloseFileIgnoringErrors(*file_);
  }
  file_.reset();
}

bool NamedProgramMutexExists(const std::string& name) {
  const std::string path = NamedProgramMutexPath(name);
  return !path.empty() && FileIsLockedInShareExclusiveMode(path);
}

}  // namespace kv
