/*
 * Converts between a list of sorted entries and a file of 16-bit words, checking ranges in both
 * directions. Writing encodes the whole list before the job folder is opened, so a refused entry
 * leaves an existing file untouched. Reading fetches all the bytes, closes the file and only then
 * decodes. Both directions choose the meaning of high words from the line count, so writer and
 * reader must agree on which side of 32767 it lies.
 */
#include "store/sorted_item_file.h"

#include <cerrno>

#include "files/retrying_file_ops.h"
#include "shared/kv_error.h"
#include "store/item_file_words.h"
#include "store/opened_job_folder.h"

namespace kv {
namespace {

constexpr int kWordCount = 65536;

// Low byte first, whatever the machine's byte order. The word must already lie in 0..65535, since
// higher bits would be cut off silently.
void PutWord(std::string& bytes, int word) {
  bytes.push_back(static_cast<char>(word & 0xFF));
  bytes.push_back(static_cast<char>(word >> 8));
}

// index counts words, and the caller makes sure both bytes exist. Without the unsigned casts a
// byte from 0x80 up could turn negative and spoil the sum.
int WordAt(std::string_view bytes, std::size_t index) {
  return static_cast<unsigned char>(bytes[2 * index]) |
         (static_cast<unsigned char>(bytes[2 * index + 1]) << 8);
}

[[noreturn]] void Refuse(const std::string& why) {
  throw KvError("The sorted file could not be written.  " + why);
}

}  // namespace

std::string EncodeSortedItemEntries(const std::vector<TSortedItemEntry>& entries, int lineCount) {
  if (lineCount < 0 || lineCount > kMaxWord) Refuse("A type holds at most 65535 lines.");
  std::string bytes;
  bytes.reserve(entries.size() * 2);
  for (const auto& entry : entries) {
    if (entry.RecordNumber < 1 || entry.RecordNumber > lineCount) {
      Refuse("Record " + std::to_string(entry.RecordNumber) + " is not one of the " +
             std::to_string(lineCount) + " lines of its type.");
    }
    if (entry.CombinedQuantity == 0) {
      PutWord(bytes, entry.RecordNumber);
      continue;
    }
    // In a type of 40000 lines the mark for record 40000 would be 25536, itself a valid plain
    // record number.
    if (lineCount > kMaxLinesWithCombinedEntries) {
      Refuse("A type with more than 32767 lines cannot hold combined lines.");
    }
    if (entry.CombinedQuantity < 0 || entry.CombinedQuantity > kMaxWord) {
      Refuse("The combined quantity " + std::to_string(entry.CombinedQuantity) + " is outside 1..65535.");
    }
    // Record 3 with quantity 12 becomes the words 65533 and 12.
    PutWord(bytes, kWordCount - entry.RecordNumber);
    PutWord(bytes, entry.CombinedQuantity);
  }
  return bytes;
}

bool DecodeSortedItemEntries(std::string_view bytes, int lineCount, std::vector<TSortedItemEntry>& entries) {
  entries.clear();
  if (bytes.size() % 2 != 0 || lineCount < 0 || lineCount > kMaxWord) return false;
  const std::size_t words = bytes.size() / 2;
  const bool marksPossible = lineCount <= kMaxLinesWithCombinedEntries;
  entries.reserve(words);
  for (std::size_t i = 0; i < words; ++i) {
    const int word = WordAt(bytes, i);
    TSortedItemEntry entry;
    // The word 65533 gives record 3. The word 32768 also enters here, but gives record 32768,
    // which the range check below refuses.
    if (marksPossible && word > kMaxLinesWithCombinedEntries) {
      entry.RecordNumber = kWordCount - word;
      // Steps onto the quantity word, so the loop's own increment then reaches the next entry.
      if (++i >= words) return false;
      entry.CombinedQuantity = WordAt(bytes, i);
      if (entry.CombinedQuantity == 0) return false;
    } else {
      entry.RecordNumber = word;
    }
    if (entry.RecordNumber < 1 || entry.RecordNumber > lineCount) return false;
    entries.push_back(entry);
  }
  return true;
}

void WriteSortedItemFile(const std::string& path, const std::vector<TSortedItemEntry>& entries,
                         int lineCount) {
  const std::string bytes = EncodeSortedItemEntries(entries, lineCount);
  const OpenedJobFolder folder(JobFolderOfFile(path));
  NamingTheJobFolder(folder, [&] {
    FileVariable file(FileKind::Untyped);
    AssignFile(file, folder.PathOf(path));
    RewriteWithRetries(file, 2);
    try {
      BlockWriteWithRetries(file, bytes.data(), static_cast<std::int64_t>(bytes.size() / 2));
    } catch (...) {
      // A failure while closing is dropped so that the caller gets the write's own failure.
      CloseFileIgnoringErrors(file);
      throw;
    }
    CloseFileWithRetries(file);
    LookLastAtJobFolder(folder);
  });
}

std::vector<TSortedItemEntry> ReadSortedItemFile(const std::string& path, int lineCount) {
  const OpenedJobFolder folder(JobFolderOfFile(path));
  std::string bytes;
  NamingTheJobFolder(folder, [&] {
    FileVariable file(FileKind::Untyped);
    AssignFile(file, folder.PathOf(path));
    // With records of one byte the size counts bytes, so an odd last byte reaches the decoder and
    // is refused.
    ResetWithRetries(file, 1);
    try {
      bytes.resize(static_cast<std::size_t>(FileSize(file)));
      BlockReadWithRetries(file, bytes.data(), static_cast<std::int64_t>(bytes.size()));
    } catch (...) {
      CloseFileIgnoringErrors(file);
      throw;
    }
    CloseFileWithRetries(file);
  });
  std::vector<TSortedItemEntry> entries;
  if (!DecodeSortedItemEntries(bytes, lineCount, entries)) {
    throw KvInOutError("The following sorted material file is damaged: \r\n" + path, EIO);
  }
  return entries;
}

}  // namespace kv
