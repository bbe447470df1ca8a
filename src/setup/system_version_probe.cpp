#include "setup/system_version_probe.h"

#include <sstream>
#include <vector>

#include "platform/posix_process.h"

namespace kv {

int RunSystemVersionProbe(const std::string& folder, std::ostream& out) {
  const TSystemVersion version = ReadSystemVersion(folder);
  out << (IsValidSystemFolder(folder) ? 1 : 0) << '\n'
      << version.Version << '\n'
      << version.VersionText << '\n'
      << version.ReleaseText << '\n';
  out.flush();
  return out ? 0 : 1;
}

std::optional<TSystemProbe> ProbeSystemFolder(const std::string& probeProgram, const std::string& folder,
                                              int timeoutMs) {
  std::string output;
  int exitCode = 0;
  if (posix::RunAndCaptureOutput(probeProgram, {kProbeSystemVersionArgument, folder}, timeoutMs, 4096, output,
                                 exitCode) != 0 ||
      exitCode != 0)
    return std::nullopt;
  std::istringstream lines(output);
  std::string valid, number;
  TSystemProbe probe;
  if (!std::getline(lines, valid) || !std::getline(lines, number) ||
      !std::getline(lines, probe.Version.VersionText) || !std::getline(lines, probe.Version.ReleaseText))
    return std::nullopt;
  try {
    probe.Version.Version = std::stoi(number);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  probe.ValidSystemFolder = valid == "1";
  return probe;
}

}  // namespace kv
