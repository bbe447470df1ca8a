#include "setup/unattended_installation.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "files/file_folder_ops.h"
#include "files/file_in_opened_folder.h"
#include "files/file_variable.h"
#include "files/opened_folder.h"
#include "files/retrying_file_ops.h"
#include "files/system_folder.h"
#include "hold/lock_file_hold.h"
#include "platform/group_access.h"
#include "platform/posix_io.h"
#include "setup/new_system_staging.h"
#include "setup/program_modes_read_back.h"
#include "setup/system_files_installation.h"
#include "setup/system_folder_permissions.h"
#include "setup/undrawn_gauges.h"
#include "shared/kv_error.h"
#include "shared/scope_exit.h"
#include "shared/user_messages.h"
#include "start/installer_record.h"
#include "store/lock_file_try.h"

namespace kv {
namespace {

// The status lines on standard output; the gauges are not drawn.
class StatusLinesOnly final : public UndrawnGauges {
 public:
  void Status(const std::string& text) override { std::printf("%s\n", text.c_str()); }
};

// The installation's messages on standard error, each answered with its
// default button; any of them means the system is not what a shop gets.
class MessagesToStandardError final : public UserMessages {
 public:
  MessagesToStandardError() : previous_(&Messages()) { SetUserMessages(this); }
  ~MessagesToStandardError() override { SetUserMessages(previous_); }
  MessageButton Show(const MessageRequest& request) override {
    std::fprintf(stderr, "%s\n", request.text.c_str());
    ++shown_;
    return request.defaultButton;
  }
  void Beep() override {}
  int Shown() const { return shown_; }

 private:
  UserMessages* previous_;
  int shown_ = 0;
};

// The installation into the folder as the run opened it, wherever its name
// leads meanwhile; raises when it did not give a whole system. Its errors
// name the folder by its path.
void InstallInto(const std::string& media, const OpenedFolder& folder) {
  const std::string through = folder.PathThroughIt();
  try {
    // As the install command does for a folder it creates: the users' group
    // shares the system. Owner and group stay as they are.
    // "/." ends the path in the folder itself, not in the link to it.
    GrantGroupAccessToPath(through + "/.");
    StatusLinesOnly gauges;
    TInstallationContext context;
    context.Gauges = &gauges;
    // Recorded by the run itself (InstallerOfNewSystem), in the folder the
    // system is built in before it takes its name.
    context.RecordInstaller = false;
    MessagesToStandardError messages;
    InstallSystemFiles(context, 0, media, through);
    if (messages.Shown() > 0 || !IsValidSystemFolder(through))
      throw KvError("the media in " + media + " did not install a whole system.");
    // A place that gives every file 0666 takes the programs and lets nobody
    // start them: that is no system either.
    for (const TProgramMode& program : ProgramsWithoutTheirMode(through)) {
      if (!CannotBeStarted(program)) continue;
      // Named below the system, which may lie beside its final name for now.
      throw KvError(program.Path.substr(through.size() + 1) + " (mode " + ProgramModeText(program.Mode) +
                    ") cannot be started: the file system there gives the programs no permission to run.  "
                    "Install to a place that keeps the modes setup gives.");
    }
  } catch (KvError& error) {
    error.SetMessage(folder.NamedByPath(error.Message()));
    throw;
  }
}

// What the setup window says at its end of the programs' modes, where the
// place did not keep them or its client makes them up (a share).
void TellProgramModes(const std::string& folder) {
  if (const std::string text = ReadBackProgramModes(folder).Text; !text.empty())
    std::fprintf(stderr, "%s\n", text.c_str());
}

void TellNotInstalled(const std::string& folder, const char* why) {
  std::fprintf(stderr, "The system %s could not be installed: %s\n", folder.c_str(), why);
}

// The installer of the new system. Its key is kept before anything is
// built, so that a run broken off at any later step leaves a key naming the
// folder, which the next run takes up again (start/installer_record.h); the
// record is written into the folder the system is built in, before it takes
// its name, so that the system never stands under its name without it.
// Only a later removal needs the record: where it cannot be kept, the
// system is installed all the same, and the run says why at its end.
class InstallerOfNewSystem {
 public:
  explicit InstallerOfNewSystem(std::string folder) : folder_(std::move(folder)) {
    try {
      key_ = KeepInstallerKeyFor(folder_);
    } catch (const KvError& error) {
      why_ = error.Message();
    }
  }

