#pragma once
// Deleting a file this program has just let go of, where the file system
// refuses to delete a file that is open (EBUSY: a userspace SMB client, a
// server for another client's open). Our own close may reach such a share a
// moment after it returned, so a refusal is looked at again for as long as a
// deleted name is waited for (file_polling.h); one that lasts is another
// open's hold, and the file stays theirs. The one way the lock files and the
// abandoned temporaries are deleted once let go.
#include <string>

namespace kv {

enum class LetGoDelete {
  Deleted,
  Absent,        // nothing was at the name
  KeptByHolder,  // another open holds the file: it stays
};

// Any other failure of the delete goes through the file layer's retry rule
// (one that can pass is tried again, one that cannot is told at once) and
// then raises failureText with the reason.
LetGoDelete DeleteFileLetGo(const std::string& path, const std::string& failureText);

// The same for the file name in the folder open at folderFd, never through a
// path rebuilt from the folder's name.
LetGoDelete DeleteFileLetGoAt(int folderFd, const std::string& name, const std::string& failureText);

}  // namespace kv
