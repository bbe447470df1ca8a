#pragma once
// A program that starts while a removal deletes the system: before each
// deletion inside the system folder (but of the hold's own files, which go
// as the hold is let go, once nothing is left to run: the leases in its
// claims, deleted from the claim as opened, and the file a look at the
// server's clock makes for a moment), a program takes its
// hold on the system through seenFrom (the same folder, or the same folder
// through another client of a share). Each must be refused and learn that
// the system is being removed, the main program at its start-up checks,
// before it looks at the system's files, and the uninstaller's first stage
// before its own tests; and the programs that the desktop and menu entries
// start are still there to tell it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/environment.h"
#include "files/system_folder.h"
#include "hold/server_clock.h"
#include "hold/system_in_use.h"
#include "hold/system_removal_hold.h"
#include "platform/posix_io.h"
#include "start/startup_checks.h"
#include "support/scripted_user_messages.h"
#include "uninstall/first_stage.h"
#include "uninstall/system_removal.h"

namespace kv::test {

// Runs the removal of system with such starts; starts counts them.
inline TRemovalReport RemoveWithProgramsStarting(const std::string& system, const std::string& seenFrom,
                                                 const TRemovalTargets& targets, int& starts) {
  starts = 0;
  // The main program knows its operating system before its checks.
  InitializeOperatingSystemValues();
  posix::FaultInjector faults;
  bool inStart = false;
  faults.Watch(posix::Call::Unlink, [&](const std::string& path) {
    // The removal deletes by name from the folders it opened: a bare name is
    // one of the system's while the system folder stands.
    const bool bareName = path.find('/') == std::string::npos;
    if (inStart || (bareName ? !std::filesystem::exists(system) : path.rfind(system + "/", 0) != 0)) return;
    const std::string name = path.substr(path.rfind('/') + 1);
    for (const char* held : {"InUse.Lck", "InUseTest.Lck", "Removing.Lck"})
      if (name == held) return;
    // A lease ("H.") of the removal's claims, or one taken aside ("B.") as
    // a dead one is broken.
    if (bareName && (name.rfind("H.", 0) == 0 || name.rfind("B.", 0) == 0)) return;
    if (IsServerClockFileName(name)) return;
    inStart = true;
    SystemInUseLock starting;
    EXPECT_FALSE(starting.HoldShared(seenFrom)) << "started at " << path;
    EXPECT_TRUE(SystemIsBeingRemoved(seenFrom)) << "started at " << path;
    {
      // The main program's start-up checks come first: it is told of the
      // removal, never that its files cannot be located.
      ScriptedUserMessages told;
      std::string dataRoot;
      EXPECT_TRUE(PerformStartupChecks({"", seenFrom}, seenFrom + "/Oru64/Oru64", dataRoot));
      EXPECT_EQ(told.Texts(), (std::vector<std::string>{SystemBeingRemovedText(seenFrom), kShutDownNotice}))
          << "started at " << path;
    }
    {
      // The uninstaller started from its menu entry is told the same.
      ScriptedUserMessages told;
      EXPECT_EQ(CheckSystemMayBeRemoved(seenFrom), TRemovalCheck::InUse) << "started at " << path;
      EXPECT_EQ(told.Texts(), std::vector<std::string>{SystemBeingRemovedText(seenFrom)})
          << "started at " << path;
    }
    // The programs the desktop and menu entries start stand until
    // everything else is gone: an entry never starts a program file that
    // is not there.
    if (name != kLauncherFileName && name != kFirstStageProgramName) {
      for (const char* program : {kLauncherFileName, kFirstStageProgramName}) {
        EXPECT_TRUE(std::filesystem::exists(seenFrom + "/" + program)) << program << " at " << path;
      }
    }
    ++starts;
    inStart = false;
  });
  return RemoveInstalledSystem(system, targets);
}

}  // namespace kv::test
