/*
 * Brings an older job's item files, type-presence file and entry-order file to the current types
 * and layout. UpgradeJobItemFiles picks the route: the layout of 8.0 to 12.4 also changes type
 * numbers and may need HP and MT lines split, while the other route rewrites the item files alone.
 * Both routes decode the old item files into a map by current type before the first write, so a
 * file that cannot be decoded stops the job with nothing changed. Afterwards the three kinds of
 * file must agree on types and line counts.
 */
#include "maintenance/item_file_upgrade.h"

#include <map>
#include <vector>

#include "files/atomic_file_save.h"
#include "files/file_folder_ops.h"
#include "maintenance/old_job_names.h"
#include "maintenance/upgrade_files.h"
#include "shared/kv_error.h"
#include "store/item_files.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "store/material_types.h"

namespace kv {
namespace {

constexpr int kOldTypeCount = 20;
// The dimension system takes the first byte, then comes one flag per old type: 21 bytes.
constexpr int kOldTypesFileBytes = 1 + kOldTypeCount;
// No item file holds more: 65,535 records of at most 103 bytes.
constexpr std::int64_t kLongestItemFile = 8 << 20;
constexpr int kOldOtherItemDesc1 = 100;  // main member in HP, misc item in MT

std::string ReadTypesBytes(const std::string& path, std::size_t needed) {
  if (FileExists(path).Absent()) throw KvError("The job has no type-presence file " + path + ".");
  std::string bytes = ReadWholeUpgradeFile(path, 1024);
  // A lower bound only: a longer file is accepted, and the callers ignore the extra bytes.
  if (bytes.size() < needed) {
    throw KvError("The type-presence file " + path + " holds " + std::to_string(bytes.size()) +
                  " bytes, not " + std::to_string(needed) + ".");
  }
  return bytes;
}

using ConvertedFiles = std::map<int, std::vector<TMaterialItem>>;  // by current type

// fileType is the type's number in the old file's numbering, currentType its number today. A type
// that is listed but has no file raises an error, as going on would drop its lines from the job.
std::vector<TMaterialItem> ReadOldItemFile(const std::string& path, OldItemLayout layout, int fileType,
                                           int currentType) {
  if (FileExists(path).Absent()) {
    throw KvError("The type-presence file lists " + MaterialTypeName(currentType, true, true, false) +
                  ", but their item file " + path + " is missing.");
  }
  return DecodeOldItemFile(ReadWholeUpgradeFile(path, kLongestItemFile), layout, fileType, currentType, path);
}

void WriteItemFile(const std::string& path, int type, std::vector<TMaterialItem>& items) {
  SaveFileAtomically(path, EncodeMaterialItemFile(type, items));
}

// The files are saved one by one, not as a set, so callers finish their reading and order checks
// first.
void WriteConvertedFiles(ConvertedFiles& files, const std::string& dataRoot, int folderNumber,
                         int jobNumber) {
  for (auto& [type, items] : files)
    WriteItemFile(GetMaterialFilePath(type, dataRoot, folderNumber, jobNumber), type, items);
}

void CheckUnsortBytes(const std::string& bytes, const std::string& path) {
  if (const std::string problem = UnsortBytesProblem(bytes); !problem.empty()) {
    throw KvError("The entry-order file " + path + " cannot be converted: " + problem + ".");
  }
}

// Old main members and misc items, kept among the HP and MT lines, go to
// their own files in the order the entry-order file gives; the presence
// flags then follow the entry order.
void SplitMainMembersAndMiscItems(ConvertedFiles& files, char dimensionSystem, const std::string& dataRoot,
                                  int folderNumber, int jobNumber) {
  const std::string unsortPath = GetUnsortPath(dataRoot, folderNumber, jobNumber);
  const bool hasUnsort = FileExists(unsortPath).Present();
  std::string order = hasUnsort ? ReadWholeUpgradeFile(unsortPath, kMaxMaterialListLines + 1) : std::string();

  // Tracks one old file that mixes two types. next is the first line not yet claimed by an order
  // byte; a claimed line moves to kept or to other.
  struct Source {
    int oldByte;
    int type;
    int otherType;
    std::vector<TMaterialItem> lines;
    std::size_t next = 0;
    std::vector<TMaterialItem> kept, other;
  };
  Source sources[] = {{kTypeHP, kTypeHP, kTypeMainMember, std::move(files[kTypeHP]), 0, {}, {}},
                      {kTypeMT, kTypeMT, kTypeMiscItem, std::move(files[kTypeMT]), 0, {}, {}}};
  // Erased so that WriteConvertedFiles below leaves these two alone; their split lists are written
  // separately. The indexing above gives an empty list for a type that had no file.
  files.erase(kTypeHP);
  files.erase(kTypeMT);

  TTypesPresent present{};
  // The nth HP byte belongs to the nth HP line, and likewise for MT. With bytes HP, MT, HP, where
  // only the second HP line has Desc1 100, the order becomes HP, MT, main member; one HP line is
  // kept and one moves to the main members.
  for (char& c : order) {
    int b = static_cast<unsigned char>(c);
    // Tested on the old byte before any conversion, which relies on HP and MT having the same
    // number in both numberings.
    Source* source = b == kTypeHP ? &sources[0] : b == kTypeMT ? &sources[1] : nullptr;
    if (source) {
      if (source->next >= source->lines.size()) {
        throw KvError("The entry-order file " + unsortPath + " lists more " +
                      MaterialTypeName(source->type, true, true, false) + " than their item file holds.");
      }
      TMaterialItem item = std::move(source->lines[source->next++]);
      if (item.Desc1 == kOldOtherItemDesc1) {
        // Changing b, not just the item, carries the new type into the order byte and the presence
        // flag set below.
        b = source->otherType;
        item.MaterialType = b;
        source->other.push_back(std::move(item));
      } else {
        source->kept.push_back(std::move(item));
      }
    } else {
      b = CurrentTypeOfOldType(b);
    }
    c = static_cast<char>(b);
    // Guards the index: an invalid byte sets no flag and stays in the order, which is checked as a
    // whole after the loop.
    if (IsValidMaterialType(b)) present[static_cast<std::size_t>(b)] = true;
  }
  // Without an entry-order file no line is claimed, so a single HP or MT line is enough to raise
  // this error.
  for (const Source& source : sources) {
    // Lines the entry order does not reach would be lost with the old file.
    if (source.next != source.lines.size()) {
      throw KvError("The item file of " + MaterialTypeName(source.type, true, true, false) + " holds " +
                    std::to_string(source.lines.size()) + " lines, but the entry-order file lists " +
                    std::to_string(source.next) + ".");
    }
  }
  // The last check before the disk is touched; the writes start right after it.
  if (hasUnsort) CheckUnsortBytes(order, unsortPath);

  WriteConvertedFiles(files, dataRoot, folderNumber, jobNumber);
  for (Source& source : sources) {
    for (auto [type, lines] :
         {std::pair{source.type, &source.kept}, std::pair{source.otherType, &source.other}}) {
      const std::string path = GetMaterialFilePath(type, dataRoot, folderNumber, jobNumber);
      // An emptied list must not leave its old file behind: if all MT lines turn out to be misc
      // items, the MT file is deleted and only the misc file is written.
      if (lines->empty()) {
        if (FileExists(path).Present()) DeleteFileVerified(path, true);
      } else {
        WriteItemFile(path, type, *lines);
      }
    }
  }
  WriteJobTypes(dataRoot, folderNumber, jobNumber, dimensionSystem, present);
  if (hasUnsort) WriteUnsortFile(dataRoot, folderNumber, jobNumber, order);
}

void UpgradeFrom80To124(const std::string& dataRoot, int folderNumber, int jobNumber) {
  const std::string typesPath = GetJobTypesPath(dataRoot, folderNumber, jobNumber);
  // The raw bytes are kept for ConvertTypesBytesTo24Types at the end, while the flags decoded
  // below drive the reading.
  const std::string oldTypes = ReadTypesBytes(typesPath, kOldTypesFileBytes);
  char dimensionSystem = 0;
  TTypesPresent present{};
  ReadTypesFileOf20Types(dataRoot, folderNumber, jobNumber, dimensionSystem, present);

  ConvertedFiles files;
  for (int oldType = 1; oldType <= kOldTypeCount; ++oldType) {
    if (!present[static_cast<std::size_t>(oldType)]) continue;
    const int type = CurrentTypeOfOldType(oldType);
    files[type] = ReadOldItemFile(GetItemFileNameWith20Types(oldType, dataRoot, folderNumber, jobNumber),
                                  OldItemLayout::From80To124, oldType, type);
  }

  const std::string hpPath = GetMaterialFilePath(kTypeHP, dataRoot, folderNumber, jobNumber);
  const std::string mtPath = GetMaterialFilePath(kTypeMT, dataRoot, folderNumber, jobNumber);
  // The files on disk decide, not the flags, and nothing has been written yet, so a file found
  // here is old. The split writes the presence and entry-order files itself, hence the return.
  if (FileExists(hpPath).Present() || FileExists(mtPath).Present()) {
    // A file the presence flags leave out is still old lines.
    for (int type : {static_cast<int>(kTypeHP), static_cast<int>(kTypeMT)}) {
      const std::string path = GetMaterialFilePath(type, dataRoot, folderNumber, jobNumber);
      if (!files.count(type) && FileExists(path).Present()) {
        files[type] = ReadOldItemFile(path, OldItemLayout::From80To124, type, type);
      }
    }
    SplitMainMembersAndMiscItems(files, dimensionSystem, dataRoot, folderNumber, jobNumber);
    return;
  }

  const std::string unsortPath = GetUnsortPath(dataRoot, folderNumber, jobNumber);
  std::string order;
  if (FileExists(unsortPath).Present()) {
    const std::string oldOrder = ReadWholeUpgradeFile(unsortPath, kMaxMaterialListLines + 1);
    order = ConvertUnsortBytesTo24Types(oldOrder);
    CheckUnsortBytes(order, unsortPath);
    // An order that the new numbering leaves unchanged is not rewritten; empty stands for that and
    // for a missing file.
    if (order == oldOrder) order.clear();
  }
  WriteConvertedFiles(files, dataRoot, folderNumber, jobNumber);
  SaveFileAtomically(typesPath, ConvertTypesBytesTo24Types(oldTypes));
  if (!order.empty()) WriteUnsortFile(dataRoot, folderNumber, jobNumber, order);
}

}  // namespace

// The flags come back indexed by the old type numbers, so a caller must pass an index through
// CurrentTypeOfOldType before using it as a current type.
void ReadTypesFileOf20Types(const std::string& dataRoot, int folderNumber, int jobNumber,
                            char& dimensionSystem, TTypesPresent& present) {
  const std::string bytes =
      ReadTypesBytes(GetJobTypesPath(dataRoot, folderNumber, jobNumber), kOldTypesFileBytes);
  dimensionSystem = bytes[0];
  present.fill(false);
  for (int t = 1; t <= kOldTypeCount; ++t)
    present[static_cast<std::size_t>(t)] = bytes[static_cast<std::size_t>(t)] == '1';
}

void ReadTypesFileOf24Types(const std::string& dataRoot, int folderNumber, int jobNumber,
                            char& dimensionSystem, TTypesPresent& present) {
  const std::string bytes =
      ReadTypesBytes(GetJobTypesPath(dataRoot, folderNumber, jobNumber), kJobTypesFileSize);
  dimensionSystem = bytes[0];
  present.fill(false);
  for (int t = 1; t <= kMaterialTypeCount; ++t)
    present[static_cast<std::size_t>(t)] = bytes[static_cast<std::size_t>(t)] == '1';
}

std::string ConvertTypesBytesTo24Types(std::string_view oldBytes) {
  TTypesPresent present{};
  // Byte 0 is the dimension system, so flags start at 1. The second condition lets short input
  // through: flags beyond its end count as absent.
  for (int oldType = 1; oldType <= kOldTypeCount && oldType < static_cast<int>(oldBytes.size()); ++oldType) {
    if (oldBytes[static_cast<std::size_t>(oldType)] == '1')
      present[static_cast<std::size_t>(CurrentTypeOfOldType(oldType))] = true;
  }
  return JobTypesFileBytes(oldBytes.empty() ? ' ' : oldBytes[0], present);
}

std::string ConvertUnsortBytesTo24Types(std::string bytes) {
  for (char& c : bytes) {
    // Without the unsigned cast a byte above 127 would reach the lookup as a negative number.
    c = static_cast<char>(CurrentTypeOfOldType(static_cast<unsigned char>(c)));
  }
  return bytes;
}

void UpgradeJobItemFiles(OldItemLayout layout, const std::string& dataRoot, int folderNumber, int jobNumber) {
  if (layout == OldItemLayout::From80To124) {
    UpgradeFrom80To124(dataRoot, folderNumber, jobNumber);
    return;
  }
  char dimensionSystem = 0;
  TTypesPresent present{};
  ReadTypesFileOf24Types(dataRoot, folderNumber, jobNumber, dimensionSystem, present);
  ConvertedFiles files;
  for (int type = 1; type <= kMaterialTypeCount; ++type) {
    if (!present[static_cast<std::size_t>(type)]) continue;
    files[type] = ReadOldItemFile(GetItemFileNameWith24Types(type, dataRoot, folderNumber, jobNumber), layout,
                                  type, type);
  }
  // Types keep their numbers on this route, so the presence flags and order bytes still hold and
  // are not rewritten.
  WriteConvertedFiles(files, dataRoot, folderNumber, jobNumber);
}

}  // namespace kv
