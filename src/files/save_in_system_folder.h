#pragma once
// The shop's default files lie directly in the system folder (Grades.Def,
// MkScheme.Def, the nesting and estimating defaults, Estimate.Def). A user
// who saves a job's values "as the default too" writes there while another
// member of the group may rename the system folder away and put a link at
// its name; a save by path would then write wherever the link leads. So
// the save goes through the system folder opened with no link followed at
// its name, and only while it still stands there.
#include <string>
#include <string_view>

namespace kv {

// Saves bytes as the whole content of the file at path, a file directly in
// the system folder, crash-safe. Raises KvFolderMovedError, naming the
// folder and writing nothing more, when a link (which is not followed) or a
// file stands at the folder's name, or the folder left its name during the
// save; KvInOutError, naming the folder or the file, for any other failure
// (a folder that is not there, say) after the file layer's retries.
void SaveFileInSystemFolder(const std::string& path, std::string_view bytes);

}  // namespace kv
