/*
 * Turns the texts typed in the dialog into thresholds and back, and holds the dialog's wording.
 * Reading takes the boxes in order and stops at the first one at fault, whose code
 * ShearingThresholdErrorText puts into words. The kerf choices are taken over only after all six
 * boxes have passed, so the thresholds of a result are complete only when its ErrorCode is 0.
 */
#include "nesting/shearing_thresholds_entry.h"

#include "shared/number_text.h"
#include "shared/string_routines.h"

namespace kv {

TShearingThresholdsEntryResult ReadShearingThresholdsEntry(const TShearingThresholdsEntry& entry,
                                                           const TShearingThresholds& starting) {
  TShearingThresholdsEntryResult result;
  result.Thresholds = starting;
  // The three alloys start empty, so none of their earlier values mix with what was typed;
  // families 3 to 11 keep what starting holds.
  for (std::size_t alloy = 0; alloy < 3; ++alloy) result.Thresholds.Families[alloy] = {0, 0, false};
  // Box / 2 is the alloy, and an even box is its minimum: box 3 is the maximum of alloy 1,
  // stainless steel.
  for (int box = 0; box < 6; ++box) {
    const TWholeAndFractionParse parsed = ParseWholeAndTenThousandths(
        TrimSpaces(entry.Thicknesses[static_cast<std::size_t>(box)]), kMaxShearingThicknessWhole);
    int code = 0;
    // The order of the tests ranks the errors: a text flagged invalid reports 160 whatever the
    // other flags say.
    if (parsed.invalid) {
      code = 160;
    } else if (parsed.tooBig) {
      code = 161;
    } else if (parsed.tooManyDecimals) {
      code = 162;
    }
    TShearingFamilyThresholds& family = result.Thresholds.Families[static_cast<std::size_t>(box / 2)];
    if (code == 0) {
      // The minimum was stored one pass earlier, so the maximum can be checked against it. Equal
      // values pass; a minimum of 6.35 with a maximum of 3.175 gives 163 at the box of the
      // maximum, not of the minimum.
      if (box % 2 == 0) {
        family.MinimumThickness = parsed.value;
      } else if (parsed.value < family.MinimumThickness) {
        code = 163;
      } else {
        family.MaximumThickness = parsed.value;
      }
    }
    if (code != 0) {
      // The thresholds returned here are half filled: alloys after the failing box are still 0, 0
      // and false, and so are all three kerf choices.
      result.ErrorCode = code;
      result.Box = box;
      return result;
    }
  }
  for (std::size_t alloy = 0; alloy < 3; ++alloy)
    result.Thresholds.Families[alloy].ZeroKerfs = entry.ForceZeroKerfs[alloy];
  return result;
}

// Fills the boxes in the order the reading expects: alloy 2 goes to boxes 4 and 5.
TShearingThresholdsEntry ShearingThresholdsEntryTexts(const TShearingThresholds& thresholds) {
  TShearingThresholdsEntry entry;
  for (std::size_t alloy = 0; alloy < 3; ++alloy) {
    const TShearingFamilyThresholds& family = thresholds.Families[alloy];
    entry.Thicknesses[alloy * 2] = NumberToGeneralText(family.MinimumThickness);
    entry.Thicknesses[alloy * 2 + 1] = NumberToGeneralText(family.MaximumThickness);
    entry.ForceZeroKerfs[alloy] = family.ZeroKerfs;
  }
  return entry;
}

// Meant for a code other than 0: there is no empty text for success, and 0 would give "Error 0
// occurred."
std::string ShearingThresholdErrorText(int code) {
  switch (code) {
    case 160:
      return "Invalid decimal number specified.";
    case 161:
      return "Whole-number portion of decimal number exceeds maximum allowable value.";
    case 162:
      return "The decimal number has more than four digits after the decimal point.  No more than four are "
             "accepted.";
    case 163:
      return "The minimum cannot be more than the maximum.";
    default:
      return "Error " + std::to_string(code) + " occurred.";
  }
}

// The escape \x92 is the Windows-1252 apostrophe. It ends before the s because s is no hex digit;
// a letter from a to f there would be taken into the escape. The breaks within paragraphs are set
// by hand, so new wording may need them moved.
std::string ShearingThresholdsIntroduction() {
  const std::string br = LineBreak;
  const std::string blank = DoubleLineBreak;
  return "Kelvatro\x92s Plate-Nesting Module can provide either of (2) different nesting patterns: a "
         "free-form "
         "pattern or a " +
         br + "shear-cut pattern." + blank +
         "A free-form pattern is ideal when the equipment cutting the stock sheet uses a saw blade, water "
         "jet, "
         "flame, laser, plasma, etc.  Any " +
         br +
         "of those cutting methods, as opposed to shearing, need no "
         "restrictions concerning plate placement.  No matter how the Plate-Nesting " +
         br + "Module arranges the pattern, the equipment will be able to cut it." + blank +
         "A shear-cut pattern is one in which no reentrant cuts occur.  That is, all cuts line up through "
         "the entire "
         "length and/or width across " +
         br +
         "the stock plate.  The reason: once a shear starts, it cannot stop.  "
         "The shear must pass all the way through the stock plate on each " +
         br +
         "cut.  The shear operator may have "
         "to rotate the stock plate 90 degrees on the shear many times, but the Plate-Nesting Module " +
         br + "guarantees that the pattern will definitely be shearable." + blank +
         "You can specify thickness thresholds that determine the minimum and maximum thicknesses that will "
         "be "
         "sheared for each alloy.  Any " +
         br +
         "items with thicknesses that do not fall within those ranges will be "
         "nested with a free-form pattern." +
         blank +
         "The Plate-Nesting Module nests Plates, Checkered Plates and Bar Grating.  The shearing thresholds "
         "apply "
         "only to Plates and Checkered " +
         br + "Plates, as Bar Grating always uses a free-form pattern.";
}

// The listed values are inches times 25.4, the same factor PlateIsShearable uses: 3/16 is 0.1875 x
// 25.4 = 4.7625. None has more than four decimals, so each can be typed as shown.
std::string ShearingThresholdsNote() {
  return "The thresholds are inclusive meaning that the minimum and maximum values are both considered as "
         "being "
         "within the shearable " +
         LineBreak + "thickness range." + DoubleLineBreak +
         "The values are always specified in millimeters (mm).  Users of English/Imperial measure should "
         "note some "
         "common thresholds: " +
         LineBreak +
         "1/8\"=3.175mm, 3/16\"=4.7625mm, 1/4\"=6.35mm, 5/16\"=7.9375mm, 3/8\"=9.525mm, 7/16\"=11.1125mm, "
         "1/2\"=12.7mm, " +
         LineBreak + "5/8\"=15.875mm and 3/4\"=19.05mm.";
}

// What the text says of existing jobs rests on ReadShearingThresholds, which turns to the default
// file only when the job has no file of its own.
const char* const kSaveShearingThresholdsAsDefaultsQuestion =
    "Changes were just made to the shearing thresholds.\r\n\r\n"
    "If you choose to save the new values as defaults, they will automatically apply to any new jobs you "
    "create "
    "from this point forward.  Existing jobs for which you've already set up job-specific shearing "
    "thresholds will "
    "not be affected.\r\n\r\n"
    "Whether or not you save the values as the new defaults, they will be saved with this particular "
    "job.\r\n\r\n"
    "Do you want to save the changes as the new default values?";

const char* const kCancelShearingThresholdsQuestion =
    "If you've made changes any changes to the shearing thresholds, those changes will be lost by canceling "
    "now.  "
    "Are you sure you want to cancel?";

}  // namespace kv
