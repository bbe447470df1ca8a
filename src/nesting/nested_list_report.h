#pragma once
// The NESTED LIST report of a job's length nest, or its adhesive piece
// labels, from the length-nesting result ("Linnest_0012", length_nest_files.h)
// and the job's item files.
//
// For every lineal type of the result: a heading with the type's nesting
// values, every cutting pattern (which stock, how many times, the pieces,
// the lineal total, the drop, the weight of the pieces) and a summary of all
// stock the type needs, with the pieces that could not be nested. The
// options' dupe mode says how alike patterns and pieces are put together:
// 'A' never (every stock on its own), 'B' always by length (no marks
// shown), 'C' only when the marks match too. Labels print one label for
// every piece of every stock cut, and one for each piece not nested.
//
// Result: 9 when printing was cancelled (the print file is then gone); 11
// when the job also has a plate-nesting result, which the plate part
// (plate_nesting_report.h) then appends to the same open print file; 10
// otherwise. A job without a length result prints nothing of it. A result
// that cannot be read, or names an item, type or stock the job does not
// have, raises KvError; the file layer's failures raise as well.
#include "nesting/length_nest_files.h"
#include "nesting/nested_report_run.h"

namespace kv {

// Opens the print file (OpenPrintFile) and writes the length part. units
// receives the job's dimension system for the plate part.
int PrintNestedListReport(bool labelsMode, const TPrintoutInfo& info, const TNestedReportJob& job,
                          TNestedReportRun& run, TNestedUnits& units);

// The same from a result already decoded (the file's absence: nullptr).
int PrintNestedListFromResult(bool labelsMode, const TPrintoutInfo& info, const TNestedReportJob& job,
                              TNestedReportRun& run, const TLengthNestResultFile* result,
                              bool plateResultExists, TNestedUnits& units);

}  // namespace kv
