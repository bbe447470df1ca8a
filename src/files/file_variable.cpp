#include "files/file_variable.h"

#include <cerrno>
#include <stdexcept>
#include <string>
#include <utility>

#include "files/call_failure.h"
#include "files/file_in_opened_folder.h"
#include "files/file_polling.h"
#include "files/link_at_file_name.h"
#include "files/replacing_rename.h"
#include "files/share_mode.h"
#include "platform/fresh_status.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"

namespace kv {

namespace {

constexpr std::size_t kTextChunk = 65536;

thread_local std::uint8_t threadOpenMode = kOpenModeDefault;

[[noreturn]] void RaiseError(int error) { throw KvInOutError(posix::ErrorText(error), error); }

[[noreturn]] void RaiseText(const char* text, int error) { throw KvInOutError(text, error); }

// Whether name names the file whose status opened is. A name that cannot
// exist does not; a look that fails otherwise raises naming it (once: the
// callers' retries look again). It asks the place: a share's client may
// show a name as it was before another client renamed a file over it.
bool NameNamesFile(const std::string& name, const posix::FileStatus& opened) {
  posix::FileStatus named;
  if (const posix::Result r = posix::FreshStatus(name, true, named); !r.Ok()) {
    if (LookTakesAsAbsent(ClassifyCallFailure(r.error))) return false;
    throw KvInOutError(FileLookFailedText(name) + "\r\n" + posix::ErrorText(r.error), r.error);
  }
  return opened.device == named.device && opened.inode == named.inode;
}

bool NameNamesDescriptor(const std::string& name, int fd) {
  posix::FileStatus opened;
  if (posix::Result r = posix::FreshStatusOfDescriptor(fd, opened); !r.Ok()) {
    // A share's client that asks by path finds no file at the name any more.
    if (LookTakesAsAbsent(ClassifyCallFailure(r.error))) return false;
    RaiseError(r.error);
  }
  return NameNamesFile(name, opened);
}

// Where an open goes: the variable's name as a path, or (folderFd not
// negative) name in the folder open at folderFd, whose link at that name is
// never followed; the variable's name is then only what messages show.
struct OpenPlace {
  int folderFd = -1;
  std::string name;

