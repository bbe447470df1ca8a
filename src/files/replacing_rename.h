#pragma once
// A rename over an existing file that failed. A server that keeps open files
// (an SMB server) refuses to replace a file that another client holds open,
// a backup reading it on another computer, say, and smbnetfs tells that
// refusal as EEXIST, which rename(2) gives otherwise only for a folder that
// is not empty. Over a file on a place other computers reach, it is the hold
// of another open, which passes: it is raised as the sharing violation that
// the file layer tries again (call_failure.h). Anywhere else EEXIST stays
// what it is, and no wait mends it.
#include <string>

namespace kv {

// Raises the file layer's in/out error for the errno of a failed rename of a
// file over to. Looks at to once, when error is EEXIST; a failed look raises
// naming it.
[[noreturn]] void RaiseReplacingRenameFailure(int error, const std::string& to);

}  // namespace kv
