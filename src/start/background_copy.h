#pragma once
// The background copy of the main programs: a system on a network drive
// keeps a shadow copy of its programs in Shadow/Oru32 and Shadow/Oru64 of
// the program folder; when the launcher asks for it, the main program
// copies them, with their dates, into the user's private local folder, where
// the launcher finds and prefers them on the next start. It runs once per
// run on a pool thread, and nobody waits for it or hears of its failures.
#include <string>
#include <vector>

#include "files/opened_folder.h"

namespace kv {

inline constexpr const char* kShadowFolderName = "Shadow";
inline constexpr const char* kProgramFolder32 = "Oru32";
inline constexpr const char* kProgramFolder64 = "Oru64";
const std::vector<std::string>& ProgramFiles32();  // "Oru32.Exe"
const std::vector<std::string>& ProgramFiles64();  // "Oru64.Exe"

// The task's body: the local folder is the user's temporary folder when it
// is local and writable (then the system temporary folder, which here is
// the same private folder); without one nothing is copied. Never raises.
void CopyProgramFilesToLocalTemp();

// Copies Source/Oru32 and Source/Oru64 into Dest/Oru32 and Dest/Oru64,
// creating those folders, and gives each copy its source's date. Each copy
// is written under a temporary name and then put in place, so a copy the
// launcher is running meanwhile is never overwritten in place, and a failed
// copy leaves the old one. A missing source file is skipped. Raises the file
// layer's errors.
void CopyProgramFilesToFolder(const std::string& source, const std::string& dest);
// The same between folders opened once (setup's copy into the shadow
// folder, in the system folder every member may write): each folder below
// them is reached with no link followed, and a folder no longer at its
// name stops the copy (KvFolderMovedError).
void CopyProgramFilesBetweenOpenedFolders(const OpenedFolder& source, const OpenedFolder& dest);

// The pool task sees this set when the program ends, and its file
// operations stop retrying, so that the end of the program never waits
// for a copy that keeps failing.
void RequestBackgroundCopyStop();
// True on the background copy's own thread once a stop was requested; the
// program's retry policy asks it.
bool BackgroundCopyStopRequested();

// Marks the calling thread as the background copy's for its lifetime.
class BackgroundCopyThreadScope {
 public:
  BackgroundCopyThreadScope();
  ~BackgroundCopyThreadScope();
  BackgroundCopyThreadScope(const BackgroundCopyThreadScope&) = delete;
  BackgroundCopyThreadScope& operator=(const BackgroundCopyThreadScope&) = delete;
};

}  // namespace kv
