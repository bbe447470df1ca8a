/*
 * Moves item lines between TMaterialItem and item files, which hold a two-byte count and then
 * records of varying length. Reading goes record by record from an open file, or through
 * MaterialItemFileReader, which holds the rest of the file in memory and must be loaded before
 * ReadNext. With reRaise a bad record raises an error; without it the user sees a message and the
 * line becomes a placeholder. Whole files are encoded in memory before any byte is written.
 */
#include "store/item_files.h"

#include <algorithm>
#include <cerrno>

#include "files/retrying_file_ops.h"
#include "platform/memory_use.h"
#include "shared/kv_error.h"
#include "shared/user_messages.h"
#include "store/item_file_count.h"
#include "store/item_record_codec.h"
#include "store/job_paths.h"
#include "store/opened_job_folder.h"

namespace kv {
namespace {

void CheckMaterialType(int materialType) {
  if (!IsValidMaterialType(materialType)) {
    throw KvError("Material type " + std::to_string(materialType) + " has no item file.");
  }
}

[[noreturn]] void RaiseReadPastEnd(const std::string& name) {
  throw KvDamagedDataError(
      "A BlockRead from the following file failed: \r\n" + name + "\r\n\r\nRead beyond end of file", EIO);
}

[[noreturn]] void RaiseDamagedRecord(const std::string& name) {
  throw KvDamagedDataError("The following file holds a damaged item record: \r\n" + name, EIO);
}

void ShowItemReadError(int materialType, const std::string& pieceMark) {
  ShowErrorMessage(ItemReadErrorMessage(materialType, pieceMark));
}

}  // namespace

// A count of 0 reads nothing and succeeds, so an empty rest gets past here and is refused later by
// the count check.
void ReadRecordsOrFail(FileVariable& file, void* buffer, std::int64_t count) {
  // The file layer's read takes everything there is, so a short read is the end of the file.
  if (count > 0 && BlockRead(file, buffer, count) < count) RaiseReadPastEnd(file.Name());
}

void WriteMaterialItemRecord(FileVariable& file, int materialType, TMaterialItem& item) {
  std::string bytes;
  EncodeMaterialItemRecord(materialType, item, bytes);
  BlockWriteWithRetries(file, bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

// Reads in two steps, because the length of a record is known only from its two header bytes. The
// file must stand at the start of a record.
void ReadMaterialItemRecord(bool reRaise, FileVariable& file, int materialType, TMaterialItem& item,
                            int& recordLength) {
  CheckMaterialType(materialType);
  // Cleared first, so that a failure cannot be reported under the piece mark of the line read
  // before.
  item = TMaterialItem{};
  item.MaterialType = materialType;
  try {
    std::string bytes(2, '\0');
    ReadRecordsOrFail(file, bytes.data(), 2);
    ItemRecordHeader header;
    const bool valid = DecodeItemRecordHeaderBytes(static_cast<unsigned char>(bytes[0]),
                                                   static_cast<unsigned char>(bytes[1]), header);
    // Set before the header is refused, so the caller has the computed length for a damaged record
    // too.
    recordLength = ItemRecordLength(materialType, header);
    if (!valid) RaiseDamagedRecord(file.Name());

    const std::int64_t rest = recordLength - 2;
    bytes.resize(recordLength);
    // The file layer's read takes everything there is, so a short read is the end of the file.
    if (const std::int64_t got = BlockRead(file, bytes.data() + 2, rest); got < rest) {
      // The mark follows the header directly. With a mark of 3 characters and 5 bytes read, bytes
      // 2 to 4 hold it whole, and the message can name the line; a mark cut short is left out.
      if (got >= header.MarkLength) item.PieceMark.assign(bytes, 2, header.MarkLength);
      RaiseReadPastEnd(file.Name());
    }
    std::size_t position = 0;
    DecodeMaterialItemRecord(bytes, position, materialType, item, recordLength);
  } catch (const KvError&) {
    if (reRaise) throw;
    const std::string pieceMark = item.PieceMark;
    try {
      // After a failed record the start of the next one is unknown. At the end of the file later
      // reads fail too, instead of taking bytes from the middle of a record as a header.
      SeekWithRetries(file, FileSize(file));
    } catch (const KvError&) {
      // The reader of the next record fails on its own then.
    }
    ShowItemReadError(materialType, pieceMark);
    item = DataReadErrorPlaceholder(materialType, pieceMark);
  }
}

// Reads only the count and leaves the records unchecked, so a count is no proof that so many lines
// can be read.
int ReadMaterialFileItemCount(int materialType, const std::string& dataRoot, int folderNumber,
                              int jobNumber) {
  const OpenedJobFolder folder(dataRoot, folderNumber);
  return NamingTheJobFolder(folder, [&] {
    FileVariable file(FileKind::Untyped);
    AssignFile(file, folder.PathOf(GetMaterialFilePath(materialType, dataRoot, folderNumber, jobNumber)));
    ResetWithRetries(file, 1);
    int count = 0;
    try {
      char bytes[kItemFileCountBytes] = {};
      const std::int64_t got = BlockRead(file, bytes, kItemFileCountBytes);
      // Only the bytes received are passed on. A file of one byte is thus refused as too short,
      // not completed with the zero in the buffer.
      count = ReadItemFileCount(std::string_view(bytes, static_cast<std::size_t>(got)), file.Name());
    } catch (...) {
      // Errors of closing are dropped here so that the first failure is the one the caller gets.
      CloseFileIgnoringErrors(file);
      throw;
    }
    CloseFileWithRetries(file);
    return count;
  });
}

MaterialItemFileReader::MaterialItemFileReader(int materialType) : materialType_(materialType) {
  CheckMaterialType(materialType);
}

void MaterialItemFileReader::Load(FileVariable& file) {
  // Too short a rest is refused with the count, as from the bytes of a file.
  const std::int64_t size = std::max<std::int64_t>(FileSize(file) - FilePosition(file), 0);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ReadRecordsOrFail(file, bytes.data(), size);
  LoadBytes(std::move(bytes), file.Name());
}

void MaterialItemFileReader::LoadBytes(std::string bytes, const std::string& name) {
  // Done before the other members change: if the count is refused, the reader keeps what it held
  // before.
  count_ = ReadItemFileCount(bytes, name);
  name_ = name;
  bytes_ = std::move(bytes);
  position_ = kItemFileCountBytes;
  failed_ = false;
}

// Returns true only for a decoded line. The caller counts the lines against Count(); asking for
// more than the bytes hold is treated as a read beyond the end.
bool MaterialItemFileReader::ReadNext(bool reRaise, TMaterialItem& item, int& recordLength) {
  if (!failed_) {
    const auto result = DecodeMaterialItemRecord(bytes_, position_, materialType_, item, recordLength);
    if (result == ItemRecordDecodeResult::Ok) return true;
    if (reRaise) {
      if (result == ItemRecordDecodeResult::Damaged) RaiseDamagedRecord(name_);
      RaiseReadPastEnd(name_);
    }
    // Remembered because no later record can be located. Further calls without reRaise give
    // placeholders with no mark and no second message, so one damaged file does not bring a row of
    // dialogs.
    failed_ = true;
    const std::string pieceMark = item.PieceMark;
    ShowItemReadError(materialType_, pieceMark);
    item = DataReadErrorPlaceholder(materialType_, pieceMark);
    return false;
  }
  if (reRaise) RaiseReadPastEnd(name_);
  item = DataReadErrorPlaceholder(materialType_, "");
  return false;
}

// After damage Items ends with the placeholder and may be shorter than Count, which keeps the
// stored number; loop over Items, not up to Count.
TMaterialItemFile ReadMaterialItemFile(FileVariable& file, int materialType, bool reRaise) {
  MaterialItemFileReader reader(materialType);
  reader.Load(file);
  TMaterialItemFile contents;
  contents.Count = reader.Count();
  // The stored count is not trusted for memory: no more records can follow
  // than the bytes present hold at the shortest record length (and one
  // placeholder line for a damaged record).
  const std::size_t shortestRecord =
      static_cast<std::size_t>(ItemRecordLength(materialType, ItemRecordHeader{}));
  contents.Items.reserve(
      std::min(static_cast<std::size_t>(contents.Count), reader.BytesLeft() / shortestRecord + 1));
  for (int i = 0; i < contents.Count; ++i) {
    int recordLength = 0;
    // Decoded in place: no line is built and then copied.
    const bool read = reader.ReadNext(reRaise, contents.Items.emplace_back(), recordLength);
    if (!read) {
      contents.Damaged = true;
      break;
    }
  }
  return contents;
}

// Opens and closes the file around the overload above, on the path within the opened job folder.
TMaterialItemFile ReadMaterialItemFile(const std::string& path, int materialType, bool reRaise) {
  const OpenedJobFolder folder(JobFolderOfFile(path));
  return NamingTheJobFolder(folder, [&] {
    FileVariable file(FileKind::Untyped);
    AssignFile(file, folder.PathOf(path));
    ResetWithRetries(file, 1);
    TMaterialItemFile contents;
    try {
      contents = ReadMaterialItemFile(file, materialType, reRaise);
    } catch (...) {
      CloseFileIgnoringErrors(file);
      throw;
    }
    CloseFileWithRetries(file);
    return contents;
  });
}

namespace {

// The count of an item file of these lines, with room for exactly their
// records: a large file is written into memory made ready at once, and never
// moved to a larger block on the way.
std::string ItemFileStart(int materialType, const std::vector<TMaterialItem>& items) {
  // Checked before any record length is asked for, so even an empty list of an invalid type is
  // refused.
  CheckMaterialType(materialType);
  std::size_t size = kItemFileCountBytes;
  for (const TMaterialItem& item : items)
    size += static_cast<std::size_t>(ItemRecordLength(materialType, ItemRecordHeaderOf(item)));
  std::string bytes = ItemFileCountBytes(items.size());
  bytes.reserve(size);
  // Comes after reserve, since the block prepared must be the one the records are then appended
  // to.
  if (size >= posix::kWorthPreparing) posix::PrepareLargeBlock(bytes.data(), bytes.capacity());
  return bytes;
}

}  // namespace

std::string EncodeMaterialItemFile(int materialType, std::vector<TMaterialItem>& items) {
  std::string bytes = ItemFileStart(materialType, items);
  for (TMaterialItem& item : items) EncodeMaterialItemRecord(materialType, item, bytes);
  return bytes;
}

// Takes the lines as const, for callers whose lines must not change; EncodeMaterialItemFile hands
// them to the encoder as modifiable.
std::string MaterialItemFileBytes(int materialType, const std::vector<TMaterialItem>& items) {
  std::string bytes = ItemFileStart(materialType, items);
  for (const TMaterialItem& item : items) AppendMaterialItemRecord(materialType, item, bytes);
  return bytes;
}

void WriteMaterialItemFile(FileVariable& file, int materialType, std::vector<TMaterialItem>& items) {
  // Encoded in full first: an error raised by a line or by too many lines leaves the file
  // untouched.
  const std::string bytes = EncodeMaterialItemFile(materialType, items);
  BlockWriteWithRetries(file, bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

}  // namespace kv
