#pragma once
// The record a swap of a complete copy for a folder (folder_swap.h) keeps of
// what it is doing, so that whoever finds the swap cut short, on any computer
// of the shop and through any mount of the share, reads where each folder is
// meant to be instead of guessing from which names exist. It lies beside the
// folder as <root>/Data/Data_0007.Swap.Txt (FolderSwapRecordPath) and is
// saved whole, crash-safe, before each step; it goes once the swap is
// settled. Its lines, each ended by CR LF:
//   Folder: <mark>              the folder as it was
//   Copy: <mark>                the complete copy that takes its place
//   then one line per step begun, in order:
//   Exchange                    the two names swapped in one step
//   Folder aside                the folder renamed to Data_0007.Replaced
//   Copy into place             the copy renamed to Data_0007
//   Folder back                 the folder put back from Data_0007.Replaced
// A mark is a random name the swap writes, before its first step, into a
// file Swap.Id inside each of the two folders: it travels with the folder
// through every rename and every copy of the tree, and every client of a
// share reads it the same, as device and inode numbers are not. A record of
// an earlier release names the folders by device and inode instead; it is
// read with no marks, and then only its steps and the names decide (saved
// again as it is settled, its labels are followed by nothing).
// A rename without the file system's flags claims the new name by making an
// empty folder there first: after "Copy into place" or "Folder back", an
// empty folder at Data_0007 is that claim, and after "Folder aside" an empty
// folder at Data_0007.Replaced. The two folders themselves hold their marks
// while the swap runs, so neither is ever empty, and a spare copy being
// deleted keeps its mark until nothing else is left in it.
#include <functional>
#include <string>
#include <vector>

namespace kv {

// More than any record of a swap holds: a handful of lines.
constexpr long long kLongestFolderSwapRecord = 4096;

enum class FolderSwapStep { Exchange, FolderAside, CopyIntoPlace, FolderBack };

struct FolderSwapRecord {
  std::string folderMark;  // both empty for a record of an earlier release
  std::string copyMark;
  std::vector<FolderSwapStep> steps;

  // Whether the last step begun may have left its claim of the folder's name.
  bool MayHaveClaimedTheName() const;
  bool HasMarks() const { return !folderMark.empty() && !copyMark.empty(); }
};

// The record's bytes.
std::string FolderSwapRecordText(const FolderSwapRecord& record);

// Saves the record by its path, crash-safe, flushed to the disk with its
// name, for laying out a tree (a test's): a run goes through the folder as
// opened (SaveFolderSwapRecordAt). Raises the file layer's failure.
void SaveFolderSwapRecord(const std::string& dataRoot, int folderNumber, const FolderSwapRecord& record);

enum class FolderSwapRecordState { Missing, Read, Damaged };

// The record saved through the data tree's folder of folders as a swap or
// its recovery opened it (foldersFd), reached by its name there, never by a
// path (the path form above is for laying out a tree); a save
// first removes what saves of the record a crash left (nobody holds them).
// beforeEachStep raises to stop the save.
void SaveFolderSwapRecordAt(int foldersFd, const std::string& dataRoot, int folderNumber,
                            const FolderSwapRecord& record, const std::function<void()>& beforeEachStep);

// The record as saved, read through the folder of folders as opened;
// Missing when there is none, Damaged when it does not read as one (nothing
// is then known of the swap), as a link at the record's name is. A read
// that fails raises the file layer's failure.
FolderSwapRecordState ReadFolderSwapRecordAt(int foldersFd, const std::string& dataRoot, int folderNumber,
                                             FolderSwapRecord& record);

// Removes the record once the swap is settled, through the folder of
// folders as opened, once the name is seen, just before the delete, to hold
// the record expected; else raises KvError.
void RemoveFolderSwapRecordAt(int foldersFd, const std::string& dataRoot, int folderNumber,
                              const FolderSwapRecord& expected);

// The file inside a folder that holds its mark: <folder>/Swap.Id.
std::string FolderSwapMarkPath(const std::string& folder);
// Whether an entry of a folder is its mark, or the temporary file of a save
// of the mark.
bool IsFolderSwapMarkFileName(const std::string& name);
// A new mark, unlike any other: 32 hexadecimal digits from the system's
// random source.
std::string NewFolderSwapMark();
// Writes the mark into the folder by its path, crash-safe, for laying out a
// tree (a test's): a run writes it through the folder as opened
// (MarkFolderForSwapAt). Raises the file layer's failure.
void MarkFolderForSwap(const std::string& folder, const std::string& mark);
// The folder's mark; empty when it has none or the file does not read as
// one. A look or read that fails raises the file layer's failure.
std::string ReadFolderSwapMark(const std::string& folder);

// The same three through the folder as opened (folderFd, never through a
// link; folder is its path for messages): the mark's file is reached by its
// name in it, and a link at that name is never followed (read as no mark).
void MarkFolderForSwapAt(int folderFd, const std::string& folder, const std::string& mark,
                         const std::function<void()>& beforeEachStep);
std::string ReadFolderSwapMarkAt(int folderFd, const std::string& folder);
// The mark goes once it is seen, just before the delete, to be mark; else
// raises KvError.
void RemoveFolderSwapMarkAt(int folderFd, const std::string& folder, const std::string& mark);
// Removes what saves of the mark that a crash cut short left in the folder
// (nobody holds them); true when none is left.
bool RemoveAbandonedFolderSwapMarkSavesAt(int folderFd, const std::string& folder);

}  // namespace kv
