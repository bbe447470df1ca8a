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

#include "shared/system_folder.h"

namespace kv {

inline constexpr const char* kProbeSystemVersionArgument = "--probe-system-version";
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

}  // namespace kv
