#pragma once
// Lock probes and the opens that wait while another user holds a file. There
// is no server: share modes alone keep users apart. The opens return a result
// code; callers show ShowFileInUseMessage for code 3 and ShowFileOpenError for
// codes 1 and 2. Code 3 means a holder only: a look or a probe that fails for
// another reason (no permission, a share that failed) is no holder, and
// raises KvInOutError naming the file and the reason, at once for an error
// that cannot pass, after the retries for one that can. A holder is code 3
// also where it opened the file after the last probe found it free and held
// it through the open's retries; any other failure of the open is code 2.
#include <cstdint>
#include <string>

#include "files/file_variable.h"

namespace kv {

// File-layer result codes.
constexpr int kFileOpenDone = 0;
constexpr int kFileOpenNotFound = 1;
constexpr int kFileOpenError = 2;
constexpr int kFileOpenInUse = 3;

// True when the file exists and cannot be opened for reading with nothing
// shared: somebody (this program included) has it open in any mode.
bool FileIsLockedInSomeSharingMode(const std::string& name);
// True when the file exists and cannot be opened for reading with everything
// shared: somebody holds it denying reading (an exclusive hold).
bool FileIsLockedInShareExclusiveMode(const std::string& name);

// Probes until nobody has the file open (a missing file is free), pausing
// after each probe that finds it held; false when every probe found it held.
bool WaitUntilNobodyHasFileOpen(const std::string& name);

// The same for a file reached by a path through its folder's descriptor,
// which means nothing to the user: messages name it shownPath.
bool WaitUntilNobodyHasFileOpenShown(const std::string& path, const std::string& shownPath);

// Probes until nobody holds the file exclusively (a missing file is free);
// false when every probe found it held.
bool WaitWhileAnybodyHoldsFileExclusively(const std::string& name);

// Waits (probes) while the file is held exclusively, then opens it for
// reading with others denied writing, at record 0.
int OpenFileForSharedReading(const std::string& name, std::uint32_t recordSize, FileVariable& file);
// Waits while anybody has the file open, then opens it with nobody else
// allowed: for reading only or for reading and writing, at record 0 or after
// the last whole record.
int OpenFileExclusively(const std::string& name, std::uint32_t recordSize, bool positionAtEnd, bool readOnly,
                        FileVariable& file);
// OpenFileForSharedReading, and OpenFileExclusively for reading and writing
// at record 0, for a file reached by a path through its folder's
// descriptor: messages name it shownPath, and so does the variable once
// the file is open.
int OpenFileForSharedReadingShown(const std::string& path, const std::string& shownPath,
                                  std::uint32_t recordSize, FileVariable& file);
int OpenFileExclusivelyShown(const std::string& path, const std::string& shownPath, std::uint32_t recordSize,
                             FileVariable& file);
// Waits while anybody has the file open, deletes an existing file and creates
// a new empty one, held with nobody else allowed, open for reading and writing
// at its end. Never returns 1.
int CreateFileExclusively(const std::string& name, std::uint32_t recordSize, FileVariable& file);

}  // namespace kv
