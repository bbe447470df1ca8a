#pragma once
// Windows share modes, emulated with open-file-description locks on four
// reserved bytes far past any data: one for each access (reading, writing)
// and one for each denial (deny reading, deny writing). An open holds shared
// locks on the bytes of its accesses and denials; it is a sharing violation
// when another open denies an access this one takes, or takes an access this
// one denies. The locks are placed first and tested after, so two racing
// opens that conflict may both fail (and retry), never both succeed.
#include <string>

#include "shared/file_variable.h"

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

// True in held when an open other than the one of fd holds the file in any
// mode. Returns 0 or an errno.
int OtherOpensHoldDescriptor(int fd, bool& held);
// The same for a file by name, tested through a short-lived open of its own.
// A missing file, or one that cannot be opened for reading, counts as not held.
int OtherOpensHoldFile(const std::string& name, bool& held);

}  // namespace kv
