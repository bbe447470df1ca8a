#pragma once
// The piece-mark scheme of a job, which decides which marks are major
// (shipping) marks. A job keeps it in MkScheme._0012, jobs without one follow
// MkScheme.Def at the data root: one text line whose first character is "N"
// for the normal scheme; any other first character, an empty file included,
// means the alternate scheme.
#include <string>
#include <string_view>

namespace kv {

// True for the normal scheme. Raises the file layer's failure when neither
// the job's file nor the default file exists, or when the file cannot be read.
// The job's file is read through its folder opened beneath the data tree:
// KvFolderMovedError, naming the folder, when a link or a file stands at a
// name on the way (a folder with nothing at its name has no file, as before).
bool ReadPieceMarkScheme(const std::string& dataRoot, int folderNumber, int jobNumber);

// Writes "N" or "A" to the job's file and, with alsoDefault, to the default
// file; each is replaced whole, so a crash leaves the old or the new one.
void WritePieceMarkScheme(const std::string& dataRoot, int folderNumber, int jobNumber, bool normalScheme,
                          bool alsoDefault);

// Normal scheme: at least one letter A..Z and no letter a..z. Alternate
// scheme: the first character is a letter A..Z or a..z. Other characters
// count for nothing either way; an empty mark is never a major mark.
bool IsMajorPieceMark(std::string_view mark, bool normalScheme);

}  // namespace kv
