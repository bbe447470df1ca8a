#include "main/program_startup.h"

#include "files/retry_policy.h"
#include "files/user_settings_folder.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "start/app_state.h"
#include "start/background_copy.h"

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
  // OruUsers is every member's to write: the folder is made and checked
  // through the folders above as opened, so that a link or another user's
  // folder a member put at a name receives none of this user's settings.
  try {
    MakeUserSettingsFolder(folder);
  } catch (const KvFolderMovedError& e) {
    ShowErrorMessage(e.Message() + DoubleLineBreak +
                     "Your settings will not be kept while the program runs this time.");
    return false;
  } catch (const KvError& e) {
    ShowErrorMessage(e.Message());
    return false;
  }
  UserSettingsFolder = folder;
  AppStateFileName = folder + "/" + kAppStateFileLeafName;
  // Unread, the file is kept as it is: the close writes over it only once it
  // can read it (start/app_state.h).
  if (std::string failure; !ReadAppStateFile(&failure))
    ShowErrorMessage(failure + DoubleLineBreak + "The program starts with its default settings.");
  return true;
}

}  // namespace kv
