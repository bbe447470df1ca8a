#pragma once
// The sorted twin of an item file ("WwS_0012"): no header, a list of 16-bit
// little-endian words naming the records of the type's item file (1 = the
// first) in sorted order. A line that absorbed later duplicates is written
// as the word 65536 - n (the negative of n in 16 bits) followed by a word
// with its combined quantity; absorbed lines do not appear.
//
// Words are read unsigned, so a type may hold up to 65,535 lines. That leaves
// the high half of the words to the combined-line marks only while the type
// holds at most 32,767 lines; for a larger type every word is a plain record
// number and no line can be written as combined.
#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct TSortedItemEntry {
  int RecordNumber = 0;      // 1-based record of the item file
  int CombinedQuantity = 0;  // the summed quantity of a combining line; 0 for a plain one

  bool operator==(const TSortedItemEntry&) const = default;
};

// The most lines of one type whose sorted file can mark combined lines.
constexpr int kMaxLinesWithCombinedEntries = 32767;

// The file's bytes. lineCount is the number of records in the type's item
// file; record numbers must lie in 1..lineCount, combined quantities in
// 1..65535. Refuses (KvError) anything the layout cannot hold.
std::string EncodeSortedItemEntries(const std::vector<TSortedItemEntry>& entries, int lineCount);

// False when the bytes do not form such a list for an item file of lineCount
// records (a record number out of range, a mark without its quantity, an odd
// byte); entries then holds what was decoded before.
bool DecodeSortedItemEntries(std::string_view bytes, int lineCount, std::vector<TSortedItemEntry>& entries);

// Both reach the file, one of a job's folder (<root>/Data/Data_0007/<name>),
// through that folder opened for them (OpenedJobFolder), never by a path
// made from its name; the write is done only where the folder's names
// still lead to it afterwards (KvFolderMovedError, naming the folder).
// Creates or empties the file (record size 2) and writes the list with one write.
void WriteSortedItemFile(const std::string& path, const std::vector<TSortedItemEntry>& entries,
                         int lineCount);
// Reads the whole file with the thread's open mode. A damaged list raises
// KvInOutError naming the file; sorting the job again writes a sound one.
std::vector<TSortedItemEntry> ReadSortedItemFile(const std::string& path, int lineCount);

}  // namespace kv
