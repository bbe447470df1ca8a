#pragma once
// The print file of a report run: the open file, the page position the
// generators and headings keep in it, and the flag that says printing was
// cancelled. Every writer (print_writers.h), heading and label takes it.
//
// On disk: "<start tag>_PrntData.<job suffix>" in the user's private
// temporary folder (mode 0700), Windows-1252 text of CRLF lines with printer
// codes embedded (print_codes.h). Each run deletes the file of that name and
// creates it anew, exclusively, readable by the user alone.
//
// Text goes through a buffer and reaches the file when the buffer is full
// and on Flush and Close. A failed write never raises to the generator: one
// that can pass is tried three times (500 ms apart), any other once; then the
// user is told the file and the reason and asked whether to cancel printing;
// No tries again, Yes cancels. A retry writes only what the
// failed attempt left unwritten, so no text ever stands twice in the file.
// Once printing is cancelled nothing more is written, buffered text included;
// the generator sees the flag and ends.
#include <string>
#include <string_view>

#include "files/file_variable.h"
#include "store/store_types.h"

namespace kv {

class TPrintFile {
 public:
  TPrintFile() = default;
  // Closes the file without flushing: a run that did not close its file has
  // failed, and its print file is never rendered.
  ~TPrintFile();
  TPrintFile(const TPrintFile&) = delete;
  TPrintFile& operator=(const TPrintFile&) = delete;

  // Deletes a file of this name and creates it anew, exclusively (with the
  // file layer's retries; their last failure raises KvError). Clears the
  // cancelled flag and the buffer. The page counters are left as they are
  // (ResetPageCounters sets them).
  void Create(const std::string& name);
  // Opens no file at all: text is counted by the caller and thrown away,
  // so a report can lay a page out to measure it. Close ends it.
  void OpenDiscarding();
  bool IsOpen() const { return discarding_ || file_.IsOpen(); }
  const std::string& Name() const { return file_.Name(); }

  // Adds text at the end of the file; nothing while printing is cancelled.
  void Write(std::string_view text);
  // Writes what the buffer holds.
  void Flush();
  // Flushes and closes. A failure to close raises KvError unless printing
  // was cancelled (the file is then of no use to anyone).
  void Close();

  bool CancelPrinting() const { return cancelPrinting_; }
  // Cancels printing from outside (a progress form's Cancel); what the
  // buffer holds is dropped.
  void SetCancelPrinting();

  // The line of the current page the next written line occupies, from 1.
  int LineNumber = 1;
  int PageNumber = 1;
  // The first line after the page heading, set by the heading.
  int BodyStartLine = 1;

 private:
  // One attempt to write the buffer from `written_` on; advances `written_`
  // by what reached the file. A failed write raises KvInOutError with its errno.
  void WriteBufferOnce();

  FileVariable file_{FileKind::Untyped};
  std::string buffer_;
  std::size_t written_ = 0;  // bytes of buffer_ already in the file
  bool cancelPrinting_ = false;
  bool discarding_ = false;
};

// Ends a generator's run: closes the print file, and deletes it when printing
// was cancelled; true then. A file that cannot be closed holds a report cut
// short: it is deleted and the close's error raised, so the user learns why
// no report came instead of meeting a silent cancel.
bool FinishPrintFile(TPrintFile& file, const std::string& name);

// Drops the print file of a run that failed: closed without its buffered
// text, and deleted. Never raises.
void AbandonPrintFile(TPrintFile& file, const std::string& name);

// "<start tag>_PrntData.<job file-name suffix>" in folder; nothing else about
// the job is used.
std::string PrintFileName(const std::string& folder, const std::string& startTag,
                          const TFolderAndJobCombo& folderAndJob);

// The user's private temporary folder, made when missing. Raises KvError
// when it cannot be had safely (a link, or another user's folder).
std::string PrintFileFolder();

}  // namespace kv
