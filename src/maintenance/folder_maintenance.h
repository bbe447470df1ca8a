#pragma once
// Renaming and deleting folders of the data tree (folders.txt). Folder 9,
// "Inventory / Prices", holds the inventory stock lists and master price
// lists and can be neither renamed nor deleted. Both work with other users
// in mind: the lists are read again and held, nobody else allowed, while
// they are changed; a folder another user renamed or removed meanwhile is
// noticed; a folder with a job open elsewhere is not deleted.
//
// These are the work of the dialogs' buttons: each asks and tells through
// the dialog seam (shared/user_messages.h) and answers what it did.
#include <string>

#include "store/store_types.h"

namespace kv {

constexpr int kReservedFolderNumber = 9;
constexpr int kMaxFolderNameLength = 40;

// Gives folder folderNumber, shown as shownName, the typed name (leading and
// trailing blanks removed). A change of letter case alone is carried out.
// When the open job (openJob, numbers 0 when none) lies in the folder, its
// record takes the new name. True when the folder list was written.
bool RenameFolderOfDataTree(const std::string& dataRoot, int folderNumber, const std::string& shownName,
                            const std::string& typedName, TFolderAndJobCombo& openJob);

// Deletes folder folderNumber, shown as shownName, with all its jobs, after
// two questions when it has jobs. The folder leaves folders.txt first; a
// folder above 52 loses its directory, one up to 52 keeps it with an empty
// job list. True when the folder left the folder list. A deletion that
// fails part way raises, the folder already gone from the list; what is left
// of it goes when a new folder takes the number (PrepareNewFolderDirectory).
// The lists are held, and the jobs and the directory deleted, through the
// data root, the folder of folders and the folder as opened, never through
// a link another member put at a name on the way; once the folder no longer
// stands at its name the deletion stops, deleting nothing more. The folder's
// restore lock is held throughout and asked again, before the folder leaves
// the list, whether it still stands: a share's client may let go of it.
bool DeleteFolderOfDataTree(const std::string& dataRoot, int folderNumber, const std::string& shownName,
                            const TFolderAndJobCombo& openJob);

// What the user is told when the deletion's hold of the folder was lost
// before anything was changed.
std::string FolderDeletionHoldLostText(const std::string& directory);

// The first question before a folder of jobCount jobs is deleted, and the second.
std::string DeleteFolderFirstQuestion(int jobCount);
std::string DeleteFolderSecondQuestion(int jobCount);

}  // namespace kv
