#pragma once
// The two list files of the data tree: folders.txt (the folders of the data
// root) and each folder's Directry (the jobs of that folder). Both hold 9999
// slots, one after the other, each the slot's name in Windows-1252 followed by
// the byte 255; a slot whose name is empty is free. There is no server: the
// list file itself is the lock while a user holds it to change it.
#include <string>
#include <string_view>
#include <vector>

#include "files/file_variable.h"
#include "files/opened_folder.h"
#include "files/share_locks.h"
#include "store/store_types.h"

namespace kv {

constexpr int kListSlotCount = 9999;
constexpr unsigned char kListEntryEnd = 0xFF;

// Slot i (1..9999) is element i - 1. The readers fill every element, free
// slots included, with the slot number and its folder directory or job suffix.
using TFolderList = std::vector<TFolder>;
using TJobList = std::vector<TJob>;

// The names of the 9999 slots in a list file's bytes. Entries are taken in
// order and reading stops after the 9999th; a name not ended by byte 255 (the
// file ends inside it) is not read, and the slots after the file's end are
// free. Returns the used and free counts through the out arguments.
std::vector<std::string> DecodeListSlotNames(std::string_view bytes, int& usedCount, int& freeCount);
// The bytes of a list file holding these names (slot i from element i - 1;
// missing elements are free slots). Raises KvError, building nothing, when a
// name holds the byte 255: it would shift every later slot.
std::string EncodeListSlotNames(const std::vector<std::string>& names);

// A name can be stored in a list: it holds no byte 255.
bool ListNameIsStorable(std::string_view name);

// The readers open the list (keepOpen: held with nobody else allowed, for a
// change; otherwise for reading, writers kept out while it is read), read it
// whole and fill the list. They return the file layer's open code (0 done,
// 1 not found, 2 error, 3 in use by another user); the list and counts are
// valid only for 0. With keepOpen and code 0 the file stays open and held in
// `file` for the writer; the caller closes it when it decides not to write.
//
// The list is reached through its folder opened with no link followed: the
// data root at its last name, a data folder from the data root on. Other
// members may rename either away and put a link, or a folder of theirs, at
// its name; nothing is then read as the shop's list. A folder that is not
// there gives 1, as a list that is not; a link or a file at a name on the
// way raises KvFolderMovedError naming the folder. Failures name the list by
// its path. A keepOpen read also removes the temporary files that writes of
// the list cut short left beside it (those nobody holds).
int ReadFolderList(FileVariable& file, const std::string& dataRoot, TFolderList& folders, int& usedCount,
                   int& freeCount, bool keepOpen);
int ReadJobDirectory(FileVariable& file, const std::string& dataRoot, int folderNumber, TJobList& jobs,
                     int& usedCount, int& freeCount, bool keepOpen);
// The same in a folder the caller opened and keeps open (the data root, a
// data folder, wherever it lies now).
int ReadFolderListIn(FileVariable& file, const OpenedFolder& dataRoot, TFolderList& folders, int& usedCount,
                     int& freeCount, bool keepOpen);
int ReadJobListIn(FileVariable& file, const OpenedFolder& dataFolder, TJobList& jobs, int& usedCount,
                  int& freeCount, bool keepOpen);

// The writers put all 9999 slots back in one write, crash-safe: a new file
// takes the list's name whole, so a failure part way leaves the old list.
// With alreadyOpen the list stays held through `file` from the read to the
// end (file then holds the new list); otherwise the writer waits until nobody
// has the list open and holds the new one the same way. With closeAfter the
// file is closed afterwards. Returns the open code; a failure after the open
// raises the file layer's failure (the old list is then still in place).
//
// The new list goes into the folder as opened, as for the readers. With
// alreadyOpen it goes there only where the list at its name in that folder
// is the very file held: where another member has put another folder at the
// name since the read, KvFolderMovedError is raised and nothing is written.
int WriteFolderList(FileVariable& file, const TFolderList& folders, const std::string& dataRoot,
                    bool alreadyOpen, bool closeAfter);
int WriteJobDirectory(FileVariable& file, const TJobList& jobs, const std::string& dataRoot, int folderNumber,
                      bool alreadyOpen, bool closeAfter);
int WriteFolderListIn(FileVariable& file, const TFolderList& folders, const OpenedFolder& dataRoot,
                      bool alreadyOpen, bool closeAfter);
int WriteJobListIn(FileVariable& file, const TJobList& jobs, const OpenedFolder& dataFolder, bool alreadyOpen,
                   bool closeAfter);

// Natural order of the names, case ignored; free slots gather at the front.
// Whole records move, so element i no longer stands for slot i afterwards.
void SortFoldersByName(TFolderList& folders);
void SortJobsByName(TJobList& jobs);

}  // namespace kv
