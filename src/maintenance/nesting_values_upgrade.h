#pragma once
// The nesting values files of older versions, rewritten in the current
// layouts.
//
// Length-nesting values (LenVals._0012), versions 8.0 to 12.4: 235 bytes,
// each one unsigned byte: the absolute and the preferred longest stock (whole
// feet), then one block for each old type 1..9 (15 bytes) and 13..19 (14
// bytes): nine stock lengths and the preferred stock in whole feet, cut
// width, milling, squaring clearance and safety buffer in sixteenths, and for
// 1..9 the nest-cambered byte ("0" no, anything else yes). The current file
// has 263 bytes with blocks for 13..21 (the "1"/"0" flag always a digit);
// the new HSS types 16 and 18 take the tube block (old 15), and old 16..19
// move to 17, 19, 20, 21.
//
// Plate-nesting values (PlatVals._0012): signed 16-bit little-endian words.
// Versions 8.0 to 12.5: the count; per plate mattype, quantity, descrip1,
// descrip2, descrip3 (bar grating only), length, grade, grade prefix, kerf,
// flip (1 true); then the two shop limits. Versions 13.0 to 15.1: the same
// with the prefix before the grade and a 10-word grade suffix after it. The
// current layout (22 words a plate) has a 12-word suffix and a camber word
// for plate and checkered plate, which old plates get as 0.
//
// Failures raise KvError saying what is wrong with the file (too short, a
// count outside 0..5000, a type that is no stock plate); nothing is written
// then.
#include <string>
#include <string_view>

namespace kv {

constexpr int kOldLengthNestingValuesBytes = 235;

enum class OldPlateValuesLayout { From80To125, From130To151 };

// The current bytes of old contents (at least 235 bytes; more are ignored).
std::string ConvertOldLengthNestingValues(std::string_view oldBytes, const std::string& name);
std::string ConvertOldPlateNestingValues(std::string_view oldBytes, OldPlateValuesLayout layout,
                                         const std::string& name);

// Rewrite the file crash-safe in the current layout; a missing file is left
// alone.
void UpgradeLengthNestingValuesFile(const std::string& fileName);
void UpgradePlateNestingValuesFile(OldPlateValuesLayout layout, const std::string& fileName);

}  // namespace kv
