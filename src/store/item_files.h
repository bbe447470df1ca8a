#pragma once
// Item files: one per material type of a job, a big-endian 16-bit count of
// the records (item_file_count.h) followed by the records, no padding and no
// trailer.
#include <cstdint>
#include <string>
#include <vector>

#include "files/file_variable.h"
#include "store/material_item.h"

namespace kv {

// Reads exactly count records at the position; a file that ends first fails
// at once (KvInOutError) instead of waiting out the retries. Other failures
// are the file layer's.
void ReadRecordsOrFail(FileVariable& file, void* buffer, std::int64_t count);

// One record at the position of an untyped file of record size 1. Pads
// item.Sequence in place; refuses (KvError, nothing written) values the
// record cannot hold.
void WriteMaterialItemRecord(FileVariable& file, int materialType, TMaterialItem& item);

// One record at the position. With reRaise a record that cannot be read
// raises the failure and item holds what was read. Without it the user is
// told, item becomes the "*** DATA READ ERROR! ***" line, and the position
// moves to the end of the file, so further reads from it fail at once
// instead of decoding the middle of a record. A file that ends inside the
// record fails at once, not after the file layer's retries.
void ReadMaterialItemRecord(bool reRaise, FileVariable& file, int materialType, TMaterialItem& item,
                            int& recordLength);

// Opens the item file for reading with the thread's open mode, reads its
// count and closes it. A missing file raises the file layer's error, one too
// short to hold the count the count's (item_file_count.h). Read through the
// job's folder opened for it (OpenedJobFolder).
int ReadMaterialFileItemCount(int materialType, const std::string& dataRoot, int folderNumber, int jobNumber);

// A whole item file read into memory with one read and handed out record by
// record, as the job's list is rebuilt in entry order. After the first
// record that cannot be read (one message for the whole file), every further
// record is the "*** DATA READ ERROR! ***" line, without more messages.
class MaterialItemFileReader {
 public:
  explicit MaterialItemFileReader(int materialType);
  // Reads the count and everything after it from the file's position; a file
  // too short to hold the count raises KvInOutError.
  void Load(FileVariable& file);
  // The same from the bytes of a whole file; name is for messages.
  void LoadBytes(std::string bytes, const std::string& name = {});

  int MaterialType() const { return materialType_; }
  // The count stored in the file.
  int Count() const { return count_; }
  // True after a record could not be read.
  bool Failed() const { return failed_; }
  // The bytes not yet read.
  std::size_t BytesLeft() const { return bytes_.size() - position_; }
  // As ReadMaterialItemRecord on the file; false when item is the
  // placeholder line.
  bool ReadNext(bool reRaise, TMaterialItem& item, int& recordLength);

 private:
  int materialType_;
  std::string name_;
  std::string bytes_;
  std::size_t position_ = 0;
  int count_ = 0;
  bool failed_ = false;
};

struct TMaterialItemFile {
  int Count = 0;                     // as stored in the file
  std::vector<TMaterialItem> Items;  // at most Count
  bool Damaged = false;              // the last item is the placeholder line
};

// Reads the count and that many records. The first record that cannot be read
// becomes the placeholder line (one message, unless reRaise, which raises)
// and ends the reading: nothing past a damaged record is taken.
TMaterialItemFile ReadMaterialItemFile(FileVariable& file, int materialType, bool reRaise);
// The same by name: opened for reading with the thread's open mode, closed
// after, through the job's folder that holds it opened for the read
// (OpenedJobFolder), never by a path made from the folder's name.
TMaterialItemFile ReadMaterialItemFile(const std::string& path, int materialType, bool reRaise);

// The bytes of a whole item file: the count, then the records in order.
// Refuses (KvError) more than 65,535 lines or a line the record cannot hold.
std::string EncodeMaterialItemFile(int materialType, std::vector<TMaterialItem>& items);
// The same bytes, the lines left as they are (no copy of them is needed to
// keep their sequences unpadded).
std::string MaterialItemFileBytes(int materialType, const std::vector<TMaterialItem>& items);
// Writes them with one write at the position of an untyped file of record size 1.
void WriteMaterialItemFile(FileVariable& file, int materialType, std::vector<TMaterialItem>& items);

}  // namespace kv
