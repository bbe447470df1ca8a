#pragma once
// The statfs f_type of every FUSE file system (sshfs, smbnetfs, bindfs, ...).
#include <cstdint>

namespace kv {

constexpr std::uint32_t kFuseFileSystemType = 0x65735546;

}  // namespace kv
