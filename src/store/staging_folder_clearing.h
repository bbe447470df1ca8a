#pragma once
// A restore of an old archive and every upgrade convert their copy in a
// staging folder beside the folder (Data_0007.Restoring, Data_0007.Upgrading)
// that only the run's user may enter, since the conversion reaches the copy
// by paths (maintenance/staging_root.h). One that a killed run left only that
// user can delete, yet every later restore or upgrade of the folder, whoever
// starts it, needs its name. So a clearing that may not delete it (the
// deletion refused for rights) moves it aside within the folder of folders,
// which is the group's and where any member may rename: to the staging name
// followed by a random mark (Data_0007.Upgrading.<32 hex digits>), a name no
// run needs and that tells what it is. Its maker's next clearing of the name
// deletes it as it deletes its own staging folder; anyone else's passes it
// by.
#include <string>
#include <string_view>

#include "shared/kv_error.h"

namespace kv {

// Whether a failure is a refusal for rights (EACCES, EPERM), as any look
// into, or deletion of, another user's staging folder kept from this user
// answers.
bool RefusedForRights(const KvError& e);

// Deletes the staging folder at path (below the data tree's folder of
// folders) when it is there, and what this user's clearings set aside of it
// before. One this user may not delete is moved aside as above; the answer
// tells the user of the run where it now lies (empty when nothing was moved).
// Any other failure is the file layer's, raised naming the folder.
std::string ClearStagingFolder(const std::string& dataRoot, const std::string& path);

// Deletes what this user's clearings set aside of the staging folder at
// path, as ClearStagingFolder does first; other users' stay. A failure
// other than a refusal for rights raises, naming the folder.
void RemoveStagingFoldersSetAside(const std::string& dataRoot, const std::string& path);

// RemoveJobsSetAsideByUnfinishedUpgrade, unless the upgrade's staging
// folder, which holds its record, is another user's kept from this user:
// whether the jobs it set aside are copies or the only ones, this user
// cannot tell, so they stay where they were set aside, and the record goes
// aside with that folder. Raises any other failure.
void RemoveJobsSetAsideUnlessStagingKept(const std::string& dataRoot, int folderNumber);

// Whether name, in the folder of folders, is a staging folder set aside from
// stagingName.
bool IsStagingFolderSetAside(std::string_view stagingName, std::string_view name);

}  // namespace kv
