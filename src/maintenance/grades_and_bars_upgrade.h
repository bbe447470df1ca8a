#pragma once
// Two more per-job conversions of older data.
//
// Default grades (Grades_0012.Def). Versions 8.0 to 12.4 wrote 21 entries of
// 3 bytes (the prefix character, the grade big-endian), 63 bytes, entry 21
// being the miscellaneous item of the 20-type numbering; 12.5 wrote 23 such
// entries (69 bytes); 13.0 to 15.1 23 entries of 13 bytes with a 10-byte
// suffix (299 bytes). The current file (default_grades.h) has 23 entries of
// 15 bytes (345). From 21 entries the HSS types 16 and 18 take the tube
// entry (15), and old 16..21 move to 17, 19..23.
//
// Bars of metric jobs of versions 8.0 to 11.0 kept their width (Desc1) in
// sixteenths of an inch; today it is millimetres.
#include <string>
#include <string_view>

#include "store/store_types.h"

namespace kv {

enum class OldGradesLayout { TwentyOneEntries, TwentyThreeEntries, WithTenByteSuffix };

struct DefaultGradeTables {
  TDefaultGradePrefixList Prefixes{};
  TDefaultGradeList Grades{};
  TDefaultGradeSuffixList Suffixes{};
};

// The 23 current entries from an old file's bytes; raises KvError, naming the
// file, when the bytes are fewer than the layout needs (more are ignored).
DefaultGradeTables DecodeOldDefaultGrades(std::string_view bytes, OldGradesLayout layout,
                                          const std::string& name);

// Rewrites the job's grades file in the current layout through the store's
// writer; a job without the file is left alone.
void UpgradeGradesFile(OldGradesLayout layout, const std::string& dataRoot, int folderNumber, int jobNumber);

// A width in sixteenths of an inch as whole millimetres, halves rounded up
// (32 gives 51, 2 gives 3).
int SixteenthsToWholeMillimetres(int sixteenths);

// In a metric job with bar lines, every bar's Desc1 becomes millimetres. A
// job in feet and inches or without bars is left alone. Raises what the
// store's readers and writers raise (a damaged record, a width that no
// longer fits its field).
void ConvertMetricBarWidthsToMillimeters(const std::string& dataRoot, int folderNumber, int jobNumber);

}  // namespace kv
