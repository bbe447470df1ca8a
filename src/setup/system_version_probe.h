#pragma once
// Reading which system lies at a place, without letting a hung network
// mount hang the setup program: the read runs in a child process (the setup
// program started again with kProbeSystemVersionArgument), which is given up
// after a time limit and killed. A child stuck in the kernel on a dead mount
// ends when the mount answers or the machine restarts; nobody waits for it.
//
// The child writes four lines: 1 when the folder is a complete system of the
// current version (else 0), the version number, the version text and the
// release text.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "files/system_folder.h"

namespace kv {

inline constexpr const char* kProbeSystemVersionArgument = "--probe-system-version";
inline constexpr const char* kListShareFoldersArgument = "--list-share-folders";
inline constexpr int kDriveProbeTimeoutMs = 20000;

struct TSystemProbe {
  bool ValidSystemFolder = false;
  TSystemVersion Version;
};

// The child's side. Returns the exit code.
int RunSystemVersionProbe(const std::string& folder, std::ostream& out);

// The parent's side: starts probeProgram with the argument and the folder;
// nothing when the child could not be started, failed, or ran over the
// time limit.
std::optional<TSystemProbe> ProbeSystemFolder(const std::string& probeProgram, const std::string& folder,
                                              int timeoutMs = kDriveProbeTimeoutMs);

// The share folders below an smbnetfs mount, which cannot hold a system
// itself: its top level names computers and workgroups, and a name looked
// for there is looked up as a computer on the network. The child writes one
// <mount>/<computer>/<share> a line: each computer the mount shows at its
// top level or in a workgroup's folder (as a link named after it), and each
// of that computer's shares that is a folder, hidden shares (a name ending in
// "$") passed over. Only names the mount lists are looked at. A mount whose
// top level cannot be listed (another user's FUSE mount, which this user may
// not enter) is told by the one line "error <errno>". Returns the exit code.
int RunShareFolderListing(const std::string& mount, std::ostream& out);

struct TShareFolderListing {
  std::vector<std::string> Folders;
  // The errno of the mount's top level, which could not be listed; 0 when
  // it was.
  int Error = 0;
};

// The parent's side, bounded as a probe is: nothing when the child could not
// be started, failed, or ran over the time limit.
std::optional<TShareFolderListing> ListShareFolders(const std::string& probeProgram, const std::string& mount,
                                                    int timeoutMs = kDriveProbeTimeoutMs);

}  // namespace kv