  posix::Result Open(const std::string& path, unsigned flags) const {
    return folderFd < 0 ? posix::Open(path, flags)
                        : posix::OpenAt(folderFd, name, flags | posix::kOpenNoFollow);
  }
  bool NamesDescriptor(const std::string& path, int fd) const {
    if (folderFd < 0) return NameNamesDescriptor(path, fd);
    posix::FileStatus opened;
    posix::FileStatus named;
    if (!posix::StatusOfDescriptor(fd, opened).Ok()) return false;
    if (!posix::FreshStatusAt(folderFd, name, false, named).Ok()) return false;
    return opened.device == named.device && opened.inode == named.inode;
  }
  void Unlink(const std::string& path) const {
    if (folderFd < 0)
      posix::Unlink(path);
    else
      posix::UnlinkAt(folderFd, name, false);
  }
  NameLook LookOnce(const std::string& path) const {
    return folderFd < 0 ? LookUpNameOnce(path, true) : LookUpNameOnceAt(folderFd, name, path);
  }
  // Raises the open's failure: a link at the name, which the open did not
  // follow, is told with its owner.
  [[noreturn]] void RaiseOpenFailure(const std::string& path, int error) const {
    if (error == ELOOP) {
      posix::FileStatus status;
      const bool looked = folderFd < 0 ? posix::Status(path, false, status).Ok()
                                       : posix::StatusAt(folderFd, name, false, status).Ok();
      if (looked && status.type == posix::FileType::Link)
        throw KvInOutError(LinkAtFileNameText(path, status), ELOOP);
    }
    RaiseError(error);
  }
};

}  // namespace

// The plain operations reach into the variable through this one door.
struct FileVariableAccess {
  static void Open(FileVariable& f, FileAccess access, FileSharing sharing, bool create, bool mustBeNew,
                   bool truncate, std::uint32_t recordSize, FileState state, const OpenPlace& place = {});
  static void RequireOpen(const FileVariable& f) {
    if (f.state_ == FileState::Closed) RaiseText("File not open", EBADF);
  }
  static void RequireInput(const FileVariable& f) {
    RequireOpen(f);
    if (f.state_ == FileState::Output) RaiseText("File not open for input", EBADF);
  }
  static void RequireOutput(const FileVariable& f) {
    RequireOpen(f);
    if (f.state_ == FileState::Input) RaiseText("File not open for output", EBADF);
  }
  // Using a text file as a record file (or the reverse) is a fault of the
  // program, not of the file: it is not retried.
  static void RequireRecords(const FileVariable& f) {
    if (f.kind_ == FileKind::Text)
      throw std::logic_error("A text file was used as a file of records: " + f.name_);
  }
  static void RequireText(const FileVariable& f) {
    if (f.kind_ != FileKind::Text)
      throw std::logic_error("A file of records was used as a text file: " + f.name_);
  }
  static void ClearText(FileVariable& f) {
    f.textBuffer_.clear();
    f.textPosition_ = 0;
    f.textAtEnd_ = false;
  }
  static bool FillText(FileVariable& f);
  static void Flush(FileVariable& f);
  static void Close(FileVariable& f);
  static void Forget(FileVariable& f) {
    f.handle_ = -1;
    f.state_ = FileState::Closed;
    ClearText(f);
  }
  static void Assign(FileVariable& f, const std::string& name) { f.name_ = name; }
  static std::string& Buffer(FileVariable& f) { return f.textBuffer_; }
  static std::size_t& Position(FileVariable& f) { return f.textPosition_; }
};

FileAccess AccessOfOpenMode(std::uint8_t mode) {
  switch (mode & 3) {
    case 0:
      return FileAccess::Read;
    case 1:
      return FileAccess::Write;
    default:
      return FileAccess::ReadWrite;
  }
}

FileSharing SharingOfOpenMode(std::uint8_t mode) {
  switch (mode & 0xF0) {
    case 16:
      return FileSharing::DenyBoth;
    case 32:
      return FileSharing::DenyWrite;
    case 48:
      return FileSharing::DenyRead;
    default:
      return FileSharing::DenyNone;
  }
}

std::uint8_t OpenMode() { return threadOpenMode; }

ScopedOpenMode::ScopedOpenMode(std::uint8_t mode) : previous_(threadOpenMode) { threadOpenMode = mode; }
ScopedOpenMode::~ScopedOpenMode() { threadOpenMode = previous_; }

FileVariable::FileVariable(FileKind kind) : kind_(kind) {}

FileVariable::~FileVariable() {
  if (state_ == FileState::Closed) return;
  try {
    if (kind_ == FileKind::Text && state_ == FileState::Output) FileVariableAccess::Flush(*this);
  } catch (...) {
  }
  posix::Close(handle_);
}

FileVariable::FileVariable(FileVariable&& other) noexcept
    : kind_(other.kind_),
      name_(std::move(other.name_)),
      state_(other.state_),
      recordSize_(other.recordSize_),
      handle_(other.handle_),
      textBuffer_(std::move(other.textBuffer_)),
      textPosition_(other.textPosition_),
      textAtEnd_(other.textAtEnd_) {
  other.state_ = FileState::Closed;
  other.handle_ = -1;
  other.textBuffer_.clear();
  other.textPosition_ = 0;
}

FileVariable& FileVariable::operator=(FileVariable&& other) noexcept {
  if (this == &other) return *this;
  if (state_ != FileState::Closed) posix::Close(handle_);
  kind_ = other.kind_;
  name_ = std::move(other.name_);
  state_ = other.state_;
  recordSize_ = other.recordSize_;
  handle_ = other.handle_;
  textBuffer_ = std::move(other.textBuffer_);
  textPosition_ = other.textPosition_;
  textAtEnd_ = other.textAtEnd_;
  other.state_ = FileState::Closed;
  other.handle_ = -1;
  other.textBuffer_.clear();
  other.textPosition_ = 0;
  return *this;
}

void FileVariableAccess::Open(FileVariable& f, FileAccess access, FileSharing sharing, bool create,
                              bool mustBeNew, bool truncate, std::uint32_t recordSize, FileState state,
                              const OpenPlace& place) {
  if (recordSize < 1 || recordSize > 65535)
    throw std::logic_error("Record size " + std::to_string(recordSize) +
                           " is outside 1 to 65535: " + f.name_);
  if (f.name_.empty()) RaiseText("File not assigned", ENOENT);
  // Reopening an open variable closes it first.
  if (f.state_ != FileState::Closed) {
    posix::Close(f.handle_);
    Forget(f);
  }
  // Share locks need a descriptor open for reading, so writers read too.
  unsigned flags = posix::kOpenRead | posix::kOpenNonBlocking;
  if (access != FileAccess::Read) flags |= posix::kOpenWrite;
  if (create) flags |= posix::kOpenCreate;
  if (mustBeNew) flags |= posix::kOpenExclusive;
  posix::Result opened = place.Open(f.name_, flags);
  if (!opened.Ok()) place.RaiseOpenFailure(f.name_, opened.error);
  const int fd = static_cast<int>(opened.value);
  // A file this open created and then gave up on goes again, so a retried
  // create leaves no empty file behind; but only once this open holds it
  // with everybody else kept out and the name still names it. Another open
  // may have got hold of the new file before our share locks were placed (a
  // job lock it now holds), and a placing or a test of the locks that failed
  // says nothing of that: the file is then kept, as for a conflict.
  auto letGo = [&f, &place, fd, mustBeNew] {
    try {
      if (mustBeNew && PlaceShareLocks(fd, FileAccess::Read, FileSharing::DenyBoth) == 0 &&
          place.NamesDescriptor(f.name_, fd))
        place.Unlink(f.name_);
    } catch (const KvError&) {
      // Not seen to be ours: left, and the open's own failure raised.
    }
    posix::Close(fd);
  };
  auto fail = [&letGo](int error) {
    letGo();
    RaiseError(error);
  };
  posix::FileStatus status;
  if (posix::Result r = posix::StatusOfDescriptor(fd, status); !r.Ok()) fail(r.error);
  if (status.type == posix::FileType::Directory) fail(EISDIR);
  if (int error = PlaceShareLocks(fd, access, sharing); error != 0) {
    letGo();
    throw KvInOutError(error == SharingViolationError() ? SharingViolationText() : posix::ErrorText(error),
                       error);
  }
  // Locks on a file the name no longer names guard nothing: its holder put a
  // new file in its place (or removed it) while we were opening it. A look
  // that fails tells neither.
  // A look that fails is the open's own failure, told with its reason.
  NameLook named = NameLook::NotFound();
  try {
    named = place.LookOnce(f.name_);
  } catch (const KvError& e) {
    fail(e.ErrorCode());
  }
  if (named.Absent() || named.Status().device != status.device || named.Status().inode != status.inode) {
    letGo();
    throw KvInOutError(SharingViolationText(), SharingViolationError());
  }
  // Emptied only once the share check passed, so a file another user holds is never cut.
  if (truncate) {
    if (posix::Result r = posix::Truncate(fd, 0); !r.Ok()) fail(r.error);
  }
  f.handle_ = fd;
  f.recordSize_ = recordSize;
  f.state_ = state;
  ClearText(f);
}

bool FileVariableAccess::FillText(FileVariable& f) {
  if (f.textAtEnd_) return false;
  if (f.textPosition_ > 0) {
    f.textBuffer_.erase(0, f.textPosition_);
    f.textPosition_ = 0;
  }
  const std::size_t old = f.textBuffer_.size();
  f.textBuffer_.resize(old + kTextChunk);
  posix::Result r = posix::Read(f.handle_, f.textBuffer_.data() + old, kTextChunk);
  if (!r.Ok()) {
    f.textBuffer_.resize(old);
    RaiseError(r.error);
  }
  f.textBuffer_.resize(old + static_cast<std::size_t>(r.value));
  if (r.value == 0) f.textAtEnd_ = true;
  return r.value > 0;
}

void FileVariableAccess::Flush(FileVariable& f) {
  while (f.textPosition_ < f.textBuffer_.size()) {
    const std::size_t remaining = f.textBuffer_.size() - f.textPosition_;
    posix::Result r = posix::Write(f.handle_, f.textBuffer_.data() + f.textPosition_, remaining);
    if (!r.Ok()) RaiseError(r.error);
    if (r.value == 0) RaiseError(ENOSPC);
    // What is written is dropped at once, so a retried flush never writes it twice.
    f.textPosition_ += static_cast<std::size_t>(r.value);
  }
  f.textBuffer_.clear();
  f.textPosition_ = 0;
}

void FileVariableAccess::Close(FileVariable& f) {
  RequireOpen(f);
  if (f.kind_ == FileKind::Text && f.state_ == FileState::Output) Flush(f);
  // The descriptor is gone whatever the close reports.
  posix::Result r = posix::Close(f.handle_);
  Forget(f);
  if (!r.Ok()) RaiseError(r.error);
}

void AssignFile(FileVariable& file, const std::string& name) {
  if (file.IsOpen()) RaiseText("File access denied", EBUSY);
  FileVariableAccess::Assign(file, name);
}

void ShowOpenFileAs(FileVariable& file, const std::string& name) { FileVariableAccess::Assign(file, name); }

void Reset(FileVariable& file, std::uint32_t recordSize) {
  FileVariableAccess::RequireRecords(file);
  const std::uint8_t mode = OpenMode();
  const FileAccess access = AccessOfOpenMode(mode);
  const FileState state = access == FileAccess::Read    ? FileState::Input
                          : access == FileAccess::Write ? FileState::Output
                                                        : FileState::InOut;
  FileVariableAccess::Open(file, access, SharingOfOpenMode(mode), false, false, false, recordSize, state);
}

void Rewrite(FileVariable& file, std::uint32_t recordSize) {
  FileVariableAccess::RequireRecords(file);
  FileVariableAccess::Open(file, FileAccess::ReadWrite, SharingOfOpenMode(OpenMode()), true, false, true,
                           recordSize, FileState::InOut);
}

void RewriteNew(FileVariable& file, std::uint32_t recordSize) {
  FileVariableAccess::RequireRecords(file);
  try {
    FileVariableAccess::Open(file, FileAccess::ReadWrite, SharingOfOpenMode(OpenMode()), true, true, false,
                             recordSize, FileState::InOut);
  } catch (const KvError& e) {
    if (e.ErrorCode() != EEXIST) throw;
    posix::FileStatus status;
    if (posix::Status(file.Name(), false, status).Ok() && status.type == posix::FileType::Link)
      throw KvInOutError(LinkAtFileNameText(file.Name(), status), ELOOP);
    throw;
  }
}

void ResetText(FileVariable& file) {
  FileVariableAccess::RequireText(file);
  FileVariableAccess::Open(file, FileAccess::Read, FileSharing::DenyWrite, false, false, false, 1,
                           FileState::Input);
}

void RewriteText(FileVariable& file) {
  FileVariableAccess::RequireText(file);
  FileVariableAccess::Open(file, FileAccess::Write, FileSharing::DenyWrite, true, false, true, 1,
                           FileState::Output);
}

void AppendText(FileVariable& file) {
  FileVariableAccess::RequireText(file);
  FileVariableAccess::Open(file, FileAccess::Write, FileSharing::DenyWrite, false, false, false, 1,
                           FileState::Output);
  posix::Result r = posix::Seek(file.Handle(), 0, posix::Whence::End);
  if (!r.Ok()) {
    posix::Close(file.Handle());
    FileVariableAccess::Forget(file);
    RaiseError(r.error);
  }
}

void OpenFileWithSharing(FileVariable& file, FileAccess access, FileSharing sharing, bool create,
                         bool truncate, std::uint32_t recordSize) {
  FileVariableAccess::RequireRecords(file);
  const FileState state = access == FileAccess::Read    ? FileState::Input
                          : access == FileAccess::Write ? FileState::Output
                                                        : FileState::InOut;
  FileVariableAccess::Open(file, access, sharing, create, false, truncate, recordSize, state);
}

void OpenFileWithSharingAt(FileVariable& file, int folderFd, const std::string& name, FileAccess access,
                           FileSharing sharing, bool mustBeNew, std::uint32_t recordSize) {
  FileVariableAccess::RequireRecords(file);
  const FileState state = access == FileAccess::Read    ? FileState::Input
                          : access == FileAccess::Write ? FileState::Output
                                                        : FileState::InOut;
  FileVariableAccess::Open(file, access, sharing, mustBeNew, mustBeNew, false, recordSize, state,
                           OpenPlace{folderFd, name});
}

void CreateNewFileWithSharing(FileVariable& file, FileAccess access, FileSharing sharing,
                              std::uint32_t recordSize) {
  const bool text = file.Kind() == FileKind::Text;
  const FileState state = text || access == FileAccess::Write ? FileState::Output
                          : access == FileAccess::Read        ? FileState::Input
                                                              : FileState::InOut;
  FileVariableAccess::Open(file, access, sharing, true, true, false, text ? 1 : recordSize, state);
}

std::int64_t BlockRead(FileVariable& file, void* buffer, std::int64_t count) {
  FileVariableAccess::RequireRecords(file);
  FileVariableAccess::RequireInput(file);
  if (count <= 0) return 0;
  const std::int64_t wanted = count * file.RecordSize();
  char* out = static_cast<char*>(buffer);
  std::int64_t got = 0;
  while (got < wanted) {
    posix::Result r = posix::Read(file.Handle(), out + got, static_cast<std::size_t>(wanted - got));
    if (!r.Ok()) RaiseError(r.error);
    if (r.value == 0) break;
    got += r.value;
  }
  const std::int64_t records = got / file.RecordSize();
  // A part of a record at the end is not taken: the position stays on a record boundary.
  if (const std::int64_t partial = got - records * file.RecordSize(); partial > 0) {
    posix::Result r = posix::Seek(file.Handle(), -partial, posix::Whence::Current);
    if (!r.Ok()) RaiseError(r.error);
  }
  return records;
}

void BlockReadExactly(FileVariable& file, void* buffer, std::int64_t count) {
  if (BlockRead(file, buffer, count) < count) RaiseText("Read beyond end of file", EIO);
}

std::int64_t BlockWrite(FileVariable& file, const void* buffer, std::int64_t count) {
  FileVariableAccess::RequireRecords(file);
  FileVariableAccess::RequireOutput(file);
  if (count <= 0) return 0;
  const std::int64_t wanted = count * file.RecordSize();
  const char* in = static_cast<const char*>(buffer);
  std::int64_t put = 0;
  while (put < wanted) {
    posix::Result r = posix::Write(file.Handle(), in + put, static_cast<std::size_t>(wanted - put));
    if (!r.Ok()) RaiseError(r.error);
    if (r.value == 0) break;
    put += r.value;
  }
  return put / file.RecordSize();
}

void Seek(FileVariable& file, std::int64_t record) {
  FileVariableAccess::RequireRecords(file);
  FileVariableAccess::RequireOpen(file);
  if (record < 0) RaiseText("Invalid seek position", EINVAL);
  posix::Result r = posix::Seek(file.Handle(), record * file.RecordSize(), posix::Whence::Start);
  if (!r.Ok()) RaiseError(r.error);
}

std::int64_t FilePosition(FileVariable& file) {
  FileVariableAccess::RequireRecords(file);
  FileVariableAccess::RequireOpen(file);
  posix::Result r = posix::Seek(file.Handle(), 0, posix::Whence::Current);
  if (!r.Ok()) RaiseError(r.error);
  return r.value / file.RecordSize();
}

std::int64_t FileSize(FileVariable& file) {
  FileVariableAccess::RequireRecords(file);
  FileVariableAccess::RequireOpen(file);
  posix::FileStatus status;
  posix::Result r = posix::StatusOfDescriptor(file.Handle(), status);
  if (!r.Ok()) RaiseError(r.error);
  return status.size / file.RecordSize();
}

bool EndOfFile(FileVariable& file) {
  if (file.Kind() == FileKind::Text) return TextEndOfFile(file);
  return FilePosition(file) >= FileSize(file);
}

void Truncate(FileVariable& file) {
  FileVariableAccess::RequireRecords(file);
  FileVariableAccess::RequireOutput(file);
  posix::Result position = posix::Seek(file.Handle(), 0, posix::Whence::Current);
  if (!position.Ok()) RaiseError(position.error);
  posix::Result r = posix::Truncate(file.Handle(), position.value);
  if (!r.Ok()) RaiseError(r.error);
}

void CloseFile(FileVariable& file) { FileVariableAccess::Close(file); }

void AbandonFile(FileVariable& file) {
  if (!file.IsOpen()) return;
  posix::Close(file.Handle());
  FileVariableAccess::Forget(file);
}

void Erase(FileVariable& file) {
  if (file.IsOpen()) RaiseText("File access denied", EBUSY);
  if (file.Name().empty()) RaiseText("File not assigned", ENOENT);
  if (OtherOpensHoldFile(file.Name()).Held())
    throw KvInOutError(SharingViolationText(), SharingViolationError());
  posix::Result r = posix::Unlink(file.Name());
  if (!r.Ok()) RaiseError(r.error);
}

void RenameOpenFile(FileVariable& file, const std::string& newName) {
  FileVariableAccess::RequireOpen(file);
  // An earlier attempt whose check failed may have renamed it already.
  if (!NameNamesDescriptor(newName, file.Handle())) {
    posix::Result r = posix::RenameReplacing(file.Name(), newName);
    if (!r.Ok()) RaiseReplacingRenameFailure(r.error, newName);
    // A network drive may acknowledge a rename it never carries out; the
    // variable keeps its old name until the new one is seen to hold the file.
    if (!NameNamesDescriptor(newName, file.Handle()))
      RaiseText("The rename was acknowledged but not carried out", EIO);
  }
  FileVariableAccess::Assign(file, newName);
}

bool NameNamesOpenFile(const std::string& name, const FileVariable& file) {
  return file.IsOpen() && NameNamesDescriptor(name, file.Handle());
}

bool NameStillNamesOpenFile(const FileVariable& file) { return NameNamesOpenFile(file.Name(), file); }

bool ReadTextLine(FileVariable& file, std::string& line) {
  FileVariableAccess::RequireText(file);
  FileVariableAccess::RequireInput(file);
  line.clear();
  std::string& buffer = FileVariableAccess::Buffer(file);
  std::size_t& position = FileVariableAccess::Position(file);
  std::size_t searchFrom = position;
  for (;;) {
    std::size_t end = buffer.find_first_of("\r\n", searchFrom);
    if (end == std::string::npos) {
      const std::size_t scanned = buffer.size() - position;
      if (!FileVariableAccess::FillText(file)) {
        if (position >= buffer.size()) return false;
        line.assign(buffer, position, std::string::npos);
        position = buffer.size();
        return true;
      }
      searchFrom = position + scanned;  // the fill moved the unread text to the front
      continue;
    }
    if (buffer[end] == '\r' && end + 1 == buffer.size()) {
      // A CR ends what was read: an LF may follow in the next chunk.
      const std::size_t offset = end - position;
      FileVariableAccess::FillText(file);
      end = position + offset;
    }
    line.assign(buffer, position, end - position);
    std::size_t next = end + 1;
    if (buffer[end] == '\r' && next < buffer.size() && buffer[next] == '\n') ++next;
    position = next;
    return true;
  }
}

bool TextEndOfFile(FileVariable& file) {
  FileVariableAccess::RequireText(file);
  FileVariableAccess::RequireInput(file);
  if (FileVariableAccess::Position(file) < FileVariableAccess::Buffer(file).size()) return false;
  while (FileVariableAccess::FillText(file)) {
    if (FileVariableAccess::Position(file) < FileVariableAccess::Buffer(file).size()) return false;
  }
  return true;
}

void WriteText(FileVariable& file, std::string_view text) {
  FileVariableAccess::RequireText(file);
  FileVariableAccess::RequireOutput(file);
  std::string& buffer = FileVariableAccess::Buffer(file);
  buffer.append(text);
  if (buffer.size() >= kTextChunk) FileVariableAccess::Flush(file);
}

void WriteTextLine(FileVariable& file, std::string_view text) {
  WriteText(file, text);
  WriteText(file, "\r\n");
}

void FlushText(FileVariable& file) {
  FileVariableAccess::RequireText(file);
  FileVariableAccess::RequireOutput(file);
  FileVariableAccess::Flush(file);
}

}  // namespace kv
