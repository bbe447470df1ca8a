#pragma once
// One try at a lock file held with nobody else allowed, as the job locks and
// the folder's restore lock take theirs. The file is made anew when missing;
// a failed try removes it again only while it can hold it alone, so one that
// another open got hold of stays theirs. A lock file that is there is free
// when nobody holds it: it is locked, never replaced. A name gone between
// the two steps was a holder letting go: it counts as held this time.
#include <string>

#include "shared/file_variable.h"

namespace kv {

// One attempt; a holder raises the sharing violation, any other failure its
// own error.
void OpenLockFileOnce(const std::string& path, FileVariable& lockFile);

// The same through the file layer's retry rule; false when another open holds
// the file. A failure that does not pass raises naming the lock file: it says
// nothing of who holds it.
bool TryLockFile(const std::string& path, FileVariable& lockFile);

}  // namespace kv
