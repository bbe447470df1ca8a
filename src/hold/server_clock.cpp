#include "hold/server_clock.h"

#include <map>
#include <mutex>
#include <vector>

#include "files/let_go_file_delete.h"
#include "hold/hold_timing.h"
#include "platform/fresh_status.h"
#include "platform/posix_clock.h"
#include "platform/posix_io.h"
#include "shared/errno_error.h"
#include "shared/kv_error.h"
#include "shared/random_mark.h"

namespace kv {
namespace {

constexpr char kClockPrefix[] = ".~Clock";
constexpr char kClockSuffix[] = ".Tmp";
// How long a measured difference to the server's clock is used: clocks
// drift by far less than a lease in that time.
constexpr std::int64_t kKeepDifferenceMs = 30000;

struct KeptDifference {
  std::int64_t serverMinusLocalNs = 0;
  std::int64_t measuredAtMs = 0;
};

std::mutex keptMutex;
std::map<std::uint64_t, KeptDifference>& Kept() {
  static std::map<std::uint64_t, KeptDifference> kept;
  return kept;
}

std::int64_t LocalNowNanoseconds() {
  const posix::WallClockReading now = posix::ReadWallClock();
  return now.seconds * 1000000000 + now.nanoseconds;
}

[[noreturn]] void RaiseClockFailure(const std::string& shownFolder, int error) {
  throw KvInOutError("The time of the server could not be read in the following folder: \r\n" + shownFolder +
                         "\r\n\r\n" + posix::ErrorText(error),
                     error);
}

// The files of readings that a run killed between their making and their
// deletion left in the folder, or whose delete the server refused: gone at
// the next reading there, once older by the server's clock than any reading
// under way can be. What cannot be deleted now stays for the next one; the
// reading itself stands either way.
void RemoveLeftReadings(int folderFd, const std::string& ours, std::int64_t serverNowNs) {
  std::vector<posix::DirectoryEntry> entries;
  if (!posix::ListDirectoryOfDescriptor(folderFd, entries).Ok()) return;
  const std::int64_t leftAfterNs = static_cast<std::int64_t>(CurrentHoldTiming().leaseMs) * 1000000;
  for (const posix::DirectoryEntry& entry : entries) {
    if (entry.type != posix::FileType::Regular || entry.name == ours || !IsServerClockFileName(entry.name))
      continue;
    posix::FileStatus left;
    if (!posix::FreshStatusAt(folderFd, entry.name, false, left).Ok() ||
        left.type != posix::FileType::Regular)
      continue;
    if (serverNowNs - (left.modifiedSeconds * 1000000000 + left.modifiedNanoseconds) > leftAfterNs)
      posix::UnlinkAt(folderFd, entry.name, false);
  }
}

std::int64_t ReadServerNow(int folderFd, const std::string& shownFolder) {
  const std::string name = kClockPrefix + NewRandomMark().substr(0, 16) + kClockSuffix;
  const posix::Result opened = posix::OpenAt(folderFd, name,
                                             posix::kOpenRead | posix::kOpenWrite | posix::kOpenCreate |
                                                 posix::kOpenExclusive | posix::kOpenNoFollow,
                                             0600);
  if (!opened.Ok()) RaiseClockFailure(shownFolder, opened.error);
  const int fd = static_cast<int>(opened.value);
  // The write makes the server stamp the file as it is now, as a renewal
  // of a lease does.
  const char byte = 0;
  posix::Result done = posix::Write(fd, &byte, 1);
  posix::FileStatus status;
  if (done.Ok()) done = posix::FreshStatusOfDescriptor(fd, status);
  posix::Close(fd);
  // Deleted as every file this program let go of is: a share's server may
  // count our open of it for a moment after the close. One that stays would
  // be told, never left behind unseen.
  DeleteFileLetGoAt(
      folderFd, name,
      "The file made to read the time of the server could not be deleted: \r\n" + shownFolder + "/" + name);
  if (!done.Ok()) RaiseClockFailure(shownFolder, done.error);
  const std::int64_t now = status.modifiedSeconds * 1000000000 + status.modifiedNanoseconds;
  RemoveLeftReadings(folderFd, name, now);
  return now;
}

}  // namespace

std::int64_t ServerNowNanoseconds(int folderFd, const std::string& shownFolder, bool fresh) {
  posix::FileStatus folder;
  if (const posix::Result looked = posix::StatusOfDescriptor(folderFd, folder); !looked.Ok())
    RaiseClockFailure(shownFolder, looked.error);
  const std::int64_t nowMs = posix::ReadSteadyMilliseconds();
  if (!fresh) {
    std::lock_guard lock(keptMutex);
    const auto kept = Kept().find(folder.device);
    if (kept != Kept().end() && nowMs - kept->second.measuredAtMs < kKeepDifferenceMs)
      return LocalNowNanoseconds() + kept->second.serverMinusLocalNs;
  }
  const std::int64_t before = LocalNowNanoseconds();
  const std::int64_t server = ReadServerNow(folderFd, shownFolder);
  std::lock_guard lock(keptMutex);
  Kept()[folder.device] = {server - before, nowMs};
  return server;
}

bool IsServerClockFileName(const std::string& name) {
  const std::string prefix = kClockPrefix;
  const std::string suffix = kClockSuffix;
  return name.size() == prefix.size() + 16 + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace kv
