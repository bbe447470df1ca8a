#pragma once
// Whether a folder's names stayed as they were listed, learned from the
// folder's own status in place of a look at each name.
//
// Each name made, renamed or removed in a folder sets the folder's change
// time to the time of that change: a save's staged copies, its journal, its
// renames of the staged copies over the job's files and its removals all
// do. Nobody can set a change time back. Where the place stamps that time
// itself, with this computer's clock (OpenItemStampsEveryChange: a local
// file system of this computer, never a share's client, whose times are the
// server's clock's or of the client's making), a folder whose status
// (device, inode, change and modification times) is the same at a look made
// before its first listing and at a later look had no name made, renamed or
// removed between the two. Every listing made between them is then exact:
// a name that none showed named nothing all that time, and one that a
// listing showed named the same file all that time. A write into a file in
// place does not change its folder's times: that is the file's own status.
//
// The gap: two changes within one step of the clock the place stamps with
// get the same time, so a change made just after the first look, in the step
// of the change before it, would not show. The first look therefore counts
// only when the folder's change time is older, by two steps of that clock,
// than this computer's clock read just before the look: one step for the
// step in which the last change fell, one for the lag of the stamping clock
// (a tick's) behind the clock read here. A change after the look then gets a
// later time. A change time of whole seconds (a place that may stamp whole
// seconds, where a change could share the last one's second) counts not at
// all.
//
// The looks ask the place (platform/fresh_status.h). A failed look proves
// nothing: the folder is then taken as changed, and the caller looks at
// each name as it would without this witness.
#include <string>

#include "platform/fresh_status.h"
#include "platform/posix_clock.h"

namespace kv {

// Whether a change time that a place stamping every change with this
// computer's clock gave lies two steps of that clock before the clock
// reading: any change after the reading then gets a later time (above). A
// change time of whole seconds never does.
bool ChangedTwoClockStepsBefore(const posix::ChangeTime& changed, const posix::WallClockReading& reading);

class StillFolder {
 public:
  // Witnesses nothing: StillNow answers false.
  StillFolder() = default;

  // The look before the folder's first listing, by the path the listing
  // takes (links followed, as a listing follows them).
  static StillFolder LookBeforeListing(const std::string& path);
  // The same look at the folder held open as folderFd, which the listing
  // then reads and StillNow is asked with: the look, the listing and the
  // hold are of one folder, whatever others rename at its name or above it.
  static StillFolder LookBeforeListingOf(int folderFd);

  // Whether the folder, held open as folderFd, is the one looked at and has
  // had no name made, renamed or removed since that look: one look that asks
  // the place. Once false, false for good, without a look: the listing is no
  // longer known to be exact.
  bool StillNow(int folderFd);

  // Whether every look so far found the folder still (before any, whether
  // the first look counts).
  bool Witnessing() const { return witnessing_; }

 private:
  bool witnessing_ = false;
  bool placeJudged_ = false;
  posix::FileStatus first_;
  posix::ChangeTime firstChanged_;
};

}  // namespace kv
