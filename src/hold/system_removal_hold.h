#pragma once
// The holds of the runs that work on a whole system: the removal's, from its
// last look at whether the system is in use to its end, and setup's, from
// its in-use test to the end of an installation over the system (its mark
// Installing.Lck, held the same way). The removal takes a mark of its own, the lock file
// Removing.Lck at the system folder's root (through the one hold,
// lock_file_hold.h, which reaches the other computers of a share), and then
// the system's exclusive hold (system_in_use.h), and keeps both while it
// deletes: no program on any computer runs the system then, and one that
// starts finds its own hold refused and the mark held, and is told that the
// system is being removed. The files of both holds go last, as they are let
// go. A removal that was killed leaves its mark closed: the next probe finds
// it free and deletes it. The mark is taken, probed and let go of in the
// system folder as opened, never through a link a member put at its name.
#include <memory>
#include <string>

#include "files/file_variable.h"
#include "files/opened_folder.h"
#include "hold/hold_deadline.h"
#include "hold/lock_file_hold.h"
#include "hold/system_in_use.h"

namespace kv {

inline constexpr const char* kSystemRemovalFileName = "Removing.Lck";
// Setup's mark while it installs over a system, from its in-use test on.
inline constexpr const char* kSystemInstallationFileName = "Installing.Lck";

// The hold of a run that works on the whole system (the removal, setup's
// installation over a system): its mark, then the system's exclusive hold.
class SystemWorkHold {
 public:
  enum class Take { Held, InUse };

  explicit SystemWorkHold(const char* markName) : markName_(markName) {}
  // Quiet: a claim left stays for its lease's time, and a run that tells
  // its user of it lets go itself.
  ~SystemWorkHold() { Release(); }
  SystemWorkHold(const SystemWorkHold&) = delete;
  SystemWorkHold& operator=(const SystemWorkHold&) = delete;

  // The mark first, then the system's exclusive hold: InUse, with nothing
  // held, while a program or another setup or removal holds the system.
  // Any other failure is tried again while it may pass (the file layer's
  // rule), then raises, naming the file, with nothing held.
  Take TakeFor(const std::string& systemFolder);
  bool Held() const { return mark_.IsOpen(); }
  // Asked before each step of the run that cannot be undone: whether its
  // mark's lease is within its deadline (hold_deadline.h), asked again
  // before a rename or where its renewals may have lapsed. Lost, both holds
  // are let go and the answer is false: the run goes no further. A look
  // that fails raises, naming the mark.
  bool Allows(FencedStep step);
  // Lets go of both, deleting their files where the place lets them go.
  // Empty when both went; else the texts, naming them, of the claims that
  // stay: they keep the others out until their leases have run out.
  std::string Release();

 private:
  Take TakeOnce(const std::string& systemFolder);

  const char* markName_;
  std::unique_ptr<OpenedFolder> folder_;  // the system folder, while the mark is held
  FileVariable mark_{FileKind::Untyped};
  SystemInUseLock system_;
};

// The removal's hold (Removing.Lck).
class SystemRemovalHold : public SystemWorkHold {
 public:
  SystemRemovalHold() : SystemWorkHold(kSystemRemovalFileName) {}
};

// Setup's hold of a system it installs over (Installing.Lck), from its
// in-use test to the end of the installation.
class SystemInstallationHold : public SystemWorkHold {
 public:
  SystemInstallationHold() : SystemWorkHold(kSystemInstallationFileName) {}
};

// Whether a removal holds the system in the folder. A probe that fails
// raises, naming the file.
bool SystemIsBeingRemoved(const std::string& systemFolder);

// What a program that starts meanwhile tells.
std::string SystemBeingRemovedText(const std::string& systemFolder);
std::string SystemBeingInstalledText(const std::string& systemFolder);

// What a program that starts tells before anything else, its look at its
// system's files included: the system is being removed, or setup installs
// over it (that run's mark held); empty when neither, or when nothing stands
// at the folder's name (the start-up checks tell of that). The marks are
// probed in the folder as opened; a look or probe that fails raises, naming
// the file.
std::string SystemWorkAtStartText(const std::string& systemFolder);

}  // namespace kv
