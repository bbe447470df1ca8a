#include "shared/program_mutex.h"

#include <cstdlib>

#include "platform/private_folder.h"
#include "shared/file_folder_ops.h"
#include "shared/file_variable.h"
#include "shared/kv_error.h"
#include "shared/retry_policy.h"
#include "shared/retrying_file_ops.h"
#include "shared/share_locks.h"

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

std::string NamedProgramMutexPath(const std::string& name) {
  // The name comes from the command line: it may name a file in the folder,
  // never a path elsewhere.
  if (name.empty() || SanitizeFileName(name, true) != name || name == "." || name == "..") return {};
  const std::string folder = ProgramMutexFolder();
  if (folder.empty() || EnsurePrivateFolder(folder, true) != 0) return {};
  return folder + "/" + name + ".lock";
}

NamedProgramMutex::NamedProgramMutex() = default;

NamedProgramMutex::~NamedProgramMutex() { Release(); }

bool NamedProgramMutex::Create(const std::string& name) {
  Release();
  const std::string path = NamedProgramMutexPath(name);
  if (path.empty()) return false;
  auto file = std::make_unique<FileVariable>(FileKind::Untyped);
  AssignFile(*file, path);
  try {
    OpenFileWithSharing(*file, FileAccess::ReadWrite, FileSharing::DenyBoth, true, false, 1);
  } catch (const KvError&) {
    return false;
  }
  file_ = std::move(file);
  return true;
}

bool NamedProgramMutex::CreateWithRetries(const std::string& name) {
  for (int attempt = 1; attempt <= kProgramMutexAttempts; ++attempt) {
    if (Create(name)) return true;
    if (attempt < kProgramMutexAttempts) RetryPause(kProgramMutexPauseMs);
  }
  return false;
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
