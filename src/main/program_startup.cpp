#include "main/program_startup.h"

#include "platform/group_access.h"
#include "shared/app_state.h"
#include "shared/background_copy.h"
#include "shared/file_folder_ops.h"
#include "shared/kv_error.h"
#include "shared/retry_policy.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"

namespace kv {

std::unique_ptr<ScopedRetryPolicy> InstallProgramRetryPolicy() {
  RetryPolicy policy = RetryPolicy::Defaults();
  policy.stopRequested = [] { return BackgroundCopyStopRequested(); };
  return std::make_unique<ScopedRetryPolicy>(std::move(policy));
}

bool OpenUserSettings(const std::string& dataRoot) {
  const std::string root =
      dataRoot.size() > 1 && dataRoot.back() == '/' ? dataRoot.substr(0, dataRoot.size() - 1) : dataRoot;
  const std::string folder = UserSettingsFolderOfSystem(root);
  try {
    const std::string usersFolder = root + "/OruUsers";
    if (FolderExists(usersFolder).Absent()) CreateDirectoryVerified(usersFolder);
    if (FolderExists(folder).Absent()) CreateDirectoryVerified(folder);
  } catch (const KvError& e) {
    ShowErrorMessage(e.Message());
    return false;
  }
  // The users' folder is shared by everyone who works in the data tree; a
  // planted link or someone else's folder must not receive this user's
  // settings. The settings are no secret from the group that shares the
  // system: it may remove them with the system.
  if (EnsureOwnFolderInGroupTree(folder) != 0) {
    ShowErrorMessage("The folder for your personal settings is not a folder of your own:" + LineBreak +
                     folder + DoubleLineBreak +
                     "Your settings will not be kept while the program runs this time.");
    return false;
  }
  UserSettingsFolder = folder;
  AppStateFileName = folder + "/" + kAppStateFileLeafName;
  // Unread, the file is kept as it is: the close writes over it only once it
  // can read it (shared/app_state.h).
  if (std::string failure; !ReadAppStateFile(&failure))
    ShowErrorMessage(failure + DoubleLineBreak + "The program starts with its default settings.");
  return true;
}

}  // namespace kv
