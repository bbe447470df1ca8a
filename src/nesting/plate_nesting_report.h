#pragma once
// The plate part of the nested report, or the plate labels, from the job's
// plate-nesting result ("Plates_0012.Nst", plate_nesting_files.h): for the
// plate types 10 to 12, every sheet layout as a picture of the sheet
// (plate_sheet_picture.h) with its figures (times to cut, stock size,
// utilisation, cut width, flipping) and its pieces, then a summary of the
// stock sheets each type needs (plate_stock_summary.h). Labels print one
// label for every piece cut and every piece not nested.
//
// It follows the nested list (nested_list_report.h) on the same open print
// file and page numbering, and ends the run: 9 when printing was cancelled
// (the print file is then gone), 10 otherwise.
//
// The scale of each picture is chosen by laying the sheet out at every
// scale and measuring the pages the picture and its figures take; the
// measuring runs write nothing (TPrintFile::OpenDiscarding). A sheet no
// scale can draw gets "THIS STOCK IS TOO LARGE TO PRINT DUE..." instead.
//
// A result that cannot be read, or names an item the job does not have,
// raises KvError; the file layer's failures raise as well.
#include "nesting/nested_report_run.h"
#include "nesting/plate_nesting_files.h"

namespace kv {

int PrintPlateNestingReport(bool labelsMode, const TPrintoutInfo& info, const TNestedReportJob& job,
                            TNestedReportRun& run, const TNestedUnits& units);

// The same from a result already read.
int PrintPlateNestingFromResult(bool labelsMode, const TPrintoutInfo& info, const TNestedReportJob& job,
                                TNestedReportRun& run, const TNestedUnits& units,
                                const PlateNestingResult& result);

}  // namespace kv
