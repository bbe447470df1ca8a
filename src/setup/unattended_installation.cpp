#include "setup/unattended_installation.h"

#include <cstdio>
#include <utility>

#include "platform/group_access.h"
#include "platform/posix_io.h"
#include "setup/system_files_installation.h"
#include "setup/system_folder_permissions.h"
#include "setup/undrawn_gauges.h"
#include "shared/file_folder_ops.h"
#include "shared/file_variable.h"
#include "shared/installer_record.h"
#include "shared/kv_error.h"
#include "shared/retrying_file_ops.h"
#include "shared/scope_exit.h"
#include "shared/system_folder.h"
#include "shared/user_messages.h"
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

// The installation into the folder, which exists; raises when it did not
// give a whole system.
void InstallInto(const std::string& media, const std::string& folder) {
  // As the install command does for a folder it creates: the users' group
  // shares the system. Owner and group stay as they are.
  GrantGroupAccessToPath(folder);
  StatusLinesOnly gauges;
  TInstallationContext context;
  context.Gauges = &gauges;
  // Recorded once the system stands under its final name.
  context.RecordInstaller = false;
  MessagesToStandardError messages;
  InstallSystemFiles(context, 0, media, folder);
  if (messages.Shown() > 0 || !IsValidSystemFolder(folder))
    throw KvError("the media in " + media + " did not install a whole system.");
  // A place that gives every file 0666 takes the programs and lets nobody
  // start them: that is no system either.
  for (const TProgramMode& program : ProgramsWithoutTheirMode(folder)) {
    if (!CannotBeStarted(program)) continue;
    // Named below the system, which may lie beside its final name for now.
    throw KvError(program.Path.substr(folder.size() + 1) + " (mode " + ProgramModeText(program.Mode) +
                  ") cannot be started: the file system there gives the programs no permission to run.  "
                  "Install to a place that keeps the modes setup gives.");
  }
}

void TellNotInstalled(const std::string& folder, const char* why) {
  std::fprintf(stderr, "The system %s could not be installed: %s\n", folder.c_str(), why);
}

// The installer of the whole system in its folder; a failure to record it
// is told and leaves the system as it is.
void RecordInstallerOfWholeSystem(const std::string& folder) {
  try {
    RecordInstallerOfSystem(folder);
  } catch (const KvError& error) {
    std::fprintf(stderr, "%s\n", InstallerNotRecordedText(folder, error.Message()).c_str());
  }
}

// The mark by which a run knows a folder it installs into for its own: a
// lock file in it that the run holds while it works there.
constexpr char kNewSystemMarkName[] = "Quillet-New-System.Lck";

// What a run tells when another run holds the folder's mark.
std::string AnotherRunInstallsText(const std::string& folder) {
  return "another installation of the system into it is running, in " + folder +
         ".  Nothing of it was changed.";
}

// A folder made ready for the system (its owner, group and setgid bit set
// by whoever prepared the place) is installed into where it stands; a run
// that fails empties it again and gives it back its mode and ACLs. The run
// holds its mark in the folder from before its look at what the folder
// holds to its end, so a second run into the folder, on this computer or
// through another client of a share, stops at the mark and touches nothing
// of the first's.
int InstallIntoEmptyFolder(const std::string& media, const std::string& folder) {
  FileVariable mark(FileKind::Untyped);
  const auto letGo = [&mark] {
    if (!mark.IsOpen()) return;
    try {
      EraseHeldFileAndClose(mark);
    } catch (const KvError&) {
      CloseFileIgnoringErrors(mark);
    }
  };
  const ScopeExit atEnd(letGo);
  try {
    if (!TryLockFile(folder + "/" + kNewSystemMarkName, mark)) {
      TellNotInstalled(folder, AnotherRunInstallsText(folder).c_str());
      return 1;
    }
    for (const FolderEntry& entry : ListFolderEntries(folder)) {
      if (entry.name == kNewSystemMarkName) continue;
      TellNotInstalled(folder,
                       "the folder exists and is not empty.  A new system goes into a folder that does not "
                       "exist yet or into an empty one.");
      return 1;
    }
  } catch (const KvError& error) {
    TellNotInstalled(folder, error.what());
    return 1;
  }
  FolderAccess before;
  if (const int error = LookAtFolderAccess(folder, before); error != 0) {
    TellNotInstalled(folder,
                     ("its mode and access lists cannot be read: " + posix::ErrorText(error)).c_str());
    return 1;
  }
  try {
    InstallInto(media, folder);
  } catch (const KvError& error) {
    TellNotInstalled(folder, error.what());
    try {
      DeleteFolderContents(folder, kNewSystemMarkName);
    } catch (const KvError& left) {
      std::fprintf(stderr, "What it installed could not all be removed: %s\n", left.what());
    }
    if (const int error = PutBackFolderAccess(folder, before); error != 0)
      std::fprintf(stderr, "The folder %s could not be given back its mode and access lists: %s\n",
                   folder.c_str(), posix::ErrorText(error).c_str());
    return 1;
  }
  // The system is whole: the mark goes before the installer is recorded.
  letGo();
  RecordInstallerOfWholeSystem(folder);
  return 0;
}

