/*
 * Tells whether a folder stayed the same between a first look and later ones, by its identity and
 * its times. LookBeforeListing records the first status and decides whether its change time can
 * serve as evidence; StillNow compares the open folder with that record. Once witnessing_ is
 * false, StillNow keeps answering false for that object.
 */
#include "shared/still_folder.h"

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

StillFolder StillFolder::LookBeforeListing(const std::string& path) {
  StillFolder folder;
  // The machine's own clock, not the one tests may put in place: the place
  // stamps its times by this one.
  const posix::WallClockReading now = posix::ReadWallClock();
  if (!posix::FreshStatus(path, true, folder.first_, folder.firstChanged_).Ok()) return folder;
  // Zero nanoseconds may mean that the place keeps whole seconds only, too coarse to show a quick
  // second change.
  if (folder.first_.type != posix::FileType::Directory || folder.firstChanged_.nanoseconds == 0)
    return folder;
  const std::int64_t changed = Nanoseconds(folder.firstChanged_.seconds, folder.firstChanged_.nanoseconds);
  // A change right after a recent one could get the same stamp, so the last must be over two clock
  // steps old: with 4 ms steps, 9 ms will do and 7 ms will not.
  folder.witnessing_ =
      changed + 2 * posix::FileTimeClockStepNanoseconds() < Nanoseconds(now.seconds, now.nanoseconds);
  return folder;
}

bool StillFolder::StillNow(int folderFd) {
  if (!witnessing_ || folderFd < 0) return witnessing_ = false;
  // The place is judged once per object; later calls only compare the status.
  if (!placeJudged_) {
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
