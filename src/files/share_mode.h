#pragma once
// Windows share modes, emulated with open-file-description locks on four
// reserved bytes far past any data: one for each access (reading, writing)
// and one for each denial (deny reading, deny writing). An open holds shared
// locks on the bytes of its accesses and denials; it is a sharing violation
// when another open denies an access this one takes, or takes an access this
// one denies. The locks are placed first and tested after, so two racing
// opens that conflict may both fail (and retry), never both succeed.
#include <string>

#include "files/file_variable.h"

namespace kv {

// errno given to a sharing violation.
int SharingViolationError();
std::string SharingViolationText();

// Places the share locks of an open on its descriptor (which must be open
// for reading). Returns 0, SharingViolationError() or another errno; on
// failure no lock of this call stays placed.
int PlaceShareLocks(int fd, FileAccess access, FileSharing sharing);

// Keeps of the open's share locks only its read access: the open still
// counts as holding the file, but keeps neither readers nor writers out.
// Returns 0 or an errno (the locks are then as they were).
int KeepOnlyReadAccessLock(int fd);

// True in denied when another open denies the access to the file of fd.
// Places nothing: for a reader that keeps nobody out (a backup that reads
// while others save), which holds no share locks but still respects an open
// that denies it. Returns 0 or an errno.
int OtherOpensDenyAccess(int fd, FileAccess access, bool& denied);

// The answer to "does an open other than ours hold this file?": held, or
// not held. A probe that fails raises instead (KvInOutError naming the file,
// its errno kept for the caller's retry rule), so a failed probe is taken for
// neither; and the answer cannot be read as a bool, so a caller says which
// of the two it asks about.
class [[nodiscard]] HolderLook {
 public:
  static HolderLook Holder() { return HolderLook(true); }
  static HolderLook Nobody() { return HolderLook(false); }

  bool Held() const { return held_; }
  bool NotHeld() const { return !held_; }

  explicit operator bool() const = delete;

 private:
  explicit HolderLook(bool held) : held_(held) {}
  bool held_;
};

// Whether an open other than the one of fd holds the file in any mode;
// shownName is the name a failure names. One attempt.
HolderLook OtherOpensHoldDescriptor(int fd, const std::string& shownName);
// The same for a file by name, tested through a short-lived open of its own
// for reading. A name where nothing is (or nothing can be) is nobody's. An
// open that fails otherwise (no right to read it, a share that failed) or a
// failed lock test raises: it says nothing about a holder. One attempt.
HolderLook OtherOpensHoldFile(const std::string& name);
// The same for a name in an open folder (a link is not followed: nobody
// holds a link itself).
HolderLook OtherOpensHoldFileAt(int folderFd, const std::string& name, const std::string& shownName);

// The holder question as a removal's attempt reads it: SharingViolationError()
// when another open holds the file, 0 when nobody does, and a failed probe's
// own errno, which says nothing about a holder, so nothing is removed on it.
// A negative folderFd takes name as a path.
int HolderError(int folderFd, const std::string& name, const std::string& shownName);

// "It could not be found out whether another user has the following file open: " and the name.
std::string HolderProbeFailedText(const std::string& name);

}  // namespace kv
