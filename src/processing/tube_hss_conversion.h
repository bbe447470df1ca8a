#pragma once
// Turning the open job's square and rectangular tube (TS) lines into square
// and rectangular HSS lines and back. Both types keep the same size fields,
// so only the material type changes; round tube and round HSS are never
// touched. From TS to HSS the conversion can be kept to the sizes the weight
// tables list as HSS, since not every tube is a structural section.
#include <string>
#include <vector>

#include "store/store_types.h"

namespace kv {

struct TubeHSSConversionOptions {
  bool convertingTSToHSS = true;
  bool onlyConvertSelectedItems = true;
  bool checkHSSForValidSizes = true;
};

// Converts lines in place, in list order, keeping lineCounts in step, and
// returns how many changed. rowSelected[i] tells whether line i's row is
// selected; rows past its end are not. A type that already holds the most
// lines one type may hold takes no more.
int ConvertTubesAndHSS(TMaterialList& lines, TMaterialLineCount& lineCounts,
                       const std::vector<bool>& rowSelected, const TubeHSSConversionOptions& options);

std::string TubeHSSConversionMessage(const TubeHSSConversionOptions& options, int converted);

}  // namespace kv
