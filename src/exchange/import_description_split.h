#pragma once
// Cutting the size description of an imported line (a KISS or ASCII-
// delimited line gives its sizes as one text, "W14X22", "1 1/4X3/16X36 19W4")
// into the entry form's size values. Part 1 is the first size (depth,
// thickness, bearing-bar depth, width, leg, face, diameter, rebar or bolt
// size; for Miscellaneous Items and Main Members the whole description),
// part 2 the second (weight, width, bar thickness, leg, face, wall, pipe
// strength, bolt length), part 3 the third (grating width; angle and tube
// thickness), part 4 a bar grating's mesh designation.
//
// Pure text routines on Windows-1252 bytes; any text is accepted, and a text
// that has no place to cut stays whole in part 1.
#include <array>
#include <string>
#include <string_view>

namespace kv {

// At the first "X" or "x" standing at position 2 or later: rest := what
// follows it without leading blanks, text := what precedes it without
// trailing blanks. Otherwise neither changes.
void SplitAtFirstX(std::string& text, std::string& rest);

// At the last blank before the first letter A-Z (any case), where "mm" (up
// to two, any case) does not count as letters: the letter must stand at
// position 3 or later and the blank at 2 or later; rest := what follows the
// blank, text := what precedes it without trailing blanks. Otherwise neither
// changes. "6 SCH 40" gives "6" and "SCH 40".
void SplitAtBlankBeforeFirstLetter(std::string& text, std::string& rest);

// The four parts of a description of the given material type. With
// splitBoltLength a bolt's "3/4X2 1/2" gives the length as part 2; rods,
// rebar, Miscellaneous Items and Main Members are never cut.
std::array<std::string, 4> SplitImportDescription(std::string_view description, int materialType,
                                                  bool splitBoltLength);

}  // namespace kv
