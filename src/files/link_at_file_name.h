#pragma once
// A link found at a file's own name in a folder a run opened because other
// users may write it (a job's folder, the system folder): the run neither
// reads nor writes through it, and tells who put it there, so that the
// shop can have it removed.
#include <string>

#include "platform/posix_io.h"

namespace kv {

// "<path> is a link, which is not followed.", with its owner where the place
// shows true owners ("It belongs to <user>.").
std::string LinkAtFileNameText(const std::string& path, const posix::FileStatus& link);

// Raises KvInOutError (ELOOP) with LinkAtFileNameText for the link at path,
// looked at with no link followed; where that look shows no link any more,
// the open's own ELOOP is told.
[[noreturn]] void RaiseLinkAtFileName(const std::string& path);

}  // namespace kv
