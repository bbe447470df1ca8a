/*
 * Records a folder's status next to a clock reading, then compares later looks at the open folder
 * with that record. The first look must come before the listing it vouches for, and StillNow after
 * it. A first look too close to the folder's last change, a failed look or a differing status
 * makes the answer false, and it stays false.
 */
#include "files/still_folder.h"

#include <cstdint>

#include "platform/file_system_facts.h"
#include "platform/fresh_status.h"
#include "platform/posix_clock.h"

namespace kv {
namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

std::int64_t Nanoseconds(std::int64_t seconds, std::int32_t nanoseconds) {
  return seconds * kNanosecondsPerSecond + nanoseconds;
}

bool SameFolderUnchanged(const posix::FileStatus& a, const posix::FileStatus& b) {
  return a.type == posix::FileType::Directory && b.type == posix::FileType::Directory &&
         a.device == b.device && a.inode == b.inode && a.modifiedSeconds == b.modifiedSeconds &&
         a.modifiedNanoseconds == b.modifiedNanoseconds;
}

}  // namespace

// With a clock step of 4,000,000 ns, a change at 1,000,000 ns past a second counts only for a
// reading later than 9,000,000 ns past it; an equal one does not.
bool ChangedTwoClockStepsBefore(const posix::ChangeTime& changed, const posix::WallClockReading& reading) {
  return changed.nanoseconds != 0 &&
         Nanoseconds(changed.seconds, changed.nanoseconds) + 2 * posix::FileTimeClockStepNanoseconds() <
             Nanoseconds(reading.seconds, reading.nanoseconds);
}

StillFolder StillFolder::LookBeforeListing(const std::string& path) {
  StillFolder folder;
  // The machine's own clock, not the one tests may put in place: the place
  // stamps its times by this one.
  const posix::WallClockReading now = posix::ReadWallClock();
  // On failure the folder is returned with witnessing_ still false.
  if (!posix::FreshStatus(path, true, folder.first_, folder.firstChanged_).Ok()) return folder;
  folder.witnessing_ = folder.first_.type == posix::FileType::Directory &&
                       ChangedTwoClockStepsBefore(folder.firstChanged_, now);
  return folder;
}

StillFolder StillFolder::LookBeforeListingOf(int folderFd) {
  StillFolder folder;
  // Read before the status: read after it, a delay between the two could make a fresh change look
  // old enough.
  const posix::WallClockReading now = posix::ReadWallClock();
  if (folderFd < 0 || !posix::FreshStatusOfDescriptor(folderFd, folder.first_, folder.firstChanged_).Ok())
    return folder;
  folder.witnessing_ = folder.first_.type == posix::FileType::Directory &&
                       ChangedTwoClockStepsBefore(folder.firstChanged_, now);
  return folder;
}

bool StillFolder::StillNow(int folderFd) {
  if (!witnessing_ || folderFd < 0) return witnessing_ = false;
  if (!placeJudged_) {
    // The place is judged once, at the first StillNow; a bad verdict ends witnessing, so it need
    // not be remembered separately.
    placeJudged_ = true;
    if (!OpenItemStampsEveryChange(folderFd)) return witnessing_ = false;
  }
  posix::FileStatus now;
  posix::ChangeTime changed;
  witnessing_ = posix::FreshStatusOfDescriptor(folderFd, now, changed).Ok() &&
                SameFolderUnchanged(first_, now) && changed == firstChanged_;
  return witnessing_;
}

}  // namespace kv
