/*
 * Converts two kinds of older job data to the current form: the default grades and the bar widths
 * of metric jobs. Both conversions read the old file whole, work in memory and write last, so data
 * that fails a check leaves the old file in place. Neither records that it has run, so the caller
 * must run it once per job and name the layout that matches the data.
 */
#include "maintenance/grades_and_bars_upgrade.h"

#include "files/atomic_file_save.h"
#include "files/file_folder_ops.h"
#include "maintenance/upgrade_files.h"
#include "shared/kv_error.h"
#include "store/default_grades.h"
#include "store/item_files.h"
#include "store/item_record_codec.h"
#include "store/job_files.h"
#include "store/job_paths.h"

namespace kv {
namespace {

// The old entry that each current type 1..23 takes from a file of 21.
int OldEntryOf(int type) {
  if (type <= 15) return type;
  if (type == kTypeRectHSS || type == kTypeRoundHSS) return kTypeTube;
  if (type == kTypeRoundTube) return 16;
  return type - 2;  // 19..23 from 17..21
}

}  // namespace

DefaultGradeTables DecodeOldDefaultGrades(std::string_view bytes, OldGradesLayout layout,
                                          const std::string& name) {
  const int entries = layout == OldGradesLayout::TwentyOneEntries ? 21 : 23;
  const int entryBytes = layout == OldGradesLayout::WithTenByteSuffix ? 13 : 3;
  if (bytes.size() < static_cast<std::size_t>(entries * entryBytes)) {
    throw KvError("The default grades file " + name + " holds " + std::to_string(bytes.size()) +
                  " bytes, not " + std::to_string(entries * entryBytes) + ".");
  }
  DefaultGradeTables tables;
  for (int type = 1; type <= kTypesWithDefaultGrade; ++type) {
    const int entry = layout == OldGradesLayout::TwentyOneEntries ? OldEntryOf(type) : type;
    // Entries are numbered from 1. Current type 19 in a 21-entry file takes entry 17, so bytes 48
    // to 50; the size check above keeps the range inside the data.
    const std::string_view e = bytes.substr(static_cast<std::size_t>((entry - 1) * entryBytes), entryBytes);
    const auto t = static_cast<std::size_t>(type);
    tables.Prefixes[t] = e[0];
    // The casts stop a byte above 127 from turning negative: 0x01 0x90 gives 256 + 144 = 400.
    tables.Grades[t] = (static_cast<unsigned char>(e[1]) << 8) | static_cast<unsigned char>(e[2]);
    if (entryBytes == 13) tables.Suffixes[t] = std::string(TrimItemRecordTextEnd(e.substr(3, 10)));
  }
  return tables;
}

void UpgradeGradesFile(OldGradesLayout layout, const std::string& dataRoot, int folderNumber, int jobNumber) {
  const std::string path = GetJobGradesPath(dataRoot, folderNumber, jobNumber);
  if (FileExists(path).Absent()) return;
  const DefaultGradeTables tables = DecodeOldDefaultGrades(ReadWholeUpgradeFile(path, 1 << 16), layout, path);
  WriteDefaultGrades(dataRoot, folderNumber, jobNumber, false, tables.Prefixes, tables.Grades,
                     tables.Suffixes);
}

// Adding 40, half the divisor, makes the truncating division round: 40 sixteenths are 63.5 mm, and
// (5080 + 40) / 80 gives 64.
int SixteenthsToWholeMillimetres(int sixteenths) {
  // 1.5875 mm a sixteenth is 127/80: exact in whole numbers, where the
  // floating-point product can fall just short of a half.
  return static_cast<int>((static_cast<long long>(sixteenths) * 127 + 40) / 80);
}

// Reads through the store's own readers, so the job's types file and item files must already be in
// the current layout.
void ConvertMetricBarWidthsToMillimeters(const std::string& dataRoot, int folderNumber, int jobNumber) {
  char dimensionSystem = 0;
  TTypesPresent present{};
  ReadJobTypes(dataRoot, folderNumber, jobNumber, dimensionSystem, present);
  if (dimensionSystem != 'M' || !present[kTypeBar]) return;
  const std::string path = GetMaterialFilePath(kTypeBar, dataRoot, folderNumber, jobNumber);
  if (FileExists(path).Absent())
    throw KvError("The type-presence file lists bars, but their item file " + path + " is missing.");
  MaterialItemFileReader reader(kTypeBar);
  reader.LoadBytes(ReadWholeUpgradeFile(path, 8 << 20), path);
  std::vector<TMaterialItem> bars;
  TMaterialItem item;
  int recordLength = 0;
  for (int i = 0; i < reader.Count(); ++i) {
    reader.ReadNext(true, item, recordLength);
    // A second pass would scale again: 32 becomes 51, then 81.
    item.Desc1 = SixteenthsToWholeMillimetres(item.Desc1);
    bars.push_back(item);
  }
  SaveFileAtomically(path, EncodeMaterialItemFile(kTypeBar, bars));
}

}  // namespace kv
