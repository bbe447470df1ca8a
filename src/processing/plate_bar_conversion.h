#pragma once
// Turning the open job's plate lines into bar lines and back. A line's type
// cannot change while it is edited, so these run over the whole list (or
// the selected rows) at once: a plate narrow enough to be cut from a stock
// length becomes a bar, a bar wide enough to be cut from a sheet becomes a
// plate. Desc1 and Desc2 swap places because a plate keeps its thickness
// first and a bar its width first.
//
// A plate with a camber stays a plate: the bar record has no place for a
// camber, and converting it would lose the camber at the next save. The
// result counts those lines, and the message names them.
#include <string>
#include <vector>

#include "store/store_types.h"

namespace kv {

struct PlateBarConversionOptions {
  bool convertingPlatesToBars = true;
  bool metricJob = false;
  // Sixteenths of an inch, or millimetres in a metric job. Plates up to it
  // become bars; bars from it up become plates.
  int thresholdWidth = 192;
  bool onlyConvertSelectedItems = true;
  bool checkBarsForValidSizes = true;
  bool swapLengthAndWidthToMakeValidBarSize = true;
};

struct PlateBarConversionResult {
  int converted = 0;
  // A plate within the threshold (and the bar limit) was met, whether or not
  // it became a bar.
  bool plateFound = false;
  // Plates that would have become bars but kept their camber instead.
  int keptForCamber = 0;
  // A plate found was left a plate by the check for commonly-available bar sizes.
  bool refusedBySizeCheck = false;
};

// Converts lines of the job in place, in list order, and keeps lineCounts
// (lines per type) in step. rowSelected[i] tells whether line i's row is
// selected; rows past its end are not. A type that already holds the most
// lines one type may hold takes no more.
PlateBarConversionResult ConvertPlatesAndBars(TMaterialList& lines, TMaterialLineCount& lineCounts,
                                              const std::vector<bool>& rowSelected,
                                              const PlateBarConversionOptions& options);

// The information the user gets afterwards, whatever the count.
std::string PlateBarConversionMessage(const PlateBarConversionOptions& options,
                                      const PlateBarConversionResult& result);

// The threshold as the dialog lists it and the message quotes it:
// sixteenths with the whole inches always shown ("0 1/16", "12 1/16").
std::string ThresholdWidthText(int sixteenths, bool appendInchMark);

}  // namespace kv
