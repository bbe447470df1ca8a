#include "setup/unattended_installation.h"

#include <cstdio>

#include "platform/group_access.h"
#include "setup/system_files_installation.h"
#include "setup/undrawn_gauges.h"
#include "shared/file_folder_ops.h"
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

}  // namespace

int InstallNewSystemUnattended(const std::string& media, const std::string& folder) {
  if (FolderExists(folder).Present()) return 0;
  const std::string partial = folder + ".partial";
  try {
    if (FolderExists(partial).Present()) DeleteFolderTree(partial);
    ForceDirectoriesWithRetries(partial);
    // As the install command does for a folder it creates: the users' group
    // shares the system.
    GrantGroupAccessToPath(partial);
    StatusLinesOnly gauges;
    TInstallationContext context;
    context.Gauges = &gauges;
    {
      MessagesToStandardError messages;
      InstallSystemFiles(context, 0, media, partial);
      if (messages.Shown() > 0 || !IsValidSystemFolder(partial))
        throw KvError("the media in " + media + " did not install a whole system.");
    }
    RenameFileWithRetries(partial, folder, false);
  } catch (const KvError& error) {
    std::fprintf(stderr, "The system %s could not be installed: %s\n", folder.c_str(), error.what());
    try {
      if (FolderExists(partial).Present()) DeleteFolderTree(partial);
    } catch (const KvError&) {
      // The next run removes it first.
    }
    return 1;
  }
  return 0;
}

}  // namespace kv
