#pragma once
// The record a swap of a complete copy for a folder (folder_swap.h) keeps of
// what it is doing, so that whoever finds the swap cut short reads where each
// folder is meant to be instead of guessing from which names exist. It lies
// beside the folder as <root>/Data/Data_0007.Swap.Txt (FolderSwapRecordPath)
// and is saved whole, crash-safe, before each step; it goes once the swap is
// settled. Its lines, each ended by CR LF:
//   Folder: <device> <inode>    the folder as it was
//   Copy: <device> <inode>      the complete copy that takes its place
//   then one line per step begun, in order:
//   Exchange                    the two names swapped in one step
//   Folder aside                the folder renamed to Data_0007.Replaced
//   Copy into place             the copy renamed to Data_0007
//   Folder back                 the folder put back from Data_0007.Replaced
// A rename without the file system's flags claims the new name by making an
// empty folder there first: after "Copy into place" or "Folder back", an
// empty folder at Data_0007 that is neither folder is that claim, and after
// "Folder aside" an empty folder at Data_0007.Replaced.
#include <optional>
#include <string>
#include <vector>

#include "platform/posix_io.h"

namespace kv {

enum class FolderSwapStep { Exchange, FolderAside, CopyIntoPlace, FolderBack };

struct FolderSwapRecord {
  posix::FileStatus oldFolder;  // device and inode only
  posix::FileStatus copy;
  std::vector<FolderSwapStep> steps;

  // Whether the last step begun may have left its claim of the folder's name.
  bool MayHaveClaimedTheName() const;
};

// The record's bytes.
std::string FolderSwapRecordText(const FolderSwapRecord& record);

// Saves the record, crash-safe, flushed to the disk with its name. Raises
// the file layer's failure.
void SaveFolderSwapRecord(const std::string& dataRoot, int folderNumber, const FolderSwapRecord& record);

enum class FolderSwapRecordState { Missing, Read, Damaged };

// The record as saved; Missing when there is none, Damaged when it does not
// read as one (nothing is then known of the swap). A look or read that fails
// raises the file layer's failure.
FolderSwapRecordState ReadFolderSwapRecord(const std::string& dataRoot, int folderNumber,
                                           FolderSwapRecord& record);

// Removes what a save of the record that a crash cut short left beside it.
void RemoveAbandonedFolderSwapRecordSaves(const std::string& dataRoot, int folderNumber);

// Removes the record once the swap is settled; nothing when there is none.
// Raises the file layer's failure.
void RemoveFolderSwapRecord(const std::string& dataRoot, int folderNumber);

}  // namespace kv
