#pragma once
// The removal's hold on a system, from its last look at whether the system
// is in use to its end. The removal takes a mark of its own, the lock file
// Removing.Lck at the system folder's root (through the one hold,
// lock_file_hold.h, which reaches the other computers of a share), and then
// the system's exclusive hold (system_in_use.h), and keeps both while it
// deletes: no program on any computer runs the system then, and one that
// starts finds its own hold refused and the mark held, and is told that the
// system is being removed. The files of both holds go last, as they are let
// go. A removal that was killed leaves its mark closed: the next probe finds
// it free and deletes it.
#include <string>

#include "shared/file_variable.h"
#include "shared/lock_file_hold.h"
#include "shared/system_in_use.h"

namespace kv {

inline constexpr const char* kSystemRemovalFileName = "Removing.Lck";

class SystemRemovalHold {
 public:
  enum class Take { Held, InUse };

  SystemRemovalHold() = default;
  ~SystemRemovalHold() { Release(); }
  SystemRemovalHold(const SystemRemovalHold&) = delete;
  SystemRemovalHold& operator=(const SystemRemovalHold&) = delete;

  // The mark first, then the system's exclusive hold: InUse, with nothing
  // held, while a program or another setup or removal holds the system.
  // Any other failure is tried again while it may pass (the file layer's
  // rule), then raises, naming the file, with nothing held.
  Take TakeFor(const std::string& systemFolder);
  bool Held() const { return mark_.IsOpen(); }
  // Lets go of both, deleting their files where the place lets them go.
  void Release();

 private:
  Take TakeOnce(const std::string& systemFolder);

  FileVariable mark_{FileKind::Untyped};
  SystemInUseLock system_;
};

// Whether a removal holds the system in the folder. A probe that fails
// raises, naming the file.
bool SystemIsBeingRemoved(const std::string& systemFolder);

// What a program that starts meanwhile tells.
std::string SystemBeingRemovedText(const std::string& systemFolder);

}  // namespace kv
