#pragma once
// The two list files of the data tree: folders.txt (the folders of the data
// root) and each folder's Directry (the jobs of that folder). Both hold 9999
// slots, one after the other, each the slot's name in Windows-1252 followed by
// the byte 255; a slot whose name is empty is free. There is no server: the
// list file itself is the lock while a user holds it to change it.
#include <string>
#include <string_view>
#include <vector>

#include "shared/file_variable.h"
#include "shared/share_locks.h"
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
// A keepOpen read also removes the temporary files that writes of the list
// cut short left beside it (those nobody holds), through the list's folder
// opened with no link followed at its name (a data folder's: at none from
// the data root on) and only where the list at its name there is the one
// held: nothing where a link or a folder another member put at the name
// leads.
int ReadFolderList(FileVariable& file, const std::string& dataRoot, TFolderList& folders, int& usedCount,
                   int& freeCount, bool keepOpen);
// folderReachedThrough: where a keepOpen read removes the temporaries, a
// path that leads to the folder itself (a run that opened the folder gives
// the one through its descriptor, so that nothing is deleted where another
// member's link at the folder's name leads); empty: the folder opened from
// the data root by its name.
int ReadJobDirectory(FileVariable& file, const std::string& dataRoot, int folderNumber, TJobList& jobs,
                     int& usedCount, int& freeCount, bool keepOpen,
                     const std::string& folderReachedThrough = {});
// The same for the job list at listPath, wherever it lies (a path through
// an opened folder's descriptor, say).
int ReadJobListAt(FileVariable& file, const std::string& listPath, TJobList& jobs, int& usedCount,
                  int& freeCount, bool keepOpen, const std::string& folderReachedThrough = {});

// The writers put all 9999 slots back in one write, crash-safe: a new file
// takes the list's name whole, so a failure part way leaves the old list.
// With alreadyOpen the list stays held through `file` from the read to the
// end (file then holds the new list); otherwise the writer waits until nobody
// has the list open and holds the new one the same way. With closeAfter the
// file is closed afterwards. Returns the open code; a failure after the open
// raises the file layer's failure (the old list is then still in place).
int WriteFolderList(FileVariable& file, const TFolderList& folders, const std::string& dataRoot,
                    bool alreadyOpen, bool closeAfter);
int WriteJobDirectory(FileVariable& file, const TJobList& jobs, const std::string& dataRoot, int folderNumber,
                      bool alreadyOpen, bool closeAfter);
int WriteJobListAt(FileVariable& file, const TJobList& jobs, const std::string& listPath, bool alreadyOpen,
                   bool closeAfter);

// Natural order of the names, case ignored; free slots gather at the front.
// Whole records move, so element i no longer stands for slot i afterwards.
void SortFoldersByName(TFolderList& folders);
void SortJobsByName(TJobList& jobs);

}  // namespace kv