// The folder a new system is built in beside its final name, and the mark
// by which a run knows it for one that a run of this program made: a lock
// file that the run holds while it works there. A folder of that name
// without the mark is somebody else's and is never touched; one with the
// mark that nobody holds is what a run broken off left, and is emptied and
// used again; one whose mark is held is another run's, at work.
class NewSystemStaging {
 public:
  explicit NewSystemStaging(std::string folder) : path_(std::move(folder) + ".partial") {}
  ~NewSystemStaging() {
    if (mark_.IsOpen()) CloseFileIgnoringErrors(mark_);
  }
  const std::string& Path() const { return path_; }

  // Makes the folder, or takes over a leftover of a run broken off; raises,
  // naming the folder, when it is neither free nor such a leftover.
  void Take() {
    if (FolderExists(path_).Absent()) {
      CreateDirectoryVerified(path_);
      made_ = true;
      if (!TryLockFile(MarkPath(), mark_)) {
        made_ = false;
        throw KvError(AnotherRunInstallsText(path_));
      }
      return;
    }
    if (FileExists(MarkPath()).Absent()) {
      throw KvError(
          "the folder " + path_ +
          " is in the way: the system is built there before it takes its name, and that folder does "
          "not carry the mark of an installation of the system.  Nothing was changed; move it away or "
          "install to another folder.");
    }
    if (!TryLockFile(MarkPath(), mark_)) throw KvError(AnotherRunInstallsText(path_));
    // Left by a run that was broken off: all in it was made by that run.
    made_ = true;
    DeleteFolderContents(path_, kNewSystemMarkName);
  }

  // The system is whole: the mark goes, by the run that holds it, and the
  // folder takes its name (a share refuses to rename a folder while a file
  // in it is open). A run broken off between the two leaves the whole system
  // without the mark, which the next run refuses, naming it, as it refuses
  // any folder it cannot prove its own.
  void Finish(const std::string& folder) {
    EraseHeldFileAndClose(mark_);
    RenameFileWithRetries(path_, folder, false);
    made_ = false;
  }

  // Removes what this run made; a folder it did not make stays as it was.
  void RemoveAfterFailure() {
    if (!made_) return;
    try {
      DeleteFolderContents(path_, kNewSystemMarkName);
      if (mark_.IsOpen()) EraseHeldFileAndClose(mark_);
      DeleteFolderTree(path_);
    } catch (const KvError& left) {
      // What stays holds the mark, or nothing of the user's: the next run
      // empties it and uses it again.
      std::fprintf(stderr, "What it installed could not all be removed: %s\n", left.what());
    }
  }

 private:
  std::string MarkPath() const { return path_ + "/" + kNewSystemMarkName; }

  std::string path_;
  FileVariable mark_{FileKind::Untyped};
  bool made_ = false;
};

}  // namespace

int InstallNewSystemUnattended(const std::string& media, const std::string& folder) {
  try {
    if (FolderExists(folder).Present()) return InstallIntoEmptyFolder(media, folder);
  } catch (const KvError& error) {
    TellNotInstalled(folder, error.what());
    return 1;
  }
  NewSystemStaging staging(folder);
  try {
    staging.Take();
    InstallInto(media, staging.Path());
    staging.Finish(folder);
  } catch (const KvError& error) {
    TellNotInstalled(folder, error.what());
    staging.RemoveAfterFailure();
    return 1;
  }
  RecordInstallerOfWholeSystem(folder);
  return 0;
}

}  // namespace kv
