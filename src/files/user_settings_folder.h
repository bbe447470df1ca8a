#pragma once
// The user's own settings folder below the data root
// (<root>/OruUsers/<user>_<serial>), as the runs that read or save the
// user's settings reach it. Every member of the shop may write OruUsers, and
// where the data root is the group's the user's folder too (mode 2770, so
// that a member's removal of the system takes it): a member can rename the
// user's folder away and put at its name a link, or a folder of theirs,
// leading to another user's. A run that reached the settings by a path made
// from that name would write the user's settings there. So the folder is
// made and checked once at the start, and each read or save opens it again
// beneath the folder two above it, with no link followed on the way, takes
// it only as the user's own, reaches its files through the descriptor and,
// for a save, asks before its changes stand whether the name still leads
// to it.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "files/opened_folder.h"

namespace kv {

// What the user is told when the folder is not one of the user's own: a
// link, a file or another user's folder at its name.
std::string UserSettingsFolderNotOwnText(const std::string& folderPath);
// When it could not be opened; why as OpenedFolder::WhyNotOpened tells it.
std::string UserSettingsFolderNotOpenedText(const std::string& folderPath, const std::string& why);
// When the folder opened left its name part way; nowPath, when not empty,
// is where the folder opened lies now.
std::string UserSettingsFolderMovedText(const std::string& folderPath, const std::string& nowPath);

// Makes the folder at folderPath (and OruUsers, the folder that holds it)
// where missing, through the folders above as opened and never through a
// link at a name, and gives it the user's rights (EnsureOwnOpenFolderInGroupTree):
// the start's one check that it is the user's own. Raises KvFolderMovedError
// (UserSettingsFolderNotOwnText) when a link, a file or another user's
// folder stands at its name; KvFolderMovedError
// (UserSettingsFolderNotOpenedText) when a link or a file stands at a
// folder's on the way; KvError naming the folder for any other failure.
void MakeUserSettingsFolder(const std::string& folderPath);

class OpenedUserSettingsFolder {
 public:
  // Opens the folder at folderPath beneath the folder two above it (the
  // data root, opened by its path, which is the user's choice), with no link
  // followed at either part below. Raises KvFolderMovedError when it cannot
  // be opened so for a link, a file or nothing at a name on the way
  // (UserSettingsFolderNotOpenedText, with ENOENT where nothing stands at its
  // name) or is not the user's own where the place shows true owners
  // (UserSettingsFolderNotOwnText), and KvInOutError with the open's error
  // otherwise.
  explicit OpenedUserSettingsFolder(const std::string& folderPath);

  const OpenedFolder& Folder() const { return folder_; }
  const std::string& Path() const { return folder_.Path(); }
  // The path, through the opened folder, of its file name.
  std::string PathOf(std::string_view name) const;
  // Raises KvFolderMovedError (UserSettingsFolderMovedText) unless the name
  // still leads to the folder opened; a look that fails raises.
  void StopUnlessAtItsName() const;
  // text with every path through the folder named by the folder's path.
  std::string NamedByPath(const std::string& text) const { return folder_.NamedByPath(text); }

 private:
  const OpenedFolder above_;
  const OpenedFolder folder_;
};

// The folder opened as above for a read: none when nothing stands at its
// name, so none of the user's settings are there. Anything else that keeps
// it from being opened so raises as the constructor does.
std::unique_ptr<const OpenedUserSettingsFolder> OpenUserSettingsFolderWherePresent(
    const std::string& folderPath);

// Saves bytes as the whole of the file name in the user's settings folder
// at folderPath, crash-safe, through the folder opened as above; done only
// when its name still leads to it afterwards. Raises KvFolderMovedError
// when it cannot be opened so or left its name (nothing is written outside
// the folder as opened), and the save's failures naming the file by its path.
void SaveFileInUserSettingsFolder(const std::string& folderPath, const std::string& name,
                                  std::string_view bytes);
// Test seam: called as a save begins its last look at whether the folder's
// name still leads to it.
void SetUserSettingsFolderLastLookHook(std::function<void()> hook);

}  // namespace kv
