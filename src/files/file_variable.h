#pragma once
// The file variable: the handle through which the program works on one file,
// with its assigned name, its state and its record size; and the plain
// (single-attempt) operations on it. The retrying forms that the rest of the
// system uses are in retrying_file_ops.h.
//
// Share modes: every open holds share locks that say what it accesses and what
// it denies to other opens, and fails as a sharing violation when another open
// (of this or any other program) denies what it asks or asks what it denies.
// An open also fails as a sharing violation when the name stopped naming the
// file between the open and its locks (a crash-safe save put a new file in
// its place): the retrying opens then open the file the name names now.
//
// Every failure raises KvInOutError with the system's text of the failure and
// its errno; a text file used as a record file (or the reverse) and a record
// size outside 1 to 65535 are faults of the program and raise std::logic_error.
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

enum class FileKind { Typed, Untyped, Text };
enum class FileState { Closed, Input, Output, InOut };

enum class FileAccess { Read, Write, ReadWrite };
enum class FileSharing { DenyNone, DenyWrite, DenyRead, DenyBoth };

// The open mode: its low two bits are the access (0 reading, 1 writing,
// 2 both), the rest the sharing (0 others may read and write, 16 nothing,
// 32 reading only). Opening an existing typed or untyped file uses it.
constexpr std::uint8_t kOpenModeRead = 0;
constexpr std::uint8_t kOpenModeReadWrite = 2;
constexpr std::uint8_t kOpenModeExclusiveRead = 16;
constexpr std::uint8_t kOpenModeExclusiveReadWrite = 18;
constexpr std::uint8_t kOpenModeReadDenyWrite = 32;
constexpr std::uint8_t kOpenModeDefault = kOpenModeReadWrite;

FileAccess AccessOfOpenMode(std::uint8_t mode);
FileSharing SharingOfOpenMode(std::uint8_t mode);

// The open mode is kept per thread, so that a routine that changes it for its
// own open never affects an open on another thread. Starts at 2 on every thread.
std::uint8_t OpenMode();

// Sets the open mode for its lifetime and puts the previous one back.
class ScopedOpenMode {
 public:
  explicit ScopedOpenMode(std::uint8_t mode);
  ~ScopedOpenMode();
  ScopedOpenMode(const ScopedOpenMode&) = delete;
  ScopedOpenMode& operator=(const ScopedOpenMode&) = delete;

 private:
  std::uint8_t previous_;
};

class FileVariable {
 public:
  explicit FileVariable(FileKind kind = FileKind::Untyped);
  // A variable that is still open is closed (errors ignored), so that its
  // share locks never outlive it.
  ~FileVariable();
  FileVariable(FileVariable&& other) noexcept;
  FileVariable& operator=(FileVariable&& other) noexcept;
  FileVariable(const FileVariable&) = delete;
  FileVariable& operator=(const FileVariable&) = delete;

  FileKind Kind() const { return kind_; }
  const std::string& Name() const { return name_; }
  FileState State() const { return state_; }
  bool IsOpen() const { return state_ != FileState::Closed; }
  // Bytes per record (1 to 65535); positions, counts and sizes count records.
  std::uint32_t RecordSize() const { return recordSize_; }
  // The system descriptor, -1 while closed.
  int Handle() const { return handle_; }

 private:
  friend struct FileVariableAccess;

  FileKind kind_;
  std::string name_;
  FileState state_ = FileState::Closed;
  std::uint32_t recordSize_ = 128;
  int handle_ = -1;
  // Text files: read-ahead or unwritten bytes.
  std::string textBuffer_;
  std::size_t textPosition_ = 0;
  bool textAtEnd_ = false;
};

// Names a closed file variable; the messages of the file layer name the file by it.
void AssignFile(FileVariable& file, const std::string& name);
// Gives a variable, open or not, the name its messages show, and nothing
// else: a file opened through a folder's descriptor is shown by its path
// once that descriptor may be gone. Later opens and renames by the
// variable's name take this name.
void ShowOpenFileAs(FileVariable& file, const std::string& name);

// Plain single attempts. Reset opens an existing typed or untyped file with
// the thread's open mode at record 0; Rewrite creates it or empties it for
// reading and writing, with the sharing part of the open mode.
void Reset(FileVariable& file, std::uint32_t recordSize = 128);
void Rewrite(FileVariable& file, std::uint32_t recordSize = 128);
// Rewrite of a file the run makes anew: nothing may stand at its name yet
// (EEXIST), and a link there is told as one, with its owner (ELOOP).
void RewriteNew(FileVariable& file, std::uint32_t recordSize = 128);
// Text files ignore the open mode: others may read but not write.
void ResetText(FileVariable& file);    // existing file, reading
void RewriteText(FileVariable& file);  // created or emptied, writing
void AppendText(FileVariable& file);   // existing file, writing after its end

// Opens a typed or untyped file with an explicit access and sharing. With
// create, a missing file is made; with truncate, it is emptied (only after the
// share check passed, so a held file is never cut).
void OpenFileWithSharing(FileVariable& file, FileAccess access, FileSharing sharing, bool create,
                         bool truncate, std::uint32_t recordSize);
// The same creating a new file that must not exist yet (EEXIST otherwise).
// When the open fails after the file was made, the file is removed again.
void CreateNewFileWithSharing(FileVariable& file, FileAccess access, FileSharing sharing,
                              std::uint32_t recordSize);

// Reads up to count records at the position; returns how many whole records
// were read (fewer only at the end of the file) and leaves the position after them.
std::int64_t BlockRead(FileVariable& file, void* buffer, std::int64_t count);
// Reads count records; fewer raise "Read beyond end of file".
void BlockReadExactly(FileVariable& file, void* buffer, std::int64_t count);
// Writes count records at the position; returns how many whole records were written.
std::int64_t BlockWrite(FileVariable& file, const void* buffer, std::int64_t count);
void Seek(FileVariable& file, std::int64_t record);
std::int64_t FilePosition(FileVariable& file);  // in records
std::int64_t FileSize(FileVariable& file);      // whole records
bool EndOfFile(FileVariable& file);
void Truncate(FileVariable& file);  // at the position
// Closes; a text file's unwritten text is written first. A close that
// fails has released the descriptor all the same: the variable is closed
// and the failure is raised. Text that could not be written leaves it open.
void CloseFile(FileVariable& file);
// Closes without writing a text file's unwritten text, ignoring every
// failure; for paths that are already failing.
void AbandonFile(FileVariable& file);
// Deletes the file of the assigned name; the variable must be closed. A file
// that another open holds is not deleted (a sharing violation is raised).
void Erase(FileVariable& file);
// Renames the file of an open variable to newName, replacing a file of that
// name; the variable keeps the file open under its new name. The rename
// counts only once newName is seen to name the open file; until then the
// variable keeps its old name and a failure is raised, so a retry renames
// again (or finds it done).
void RenameOpenFile(FileVariable& file, const std::string& newName);
// name names the file the variable has open (false when it is not open).
// A look that fails for another reason than a name that cannot exist raises.
bool NameNamesOpenFile(const std::string& name, const FileVariable& file);
// The assigned name of an open variable still names the file it has open:
// nobody removed it or put another file in its place.
bool NameStillNamesOpenFile(const FileVariable& file);

// Text files: lines end with CR LF, LF or a lone CR; the end is not a line.
bool ReadTextLine(FileVariable& file, std::string& line);  // false at the end
bool TextEndOfFile(FileVariable& file);
void WriteText(FileVariable& file, std::string_view text);
void WriteTextLine(FileVariable& file, std::string_view text);  // text + CR LF
void FlushText(FileVariable& file);

}  // namespace kv
