// The entry form's checks without a window: every item error code with its
// text and the box that gets the focus, the lines that valid texts make,
// and the checks OK adds around the transfer.
#include "processing/material_entry_validation.h"

#include <gtest/gtest.h>

#include <functional>

#include "store/item_errors.h"

namespace kv {
namespace {

using F = TEntryField;

// Index -1 stands for nothing chosen, and an index at or past builtIn for an entry added behind
// the built-in ones. Choice(88, "19Q4; invalid", 88) is such an added entry: with 88 built-in
// meshes the last regular index is 87, and the validation answers it with code 444.
TEntryChoice Choice(int index, std::string text, int builtIn) { return {index, std::move(text), builtIn}; }

// A valid line of each type as a user would type it in a feet-and-inches job.
TMaterialEntryTexts ValidTexts(int type) {
  // The fields set here are shared by all types. The error cases change one thing in this line, so
  // each default has to stay acceptable for every type that doesn't overwrite it below; otherwise
  // a case would stop at an unrelated error before it reaches its own.
  TMaterialEntryTexts t;
  t.MaterialType = type;
  t.PieceMark = "b12";
  t.Quantity = "3";
  // A bare number counts as feet here, because Context() leaves the inches and metric flags alone:
  // 10 feet are 10 * 12 * 16 = 1920 sixteenths, the unit in which the line stores its length.
  t.Length = "10";
  t.Grade = "A36";
  t.Sequence = "1";
  // The four lists start with nothing chosen. That is acceptable for the price unit, which falls
  // back to a unit from the context, but grating, pipe, rebar and bolt must replace their own
  // choice in the switch below.
  t.PriceUnit = Choice(-1, "", 5);
  t.MeshType = Choice(-1, "", 88);
  t.PipeStrength = Choice(-1, "", 14);
  t.RebarSize = Choice(-1, "", 12);
  t.BoltDiameter = Choice(-1, "", 11);
  // One depth and weight pair for each rolled type, in the order of the type numbers. The sizes
  // are looked up in the shape tables, so a replacement has to be a listed size and not just a
  // readable number.
  const char* const shapes[][2] = {{"14", "22"},  {"24", "121"},  {"14", "18"},
                                   {"18", "135"}, {"22", "99"},   {"2.5", "7.37"},
                                   {"7", "9"},    {"12", "20.7"}, {"18", "42.7"}};
  // The index type - 1 relies on the rolled types being numbered 1 to 9, matching the nine pairs.
  // A new rolled type needs its own pair at the right position, or the lookup reads the wrong size
  // or runs past the array.
  if (IsRolledShape(type)) {
    t.BeamChannelDepth = shapes[type - 1][0];
    t.BeamChannelWeight = shapes[type - 1][1];
  }
  // Rolled shapes have no case here because depth and weight already complete them. Any other type
  // left out would keep only the shared fields, and its empty size boxes would show up as a
  // failure in the test of valid lines.
  switch (type) {
    case kTypePlate:
      t.Thickness = "1/2";
      t.Width = "12";
      break;
    case kTypeCheckeredPlate:
      t.Thickness = "1/4";
      t.Width = "24";
      break;
    case kTypeBarGrating:
      t.BearingBarDepthHeight = "1";
      t.BearingBarWidthThickness = "3/16";
      t.GratingWidth = "36";
      // A grating without a mesh is refused with code 5, so the shared -1 cannot stay.
      t.MeshType = Choice(0, "19W4", 88);
      break;
    case kTypeBar:
      t.Width = "2";
      t.Thickness = "1/4";
      break;
    case kTypeAngle:
      // The longer leg goes first, so validation has no reason to swap the two boxes; the swap has
      // a test of its own.
      t.Leg1 = "6";
      t.Leg2 = "4";
      t.Thickness = "1/4";
      break;
    case kTypeTube:
      t.FaceA = "4";
      t.FaceB = "4";
      t.Thickness = "1/4";
      break;
    case kTypeRectHSS:
      t.FaceA = "8";
      t.FaceB = "6";
      t.Thickness = "1/8";
      break;
    case kTypeRoundTube:
      t.TubeDiameter = "2";
      t.TubeWall = "1/8";
      break;
    case kTypeRoundHSS:
      t.TubeDiameter = "20";
      t.TubeWall = "1/2";
      break;
    case kTypePipe:
      t.PipeDiameter = "2";
      t.PipeStrength = Choice(0, "Standard", 14);
      break;
    case kTypeRod:
      t.RodDiameter = "1";
      break;
    case kTypeRebar:
      // The index is a list position and not the bar number: position 0 is the 1/4" plain bar, and
      // "#4" sits at position 2.
      t.RebarSize = Choice(2, "#4", 12);
      break;
    case kTypeBolt:
      t.BoltDiameter = Choice(4, "3/4\"", 11);
      // The inch mark overrides the reading in feet, so this is 2 * 16 = 32 sixteenths. Without it
      // the bolt would be 2 feet long.
      t.Length = "2\"";
      break;
    case kTypeMiscItem:
      t.MiscItemDescription = "Gusset";
      t.MiscWeight = "12.5";
      // A miscellaneous item passes with a blank grade and stores 0, whereas a W shape with a
      // blank grade gets code 55.
      t.Grade = "";
      break;
    case kTypeMainMember:
      // The shared mark "b12" has no upper-case letter, which the normal piece mark scheme refuses
      // for a main member with code 9.
      t.PieceMark = "C1";
      t.MainMemberDescription = "Column C1";
      break;
  }
  return t;
}

// Builds the job settings that the tests start from: a feet-and-inches job with a price unit for
// every type. Tests switch single settings on their own copy, so a changed default here reaches
// nearly every expectation in the file.
TMaterialEntryContext Context() {
  TMaterialEntryContext c;
  // PriceUnits is indexed by the material type itself, which starts at 1, so the array needs
  // kMaterialTypeCount + 1 slots and slot 0 is left untouched.
  for (int type = 1; type <= kMaterialTypeCount; ++type) c.PriceUnits[type] = puEach;
  return c;
}

// Guards the base data of the whole file: if a type's valid line is refused here, the error cases
// built on that type cannot be relied on either. The type number in the message tells which line
// of the loop failed.
TEST(MaterialEntryValidation, ValidLineOfEveryType) {
  for (int type = 1; type <= kMaterialTypeCount; ++type) {
    // The texts cannot be const, because validation takes them by reference and may write
    // corrected values back into the boxes.
    TMaterialEntryTexts texts = ValidTexts(type);
    const TMaterialEntryResult r = ValidateMaterialEntry(texts, Context());
    EXPECT_EQ(r.ErrorCode, 0) << "type " << type << ": " << GetItemErrorText(r.ErrorCode);
    EXPECT_EQ(r.Item.MaterialType, type);
    EXPECT_EQ(r.Item.Quantity, 3);
  }
}

// One way to spoil a valid line and the answer expected for it. The change receives the context as
// well as the texts, since some errors depend on a job setting, such as the metric limits or the
// piece mark scheme. The text is held without the leading "Error: ", which the loop adds.
struct ErrorCase {
  const char* what;
  int type;
  std::function<void(TMaterialEntryTexts&, TMaterialEntryContext&)> change;
  int code;
  TEntryField field;
  const char* text;
};

// Turns the job metric and nothing else. The lengths and widths already in the texts are not
// converted, which is why the metric grating and bar cases type new ones in millimetres.
void Metric(TMaterialEntryContext& c) { c.MetricJob = true; }

// Limits are tried at the first refused value where possible. In sixteenths, 170 feet are 32640, a
// plate width of 625 inches is 10000, a bar of 24 1/16 is 385, a pipe of 72 1/16 is 1153 and a rod
// of 16 is 256. The metric bolt of 156'-3 is 156 * 192 + 48 = 30000, so the metric length limit
// applies to it although bolts keep sixteenths.
TEST(MaterialEntryValidation, EveryErrorCodeWithTextAndField) {
  // The same code can focus different boxes. A W weight of 22.55 cannot be read and points to the
  // weight box, while 21 is readable but not in the tables, so code 5 points to the depth box.
  // Oversized numbers differ too: a quantity of 30 digits is reported as too large, whereas a
  // length of 12 digits counts as invalid.
  const ErrorCase cases[] = {
      {"imported mark of 20", kTypeW, [](auto& t, auto&) { t.PieceMark = std::string(20, 'A'); }, 300,
       F::edtPieceMark, "Piece Mark contains more than 19 characters."},
      {"mill mark of 9", kTypeW, [](auto& t, auto&) { t.MillMark = "123456789"; }, 301, F::edtMillMark,
       "Mill Mark contains more than 8 characters."},
      {"sequence of 5", kTypeW, [](auto& t, auto&) { t.Sequence = "abcde"; }, 302, F::edtSequence,
       "Sequence field contains more than 4 characters."},
      {"quantity a word", kTypeW, [](auto& t, auto&) { t.Quantity = "ten"; }, 103, F::edtQuantity,
       "Invalid item quantity."},
      {"quantity 1,000", kTypeW, [](auto& t, auto&) { t.Quantity = "1,000"; }, 103, F::edtQuantity,
       "Invalid item quantity."},
      {"quantity -1", kTypeW, [](auto& t, auto&) { t.Quantity = "-1"; }, 204, F::edtQuantity,
       "Quantity is negative."},
      {"quantity 2.5", kTypeW, [](auto& t, auto&) { t.Quantity = "2.5"; }, 205, F::edtQuantity,
       "Quantity contains a decimal part (must be a whole number)."},
      {"quantity 0", kTypeW, [](auto& t, auto&) { t.Quantity = "0"; }, 3, F::edtQuantity, "Quantity is 0."},
      {"quantity 32768", kTypeW, [](auto& t, auto&) { t.Quantity = "32768"; }, 203, F::edtQuantity,
       "Item quantity exceeds maximum allowable value."},
      {"quantity of 30 digits", kTypeW, [](auto& t, auto&) { t.Quantity = std::string(30, '9'); }, 203,
       F::edtQuantity, "Item quantity exceeds maximum allowable value."},
      {"price a word", kTypeW, [](auto& t, auto&) { t.Price = "cheap"; }, 150, F::edtPrice, "Invalid price."},
      {"price 10000", kTypeW, [](auto& t, auto&) { t.Price = "10000"; }, 151, F::edtPrice,
       "Whole-number portion of price exceeds maximum allowable value."},
      {"price 1.234", kTypeW, [](auto& t, auto&) { t.Price = "1.234"; }, 152, F::edtPrice,
       "Price contains more than 2 digits after decimal point."},
      {"length a word", kTypeW, [](auto& t, auto&) { t.Length = "long"; }, 104, F::edtLength,
       "Invalid item length."},
      {"length empty", kTypeW, [](auto& t, auto&) { t.Length = ""; }, 104, F::edtLength, "Invalid item length."},
      {"length negative", kTypeW, [](auto& t, auto& c) { c.InchesJob = true; t.Length = "-5"; }, 104, F::edtLength,
       "Invalid item length."},
      {"length 170 feet", kTypeW, [](auto& t, auto&) { t.Length = "170"; }, 51, F::edtLength,
       "Length exceeds maximum allowable value."},
      {"length of 12 digits", kTypeW, [](auto& t, auto&) { t.Length = "999999999999"; }, 104, F::edtLength,
       "Invalid item length."},
      {"metric 30000 mm", kTypeW, [](auto& t, auto& c) { Metric(c); t.Length = "30000"; }, 51, F::edtLength,
       "Length exceeds maximum allowable value."},
      {"length 0", kTypeW, [](auto& t, auto&) { t.Length = "0"; }, 4, F::edtLength, "Length is 0."},
      {"grade a word", kTypeW, [](auto& t, auto&) { t.Grade = "steel!"; }, 55, F::edtGrade,
       "Invalid material grade."},
      {"grade blank", kTypeW, [](auto& t, auto&) { t.Grade = ""; }, 55, F::edtGrade, "Invalid material grade."},
      {"shop a word", kTypeW, [](auto& t, auto&) { t.ShopHours = "x"; }, 160, F::edtShopHours,
       "Invalid Shop Hours value."},
      {"shop 100", kTypeW, [](auto& t, auto&) { t.ShopHours = "100"; }, 161, F::edtShopHours,
       "Whole-number portion of Shop Hours exceeds maximum allowable value."},
      {"shop 1.255", kTypeW, [](auto& t, auto&) { t.ShopHours = "1.255"; }, 162, F::edtShopHours,
       "Shop Hours value contains more than 2 digits after decimal point."},
      {"field a word", kTypeW, [](auto& t, auto&) { t.FieldHours = "x"; }, 170, F::edtFieldHours,
       "Invalid Field Hours value."},
      {"field 100", kTypeW, [](auto& t, auto&) { t.FieldHours = "100"; }, 171, F::edtFieldHours,
       "Whole-number portion of Field Hours exceeds maximum allowable value."},
      {"field 1.255", kTypeW, [](auto& t, auto&) { t.FieldHours = "1.255"; }, 172, F::edtFieldHours,
       "Field Hours value contains more than 2 digits after decimal point."},
      {"equipment a word", kTypeW, [](auto& t, auto&) { t.EquipmentHours = "x"; }, 180, F::edtEquipmentHours,
       "Invalid Equipment Hours value."},
      {"equipment 100", kTypeW, [](auto& t, auto&) { t.EquipmentHours = "100"; }, 181, F::edtEquipmentHours,
       "Whole-number portion of Equipment Hours exceeds maximum allowable value."},
      {"equipment 1.255", kTypeW, [](auto& t, auto&) { t.EquipmentHours = "1.255"; }, 182,
       F::edtEquipmentHours, "Equipment Hours value contains more than 2 digits after decimal point."},
      {"crane a word", kTypeW, [](auto& t, auto&) { t.CraneHours = "x"; }, 190, F::edtCraneHours,
       "Invalid Crane Hours value."},
      {"crane 100", kTypeW, [](auto& t, auto&) { t.CraneHours = "100"; }, 191, F::edtCraneHours,
       "Whole-number portion of Crane Hours exceeds maximum allowable value."},
      {"crane 1.255", kTypeW, [](auto& t, auto&) { t.CraneHours = "1.255"; }, 192, F::edtCraneHours,
       "Crane Hours value contains more than 2 digits after decimal point."},
      {"remarks of 31", kTypeW, [](auto& t, auto&) { t.Remarks = std::string(31, 'r'); }, 303, F::edtRemarks,
       "Remarks field contains more than 30 characters."},
      {"depth a word", kTypeW, [](auto& t, auto&) { t.BeamChannelDepth = "deep"; }, 5, F::edtBeamChannelDepth,
       "Item size or description is unknown."},
      {"W weight 22.55", kTypeW, [](auto& t, auto&) { t.BeamChannelWeight = "22.55"; }, 5,
       F::edtBeamChannelWeight, "Item size or description is unknown."},
      {"W weight not in the tables", kTypeW, [](auto& t, auto&) { t.BeamChannelWeight = "21"; }, 5,
       F::edtBeamChannelDepth, "Item size or description is unknown."},
      {"camber a word", kTypeW, [](auto& t, auto&) { t.Camber = "bent"; }, 2, F::edtCamber,
       "Invalid camber or mid-ordinate rise value."},
      {"camber 16 inches", kTypeW, [](auto& t, auto&) { t.Camber = "16"; }, 102, F::edtCamber,
       "Camber or mid-ordinate rise exceeds maximum allowable value."},
      {"plate thickness a word", kTypePlate, [](auto& t, auto&) { t.Thickness = "thin"; }, 7, F::edtThickness,
       "Invalid item thickness."},
      {"plate gauge 40", kTypePlate, [](auto& t, auto&) { t.Thickness = "40 ga"; }, 107, F::edtThickness,
       "Thickness too large or gage value too high."},
      {"plate width a word", kTypePlate, [](auto& t, auto&) { t.Width = "wide"; }, 400, F::edtWidth,
       "Invalid item width."},
      {"plate width 0", kTypePlate, [](auto& t, auto&) { t.Width = "0"; }, 401, F::edtWidth,
       "Plate width is 0."},
      {"plate width 10000 sixteenths", kTypePlate, [](auto& t, auto&) { t.Width = "625"; }, 402, F::edtWidth,
       "Plate width exceeds maximum allowable value."},
      {"plate camber a word", kTypePlate, [](auto& t, auto&) { t.Camber = "x"; }, 2, F::edtCamber,
       "Invalid camber or mid-ordinate rise value."},
      {"bar width 385 sixteenths", kTypeBar, [](auto& t, auto&) { t.Width = "24 1/16"; }, 11, F::edtWidth,
       "Bar width exceeds maximum allowable value."},
      {"metric bar width 610", kTypeBar, [](auto& t, auto& c) { Metric(c); t.Length = "3000"; t.Width = "610"; },
       11, F::edtWidth, "Bar width exceeds maximum allowable value."},
      {"bar width 0", kTypeBar, [](auto& t, auto&) { t.Width = "0"; }, 409, F::edtWidth, "Bar width is 0."},
      {"bar width a word", kTypeBar, [](auto& t, auto&) { t.Width = "x"; }, 400, F::edtWidth,
       "Invalid item width."},
      {"bar thickness a word", kTypeBar, [](auto& t, auto&) { t.Thickness = "x"; }, 7, F::edtThickness,
       "Invalid item thickness."},
      {"bearing bar depth", kTypeBarGrating, [](auto& t, auto&) { t.BearingBarDepthHeight = "x"; }, 445,
       F::edtBearingBarDepthHeight, "Invalid Bar Grating bearing bar depth or height."},
      {"bearing bar thickness", kTypeBarGrating, [](auto& t, auto&) { t.BearingBarWidthThickness = "x"; }, 446,
       F::edtBearingBarWidthThickness, "Invalid Bar Grating bearing bar width or thickness."},
      {"grating width a word", kTypeBarGrating, [](auto& t, auto&) { t.GratingWidth = "x"; }, 447,
       F::edtGratingWidth, "Invalid Bar Grating width."},
      {"grating width 0", kTypeBarGrating, [](auto& t, auto&) { t.GratingWidth = "0"; }, 448, F::edtGratingWidth,
       "Bar Grating width is 0."},
      {"grating width 10000 mm", kTypeBarGrating,
       [](auto& t, auto& c) { Metric(c); t.Length = "3000"; t.GratingWidth = "10000"; }, 449, F::edtGratingWidth,
       "Bar Grating width exceeds maximum allowable value."},
      {"mesh placeholder", kTypeBarGrating, [](auto& t, auto&) { t.MeshType = Choice(88, "19Q4; invalid", 88); },
       444, F::cbMeshType, "Invalid Bar Grating mesh type."},
      {"no mesh chosen", kTypeBarGrating, [](auto& t, auto&) { t.MeshType = Choice(-1, "", 88); }, 5,
       F::edtBearingBarDepthHeight, "Item size or description is unknown."},
      {"angle leg", kTypeAngle, [](auto& t, auto&) { t.Leg2 = "x"; }, 425, F::edtLeg2, "Invalid Angle leg."},
      {"tube face", kTypeTube, [](auto& t, auto&) { t.FaceA = "x"; }, 450, F::edtFaceA, "Invalid Tube face."},
      {"HSS face", kTypeRectHSS, [](auto& t, auto&) { t.FaceB = "x"; }, 451, F::edtFaceB, "Invalid HSS face."},
      {"round tube diameter", kTypeRoundTube, [](auto& t, auto&) { t.TubeDiameter = "x"; }, 473,
       F::edtTubeDiameter, "Invalid Round Tube diameter."},
      {"round tube diameter no gauge", kTypeRoundTube, [](auto& t, auto&) { t.TubeDiameter = "10 ga"; }, 473,
       F::edtTubeDiameter, "Invalid Round Tube diameter."},
      {"round tube wall", kTypeRoundTube, [](auto& t, auto&) { t.TubeWall = "x"; }, 474, F::edtTubeWall,
       "Invalid Round Tube wall thickness."},
      {"round HSS diameter", kTypeRoundHSS, [](auto& t, auto&) { t.TubeDiameter = "x"; }, 475,
       F::edtTubeDiameter, "Invalid Round HSS diameter."},
      {"round HSS wall gauge", kTypeRoundHSS, [](auto& t, auto&) { t.TubeWall = "10 ga"; }, 476, F::edtTubeWall,
       "Invalid Round HSS wall thickness."},
      {"pipe diameter", kTypePipe, [](auto& t, auto&) { t.PipeDiameter = "x"; }, 478, F::edtPipeDiameter,
       "Invalid Pipe diameter."},
      {"pipe 1153 sixteenths", kTypePipe, [](auto& t, auto&) { t.PipeDiameter = "72 1/16"; }, 479,
       F::edtPipeDiameter, "Pipe diameter exceeds maximum allowable value."},
      {"pipe strength placeholder", kTypePipe,
       [](auto& t, auto&) { t.PipeStrength = Choice(14, "Sch. 45; invalid", 14); }, 480, F::cbPipeStrength,
       "Invalid Pipe strength."},
      {"rod diameter", kTypeRod, [](auto& t, auto&) { t.RodDiameter = "x"; }, 485, F::edtRodDiameter,
       "Invalid Rod diameter."},
      {"rod 256 sixteenths", kTypeRod, [](auto& t, auto&) { t.RodDiameter = "16"; }, 16, F::edtRodDiameter,
       "Rod diameter exceeds maximum allowable value."},
      {"rebar none", kTypeRebar, [](auto& t, auto&) { t.RebarSize = Choice(-1, "", 12); }, 490, F::cbRebarSize,
       "Invalid Rebar size."},
      {"rebar placeholder", kTypeRebar, [](auto& t, auto&) { t.RebarSize = Choice(12, "#2; invalid", 12); }, 490,
       F::cbRebarSize, "Invalid Rebar size."},
      {"bolt none", kTypeBolt, [](auto& t, auto&) { t.BoltDiameter = Choice(-1, "", 11); }, 495, F::cbBoltDiameter,
       "Invalid Bolt diameter."},
      {"bolt above 48", kTypeBolt, [](auto& t, auto&) { t.BoltDiameter = Choice(11, "3 1/2\"", 13); },
       496, F::cbBoltDiameter, "Bolt diameter exceeds maximum allowable value."},
      {"metric bolt 30000 sixteenths", kTypeBolt, [](auto& t, auto& c) { Metric(c); t.Length = "156'-3"; }, 51,
       F::edtLength, "Length exceeds maximum allowable value."},
      {"misc description blank", kTypeMiscItem, [](auto& t, auto&) { t.MiscItemDescription = "  "; }, 501,
       F::edtMiscItemDescription, "The Miscellaneous Item's description is blank."},
      {"misc description of 25", kTypeMiscItem, [](auto& t, auto&) { t.MiscItemDescription = std::string(25, 'd'); },
       304, F::edtMiscItemDescription, "Miscellaneous Item desription contains more than 24 characters."},
      {"misc weight a word", kTypeMiscItem, [](auto& t, auto&) { t.MiscWeight = "heavy"; }, 52, F::edtMiscWeight,
       "Invalid Miscellaneous Item weight."},
      {"misc weight 10000", kTypeMiscItem, [](auto& t, auto&) { t.MiscWeight = "10000"; }, 251, F::edtMiscWeight,
       "Whole-number portion of Miscellaneous Item weight exceeds maximum allowable value."},
      {"misc weight 1.234", kTypeMiscItem, [](auto& t, auto&) { t.MiscWeight = "1.234"; }, 252, F::edtMiscWeight,
       "Miscellaneous Item weight contains more than 2 digits after decimal point."},
      {"misc price unit placeholder", kTypeMiscItem,
       [](auto& t, auto&) { t.PriceUnit = Choice(5, "Ton; invalid", 5); }, 500, F::cbPriceUnit,
       "Invalid price unit."},
      {"main member description blank", kTypeMainMember, [](auto& t, auto&) { t.MainMemberDescription = ""; },
       502, F::edtMainMemberDescription, "The Main Member's description is blank."},
      {"main member description of 31", kTypeMainMember,
       [](auto& t, auto&) { t.MainMemberDescription = std::string(31, 'd'); }, 305, F::edtMainMemberDescription,
       "Main Member desription contains more than 30 characters."},
      {"main member price unit placeholder", kTypeMainMember,
       [](auto& t, auto&) { t.PriceUnit = Choice(6, "Ton; invalid", 5); }, 500, F::cbPriceUnit,
       "Invalid price unit."},
      {"main member mark blank", kTypeMainMember, [](auto& t, auto&) { t.PieceMark = " "; }, 8, F::edtPieceMark,
       "The Piece Mark is blank.  Main Members must always have a major shipping mark."},
      {"main member b1, normal scheme", kTypeMainMember, [](auto& t, auto&) { t.PieceMark = "b1"; }, 9,
       F::edtPieceMark, "The Piece Mark has no upper-case letters."},
      {"main member B1a, normal scheme", kTypeMainMember, [](auto& t, auto&) { t.PieceMark = "B1a"; }, 10,
       F::edtPieceMark, "The Piece Mark contains one or more lower-case letters."},
      {"main member 1B, alternate scheme", kTypeMainMember,
       [](auto& t, auto& c) { c.NormalPieceMarkScheme = false; t.PieceMark = "1B"; }, 99, F::edtPieceMark,
       "The Piece Mark does not start with a letter."},
      {"main member b1, alternate scheme", kTypeMainMember,
       [](auto& t, auto& c) { c.NormalPieceMarkScheme = false; t.PieceMark = "b1"; }, 99, F::edtPieceMark,
       "The Piece Mark does not start with a letter."},
  };
  for (const ErrorCase& test : cases) {
    // Texts and context are built anew for each case, so neither the change of one case nor a box
    // rewritten by validation can leak into the next.
    TMaterialEntryTexts texts = ValidTexts(test.type);
    TMaterialEntryContext context = Context();
    // The change has to come after both are filled and before validation, as it overwrites single
    // values of an otherwise valid line.
    test.change(texts, context);
    const TMaterialEntryResult r = ValidateMaterialEntry(texts, context);
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run lists all the
    // wrong cases, each named by its description.
    EXPECT_EQ(r.ErrorCode, test.code) << test.what << ": " << GetItemErrorText(r.ErrorCode);
    EXPECT_EQ(r.Field, test.field) << test.what;
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test: 0 means the message begins with the expected text, and anything else gives npos.
    // Whatever the message adds after that text is not checked.
    EXPECT_EQ(GetItemErrorText(r.ErrorCode).rfind(std::string("Error: ") + test.text, 0), 0u)
        << test.what << ": " << GetItemErrorText(r.ErrorCode);
  }
}

// Validates a line that should pass and hands back the item. The texts are taken by reference so
// that the caller can look at boxes which validation rewrote. A refused line is reported here but
// its item is still returned, since ASSERT cannot be used in a function with a return value; later
// mismatches may then just follow from that first failure.
TMaterialItem Accepted(TMaterialEntryTexts& texts, TMaterialEntryContext context = Context()) {
  const TMaterialEntryResult r = ValidateMaterialEntry(texts, context);
  EXPECT_EQ(r.ErrorCode, 0) << GetItemErrorText(r.ErrorCode);
  return r.Item;
}

TEST(MaterialEntryValidation, SizesAndFieldsOfTheLine) {
  // The transfer stores a W weight in tenths; the tables then decide.
  TMaterialEntryTexts tenths = ValidTexts(kTypeW);
  tenths.BeamChannelWeight = "22.5";
  TMaterialItem transferred;
  // The code and the field start at values that differ from the expected 0 and None, so the checks
  // below only pass if the transfer really sets both.
  int error = -1;
  TEntryField field = F::edtPrice;
  // The transfer runs alone here, without the checks that ValidateMaterialEntry adds, to show the
  // stored numbers: depth in hundredths, 14 to 1400, and W weight in tenths, 22.5 to 225.
  TransferGUIDataToMaterialItem(tenths, Context(), transferred, error, field);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(field, F::None);
  EXPECT_EQ(transferred.Desc1, 1400);
  EXPECT_EQ(transferred.Desc2, 225);

  TMaterialEntryTexts w = ValidTexts(kTypeW);
  // Blanks around the mark are dropped but its case is kept, because upper and lower case tell
  // marks apart. The sequence below is trimmed as well, but turned into upper case.
  w.PieceMark = "  b12  ";
  w.Sequence = " ab ";
  // A tiny excess over a whole number is tolerated and stored as 12, while a real fraction such as
  // 2.5 is refused with code 205.
  w.Quantity = "12.0000001";
  // A price may have a thousands comma, unlike a quantity, where "1,000" is invalid. The decimal
  // part is stored in hundredths, so ".5" becomes 50 and not 5.
  w.Price = "1,234.5";
  w.ShopHours = "2.25";
  w.Remarks = "  top flange ";
  const TMaterialItem line = Accepted(w);
  EXPECT_EQ(line.Desc1, 1400);
  EXPECT_EQ(line.Desc2, 220);
  EXPECT_EQ(line.PieceMark, "b12");
  EXPECT_EQ(line.Sequence, "AB");
  EXPECT_EQ(line.Quantity, 12);
  EXPECT_EQ(line.WholePrice, 1234);
  EXPECT_EQ(line.DecimalPrice, 50);
  EXPECT_EQ(line.WholeShop, 2);
  EXPECT_EQ(line.DecimalShop, 25);
  EXPECT_EQ(line.Remarks, "top flange");
  EXPECT_EQ(line.ItemLength, 1920);
  // The grade text is split into a letter and a number: "A36" is stored as 'A' and 36.
  EXPECT_EQ(line.GradePrefix, 'A');
  EXPECT_EQ(line.Grade, 36);

  TMaterialEntryTexts c = ValidTexts(kTypeC);
  // Channel weights are stored in hundredths and W weights in tenths: 20.7 becomes 2070 here, but
  // 22 on a W shape becomes 220. Code that reads Desc2 has to look at the type first.
  EXPECT_EQ(Accepted(c).Desc2, 2070);
  EXPECT_EQ(Accepted(c).Desc1, 1200);

  // A W weight above the reading's 99 stays and is decided by the tables.
  TMaterialEntryTexts heavy = ValidTexts(kTypeW);
  heavy.BeamChannelWeight = "120";
  heavy.BeamChannelDepth = "14";
  EXPECT_EQ(Accepted(heavy).Desc2, 1200) << "W14x120";
}

// A foot or inch mark decides the unit whatever the job says; only a bare number follows the job,
// so "10" gives 1920 or 160. A dash before whole inches separates feet: 12-6 1/2 is 150.5 inches,
// or 2408 sixteenths. A dash before a fraction stays within inches: 6-1/2 is 6.5 inches, or 104.
// The last case, 169 * 192 + 11 * 16 + 15 = 32639, is one sixteenth below the refused 170 feet.
TEST(MaterialEntryValidation, LengthsSwitchBetweenInchesAndFeet) {
  struct Case {
    const char* typed;
    bool inchesJob;
    int sixteenths;
  } cases[] = {
      {"12-6 1/2", true, 2408},
      {"6-1/2", true, 104},
      {"30'", true, 5760},
      {"18\"", false, 288},
      {"10", false, 1920},
      {"10", true, 160},
      {"169'-11 15/16", false, 32639},
  };
  for (const Case& c : cases) {
    TMaterialEntryTexts texts = ValidTexts(kTypeW);
    texts.Length = c.typed;
    TMaterialEntryContext context = Context();
    context.InchesJob = c.inchesJob;
    EXPECT_EQ(Accepted(texts, context).ItemLength, c.sixteenths) << c.typed;
  }
  TMaterialEntryTexts metric = ValidTexts(kTypeW);
  // A metric length is stored in millimetres as typed, and 29999 is the largest one accepted, as
  // 30000 gets code 51.
  metric.Length = "29999";
  TMaterialEntryContext context = Context();
  context.MetricJob = true;
  EXPECT_EQ(Accepted(metric, context).ItemLength, 29999);
  // Bolt lengths stay in sixteenths in a metric job.
  TMaterialEntryTexts bolt = ValidTexts(kTypeBolt);
  // Uses the metric context from above, yet the 2" of the valid bolt still gives 2 * 16 = 32.
  EXPECT_EQ(Accepted(bolt, context).ItemLength, 32);
}

// The longer side has to end up in Desc1. Validation swaps the stored values and also the texts in
// the boxes, so the form shows the same order as the line: legs 3 and 4 are stored as 64 and 48
// sixteenths, and the boxes then read 4 and 3.
TEST(MaterialEntryValidation, LegsAndFacesLongerFirstBoxesFollow) {
  TMaterialEntryTexts angle = ValidTexts(kTypeAngle);
  angle.Leg1 = "3";
  angle.Leg2 = "4";
  angle.Thickness = "1/4";
  const TMaterialItem line = Accepted(angle);
  EXPECT_EQ(line.Desc1, 64);
  EXPECT_EQ(line.Desc2, 48);
  // This only sees the swap because Accepted passes the caller's texts on by reference.
  EXPECT_EQ(angle.Leg1, "4");
  EXPECT_EQ(angle.Leg2, "3");

  TMaterialEntryTexts hss = ValidTexts(kTypeRectHSS);
  hss.FaceA = "6";
  hss.FaceB = "8";
  EXPECT_EQ(Accepted(hss).Desc1, 128);
  EXPECT_EQ(hss.FaceA, "8");
}

// What is stored is a code that belongs to the chosen entry and not its list position: pipe
// position 1 gives 2, and position 7, "Sch. 40", gives 40.
TEST(MaterialEntryValidation, ListChoicesBecomeCodes) {
  TMaterialEntryTexts pipe = ValidTexts(kTypePipe);
  pipe.PipeStrength = Choice(1, "Extra Strong (XS)", 14);
  EXPECT_EQ(Accepted(pipe).Desc2, 2);
  pipe.PipeStrength = Choice(7, "Sch. 40", 14);
  EXPECT_EQ(Accepted(pipe).Desc2, 40);

  TMaterialEntryTexts rebar = ValidTexts(kTypeRebar);
  rebar.RebarSize = Choice(0, "1/4\" Plain", 12);
  // Rebar is stored as its diameter in sixteenths: 1/4" is 4, and #5, which is five eighths, is
  // 10.
  EXPECT_EQ(Accepted(rebar).Desc1, 4);
  rebar.RebarSize = Choice(3, "#5", 12);
  EXPECT_EQ(Accepted(rebar).Desc1, 10);

  TMaterialEntryTexts grating = ValidTexts(kTypeBarGrating);
  const TMaterialItem g = Accepted(grating);
  // Two bearing bar sizes share one number, the depth in sixteenths times 100 plus the thickness
  // in sixteenths: 1" by 3/16 is 16 * 100 + 3 = 1603. The width of 36 inches is stored by itself
  // as 576.
  EXPECT_EQ(g.Desc1, 1603);
  EXPECT_EQ(g.Desc2, 576);
  EXPECT_EQ(g.Desc3, 5);

  TMaterialEntryTexts misc = ValidTexts(kTypeMiscItem);
  misc.PriceUnit = Choice(3, "CWT", 5);
  // An empty length is stored as 0 for a miscellaneous item, while a W shape is refused for it
  // with code 104.
  misc.Length = "";
  const TMaterialItem m = Accepted(misc);
  // The line keeps the price unit of a miscellaneous item or main member in its Camber field, so
  // that number must not be read as a camber for these types.
  EXPECT_EQ(m.Camber, puCWT);
  EXPECT_EQ(m.ItemLength, 0);
  // The remarks carry both description and weight: the description is padded to 24 characters and
  // followed by the weight in hundredths as six digits, 12.5 becoming 001250. This fills the 30
  // characters of the field exactly, which is why longer descriptions and weights from 10000 up
  // are refused.
  EXPECT_EQ(m.Remarks, "Gusset                  001250");
  EXPECT_EQ(m.Grade, 0);

  // A unit the list does not offer stays with the line.
  TMaterialEntryTexts main = ValidTexts(kTypeMainMember);
  TMaterialEntryContext context = Context();
  // The valid line has no unit chosen, index -1, so the unit from the context is used instead of
  // an error.
  context.PriceUnitWhenNoneChosen = puSqFt;
  EXPECT_EQ(Accepted(main, context).Camber, puSqFt);
}

// Boxes that do not belong to the main member layout may still hold texts from another type, and
// these must not reach the line. The valid texts also carry a length of 10 and the grade A36, and
// both have to come out as 0.
TEST(MaterialEntryValidation, MainMemberHoursComeOnlyFromItsOwnBoxes) {
  TMaterialEntryTexts main = ValidTexts(kTypeMainMember);
  main.ShopHours = "5";  // not on its layout: never read
  main.EquipmentHours = "1.5";
  const TMaterialItem line = Accepted(main);
  EXPECT_EQ(line.WholeShop, 0);
  EXPECT_EQ(line.WholeEquipment, 1);
  EXPECT_EQ(line.DecimalEquipment, 50);
  EXPECT_EQ(line.ItemLength, 0);
  EXPECT_EQ(line.Grade, 0);
}

TEST(MaterialEntryValidation, SquareBarCopyFillsTheMissingSide) {
  TMaterialEntryTexts bar = ValidTexts(kTypeBar);
  bar.Width = "1";
  bar.Thickness = "";
  TMaterialEntryContext context = Context();
  // The refused call has to come first: the accepted one writes "1" into the thickness box, after
  // which the same texts would pass even without the square bar flag.
  EXPECT_EQ(ValidateMaterialEntry(bar, context).ErrorCode, 7);
  context.ImportLineIsSquareBar = true;
  const TMaterialItem line = Accepted(bar, context);
  EXPECT_EQ(line.Desc1, 16);
  EXPECT_EQ(line.Desc2, 16);
  // The missing side is filled in the box as well as in the line, so the form shows what was
  // stored.
  EXPECT_EQ(bar.Thickness, "1");
}

// Pieces that are already shipped restrict what may be done with their mark. The tests cover
// adding or importing such a mark again (12), renaming it (13), lowering its quantity below what
// has been shipped (14) and renaming another mark to it (98).
TEST(MaterialEntryValidation, ProductionHistoryRules) {
  // Marks and quantities are parallel lists: C1 has 4 shipped and b7 has 2. The marks are padded
  // to a fixed width, so comparing them with typed marks must not depend on trailing blanks.
  const std::vector<piece_mark_type> marks = {ToFixedChars<kPieceMarkWidth>("C1"),
                                              ToFixedChars<kPieceMarkWidth>("b7")};
  const std::vector<std::int32_t> shipped = {4, 2};
  // The context holds only pointers to the two local lists, so they have to outlive every context
  // made here. The count is set separately and must be kept equal to their length.
  auto context = [&](TEnterEditImportMode mode, const char* initial) {
    TMaterialEntryContext c = Context();
    c.UsageMode = mode;
    c.ShippedMarks = &marks;
    c.ShippedQuantities = &shipped;
    c.ShippedMarkCount = 2;
    c.InitialPieceMark = initial;
    return c;
  };
  // The initial mark is the one the line had before editing, empty for a new line. For b7 with 2
  // shipped, a quantity of 1 is refused and 2 passes, so equal is enough. The initial "b7 " with
  // its blank still counts as the same mark, while "B7" is a different one from "b7".
  struct Case {
    const char* what;
    TEnterEditImportMode mode;
    const char* initial;
    const char* mark;
    const char* quantity;
    int code;
    TEntryField field;
  } cases[] = {
      {"adding a shipped mark", TEnterEditImportMode::AddNewItem, "", "b7", "1", 12, F::edtPieceMark},
      {"importing a shipped mark", TEnterEditImportMode::ImportExternalItem, "", "C1", "9", 12,
       F::edtPieceMark},
      {"adding another mark", TEnterEditImportMode::AddNewItem, "", "b8", "1", 0, F::None},
      {"lowering a shipped quantity", TEnterEditImportMode::EditExistingItem, "b7", "b7", "1", 14,
       F::edtQuantity},
      {"keeping a shipped quantity", TEnterEditImportMode::EditExistingItem, "b7 ", "b7", "2", 0, F::None},
      {"changing a shipped mark", TEnterEditImportMode::EditExistingItem, "b7", "b9", "5", 13,
       F::edtPieceMark},
      {"changing to a shipped mark", TEnterEditImportMode::EditExistingItem, "b9", "b7", "5", 98,
       F::edtPieceMark},
      {"marks compare case and all", TEnterEditImportMode::AddNewItem, "", "B7", "1", 0, F::None},
  };
  for (const Case& c : cases) {
    TMaterialEntryTexts texts = ValidTexts(kTypeW);
    texts.PieceMark = c.mark;
    texts.Quantity = c.quantity;
    const TMaterialEntryResult r = ValidateMaterialEntry(texts, context(c.mode, c.initial));
    EXPECT_EQ(r.ErrorCode, c.code) << c.what;
    // Accepted lines are checked as well: with code 0 the field has to be None, so no box is asked
    // to take the focus.
    EXPECT_EQ(r.Field, c.field) << c.what;
  }
}

// The flag needs all of these together: the mark and quantity being watched for, and a correction
// mode that deletes on matching quantities. The valid line supplies the mark b12 and quantity 3,
// and each later step spoils one condition only.
TEST(MaterialEntryValidation, ImportWatchMarksARepeatedMainMember) {
  TMaterialEntryContext context = Context();
  context.UsageMode = TEnterEditImportMode::ImportExternalItem;
  context.RedundantMajorPieceMarkToWatchFor = "b12";
  context.RedundantMajorMarkQuantityToWatchFor = 3;
  context.SDS2CorrectionMode = TSDS2MajorMarkCorrectionMode::DeleteMajorMarkIfQuantitiesMatch;
  TMaterialEntryTexts texts = ValidTexts(kTypeW);
  EXPECT_TRUE(ValidateMaterialEntry(texts, context).MarkPreviousItemForDeletion);
  texts.Quantity = "4";
  EXPECT_FALSE(ValidateMaterialEntry(texts, context).MarkPreviousItemForDeletion);
  // The matching quantity is restored before the mode changes, so that only the mode can be what
  // turns the flag off.
  texts.Quantity = "3";
  context.SDS2CorrectionMode = TSDS2MajorMarkCorrectionMode::DoNothing;
  EXPECT_FALSE(ValidateMaterialEntry(texts, context).MarkPreviousItemForDeletion);
}

}  // namespace
}  // namespace kv
