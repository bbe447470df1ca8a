#pragma once
// The checks of the plate shearing thresholds dialog: the six thickness
// texts (minimum and maximum for carbon steel, stainless steel, aluminum,
// in that order) and the three zero-kerf choices in, the new thresholds or
// the first error code with the box at fault out. The codes 160..163 are
// this dialog's own, with its own texts.
#include <array>
#include <string>

#include "nesting/shearing_thresholds.h"

namespace kv {

constexpr int kMaxShearingThicknessWhole = 99;

struct TShearingThresholdsEntry {
  std::array<std::string, 6> Thicknesses;  // min, max for each of the three alloys
  std::array<bool, 3> ForceZeroKerfs{};
};

struct TShearingThresholdsEntryResult {
  TShearingThresholds Thresholds;  // the three alloys as typed; the reserved families as they were
  int ErrorCode = 0;
  int Box = -1;  // index into Thicknesses of the failing box
  int Alloy() const { return Box / 2; }
};

// The families the dialog does not show keep their stored values (starting),
// so a dialog closed without a change finds no change, even over the
// built-in values.
TShearingThresholdsEntryResult ReadShearingThresholdsEntry(const TShearingThresholdsEntry& entry,
                                                           const TShearingThresholds& starting);

// What the dialog shows for stored thresholds.
TShearingThresholdsEntry ShearingThresholdsEntryTexts(const TShearingThresholds& thresholds);

std::string ShearingThresholdErrorText(int code);
std::string ShearingThresholdsIntroduction();
std::string ShearingThresholdsNote();
extern const char* const kSaveShearingThresholdsAsDefaultsQuestion;
extern const char* const kCancelShearingThresholdsQuestion;

}  // namespace kv
