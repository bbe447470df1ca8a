#include "files/drives.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "files/file_folder_ops.h"
#include "files/file_in_opened_folder.h"
#include "files/file_polling.h"
#include "files/file_variable.h"
#include "files/opened_folder.h"
#include "files/retry_policy.h"
#include "files/share_mode.h"
#include "platform/file_system_facts.h"
#include "platform/posix_io.h"
#include "shared/ansi_codec.h"
#include "shared/kv_error.h"
#include "shared/pending_messages.h"
#include "shared/scope_exit.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"

namespace kv {
namespace {

enum class StepState { NotPerformed, Success, Failure };

enum Step {
  kCreateSubfolder,
  kDeleteSubfolder,
  kCreateFileInSubfolder,
  kDeleteFileInSubfolder,
  kOpenExistingInSubfolder,
  kCreateFileAtTop,
  kDeleteFileAtTop,
  kOpenExistingAtTop,
  kStepCount
};

constexpr std::array<const char*, kStepCount> kStepLabels = {
    "     Create new subfolder: ",
    "     Delete subfolder: ",
    "     Create new file within subfolder: ",
    "     Delete file within subfolder: ",
    "     Open existing file within subfolder for Read/Write access: ",
    "     Create new file at top level of path: ",
    "     Delete file at top level of path: ",
    "     Open existing file at top level of path for Read/Write access: ",
};

using Steps = std::array<StepState, kStepCount>;

// Up to the write test's attempts, pausing after every failure but the last.
template <typename Attempt>
bool TryWithPauses(Attempt attempt) {
  const RetryPolicy policy = CurrentRetryPolicy();
  for (int i = 1; i <= policy.writeTestAttempts; ++i) {
    if (attempt()) return true;
    if (i < policy.writeTestAttempts) RetryPause(policy.writeTestPauseMs);
  }
  return false;
}

bool CloseWithAttempts(FileVariable& file) {
  return TryWithPauses([&file] {
    if (!file.IsOpen()) return false;  // a failed close that already let go of the file
    try {
      CloseFile(file);
      return true;
    } catch (const KvError&) {
      return false;
    }
  });
}

bool SameFile(const posix::FileStatus& a, const posix::FileStatus& b) {
  return a.device == b.device && a.inode == b.inode;
}

// The folder the test works in, opened once: every step reaches what it
// makes there through this descriptor and never through a path rebuilt from
// the folder's name, so that another member who renames a name away and
// puts a link at it (to a file or folder of this user's, or of root's)
// leads no step anywhere else.
struct TestedFolder {
  int fd = -1;
  std::string shown;
  std::string NameShown(const std::string& name) const { return shown + "/" + name; }
};

// Deletes the file the test made, at its name in the folder, only while
// that name still names it: a name that leads elsewhere now holds nothing of
// the test's to delete, and counts as gone.
bool DeleteWithAttempts(const TestedFolder& folder, const std::string& name, const posix::FileStatus& made) {
  const std::string shown = folder.NameShown(name);
  const auto goneFromItsName = [&] {
    const NameLook there = LookUpNameOnceAt(folder.fd, name, shown);
    return there.Absent() || !SameFile(there.Status(), made);
  };
  return TryWithPauses([&] {
    try {
      if (goneFromItsName()) return true;
      if (OtherOpensHoldFileAt(folder.fd, name, shown).Held()) return false;
      if (posix::UnlinkAt(folder.fd, name, false).Ok()) return true;
      // A look that fails too leaves the delete unconfirmed: not done.
      return goneFromItsName();
    } catch (const KvError&) {
      return false;
    }
  });
}

// Creates a new file in the folder, closes it and deletes it again. The
// file is made and opened in one call (a name nobody had, no link
// followed) and kept open until its close: it is never reopened by its name.
void CreateAndDeleteFile(const TestedFolder& folder, Steps& steps, Step createStep, Step deleteStep) {
  FileVariable file(FileKind::Untyped);
  std::string name;
  try {
    name = MakeUniquelyNamed(
        ".Tmp",
        [&](const std::string& candidate) {
          AssignFile(file, folder.NameShown(candidate));
          try {
            OpenFileWithSharingAt(file, folder.fd, candidate, AccessOfOpenMode(kOpenModeDefault),
                                  SharingOfOpenMode(kOpenModeDefault), true, 128);
            return 0;
          } catch (const KvError& e) {
            // A file the open made and could not hold went again with it.
            return e.ErrorCode() != 0 ? e.ErrorCode() : EIO;
          }
        },
        "The following file could not be opened with Rewrite: \r\n" + folder.NameShown("*.Tmp"));
  } catch (const KvError&) {
    steps[createStep] = StepState::Failure;
    return;
  }
  steps[createStep] = StepState::Success;
  posix::FileStatus made;
  const bool known = posix::StatusOfDescriptor(file.Handle(), made).Ok();
  if (!CloseWithAttempts(file)) return;
  // Without the file's identity nothing at its name can be shown to be it.
  steps[deleteStep] =
      known && DeleteWithAttempts(folder, name, made) ? StepState::Success : StepState::Failure;
}

bool EndsWithUpper(const std::string& upperName, const char* suffix) {
  const std::string s(suffix);
  return upperName.size() >= s.size() && upperName.compare(upperName.size() - s.size(), s.size(), s) == 0;
}

// Program files are never opened for writing: a running program cannot be
// opened so (and must not be), and shared libraries are programs too.
bool IsOpenCandidate(const TestedFolder& folder, const posix::DirectoryEntry& entry) {
  if (entry.type != posix::FileType::Regular || entry.name.empty() || entry.name[0] == '.') return false;
  const std::string upper = AsciiUpperCase(entry.name);
  if (EndsWithUpper(upper, ".DLL") || EndsWithUpper(upper, ".EXE") || EndsWithUpper(upper, ".PIF"))
    return false;
  for (std::size_t at = upper.find(".SO"); at != std::string::npos; at = upper.find(".SO", at + 1)) {
    const std::size_t after = at + 3;
    if (after == upper.size() || upper[after] == '.') return false;
  }
  const NameLook look = LookUpNameAt(folder.fd, entry.name, folder.NameShown(entry.name));
  return look.Status().type == posix::FileType::Regular && (look.Status().mode & 0111) == 0;
}

void OpenAnExistingFile(const TestedFolder& folder, Steps& steps, Step step) {
  std::vector<posix::DirectoryEntry> entries;
  if (!posix::ListDirectoryOfDescriptor(folder.fd, entries).Ok()) return;
  for (const auto& entry : entries) {
    try {
      // A file that cannot be looked at fails the step like one that cannot be opened.
      if (!IsOpenCandidate(folder, entry)) continue;
      FileVariable file(FileKind::Untyped);
      AssignFile(file, folder.NameShown(entry.name));
      // In the folder as opened, and a link put at the name since the look
      // is refused, never followed.
      OpenFileWithSharingAt(file, folder.fd, entry.name, AccessOfOpenMode(kOpenModeDefault),
                            SharingOfOpenMode(kOpenModeDefault), false, 128);
      CloseWithAttempts(file);
      steps[step] = StepState::Success;
      return;
    } catch (const KvError&) {
      steps[step] = StepState::Failure;
    }
  }
}

// Makes a subfolder of a name nobody had and opens the folder made: its name.
// subfolder is opened only when what stands at the name is a folder of this
// user's with nothing in it, so that a member who renamed it away at once
// and put a link, or a folder of their choosing, at its name gets no step
// done in that. made: its identity, for its removal.
std::string MakeSubfolder(const TestedFolder& folder, TestedFolder& subfolder, posix::FileStatus& made) {
  std::string name;
  try {
    name = MakeUniquelyNamed(
        "", [&](const std::string& candidate) { return posix::MakeDirectoryAt(folder.fd, candidate).error; },
        "Could not create the following directory: \r\n" + folder.shown);
  } catch (const KvError&) {
    return {};
  }
  const posix::Result opened =
      posix::OpenAt(folder.fd, name, posix::kOpenRead | posix::kOpenDirectory | posix::kOpenNoFollow);
  if (!opened.Ok()) return name;
  const int fd = static_cast<int>(opened.value);
  if (!IsFolderAsJustMade(fd) || !posix::StatusOfDescriptor(fd, made).Ok()) {
    posix::Close(fd);
    return name;
  }
  subfolder = TestedFolder{fd, folder.NameShown(name)};
  return name;
}

// Removes the subfolder the test made, by its name in the folder, only while
// that name still names it; a name that leads elsewhere now counts as gone.
bool RemoveSubfolder(const TestedFolder& folder, const std::string& name, const posix::FileStatus& made) {
  const std::string shown = folder.NameShown(name);
  return TryWithPauses([&] {
    try {
      if (const NameLook there = LookUpNameOnceAt(folder.fd, name, shown);
          there.Absent() || !SameFile(there.Status(), made))
        return true;
      const posix::Result r = posix::UnlinkAt(folder.fd, name, true);
      return r.Ok() || r.error == ENOENT;
    } catch (const KvError&) {
      return false;
    }
  });
}

std::string WriteTestMessage(const std::string& folder, const Steps& steps) {
  std::string text =
      "A test-write to the following folder failed:" + LineBreak + folder + DoubleLineBreak +
      "Hardware failure is a remote possibility, but the problem is most likely that you do not "
      "full access rights to that location." +
      DoubleLineBreak + "Here is a summary of the test results:" + LineBreak;
  for (int i = 0; i < kStepCount; ++i) {
    if (steps[i] == StepState::NotPerformed) continue;
    text += kStepLabels[i];
    text += steps[i] == StepState::Success ? "Success." : "Failure.";
    text += LineBreak;
  }
  text +=
      LineBreak +
      "Kelvatro's built-in User's Guide is available in the program's Help Menu once the system is installed "
      "or at its Setup screen before installation.  Full coverage of network permissions issues is presented "
      "in Section 3-7 of that book.  Please refer to Section 3-7, and contact your network administrator for "
      "assistance.";
  return text;
}

std::uint32_t Fnv1a32(const std::string& bytes) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 16777619u;
  }
  return hash;
}

