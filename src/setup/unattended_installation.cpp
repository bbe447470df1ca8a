#include "setup/unattended_installation.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/group_access.h"
#include "platform/posix_io.h"
#include "setup/program_modes_read_back.h"
#include "setup/system_files_installation.h"
#include "setup/system_folder_permissions.h"
#include "setup/undrawn_gauges.h"
#include "shared/file_folder_ops.h"
#include "shared/file_variable.h"
#include "shared/installer_record.h"
#include "shared/kv_error.h"
#include "shared/lock_file_hold.h"
#include "shared/opened_folder.h"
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
  // Recorded by the run itself (InstallerOfNewSystem), in the folder the
  // system is built in before it takes its name.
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
// folder, which the next run takes up again (shared/installer_record.h); the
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
std::optional<int> RecordSystemLeftByABrokenRun(const std::string& folder) {
  std::vector<std::string> keys;
  try {
    if (!IsValidSystemFolder(folder) || ReadInstallerRecord(folder)) return std::nullopt;
    keys = HeldInstallerKeyFilesNaming(folder);
    if (keys.empty()) return std::nullopt;
    WriteInstallerRecord(folder, keys.front().substr(keys.front().rfind('/') + 1));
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

// The mark by which a run knows a folder it installs into for its own: a
// lock file in it that the run holds while it works there.
constexpr char kNewSystemMarkName[] = "Quillet-New-System.Lck";

// The folder opened once, never through a link, for the mark to be taken,
// looked at and let go of in it: a link another member puts at the mark's
// name, or at the folder's, leads it nowhere. Raises naming the folder when
// it cannot be opened.
std::unique_ptr<OpenedFolder> OpenFolderOfMark(const std::string& folder) {
  auto opened = std::make_unique<OpenedFolder>(folder);
  if (!opened->Opened())
    throw KvInOutError(
        "The folder " + folder + " could not be opened. " + posix::ErrorText(opened->OpenError()),
        opened->OpenError());
  return opened;
}

// Takes the mark in the folder as opened; false while another run holds it.
bool TakeMarkIn(const OpenedFolder& folder, FileVariable& mark) {
  return TryLockFileAt(folder.Descriptor(), kNewSystemMarkName, folder.Path() + "/" + kNewSystemMarkName,
                       mark);
}

// Lets go of the mark taken by TakeMarkIn, its file deleted while still ours.
void LetGoOfMarkIn(const OpenedFolder& folder, FileVariable& mark) {
  if (mark.IsOpen()) ReleaseLockFileAt(folder.Descriptor(), kNewSystemMarkName, mark);
}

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
  std::unique_ptr<OpenedFolder> opened;
  const auto letGo = [&mark, &opened] {
    if (!mark.IsOpen()) return;
    try {
      LetGoOfMarkIn(*opened, mark);
    } catch (const KvError&) {
      CloseFileIgnoringErrors(mark);
    }
  };
  const ScopeExit atEnd(letGo);
  try {
    opened = OpenFolderOfMark(folder);
    if (!TakeMarkIn(*opened, mark)) {
      TellNotInstalled(folder, AnotherRunInstallsText(folder).c_str());
      return 1;
    }
    const std::vector<FolderEntry> entries = ListFolderEntries(folder);
    if (std::any_of(entries.begin(), entries.end(),
                    [](const FolderEntry& entry) { return entry.name != kNewSystemMarkName; })) {
      if (const std::optional<int> recorded = RecordSystemLeftByABrokenRun(folder)) return *recorded;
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
  InstallerOfNewSystem installer(folder);
  try {
    InstallInto(media, folder);
  } catch (const KvError& error) {
    installer.Forget();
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
  installer.Record(folder);
  installer.TellWhenNotRecorded();
  TellProgramModes(folder);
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
  void Take(const std::string& folder) {
    if (FolderExists(path_).Absent()) {
      CreateDirectoryVerified(path_);
      made_ = true;
      folder_ = OpenFolderOfMark(path_);
      if (!TakeMarkIn(*folder_, mark_)) {
        made_ = false;
        throw KvError(AnotherRunInstallsText(path_));
      }
      return;
    }
    if (FileExists(MarkPath()).Absent()) throw KvError(InTheWayText(folder));
    folder_ = OpenFolderOfMark(path_);
    if (!TakeMarkIn(*folder_, mark_)) throw KvError(AnotherRunInstallsText(path_));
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
    LetGoOfMarkIn(*folder_, mark_);
    // Nor while the folder itself is open.
    folder_.reset();
    RenameFileWithRetries(path_, folder, false);
    made_ = false;
  }

  // Removes what this run made; a folder it did not make stays as it was.
  void RemoveAfterFailure() {
    if (!made_) return;
    try {
      DeleteFolderContents(path_, kNewSystemMarkName);
      if (mark_.IsOpen()) LetGoOfMarkIn(*folder_, mark_);
      folder_.reset();
      DeleteFolderTree(path_);
    } catch (const KvError& left) {
      // What stays holds the mark, or nothing of the user's: the next run
      // empties it and uses it again.
      std::fprintf(stderr, "What it installed could not all be removed: %s\n", left.what());
    }
  }

 private:
  // Why a folder of the build's name without the mark is refused, and what
  // the user does with it: the two states a run broken off leaves it in
  // (made and not marked yet; whole, its mark gone, not renamed yet) are
  // told as such; anything else may be the user's and is never touched.
  std::string InTheWayText(const std::string& folder) const {
    const std::string head = "the folder " + path_ +
                             " is in the way: the system is built there before it takes its name, and that "
                             "folder does not carry the mark of an installation of the system at work.  "
                             "Nothing was changed.  ";
    bool whole = false;
    try {
      whole = IsValidSystemFolder(path_);
    } catch (const KvError&) {
      // Told as any folder that is not a system.
    }
    if (whole)
      return head +
             "It holds a whole system: a run broken off just before it gave the system its name "
             "leaves it so.  To use that system, rename the folder to " +
             folder + " (mv \"" + path_ + "\" \"" + folder + "\"); or delete it and run again.";
    if (ListFolderEntries(path_).empty())
      return head +
             "It is empty: a run broken off right after it made the folder leaves it so.  Unless "
             "another installation into " +
             folder + " is starting, delete it (rmdir \"" + path_ + "\") and run again.";
    return head + "Move it away or install to another folder.";
  }
  std::string MarkPath() const { return path_ + "/" + kNewSystemMarkName; }

  std::string path_;
  std::unique_ptr<OpenedFolder> folder_;  // while the mark is held
  FileVariable mark_{FileKind::Untyped};
  bool made_ = false;
};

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
    staging.Take(folder);
    installer.emplace(folder);
    InstallInto(media, staging.Path());
    installer->Record(staging.Path());
    staging.Finish(folder);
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
