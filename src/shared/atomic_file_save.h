#pragma once
// Crash-safe saves of a whole file: the new content is written under a
// temporary name in the same folder, flushed to the disk, and renamed over the
// old file. A crash or a full disk at any moment leaves either the old file
// or the new one, never a half. The caller keeps other users out meanwhile
// (the job lock for a job's files); a target that another open holds makes
// the rename wait and retry like every other file operation.
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/file_variable.h"

namespace kv {

// Writes bytes as the whole new content of name.
void SaveFileAtomically(const std::string& name, std::string_view bytes);

// For writers that write records or lines through the file layer: File() is
// the temporary file, open for writing with nobody else allowed (an untyped
// file of the given record size, or a text file). Commit() puts it in place
// of name; without Commit() the temporary file is removed and name is untouched.
class AtomicFileReplacement {
 public:
  AtomicFileReplacement(std::string name, FileKind kind, std::uint32_t recordSize = 1);
  ~AtomicFileReplacement();
  AtomicFileReplacement(const AtomicFileReplacement&) = delete;
  AtomicFileReplacement& operator=(const AtomicFileReplacement&) = delete;

  FileVariable& File() { return file_; }
  const std::string& TemporaryName() const { return temporaryName_; }
  // Flushes and closes the temporary file, keeps the old file's permissions,
  // and renames it over name. Raises KvInOutError (after the retries) when it
  // cannot; name then still holds its old content.
  void Commit();
  // For a file that is itself the lock on what it holds (a list that users
  // change in turn): held holds the file `name` with nobody else allowed, or
  // is closed when nobody has it open. The temporary file, still held, takes
  // the name; then held lets the old file go and holds the new one instead,
  // open for reading and writing after its content. Another user never finds
  // the name free in between. Raises as Commit() does.
  void CommitKeepingHold(FileVariable& held);

 private:
  void FlushToDisk();
  std::string RenameFailureText() const;

  std::string name_;
  std::string temporaryName_;
  FileVariable file_;
  bool committed_ = false;
};

}  // namespace kv
