#pragma once
// The retrying operations on file variables. Each repeats a failed attempt up
// to the policy's attempts (18) with its pause (1000 ms or 2500 ms), through
// the one loop of retry_loop.h; after the last failure it raises that same
// KvError again, its message replaced by the operation's failure text
// followed by AppendExceptionDetails. A failure whose errno is not known to
// pass by waiting (see call_failure.h) gets that treatment at its first
// attempt. Exceptions that
// are not KvError pass through at once, unchanged. Nothing here shows a
// dialog or beeps (the file-error dialogs are in file_error_messages.h).
#include <cstdint>
#include <functional>
#include <string>

#include "files/file_variable.h"

namespace kv {

void ResetWithRetries(FileVariable& file, std::uint32_t recordSize = 128);
void ResetTextWithRetries(FileVariable& file);
void RewriteWithRetries(FileVariable& file, std::uint32_t recordSize = 128);
void RewriteNewWithRetries(FileVariable& file, std::uint32_t recordSize = 128);
void RewriteTextWithRetries(FileVariable& file);
void AppendTextWithRetries(FileVariable& file);
// A short read, or a read the share could not answer for a moment, is read
// again from where the call started; a read error that cannot pass is told
// at once, naming the file.
void BlockReadWithRetries(FileVariable& file, void* buffer, std::int64_t count);
// A failed or short write is written again at the position the call started at.
void BlockWriteWithRetries(FileVariable& file, const void* buffer, std::int64_t count);
void SeekWithRetries(FileVariable& file, std::int64_t record);
void TruncateWithRetries(FileVariable& file);
void CloseFileWithRetries(FileVariable& file);
void CloseTextFileWithRetries(FileVariable& file);
// The variable must be closed. Deletes its file (waiting while another open
// holds it), then checks that `name` is gone.
void EraseWithRetries(FileVariable& file, const std::string& name);
void CloseFileIgnoringErrors(FileVariable& file);
void CloseTextFileIgnoringErrors(FileVariable& file);

// Reads the first line of a text file already reset for reading and closes
// it, also when the read fails. An empty file gives an empty line.
std::string ReadFirstTextLineAndClose(FileVariable& file);

// Deletes the file that this variable holds open, then closes it. Another
// open of the file makes it wait like EraseWithRetries; the variable's own
// hold does not. Nothing is deleted when the name no longer names the file
// the variable has open (somebody replaced it). For job lock files, which only
// their holder may remove. Where the file system refuses to delete an open
// file (EBUSY), the file is closed and then deleted, unless somebody took it
// in between (the same refusal, lasting past the wait for a renamed or
// deleted name, then keeps it theirs).
void EraseHeldFileAndClose(FileVariable& file);

// The size in records of the open file; a failed look at it (fstat) follows
// the retry rule and names the file.
std::int64_t FileSizeWithRetries(FileVariable& file);

// Reads the whole of a file open with record size 1, from its start, under
// the retry rule, naming the file. A read that ends before the size the file
// had is tried again at the size it has then: another user replaced or
// shortened it on a share that does not carry our hold to other computers
// (sshfs). False, and nothing read, when the file is longer than tooLong
// bytes (tooLong not negative).
bool ReadWholeOpenFile(FileVariable& file, std::string& bytes, std::int64_t tooLong = -1);

// Opens the file for reading, others allowed to read and write (with the
// retries of ResetWithRetries), reads count bytes from its start, or the
// whole file when count is negative, and closes it. A file shorter than
// count raises the BlockRead failure at once: waiting cannot lengthen it. A
// whole file longer than tooLong bytes (when tooLong is not negative) is not
// read: the result is false.
bool ReadFileStartWithRetries(const std::string& name, std::int64_t count, std::string& bytes,
                              std::int64_t tooLong = -1);

// The text followed by the details of the exception being handled: a blank
// line, "Standard exception message: " and its message, a blank line,
// "Exception occurred at address: " and the address.
std::string AppendExceptionDetails(const std::string& text);

// The retry rule for any operation (the one loop of retry_loop.h): op is
// attempted until it raises no KvError, at most the policy's attempts (one
// for an error that cannot pass), pausing pauseMs between attempts;
// the last KvError is raised again with its message replaced by
// AppendExceptionDetails(failureText()). For routines of other subsystems
// that follow the same rule.
void RetryFileOperation(int pauseMs, const std::function<std::string()>& failureText,
                        const std::function<void()>& op);

}  // namespace kv