bool FoldedFileSystemIdentifier(const std::string& path, std::uint32_t& serial) {
  std::uint64_t id = 0;
  if (!FileSystemIdentifier(path, id)) return false;
  serial = static_cast<std::uint32_t>(id ^ (id >> 32));
  return true;
}

}  // namespace

bool DriveIsRemote(const std::string& path) { return PathIsOnNetworkFileSystem(path); }

bool TestFolderWriteAccess(const std::string& folder, bool testTopLevel, bool showMessage) {
  std::string shown = folder;
  if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  const std::string work = shown.empty() ? "." : shown;
  Steps steps;
  steps.fill(StepState::NotPerformed);

  // The folder itself is the caller's to name, link or not; what lies in it
  // may be any member's.
  TestedFolder tested{-1, shown};
  if (const posix::Result opened = posix::Open(work, posix::kOpenPathOnly | posix::kOpenDirectory);
      opened.Ok())
    tested.fd = static_cast<int>(opened.value);
  const ScopeExit closeTested([&tested] {
    if (tested.fd >= 0) posix::Close(tested.fd);
  });

  TestedFolder subfolder{-1, {}};
  const ScopeExit closeSubfolder([&subfolder] {
    if (subfolder.fd >= 0) posix::Close(subfolder.fd);
  });
  std::string subfolderName;
  posix::FileStatus subfolderMade;
  if (tested.fd >= 0) subfolderName = MakeSubfolder(tested, subfolder, subfolderMade);
  steps[kCreateSubfolder] = subfolder.fd >= 0 ? StepState::Success : StepState::Failure;
  if (subfolder.fd >= 0) {
    CreateAndDeleteFile(subfolder, steps, kCreateFileInSubfolder, kDeleteFileInSubfolder);
    ProcessPendingMessages();
    if (steps[kCreateFileInSubfolder] == StepState::Success)
      OpenAnExistingFile(subfolder, steps, kOpenExistingInSubfolder);
    steps[kDeleteSubfolder] =
        RemoveSubfolder(tested, subfolderName, subfolderMade) ? StepState::Success : StepState::Failure;
  }
  if (testTopLevel) {
    if (tested.fd >= 0)
      CreateAndDeleteFile(tested, steps, kCreateFileAtTop, kDeleteFileAtTop);
    else
      steps[kCreateFileAtTop] = StepState::Failure;
    ProcessPendingMessages();
    if (tested.fd >= 0) OpenAnExistingFile(tested, steps, kOpenExistingAtTop);
  }

  bool passed = true;
  for (StepState s : steps)
    if (s == StepState::Failure) passed = false;
  if (!passed && showMessage) {
    BeepOnce();
    ShowErrorMessage(WriteTestMessage(shown, steps));
  }
  return passed;
}

bool PathIsLocalAndWritable(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  if (DriveIsRemote(path)) return false;
  return TestFolderWriteAccess(path, true, false);
}

std::string VolumeSerialOfDrive(const std::string& path, bool asHex) {
  std::uint32_t serial = 0;
  bool known = false;
  if (path == "/") {
    const std::string identity = MachineIdentity();
    if (!identity.empty()) {
      serial = Fnv1a32("Kelvatro volume serial:" + identity);
      known = true;
    }
  }
  if (!known) FoldedFileSystemIdentifier(path, serial);
  char text[16];
  std::snprintf(text, sizeof text, asHex ? "%08X" : "%u", static_cast<unsigned>(serial));
  return text;
}

}  // namespace kv
