#pragma once
// Rewrites the item files of one job from an older record layout into the
// current one (old_item_records.h), with the files that describe the job:
// jobs of versions up to 12.4 also get the 24-type numbering in their
// type-presence file (21 bytes, the dimension system and 20 flags, become 25)
// and entry-order file, and their main members and miscellaneous items, kept
// then among the HP and MT lines with Desc1 100, move to files of their own
// (Ma, Mi).
//
// Everything is read and checked before the first file is written; each file
// is then replaced crash-safe through the store's writers. A job whose files
// cannot be converted raises KvError saying why (a file the type-presence
// file lists is missing, a record is damaged, the entry order does not match
// the HP and MT lines); files written before a failure in writing are not
// undone, so the caller keeps the job's files from before the conversion.
#include <string>
#include <string_view>

#include "maintenance/old_item_records.h"
#include "store/material_item.h"

namespace kv {

// The type-presence file of 21 bytes (flags by old number 1..20) or of 25.
// A flag is set only by the character "1". Raise KvError for a missing or
// short file.
void ReadTypesFileOf20Types(const std::string& dataRoot, int folderNumber, int jobNumber,
                            char& dimensionSystem, TTypesPresent& present);
void ReadTypesFileOf24Types(const std::string& dataRoot, int folderNumber, int jobNumber,
                            char& dimensionSystem, TTypesPresent& present);

// The 25 bytes of a type-presence file from the first 21 of an old one:
// flags 1..15 kept, old 16..20 become 17, 19, 20, 21, 22; 16, 18, 23, 24 clear.
std::string ConvertTypesBytesTo24Types(std::string_view oldBytes);
// Entry-order bytes with old type numbers renumbered: 16 becomes 17, every
// number above 16 grows by 2. A byte outside 1..20 becomes 0, which no
// entry order holds, so the check of the result refuses it.
std::string ConvertUnsortBytesTo24Types(std::string bytes);

void UpgradeJobItemFiles(OldItemLayout layout, const std::string& dataRoot, int folderNumber, int jobNumber);

}  // namespace kv
