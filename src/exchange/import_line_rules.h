#pragma once
// The value rules of the import-line parser (import_line_parser.h), one per
// imported value that needs more than copying: the drop-down lists (rebar
// size, bolt diameter, pipe strength, mesh type, price unit) and the KISS
// millimetre values. Each takes the text from the line and answers the box
// text or the list choice; an unmatched list value is the list's
// placeholder. Pure text routines; nothing here fails.
#include <string>
#include <string_view>

#include "processing/material_entry_validation.h"

namespace kv {

// A whole number of 0 or more written with digits only.
bool ReadImportWholeNumber(std::string_view text, int& value);

// Rebar: "#5" and "5" select "#5"; "1/4", "1/4\"" and "1/4 PLAIN" the plain
// bar; fixed columns give the size code (4 the plain bar, an even n bar
// #n/2).
TEntryChoice RebarSizeFromDescription(std::string_view part1);
TEntryChoice RebarSizeFromFixedColumns(std::string_view columns);

// Bolts: a KISS diameter may carry a grade ("325 3/4") and may be in
// millimetres (a plain number above 3.5); both formats then get an inch mark
// and "1-1/4" becomes "1 1/4". Fixed columns give sixteenths.
TEntryChoice BoltDiameterFromDescription(std::string_view part1, bool kiss);
TEntryChoice BoltDiameterFromFixedColumns(std::string_view columns);

// Pipe strength: the words ("STD", "XH", "XXS" ...) and the schedule
// spellings ("SCH40", "S/80", "Sch 10 BE") of a description; fixed columns
// give 1-3 for the three weights or the schedule number.
TEntryChoice PipeStrengthFromDescription(std::string_view part2);
TEntryChoice PipeStrengthFromFixedColumns(std::string_view columns);

// Bar grating mesh: trimmed, upper-cased, without its "-".
TEntryChoice MeshTypeFromImport(std::string_view text);

// Price unit letters and words: empty, "E", "EACH"; "H", "100"; "L", "LB",
// "LB."; "C", "CWT"; "F", "FT", "FT.", "FOOT" (upper-cased by the caller).
TEntryChoice PriceUnitFromImport(std::string_view word);

// A KISS length in millimetres as the job writes lengths: as given in a
// metric job or when empty, else inches (inches jobs) or feet and inches;
// a value that cannot be read or converted as given.
std::string KISSLengthInJobUnits(const std::string& millimetres, bool inchesJob, bool metricJob);

// A KISS camber as the job writes it: in a job that is not metric a value in
// millimetres (it says "mm", or it is a plain number of 9.999 or more without
// an inch mark or "/") becomes inches and fraction; anything else as given.
std::string KISSCamberInJobUnits(const std::string& camber, bool metricJob);

// Whole sixteenths as inches and fraction ("8" gives "1/2"), or as written
// when the text is no whole number.
std::string FixedColumnInchesText(std::string_view columns, bool appendInchMark = false);

}  // namespace kv
