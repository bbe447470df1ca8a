#include "files/user_settings_folder.h"

#include <cerrno>
#include <utility>

#include "files/file_folder_ops.h"
#include "files/save_in_opened_folder.h"
#include "platform/file_system_facts.h"
#include "platform/group_access.h"
#include "platform/posix_environment.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"

namespace kv {

std::string UserSettingsFolderNotOwnText(const std::string& folderPath) {
  return "The folder for your personal settings is not a folder of your own:" + LineBreak + folderPath;
}

std::string UserSettingsFolderNotOpenedText(const std::string& folderPath, const std::string& why) {
  return "The folder for your personal settings " + folderPath + " could not be opened: " + why;
}

std::string UserSettingsFolderMovedText(const std::string& folderPath, const std::string& nowPath) {
  std::string text = "The folder for your personal settings " + folderPath +
                     " is no longer the one opened for your settings: another user has moved it or a folder "
                     "on its way, or put something else at its name.  Your settings have not been saved "
                     "there, and nothing was written outside the folder as opened";
  if (!nowPath.empty() && nowPath != folderPath) text += ", which now lies at " + nowPath;
  return text + ".";
}

namespace {

// The folder's path split where the user's choice ends: the folder two
// above it (the data root), and the two parts below that others may write
// ("OruUsers/<user>_<serial>").
struct SettingsPlace {
  std::string above;
  std::string usersName;
  std::string ownName;
};

SettingsPlace PlaceOf(const std::string& folderPath) {
  std::string path = folderPath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t own = path.rfind('/');
  const std::size_t users =
      own == std::string::npos || own == 0 ? std::string::npos : path.rfind('/', own - 1);
  if (users == std::string::npos || users == 0 || own == path.size() - 1)
    throw KvError("The folder for your personal settings " + folderPath + " does not lie in a data root.");
  return {path.substr(0, users), path.substr(users + 1, own - users - 1), path.substr(own + 1)};
}

// Raises why folder (the user's settings folder, or one on its way) was not
// opened: KvFolderMovedError where a link, a file or nothing stands at a
// name (its errno: ENOENT for nothing), KvInOutError otherwise.
[[noreturn]] void RaiseNotOpened(const std::string& folderPath, const OpenedFolder& folder) {
  const std::string text = UserSettingsFolderNotOpenedText(folderPath, folder.WhyNotOpened());
  if (folder.OpenFailedForMove()) throw KvFolderMovedError(text, folder.OpenError());
  throw KvInOutError(text, folder.OpenError());
}

std::function<void()>& LastLookHook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

void MakeUserSettingsFolder(const std::string& folderPath) {
  const SettingsPlace place = PlaceOf(folderPath);
  const OpenedFolder above(place.above);
  if (!above.Opened()) RaiseNotOpened(folderPath, above);
  const auto make = [&](const OpenedFolder& in, const std::string& name, unsigned mode) {
    try {
      in.MakeFolderIfMissing(name, mode);
      return true;
    } catch (const KvError& e) {
      if (e.ErrorCode() != ELOOP && e.ErrorCode() != ENOTDIR) throw;
      return false;
    }
  };
  if (!make(above, place.usersName, 0777)) {
    throw KvFolderMovedError(
        UserSettingsFolderNotOpenedText(folderPath, "a link or a file stands at " + above.Path() + "/" +
                                                        place.usersName + ", which is not followed."),
        ENOTDIR);
  }
  const OpenedFolder users(above, place.usersName);
  if (!users.Opened()) RaiseNotOpened(folderPath, users);
  // Its owner's alone until its rights are set below.
  if (!make(users, place.ownName, 0700))
    throw KvFolderMovedError(UserSettingsFolderNotOwnText(folderPath), ENOTDIR);
  const OpenedFolder own(users, place.ownName);
  if (!own.Opened()) {
    if (own.OpenFailedForMove()) throw KvFolderMovedError(UserSettingsFolderNotOwnText(folderPath), ENOTDIR);
    RaiseNotOpened(folderPath, own);
  }
  // The settings are no secret from the group that shares the system: it
  // may remove them with the system.
  if (const int error = EnsureOwnOpenFolderInGroupTree(own.Descriptor()); error != 0) {
    if (error == EPERM) throw KvFolderMovedError(UserSettingsFolderNotOwnText(folderPath), EPERM);
    throw KvInOutError("The folder for your personal settings " + folderPath +
                           " could not be set up: " + posix::ErrorText(error),
                       error);
  }
}

OpenedUserSettingsFolder::OpenedUserSettingsFolder(const std::string& folderPath)
    : above_(PlaceOf(folderPath).above),
      folder_(above_, PlaceOf(folderPath).usersName + "/" + PlaceOf(folderPath).ownName) {
  if (!folder_.Opened()) RaiseNotOpened(folderPath, folder_);
  // Another member's folder at the name is none of this user's: the
  // settings are neither read from it nor written into it.
  posix::FileStatus status;
  if (const posix::Result looked = posix::StatusOfDescriptor(folder_.Descriptor(), status); !looked.Ok())
    throw KvInOutError("Could not look at " + folderPath + ": " + posix::ErrorText(looked.error),
                       looked.error);
  if (OpenItemShowsTrueOwners(folder_.Descriptor()) && status.owner != posix::EffectiveUserId())
    throw KvFolderMovedError(UserSettingsFolderNotOwnText(folderPath), EPERM);
}

std::string OpenedUserSettingsFolder::PathOf(std::string_view name) const {
  return folder_.PathThroughIt() + "/" + std::string(name);
}

void OpenedUserSettingsFolder::StopUnlessAtItsName() const {
  if (!folder_.IsAtItsName())
    throw KvFolderMovedError(UserSettingsFolderMovedText(Path(), folder_.CurrentPath()));
}

std::unique_ptr<const OpenedUserSettingsFolder> OpenUserSettingsFolderWherePresent(
    const std::string& folderPath) {
  // A look first: an open tries a missing name again for a while (another
  // user may be saving it), and a system that has no settings of this user
  // yet is no failure to wait out. What stands at the name is then opened,
  // and judged, as above.
  if (FolderExists(folderPath).Absent()) return nullptr;
  try {
    return std::make_unique<const OpenedUserSettingsFolder>(folderPath);
  } catch (const KvFolderMovedError& error) {
    if (error.ErrorCode() == ENOENT) return nullptr;
    throw;
  }
}

void SetUserSettingsFolderLastLookHook(std::function<void()> hook) { LastLookHook() = std::move(hook); }

void SaveFileInUserSettingsFolder(const std::string& folderPath, const std::string& name,
                                  std::string_view bytes) {
  const OpenedUserSettingsFolder folder(folderPath);
  try {
    SaveFileInFolderAt(folder.Folder().Descriptor(), folder.Path(), name, bytes,
                       [&] { folder.StopUnlessAtItsName(); });
    if (LastLookHook()) LastLookHook()();
    folder.StopUnlessAtItsName();
  } catch (KvError& e) {
    e.SetMessage(folder.NamedByPath(e.Message()));
    throw;
  }
}

}  // namespace kv
