/*
 * Finds out whether a folder can be written by really creating, opening and deleting things in it,
 * and derives a serial number text for a path. TestFolderWriteAccess runs the stages, first in a
 * new subfolder and then, if asked, in the folder itself, and the helpers record each outcome in a
 * shared Steps array. A recorded failure fails the test, and the same array supplies the summary
 * shown to the user. Failures raised as KvError by the file layer are turned into step results
 * along the way. The serial number comes from a hash of the machine identity for "/" and otherwise
 * from the file system's identifier.
 */
#include "shared/drives.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "platform/file_system_facts.h"
#include "platform/posix_io.h"
#include "shared/ansi_codec.h"
#include "shared/file_folder_ops.h"
#include "shared/file_variable.h"
#include "shared/kv_error.h"
#include "shared/pending_messages.h"
#include "shared/retry_policy.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"

namespace kv {
namespace {

// NotPerformed is kept apart from Failure: a step that was never reached neither fails the test
// nor appears in the summary.
enum class StepState { NotPerformed, Success, Failure };

// The values index both Steps and kStepLabels, so a new step needs its label at the same position,
// and kStepCount must stay last.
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
  // The policy is read once per call, so the limit and the pause stay the same through the loop.
  // With 3 attempts there are at most 2 pauses.
  const RetryPolicy policy = CurrentRetryPolicy();
  for (int i = 1; i <= policy.writeTestAttempts; ++i) {
    if (attempt()) return true;
    if (i < policy.writeTestAttempts) RetryPause(policy.writeTestPauseMs);
  }
  return false;
}

// A close that raises may still have let go of the file. There is then nothing left to close, and
// the remaining attempts report failure instead of a success that was not seen.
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

bool DeleteWithAttempts(const std::string& name) {
  return TryWithPauses([&name] {
    try {
      FileVariable file(FileKind::Untyped);
      AssignFile(file, name);
      Erase(file);
      return true;
    } catch (const KvError&) {
      // A look that fails too leaves the delete unconfirmed: not done.
      try {
        // The delete is judged by its outcome: when Erase raises but the name is gone, the file
        // counts as deleted.
        return FileExists(name).Absent();
      } catch (const KvError&) {
        return false;
      }
    }
  });
}

// Creates a new file in the folder, closes it and deletes it again.
void CreateAndDeleteFile(const std::string& folder, Steps& steps, Step createStep, Step deleteStep) {
  // Declared outside the try block so that the handler can still remove the reserved file.
  std::string name;
  try {
    name = UniqueFilePath(folder, ".Tmp");
    FileVariable file(FileKind::Untyped);
    AssignFile(file, name);
    {
      // The inner block limits the open mode to the Rewrite call; closing and deleting run after
      // it has ended.
      ScopedOpenMode mode(kOpenModeDefault);
      Rewrite(file, 128);
    }
    steps[createStep] = StepState::Success;
    if (CloseWithAttempts(file))
      steps[deleteStep] = DeleteWithAttempts(name) ? StepState::Success : StepState::Failure;
  } catch (const KvError&) {
    // The create step tells which half raised. Once it is marked a success, an error can only
    // belong to the close or delete that follows.
    if (steps[createStep] == StepState::Success) {
      steps[deleteStep] = StepState::Failure;
    } else {
      steps[createStep] = StepState::Failure;
      // The name was reserved as an empty file before the open failed; it is
      // not the test's to leave behind.
      if (!name.empty()) posix::Unlink(name);
    }
  }
}

bool EndsWithUpper(const std::string& upperName, const char* suffix) {
  const std::string s(suffix);
  // The length check must come first, since the unsigned subtraction would wrap for a name shorter
  // than the suffix.
  return upperName.size() >= s.size() && upperName.compare(upperName.size() - s.size(), s.size(), s) == 0;
}

// Program files are never opened for writing: a running program cannot be
// opened so (and must not be), and shared libraries are programs too.
bool IsOpenCandidate(const std::string& folder, const posix::DirectoryEntry& entry) {
  if (entry.type != posix::FileType::Regular || entry.name.empty() || entry.name[0] == '.') return false;
  const std::string upper = AsciiUpperCase(entry.name);
  if (EndsWithUpper(upper, ".DLL") || EndsWithUpper(upper, ".EXE") || EndsWithUpper(upper, ".PIF"))
    return false;
  // Matches ".so" at the end or before another dot, so "libx.so.6" is refused and "notes.sorted"
  // is not. The search goes on after a mismatch because a later part can still match, as in
  // "a.sorted.so".
  for (std::size_t at = upper.find(".SO"); at != std::string::npos; at = upper.find(".SO", at + 1)) {
    const std::size_t after = at + 3;
    if (after == upper.size() || upper[after] == '.') return false;
  }
  // Looks at the entry itself without following a link, and refuses a file with any of its three
  // execute bits set. A look that raises is left to the caller, which marks the step failed.
  const NameLook look = LookUpName(folder + "/" + entry.name, false);
  return look.Status().type == posix::FileType::Regular && (look.Status().mode & 0111) == 0;
}

void OpenAnExistingFile(const std::string& folder, Steps& steps, Step step) {
  std::vector<posix::DirectoryEntry> entries;
  // A folder that cannot be listed, or that holds no candidate, leaves the step as NotPerformed.
  if (!posix::ListDirectory(folder, entries).Ok()) return;
  for (const auto& entry : entries) {
    try {
      // A file that cannot be looked at fails the step like one that cannot be opened.
      if (!IsOpenCandidate(folder, entry)) continue;
      FileVariable file(FileKind::Untyped);
      AssignFile(file, folder + "/" + entry.name);
      {
        ScopedOpenMode mode(kOpenModeDefault);
        Reset(file, 128);
      }
      // The result of the close is not used, because the step measures whether the file could be
      // opened.
      CloseWithAttempts(file);
      // One file that opens is enough and overrides failures of earlier entries. The step stays
      // failed only when no later candidate opens.
      steps[step] = StepState::Success;
      return;
    } catch (const KvError&) {
      steps[step] = StepState::Failure;
    }
  }
}

std::string WriteTestMessage(const std::string& folder, const Steps& steps) {
  std::string text =
      "A test-write to the following folder failed:" + LineBreak + folder + DoubleLineBreak +
      "Hardware failure is a remote possibility, but the problem is most likely that you do not "
      "full access rights to that location." +
      DoubleLineBreak + "Here is a summary of the test results:" + LineBreak;
  for (int i = 0; i < kStepCount; ++i) {
    // Leaves out the steps that were not reached, so the user sees only what was tried.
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

// The 32-bit FNV-1a hash: XOR first, then multiply, with the product wrapping modulo 2^32. Any
// change to the order or constants changes the serial number derived for "/".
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
  // XORs the upper half into the lower so that both count: 0x0000000100000002 becomes 0x00000003.
  // On failure serial is not touched.
  serial = static_cast<std::uint32_t>(id ^ (id >> 32));
  return true;
}

}  // namespace

bool DriveIsRemote(const std::string& path) { return PathIsOnNetworkFileSystem(path); }

bool TestFolderWriteAccess(const std::string& folder, bool testTopLevel, bool showMessage) {
  std::string shown = folder;
  // Drops one trailing slash but keeps "/" whole. An empty folder is tested as ".", while the
  // message still shows the text as given.
  if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  const std::string work = shown.empty() ? "." : shown;
  Steps steps;
  steps.fill(StepState::NotPerformed);

  std::string subfolder;
  try {
    subfolder = UniqueSubfolderPath(work);
    steps[kCreateSubfolder] = StepState::Success;
  } catch (const KvError&) {
    steps[kCreateSubfolder] = StepState::Failure;
  }
  // Without the subfolder its stages are skipped, but the top-level stages below still run.
  if (steps[kCreateSubfolder] == StepState::Success) {
    CreateAndDeleteFile(subfolder, steps, kCreateFileInSubfolder, kDeleteFileInSubfolder);
    ProcessPendingMessages();
    // The new subfolder is normally empty again by now, and the open step then stays NotPerformed.
    if (steps[kCreateFileInSubfolder] == StepState::Success)
      OpenAnExistingFile(subfolder, steps, kOpenExistingInSubfolder);
    const bool removed = TryWithPauses([&subfolder] {
      const posix::Result r = posix::RemoveDirectory(subfolder);
      // A subfolder that is already gone counts as removed. One that still holds a file cannot be
      // removed, so a leftover test file fails this step as well.
      return r.Ok() || r.error == ENOENT;
    });
    steps[kDeleteSubfolder] = removed ? StepState::Success : StepState::Failure;
  }
  if (testTopLevel) {
    CreateAndDeleteFile(work, steps, kCreateFileAtTop, kDeleteFileAtTop);
    ProcessPendingMessages();
    OpenAnExistingFile(work, steps, kOpenExistingAtTop);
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
  // Asked before the write test, so that nothing is created on a network file system.
  if (DriveIsRemote(path)) return false;
  return TestFolderWriteAccess(path, true, false);
}

std::string VolumeSerialOfDrive(const std::string& path, bool asHex) {
  std::uint32_t serial = 0;
  bool known = false;
  if (path == "/") {
    const std::string identity = MachineIdentity();
    if (!identity.empty()) {
      // The fixed prefix is part of the hashed bytes, so changing its wording would change the
      // serial number.
      serial = Fnv1a32("Kelvatro volume serial:" + identity);
      known = true;
    }
  }
  // When no identifier can be had either, serial keeps its 0 and the text is "00000000" or "0".
  if (!known) FoldedFileSystemIdentifier(path, serial);
  // Room enough for both forms: a 32-bit value takes at most 8 hex or 10 decimal digits plus the
  // closing null.
  char text[16];
  std::snprintf(text, sizeof text, asHex ? "%08X" : "%u", static_cast<unsigned>(serial));
  return text;
}

}  // namespace kv