  void Record(const std::string& folderNow) {
    if (key_.Key.empty()) return;
    try {
      WriteInstallerRecord(folderNow, key_.Key);
    } catch (const KvError& error) {
      why_ = error.Message();
      DeleteFileIfPresent(folderNow + "/" + kInstallerRecordFileName, false);
      Forget();
    }
  }

  // After a run that failed: a key it made names no system.
  void Forget() {
    if (key_.Made) ForgetInstallerKey(key_.Key);
    key_ = {};
  }

  void TellWhenNotRecorded() const {
    if (!why_.empty()) std::fprintf(stderr, "%s\n", InstallerNotRecordedText(folder_, why_).c_str());
  }

 private:
  std::string folder_;
  TInstallerKey key_;
  std::string why_;
};

// A whole system without a record in the folder, for which this user holds a
// key: what a run broken off after it installed, before it wrote its
// record, left. The run that finds it writes the record and says so: the
// user asked for a new system there and has it; building it again would
// delete a system that may be in use already. The exit code of the run
// when the folder holds such a system, none when it does not.
std::optional<int> RecordSystemLeftByABrokenRun(const std::string& folder, const OpenedFolder& opened) {
  std::vector<std::string> keys;
  const std::string through = opened.PathThroughIt();
  try {
    if (!IsValidSystemFolder(through) || ReadInstallerRecord(through)) return std::nullopt;
    keys = HeldInstallerKeyFilesNaming(folder);
    if (keys.empty()) return std::nullopt;
    WriteInstallerRecord(through, keys.front().substr(keys.front().rfind('/') + 1));
  } catch (const KvError& error) {
    if (keys.empty()) return std::nullopt;
    // Whole all the same, as after a run whose record could not be kept.
    std::fprintf(stderr, "%s\n", InstallerNotRecordedText(folder, error.Message()).c_str());
    return 0;
  }
  std::printf(
      "The system %s was installed by an earlier run that was broken off before it recorded its "
      "installer: you are recorded as its installer now.\n",
      folder.c_str());
  return 0;
}

// A folder made ready for the system (its owner, group and setgid bit set
// by whoever prepared the place) is installed into where it stands; a run
// that fails empties it again and gives it back its mode and ACLs. The run
// holds its mark in the folder from before its look at what the folder
// holds to its end, so a second run into the folder, on this computer or
// through another client of a share, stops at the mark and touches nothing
// of the first's.
int InstallIntoEmptyFolder(const std::string& media, const std::string& folder) {
  // Opened once: every step reaches the folder through this, and a member
  // who renames it away and puts a link or a folder of theirs at its name
  // leads none of them, the clean-up neither, anywhere else.
  const OpenedFolder opened(folder);
  if (!opened.Opened()) {
    TellNotInstalled(folder, opened.OpenFailedForMove()
                                 ? "it is a link or no folder any more, which setup does not follow."
                                 : ("it cannot be opened: " + posix::ErrorText(opened.OpenError())).c_str());
    return 1;
  }
  const std::string through = opened.PathThroughIt();
  const std::string markShown = folder + "/" + kNewSystemMarkName;
  FileVariable mark(FileKind::Untyped);
  // Let go of however the run ended; a mark left is told in the log.
  const auto letGo = [&] {
    if (!mark.IsOpen()) return;
    try {
      ReleaseNewSystemMarkToLog(opened.Descriptor(), mark);
    } catch (const KvError&) {
      CloseFileIgnoringErrors(mark);
    }
  };
  const ScopeExit atEnd(letGo);
  try {
    if (!TryLockFileAt(opened.Descriptor(), kNewSystemMarkName, markShown, mark)) {
      TellNotInstalled(folder, AnotherRunInstallsText(folder).c_str());
      return 1;
    }
    const std::vector<FolderEntry> entries = ListFolderEntriesAt(opened.Descriptor(), folder);
    if (std::any_of(entries.begin(), entries.end(),
                    [](const FolderEntry& entry) { return entry.name != kNewSystemMarkName; })) {
      if (const std::optional<int> recorded = RecordSystemLeftByABrokenRun(folder, opened)) return *recorded;
      TellNotInstalled(folder,
                       "the folder exists and is not empty.  A new system goes into a folder that does not "
                       "exist yet or into an empty one.");
      return 1;
    }
  } catch (const KvError& error) {
    TellNotInstalled(folder, opened.NamedByPath(error.what()).c_str());
    return 1;
  }
  FolderAccess before;
  if (const int error = LookAtFolderAccess(through + "/.", before); error != 0) {
    TellNotInstalled(folder,
                     ("its mode and access lists cannot be read: " + posix::ErrorText(error)).c_str());
    return 1;
  }
  InstallerOfNewSystem installer(folder);
  try {
    InstallInto(media, opened);
  } catch (const KvError& error) {
    installer.Forget();
    TellNotInstalled(folder, error.what());
    if (opened.WhereItIs() != OpenedFolder::Place::AtItsName) {
      std::fprintf(stderr, "%s\n", FolderLeftItsNameText(folder, opened.CurrentPath(), false).c_str());
      return 1;
    }
    try {
      DeleteFolderContentsAt(opened.Descriptor(), folder, kNewSystemMarkName);
    } catch (const KvError& left) {
      std::fprintf(stderr, "What it installed could not all be removed: %s\n",
                   opened.NamedByPath(left.what()).c_str());
    }
    letGo();
    // Given back its mode wherever it lies: it is the folder this run was given.
    if (const int error = PutBackFolderAccess(through + "/.", before); error != 0)
      std::fprintf(stderr, "The folder %s could not be given back its mode and access lists: %s\n",
                   folder.c_str(), posix::ErrorText(error).c_str());
    if (opened.WhereItIs() != OpenedFolder::Place::AtItsName)
      std::fprintf(stderr, "%s\n", FolderLeftItsNameText(folder, opened.CurrentPath(), true).c_str());
    return 1;
  }
  // The system is whole: the mark goes before the installer is recorded.
  letGo();
  installer.Record(through);
  if (opened.WhereItIs() != OpenedFolder::Place::AtItsName) {
    installer.Forget();
    TellNotInstalled(folder,
                     ("the folder was moved away or replaced while setup installed into it: another user "
                      "has moved it away or put something else at its name.  Setup wrote nothing outside "
                      "the folder it had opened, which now lies at " +
                      opened.CurrentPath() + " with the system setup installed into it.")
                         .c_str());
    return 1;
  }
  installer.TellWhenNotRecorded();
  TellProgramModes(folder);
  return 0;
}

}  // namespace

int InstallNewSystemUnattended(const std::string& media, const std::string& named) {
  if (named.empty()) {
    std::fprintf(stderr,
                 "No folder was named for the new system: %s FOLDER installs it into FOLDER.  Nothing was "
                 "made.\n",
                 kNewSystemOption);
    return 1;
  }
  std::string folder;
  try {
    // The key names the folder as every later run finds it: absolute.
    folder = InstallerKeyName(named);
    if (FolderExists(folder).Present()) return InstallIntoEmptyFolder(media, folder);
  } catch (const KvError& error) {
    TellNotInstalled(folder.empty() ? named : folder, error.what());
    return 1;
  }
  NewSystemStaging staging(folder);
  std::optional<InstallerOfNewSystem> installer;
  try {
    staging.Take();
    installer.emplace(folder);
    InstallInto(media, staging.Folder());
    installer->Record(staging.Folder().PathThroughIt());
    staging.Finish();
  } catch (const KvError& error) {
    if (installer) installer->Forget();
    TellNotInstalled(folder, error.what());
    staging.RemoveAfterFailure();
    return 1;
  }
  installer->TellWhenNotRecorded();
  TellProgramModes(folder);
  return 0;
}

}  // namespace kv
