// The job-wide conversions over the open job's lines: plates to bars and
// back, TS to HSS and back, and the standard order of bar and plate
// descriptions, with the counts and the texts the user is told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dimensions/commonly_available_sizes.h"
#include "processing/description_standardizing.h"
#include "processing/plate_bar_conversion.h"
#include "processing/tube_hss_conversion.h"
#include "shared/string_routines.h"

namespace kv {
namespace {

// Lengths, widths and thicknesses of non-metric lines count sixteenths of an inch, so 64 is 4 in
// and 20 * 12 * kInch is 20 ft. Gauge thicknesses share the same fields as codes, 219 for 10 gauge
// and 225 for 16 gauge, and must not be read as sixteenths.
constexpr int kInch = 16;
constexpr int kGauge10 = 219;
constexpr int kGauge16 = 225;

// What desc1 and desc2 mean depends on the type: a plate has thickness then width, a bar usually
// width then thickness. Desc3 is the wall of a tube and comes after the length here, so a tube has
// to spell out its length. The default length of 3840 sixteenths is far above the usual 12 in
// threshold, which rules out a length and width swap unless a test asks for a shorter piece.
TMaterialItem Line(int type, int desc1, int desc2, int length = 20 * 12 * kInch, int desc3 = 0) {
  TMaterialItem line;
  line.MaterialType = type;
  line.PieceMark = "p1";
  line.Quantity = 1;
  line.Desc1 = desc1;
  line.Desc2 = desc2;
  line.Desc3 = desc3;
  line.ItemLength = length;
  line.GradePrefix = 'A';
  line.Grade = 36;
  return line;
}

// The conversions take the counts beside the lines and keep them in step, so the counts have to be
// taken again whenever a test replaces its lines. The braces start the counters at zero.
TMaterialLineCount CountsOf(const TMaterialList& lines) {
  TMaterialLineCount counts{};
  for (const TMaterialItem& line : lines) ++counts[line.MaterialType];
  return counts;
}

// Switches on the size check and the swap, the strictest setup; tests that look at the threshold
// or the selection alone turn the check off. The default threshold is 192 sixteenths.
PlateBarConversionOptions PlatesToBars(int threshold = 12 * kInch) {
  PlateBarConversionOptions options;
  options.convertingPlatesToBars = true;
  options.thresholdWidth = threshold;
  options.onlyConvertSelectedItems = false;
  options.checkBarsForValidSizes = true;
  options.swapLengthAndWidthToMakeValidBarSize = true;
  return options;
}

// Arguments are thickness, width and whether the width is metric. Pairs on either side of a table
// entry show that the width must be one of the stocked ones and not merely lie within a range.
TEST(CommonlyAvailableBarSizes, TableRowsAndMetricWidths) {
  EXPECT_TRUE(IsCommonlyAvailableBarSize(8, 64, false));    // 1/2 x 4
  EXPECT_FALSE(IsCommonlyAvailableBarSize(8, 170, false));  // 1/2 x 10 5/8
  EXPECT_TRUE(IsCommonlyAvailableBarSize(4, 102, false));   // 1/4 x 6 3/8 is stocked ...
  EXPECT_FALSE(IsCommonlyAvailableBarSize(4, 104, false));  // ... 1/4 x 6 1/2 is not
  EXPECT_TRUE(IsCommonlyAvailableBarSize(kGauge10, 24, false));
  EXPECT_FALSE(IsCommonlyAvailableBarSize(9, 64, false));  // 9/16: no stocked widths
  EXPECT_TRUE(IsCommonlyAvailableBarSize(48, 192, false));
  // A width that is stocked for thinner bars need not be stocked for a thick one: 3 x 12 is listed
  // and 3 x 3 is not.
  EXPECT_FALSE(IsCommonlyAvailableBarSize(48, 48, false));
  // 25 mm is 0.9843 in, the nearest sixteenth 16.
  EXPECT_EQ(MillimetresToNearestSixteenth(25), 16);
  // The thickness stays in sixteenths even when the width is in millimetres: 1/4 in x 25 mm is
  // looked up as 1/4 x 1 in.
  EXPECT_TRUE(IsCommonlyAvailableBarSize(4, 25, true));
  // 305 / 25.4 * 16 is 192.13, which rounds to 192, the sixteenths in 12 in.
  EXPECT_EQ(MillimetresToNearestSixteenth(305), 192);
  EXPECT_EQ(MillimetresToNearestSixteenth(0), 0);
}

TEST(ListedHSSSizes, OnlyTheTablesListedCarbonSteelSizes) {
  EXPECT_TRUE(IsListedHSSSize(4 * kInch, 4 * kInch, 4, 36));
  EXPECT_FALSE(IsListedHSSSize(8 * kInch, 6 * kInch, 2, 36));
  // The same size as the first line, which is listed; the grade alone turns the answer to false.
  EXPECT_FALSE(IsListedHSSSize(4 * kInch, 4 * kInch, 4, 304));
  EXPECT_FALSE(IsListedHSSSize(kInch, kInch / 2, kGauge16, 36));  // a 1 x 1/2 x 16 ga. tube
  EXPECT_FALSE(IsListedHSSSize(4 * kInch, 4 * kInch, 300, 36));   // no wall code
}

TEST(PlateBarConversion, SizeCheckAndLengthSwap) {
  // A plate 3/8 x 4 1/16 x 6 in becomes a stocked bar 3/8 x 6 x 4 1/16.
  TMaterialList lines = {Line(kTypePlate, 6, 65, 6 * kInch)};
  // The width of 65 sixteenths is under the threshold but is no stocked bar width. The length of
  // 96 is also under the threshold and is stocked for 3/8, so the two trade places.
  TMaterialLineCount counts = CountsOf(lines);
  PlateBarConversionResult result = ConvertPlatesAndBars(lines, counts, {}, PlatesToBars());
  EXPECT_EQ(result.converted, 1);
  EXPECT_EQ(lines[0].MaterialType, kTypeBar);
  // A bar has its width first, so the former length of 96 lands in Desc1, the thickness in Desc2,
  // and the old width becomes the length.
  EXPECT_EQ(lines[0].Desc1, 96);
  EXPECT_EQ(lines[0].Desc2, 6);
  EXPECT_EQ(lines[0].ItemLength, 65);
  // The converted line must leave one count and enter the other, since the limit on lines of one
  // type is judged from these counts.
  EXPECT_EQ(counts[kTypePlate], 0);
  EXPECT_EQ(counts[kTypeBar], 1);

  // The same plate with a length above the threshold stays a plate.
  lines = {Line(kTypePlate, 6, 65, 13 * kInch)};
  // 13 in is 208 sixteenths, above the threshold of 192, so the length may not serve as the width.
  counts = CountsOf(lines);
  result = ConvertPlatesAndBars(lines, counts, {}, PlatesToBars());
  EXPECT_EQ(result.converted, 0);
  // The plate's width did meet the threshold, so it counts as found although it was refused; the
  // message to the user depends on that difference.
  EXPECT_TRUE(result.plateFound);
  EXPECT_EQ(lines[0], Line(kTypePlate, 6, 65, 13 * kInch));

  // Without the swap it stays a plate too.
  PlateBarConversionOptions noSwap = PlatesToBars();
  noSwap.swapLengthAndWidthToMakeValidBarSize = false;
  lines = {Line(kTypePlate, 6, 65, 6 * kInch)};
  counts = CountsOf(lines);
  EXPECT_EQ(ConvertPlatesAndBars(lines, counts, {}, noSwap).converted, 0);
  EXPECT_EQ(lines[0].MaterialType, kTypePlate);
}

TEST(PlateBarConversion, ThresholdsAreInclusiveBothWays) {
  PlateBarConversionOptions toBars = PlatesToBars(12 * kInch);
  // With the size check off, the threshold alone decides between 192, which converts, and 193,
  // which does not.
  toBars.checkBarsForValidSizes = false;
  TMaterialList lines = {Line(kTypePlate, 8, 12 * kInch), Line(kTypePlate, 8, 12 * kInch + 1),
                         Line(kTypeW, 1400, 225)};
  TMaterialLineCount counts = CountsOf(lines);
  EXPECT_EQ(ConvertPlatesAndBars(lines, counts, {}, toBars).converted, 1);
  EXPECT_EQ(lines[0].MaterialType, kTypeBar);
  EXPECT_EQ(lines[1].MaterialType, kTypePlate);
  EXPECT_EQ(lines[2], Line(kTypeW, 1400, 225));

  PlateBarConversionOptions toPlates = toBars;
  toPlates.convertingPlatesToBars = false;
  // The other direction accepts widths from the threshold up, so 192 becomes a plate and 191 stays
  // a bar.
  lines = {Line(kTypeBar, 12 * kInch, 8), Line(kTypeBar, 12 * kInch - 1, 8)};
  counts = CountsOf(lines);
  EXPECT_EQ(ConvertPlatesAndBars(lines, counts, {}, toPlates).converted, 1);
  EXPECT_EQ(lines[0].MaterialType, kTypePlate);
  // Going to a plate also exchanges the two description fields: (192, 8) as a bar is (8, 192) as a
  // plate.
  EXPECT_EQ(lines[0].Desc1, 8);
  EXPECT_EQ(lines[0].Desc2, 12 * kInch);
  EXPECT_EQ(lines[1].MaterialType, kTypeBar);
  EXPECT_EQ(counts[kTypePlate], 1);
  EXPECT_EQ(counts[kTypeBar], 1);
}

TEST(PlateBarConversion, ScopeAndTheLimitOfOneType) {
  PlateBarConversionOptions options = PlatesToBars();
  options.checkBarsForValidSizes = false;
  options.onlyConvertSelectedItems = true;
  TMaterialList lines = {Line(kTypePlate, 8, 64), Line(kTypeW, 1400, 225), Line(kTypePlate, 8, 64)};
  TMaterialLineCount counts = CountsOf(lines);
  // Nothing selected: nothing converted.
  EXPECT_EQ(ConvertPlatesAndBars(lines, counts, {}, options).converted, 0);
  // The selection runs parallel to the lines. The first plate is not selected, the W shape is
  // selected but is no plate, and so the last line alone converts.
  EXPECT_EQ(ConvertPlatesAndBars(lines, counts, {false, true, true}, options).converted, 1);
  EXPECT_EQ(lines[0].MaterialType, kTypePlate);
  EXPECT_EQ(lines[2].MaterialType, kTypeBar);

  // A job full of bars takes no more, and no plate counts as found.
  lines = {Line(kTypePlate, 8, 64)};
  counts = CountsOf(lines);
  // The limit is reached by raising the count, not by adding lines, which shows that the
  // conversion trusts the counts it is given.
  counts[kTypeBar] = kMaxMaterialLinesOfOneType;
  options.onlyConvertSelectedItems = false;
  options.checkBarsForValidSizes = true;
  const PlateBarConversionResult result = ConvertPlatesAndBars(lines, counts, {}, options);
  EXPECT_EQ(result.converted, 0);
  // The plate is 4 in wide and would have qualified. With no room for another bar it is not
  // reported as found, so the message speaks of none found instead of blaming the size check.
  EXPECT_FALSE(result.plateFound);
  // Searching backwards from position 0 can match only at the start, so this tests how the text
  // begins.
  EXPECT_EQ(PlateBarConversionMessage(options, result)
                .rfind("No Plates were converted to Bars, as none were found", 0),
            0u);
}

TEST(PlateBarConversion, APlateWithACamberKeepsItInsteadOfLosingIt) {
  // Three identical plates of a stocked bar size, so the camber set below is the sole reason for
  // different outcomes.
  TMaterialList lines = {Line(kTypePlate, 8, 64), Line(kTypePlate, 8, 64), Line(kTypePlate, 8, 64)};
  lines[1].Camber = 3;
  lines[2].Camber = 5;
  const TMaterialList before = lines;
  TMaterialLineCount counts = CountsOf(lines);
  PlateBarConversionOptions options = PlatesToBars();
  const PlateBarConversionResult result = ConvertPlatesAndBars(lines, counts, {}, options);
  EXPECT_EQ(result.converted, 1);
  EXPECT_EQ(result.keptForCamber, 2);
  // The whole line is compared, so a refused plate must not come back with swapped fields or
  // without its camber.
  EXPECT_EQ(lines[1], before[1]);
  EXPECT_EQ(lines[2], before[2]);
  EXPECT_EQ(
      PlateBarConversionMessage(options, result),
      "One Plate was converted to a Bar, as it was found in the material list to meet the condition of "
      "having "
      "the Width field less than or equal to the specified threshold of 12\".  The Plate-to-Bar conversion "
      "was "
      "further constrained by the condition that only commonly-available Bar sizes were to be generated." +
          DoubleLineBreak +
          "2 Plates were left as Plates because they have a camber, which a Bar cannot hold.");
}

// When only their cambers kept the plates, the message says so: it neither
// says none were found nor blames the size check.
TEST(PlateBarConversion, PlatesKeptOnlyForTheirCamberAreFoundNotRefused) {
  for (const bool sizeCheck : {true, false}) {
    SCOPED_TRACE(sizeCheck);
    // 1/2 x 4 is a stocked bar size, so the plate passes the size check in both rounds and nothing
    // but its camber holds it back.
    TMaterialList lines = {Line(kTypePlate, 8, 64)};
    lines[0].Camber = 3;
    TMaterialLineCount counts = CountsOf(lines);
    PlateBarConversionOptions options = PlatesToBars();
    options.checkBarsForValidSizes = sizeCheck;
    const PlateBarConversionResult result = ConvertPlatesAndBars(lines, counts, {}, options);
    EXPECT_EQ(result.converted, 0);
    EXPECT_EQ(result.keptForCamber, 1);
    EXPECT_EQ(
        PlateBarConversionMessage(options, result),
        "No Plates were converted to Bars.  Some were found in the material list to meet the condition of "
        "having the Width field less than or equal to the specified threshold of 12\"." +
            std::string(sizeCheck ? "  The Plate-to-Bar conversion was further constrained by the condition "
                                    "that only commonly-available Bar sizes were to be generated."
                                  : "") +
            DoubleLineBreak +
            "One Plate was left as a Plate because it has a camber, which a Bar cannot hold.");
  }
}

// The results are written by hand instead of coming from a conversion, so the wording for none,
// one and several can be tested without building lines that produce those counts.
TEST(PlateBarConversion, Messages) {
  struct Case {
    PlateBarConversionOptions options;
    PlateBarConversionResult result;
    std::string text;
  };
  PlateBarConversionOptions selection = PlatesToBars();
  selection.onlyConvertSelectedItems = true;
  PlateBarConversionOptions unchecked = PlatesToBars();
  unchecked.checkBarsForValidSizes = false;
  PlateBarConversionOptions metric = unchecked;
  metric.metricJob = true;
  // In a metric job the threshold is in millimetres and is printed as it stands: 305 must not
  // appear as 19 1/16".
  metric.thresholdWidth = 305;
  // 193 sixteenths are 12 in and one sixteenth over, which makes the messages show a threshold
  // with a fraction.
  PlateBarConversionOptions toPlates = PlatesToBars(193);
  toPlates.convertingPlatesToBars = false;
  PlateBarConversionOptions toPlatesMetric = toPlates;
  toPlatesMetric.metricJob = true;
  toPlatesMetric.thresholdWidth = 306;
  const Case cases[] = {
      {selection,
       {0, true, 0, true},
       "No Plates were converted to Bars.  Some were found within the current item selection to meet the "
       "condition "
       "of having the Width field less than or equal to the specified threshold of 12\", but the "
       "Plate-to-Bar "
       "conversion was further constrained by the condition that only commonly-available Bar sizes were to "
       "be "
       "generated."},
      {unchecked,
       {0, true, 0},
       "No Plates were converted to Bars, as none were found in the material list to meet the condition of "
       "having "
       "the Width field less than or equal to the specified threshold of 12\"."},
      {metric,
       {3, true, 0},
       "3 Plates were converted to Bars, as each of them was found in the material list to meet the "
       "condition of "
       "having the Width field less than or equal to the specified threshold of 305 millimeters."},
      {toPlates,
       {1, false, 0},
       "One Bar was converted to a Plate, as it was found in the material list to meet the condition of "
       "having the "
       "Width field greater than or equal to the specified threshold of 12 1/16\"."},
      {toPlatesMetric,
       {0, false, 0},
       "No Bars were converted to Plates, as none were found in the material list to meet the condition of "
       "having "
       "the Width field greater than or equal to the specified threshold of 306 millimeters."},
      {toPlates,
       {2, false, 0},
       "2 Bars were converted to Plates, as each of them was found in the material list to meet the "
       "condition of "
       "having the Width field greater than or equal to the specified threshold of 12 1/16\"."},
  };
  for (const Case& c : cases) EXPECT_EQ(PlateBarConversionMessage(c.options, c.result), c.text);
  // Below one inch the whole part is still written, as 0; a width of whole inches such as 384 / 16
  // = 24 gets no fraction.
  EXPECT_EQ(ThresholdWidthText(1, false), "0 1/16");
  EXPECT_EQ(ThresholdWidthText(384, false), "24");
}

TEST(PlateBarConversion, TheUsualPlateThatIsNoStockedBar) {
  // 1/2 x 10 5/8 x 20 ft: no such bar width, and too long to swap.
  TMaterialList lines = {Line(kTypePlate, 8, 170, 20 * 12 * kInch)};
  // The width of 170 lies under the threshold of 192, so the plate is found. The length of 3840
  // lies far above it, so the swap that could have rescued the plate is not open to it.
  TMaterialLineCount counts = CountsOf(lines);
  const PlateBarConversionOptions options = PlatesToBars();
  const PlateBarConversionResult result = ConvertPlatesAndBars(lines, counts, {}, options);
  EXPECT_EQ(result.converted, 0);
  const std::string text = PlateBarConversionMessage(options, result);
  EXPECT_EQ(text.rfind("No Plates were converted to Bars.  Some were found", 0), 0u);
  const std::string ending =
      ", but the Plate-to-Bar conversion was further constrained by the condition that only "
      "commonly-available Bar "
      "sizes were to be generated.";
  // Just the end of the text is compared, because the reason for the refusal stands there and the
  // middle is covered by the message test above.
  EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
}

TEST(TubeHSSConversion, ValidityScopeRoundShapesAndLimit) {
  // A 4 x 4 x 1/4 tube is in the table of listed sizes and the 1 x 1/2 x 16 gauge one is not. The
  // two round shapes are there to show that neither direction touches them.
  const TMaterialItem listed = Line(kTypeTube, 4 * kInch, 4 * kInch, 240, 4);
  const TMaterialItem smallTube = Line(kTypeTube, kInch, kInch / 2, 240, kGauge16);
  TMaterialList lines = {listed, smallTube, Line(kTypeRoundTube, 100, 10), Line(kTypeRoundHSS, 100, 10)};
  TMaterialLineCount counts = CountsOf(lines);
  // The values are, in order, the direction (true for TS to HSS), whether just the selection
  // converts, and whether sizes are checked.
  TubeHSSConversionOptions options{true, false, true};
  EXPECT_EQ(ConvertTubesAndHSS(lines, counts, {}, options), 1);
  EXPECT_EQ(lines[0].MaterialType, kTypeRectHSS);
  EXPECT_EQ(lines[1].MaterialType, kTypeTube);
  EXPECT_EQ(lines[2].MaterialType, kTypeRoundTube);
  EXPECT_EQ(lines[3].MaterialType, kTypeRoundHSS);
  // Without the check the small tube goes too.
  options.checkHSSForValidSizes = false;
  EXPECT_EQ(ConvertTubesAndHSS(lines, counts, {}, options), 1);
  EXPECT_EQ(lines[1].MaterialType, kTypeRectHSS);
  EXPECT_EQ(counts[kTypeRectHSS], 2);
  EXPECT_EQ(counts[kTypeTube], 0);

  // Back to TS, whatever the size, only in the selection.
  TubeHSSConversionOptions back{false, true, true};
  // The size check is still set, yet the unlisted small tube converts: the check has no say on the
  // way back to TS. The first line stays because it is not selected, and the last because it is
  // round, though selected.
  EXPECT_EQ(ConvertTubesAndHSS(lines, counts, {false, true, true, true}, back), 1);
  EXPECT_EQ(lines[0].MaterialType, kTypeRectHSS);
  EXPECT_EQ(lines[1].MaterialType, kTypeTube);
  // The wall thickness must survive both conversions, gauge code included.
  EXPECT_EQ(lines[1].Desc3, kGauge16);
  EXPECT_EQ(lines[3].MaterialType, kTypeRoundHSS);

  // The limit applies to the type being converted to. The remaining HSS line would qualify now
  // that the selection is ignored, so the full TS count is what keeps it.
  counts[kTypeTube] = kMaxMaterialLinesOfOneType;
  back.onlyConvertSelectedItems = false;
  EXPECT_EQ(ConvertTubesAndHSS(lines, counts, {}, back), 0);
  EXPECT_EQ(lines[0].MaterialType, kTypeRectHSS);
}

// Arguments are the same three options and the number converted. Wording changes for 0, 1 and
// more, and with the scope; the note on round HSS is expected for HSS to TS and is absent from
// both TS to HSS texts.
TEST(TubeHSSConversion, Messages) {
  EXPECT_EQ(TubeHSSConversionMessage({true, true, true}, 0),
            "No TS items were converted to HSS within the current item selection.");
  EXPECT_EQ(TubeHSSConversionMessage({true, false, true}, 1),
            "One TS item was converted to HSS in the material list.");
  EXPECT_EQ(TubeHSSConversionMessage({false, false, true}, 12),
            "12 HSS items were converted to TS in the material list." + DoubleLineBreak +
                "Bear in mind that Round HSS items are in no way affected by this function.  Only "
                "Square/Rectangular "
                "HSS items can be converted to TS.");
}

TEST(DescriptionStandardizing, BarsSwapOrAreCountedWhyNot) {
  // 9/16 x 1/2 in aluminium: the tables know no 9/16 in aluminium thickness.
  TMaterialItem aluminium = Line(kTypeBar, 9, 8);
  // Prefix and grade are changed from the A36 that Line sets, so the tables for aluminium apply
  // instead of those for carbon steel.
  aluminium.GradePrefix = ' ';
  aluminium.Grade = 6061;
  TMaterialList lines = {Line(kTypeBar, 8, 64),  // 1/2 x 4 written thickness first
                         Line(kTypeBar, 64, 8), Line(kTypeBar, 64, kGauge10), Line(kTypePlate, 8, 64)};
  // The first flag asks for the width first. The 8, 64 bar is turned round and the 64, 8 bar is
  // already right. The bar with 219 is ambiguous, because that number can be 10 gauge or 13 11/16
  // in. The plate is left out since bars were asked for.
  StandardizingResult result = StandardizeDescriptions(lines, kTypeBar, true, false);
  EXPECT_EQ(result.standardized, 1);
  EXPECT_EQ(result.ambiguous, 1);
  EXPECT_EQ(lines[0].Desc1, 64);
  EXPECT_EQ(lines[0].Desc2, 8);
  EXPECT_EQ(lines[3], Line(kTypePlate, 8, 64));
  // Totals that are zero get no paragraph: nothing is said here of restricted or invalid bars.
  EXPECT_EQ(
      StandardizingMessage(kTypeBar, result),
      "One Bar description was standardized." + DoubleLineBreak +
          "There was one Bar for which no decision could be made as to whether the description fields should "
          "be reversed.  This was an ambiguous case that resulted from the manner in which Kelvatro encodes "
          "gauge thicknesses.");

  // Thickness first: 16 in x 1/2 in cannot put 256 into the thickness field.
  lines = {Line(kTypeBar, 256, 8), aluminium};
  // With false the thickness should come first. Both bars are refused, but for different reasons,
  // and the totals are kept apart because the message explains them separately.
  result = StandardizeDescriptions(lines, kTypeBar, false, false);
  EXPECT_EQ(result.standardized, 0);
  EXPECT_EQ(result.restricted, 1);
  EXPECT_EQ(result.invalid, 1);
  // A refused swap must leave the line as it was, not half exchanged.
  EXPECT_EQ(lines[0].Desc1, 256);
  EXPECT_EQ(lines[1], aluminium);
  EXPECT_EQ(
      StandardizingMessage(kTypeBar, result),
      "No Bar descriptions were able to be standardized." + DoubleLineBreak +
          "There was one Bar for which the thickness and width could not be swapped due to size "
          "restrictions.  "
          "No swap is ever made if doing so would cause internal limits on the maximum Bar thickness and/or "
          "maximum Bar width to be exceeded." +
          DoubleLineBreak +
          "There was one Bar for which the thickness and width could not be swapped because doing so would "
          "result in an invalid Bar size.");
}

TEST(DescriptionStandardizing, PlatesAndTheCountsInTheMessage) {
  // 1/2 x 24 in asked width first: 384 cannot go into the thickness field.
  TMaterialList lines = {Line(kTypePlate, 8, 384), Line(kTypePlate, 8, 384),
                         Line(kTypeCheckeredPlate, 64, 8)};
  // Both plates already have their thickness first, so asking for the width first would need 384
  // in a field that cannot take it. The checkered plate is a type of its own and is neither
  // changed nor counted.
  StandardizingResult result = StandardizeDescriptions(lines, kTypePlate, true, false);
  EXPECT_EQ(result.restricted, 2);
  EXPECT_EQ(lines[2], Line(kTypeCheckeredPlate, 64, 8));
  EXPECT_EQ(
      StandardizingMessage(kTypePlate, result),
      "No Plate descriptions were able to be standardized." + DoubleLineBreak +
          "There were 2 Plates for which the thickness and width could not be swapped due to size "
          "restrictions.  No swap is ever made if doing so would cause internal limits on the maximum Plate "
          "thickness to be exceeded.");

  lines = {Line(kTypePlate, 64, 8), Line(kTypePlate, 96, 8), Line(kTypePlate, 8, 64)};
  // The first two become 8, 64 and 8, 96. The third already has its thickness first and enters
  // none of the totals.
  result = StandardizeDescriptions(lines, kTypePlate, false, false);
  EXPECT_EQ(result.standardized, 2);
  EXPECT_EQ(StandardizingMessage(kTypePlate, result), "2 Plates needed their descriptions standardized.");
  // A second pass finds nothing left to turn round. With no refusals either, the message says that
  // none needed it, while the message for refused lines says that none could be standardized.
  result = StandardizeDescriptions(lines, kTypePlate, false, false);
  EXPECT_EQ(StandardizingMessage(kTypePlate, result), "No Plate descriptions needed standardized.");

  // The order is standardized, ambiguous, restricted, invalid. The zero for restricted leaves its
  // paragraph out, and the others follow in this same order, in the plural.
  StandardizingResult many{0, 3, 0, 2};
  EXPECT_EQ(
      StandardizingMessage(kTypePlate, many),
      "No Plate descriptions were able to be standardized." + DoubleLineBreak +
          "There were 3 Plates for which "
          "no decision could be made as to whether their description fields should be reversed.  These were "
          "ambiguous cases that resulted from the manner in which Kelvatro encodes gauge thicknesses." +
          DoubleLineBreak +
          "There were 2 Plates for which the thickness and width could not be swapped because doing so would "
          "result in an invalid item size.");
  // The blank at the end belongs to the text and is compared with it.
  EXPECT_EQ(StandardizingRefusedForNoLinesMessage(kTypeBar),
            "Bar descriptions cannot be standardized since this job does not yet contain any Bars. ");
  EXPECT_EQ(
      StandardizingRefusedForMetricJobMessage(kTypePlate),
      "This job is in a metric format.  Plate descriptions cannot be standardized for metric jobs.  This is "
      "because metric jobs use English/Imperial Plate thicknesses but have metric widths.  This dimension "
      "system incompatibility renders the function useless.");
}

}  // namespace
}  // namespace kv
