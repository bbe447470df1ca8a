#include "setup/unattended_installation.h"

#include <cstdio>

#include "platform/group_access.h"
#include "setup/system_files_installation.h"
#include "setup/system_folder_permissions.h"
#include "setup/undrawn_gauges.h"
#include "shared/file_folder_ops.h"
#include "shared/installer_record.h"
#include "shared/kv_error.h"
#include "shared/system_folder.h"
#include "shared/user_messages.h"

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

// A folder made ready for the system (its owner, group and setgid bit set
// by whoever prepared the place) is installed into where it stands; a run
// that fails empties it again.
int InstallIntoEmptyFolder(const std::string& media, const std::string& folder) {
  if (!ListFolderEntries(folder).empty()) {
    TellNotInstalled(folder,
                     "the folder exists and is not empty.  A new system goes into a folder that does not "
                     "exist yet or into an empty one.");
    return 1;
  }
  try {
    InstallInto(media, folder);
  } catch (const KvError& error) {
    TellNotInstalled(folder, error.what());
    try {
      for (const FolderEntry& entry : ListFolderEntries(folder)) {
        const std::string path = folder + "/" + entry.name;
        if (entry.isFolder)
          DeleteFolderTree(path);
        else
          DeleteFileVerified(path, true);
      }
    } catch (const KvError& left) {
      std::fprintf(stderr, "What it installed could not all be removed: %s\n", left.what());
    }
    return 1;
  }
  RecordInstallerOfWholeSystem(folder);
  return 0;
}

}  // namespace

int InstallNewSystemUnattended(const std::string& media, const std::string& folder) {
  try {
    if (FolderExists(folder).Present()) return InstallIntoEmptyFolder(media, folder);
  } catch (const KvError& error) {
    TellNotInstalled(folder, error.what());
    return 1;
  }
  const std::string partial = folder + ".partial";
  try {
    if (FolderExists(partial).Present()) DeleteFolderTree(partial);
    ForceDirectoriesWithRetries(partial);
    InstallInto(media, partial);
    RenameFileWithRetries(partial, folder, false);
  } catch (const KvError& error) {
    TellNotInstalled(folder, error.what());
    try {
      if (FolderExists(partial).Present()) DeleteFolderTree(partial);
    } catch (const KvError&) {
      // The next run removes it first.
    }
    return 1;
  }
  RecordInstallerOfWholeSystem(folder);
  return 0;
}

}  // namespace kv
