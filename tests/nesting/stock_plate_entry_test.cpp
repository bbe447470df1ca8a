// The checks of the stock-plate entry dialog, without a window: every error
// code with its exact text, how lengths and widths are read, and that what
// the dialog shows for any plate it accepts reads back as the same plate.
#include "nesting/stock_plate_entry.h"

#include <gtest/gtest.h>

#include "dimensions/bar_grating_designations.h"
#include "nesting/plate_nesting_values.h"
#include "store/default_grades.h"
#include "store/item_errors.h"
#include "store/material_item.h"

namespace kv {
namespace {

TStockPlateDefaultGrades BuiltInGrades() {
  TStockPlateDefaultGrades g;
  SetBuiltInDefaultGrades(g.Prefixes, g.Grades, g.Suffixes);
  return g;
}

// A plate that passes validation; the tests change a field or two of it, so a refusal can be
// traced to that change.
TStockPlateEntryTexts ValidPlate() {
  TStockPlateEntryTexts t;
  t.Quantity = "2";
  t.Thickness = "1/2";
  t.Width = "48";
  t.Length = "20'";
  t.Grade = "A36";
  t.Camber = "";
  t.Kerf = "1/8";
  t.AllowFlips = true;
  return t;
}

// The grating counterpart uses its own boxes for bar depth, bar thickness, mesh and width.
// Thickness, Width, Camber and Kerf are left as the struct creates them, and the plate must still
// be accepted.
TStockPlateEntryTexts ValidGrating() {
  TStockPlateEntryTexts t;
  t.Quantity = "1";
  t.BearingBarDepthHeight = "1 1/4";
  t.BearingBarWidthThickness = "3/16";
  t.MeshType = "19W4";
  t.GratingWidth = "36";
  t.Length = "24'";
  t.Grade = "A569";
  return t;
}

TEST(StockPlateEntry, AValidPlateAndGratingBecomeTheirRecords) {
  const TStockPlateEntryResult plate = ValidateStockPlateEntry(ValidPlate(), kTypePlate, BuiltInGrades());
  ASSERT_EQ(plate.ErrorCode, 0);
  EXPECT_EQ(plate.Plate.mattype, kTypePlate);
  EXPECT_EQ(plate.Plate.quantity, 2);
  // Sizes are held in sixteenths of an inch: 1/2 is 8, the width of 48 inches is 768 and the kerf
  // of 1/8 is 2.
  EXPECT_EQ(plate.Plate.descrip1, 8);
  EXPECT_EQ(plate.Plate.descrip2, 768);
  EXPECT_EQ(plate.Plate.length, 20 * 192);
  EXPECT_EQ(plate.Plate.grade_prefix, 'A');
  EXPECT_EQ(plate.Plate.grade, 36);
  EXPECT_EQ(plate.Plate.cut_or_kerf, 2);
  EXPECT_TRUE(plate.Plate.flip_indicator);

  const TStockPlateEntryResult grating =
      ValidateStockPlateEntry(ValidGrating(), kTypeBarGrating, BuiltInGrades());
  ASSERT_EQ(grating.ErrorCode, 0);
  // A grating packs both bar sizes into one number, depth times 100 plus thickness: 1 1/4 is 20
  // and 3/16 is 3, which gives 2003. The width, in descrip1's place for no other type here, goes
  // to descrip2: 36 * 16 = 576.
  EXPECT_EQ(grating.Plate.descrip1, 20 * 100 + 3);
  EXPECT_EQ(grating.Plate.descrip2, 576);
  std::string text = "19W4";
  int code = 0;
  double a = 0, b = 0;
  bool found = false;
  // The expected mesh code is looked up instead of written out, so the test holds the record to
  // the designation table and not to a fixed number.
  LookupBarGratingDesignation(text, code, true, a, b, found);
  EXPECT_EQ(grating.Plate.descrip3, code);
  EXPECT_EQ(grating.Plate.camber, 0);
}

// One refusal: the change that spoils a valid entry, and the code and text it must give. The
// changes capture nothing, which is what lets a lambda be stored as a plain function pointer.
struct ErrorCase {
  const char* what;
  int type;
  void (*change)(TStockPlateEntryTexts&);
  int code;
  const char* text;
};

TEST(StockPlateEntry, EachRefusalHasItsCodeAndText) {
  // The limits are tried just past their edge where the unit allows it. In sixteenths, 170 feet is
  // 32640 against a longest length of 32639, a width of 625 is 10000 against 9999, a camber of 16
  // is 256 against 255, and a kerf of 3 1/16 is 49 against 48.
  const ErrorCase cases[] = {
      {"quantity not a number", kTypePlate, [](auto& t) { t.Quantity = "two"; }, 103,
       "Invalid item quantity."},
      {"quantity and length both bad", kTypePlate,
       [](auto& t) {
         // With both boxes bad, one code comes back, and it is the length's 104 and not the
         // quantity's 103. This case fixes that order of precedence.
         t.Quantity = "two";
         t.Length = "long";
       },
       104, "Invalid item length."},
      {"negative quantity", kTypePlate, [](auto& t) { t.Quantity = "-1"; }, 204, "Quantity is negative."},
      {"fractional quantity", kTypePlate, [](auto& t) { t.Quantity = "2.5"; }, 205,
       "Quantity contains a decimal part (must be a whole number)."},
      {"zero quantity", kTypePlate, [](auto& t) { t.Quantity = "0"; }, 3, "Quantity is 0."},
      {"quantity 10000", kTypePlate, [](auto& t) { t.Quantity = "10000"; }, 203,
       "Item quantity exceeds maximum allowable value."},
      {"length 170 feet", kTypePlate, [](auto& t) { t.Length = "170'"; }, 51,
       "Length exceeds maximum allowable value."},
      {"blank grade", kTypePlate, [](auto& t) { t.Grade = ""; }, 55, "Invalid material grade."},
      {"bad thickness", kTypePlate, [](auto& t) { t.Thickness = "thick"; }, 7, "Invalid item thickness."},
      {"gauge 40", kTypeCheckeredPlate, [](auto& t) { t.Thickness = "40G"; }, 107,
       "Thickness too large or gage value too high."},
      {"bad width", kTypePlate, [](auto& t) { t.Width = "wide"; }, 400, "Invalid item width."},
      {"zero width", kTypePlate, [](auto& t) { t.Width = "0"; }, 401, "Plate width is 0."},
      {"width above 9999", kTypePlate, [](auto& t) { t.Width = "625"; }, 402,
       "Plate width exceeds maximum allowable value."},
      {"bad camber", kTypePlate, [](auto& t) { t.Camber = "bent"; }, 2,
       "Invalid camber or mid-ordinate rise value."},
      {"camber above 255", kTypePlate, [](auto& t) { t.Camber = "16"; }, 102,
       "Camber or mid-ordinate rise exceeds maximum allowable value."},
      {"bad kerf", kTypePlate, [](auto& t) { t.Kerf = "x"; }, 410, "Invalid cutting clearance (\"kerf\")."},
      {"kerf above 3 inches", kTypePlate, [](auto& t) { t.Kerf = "3 1/16"; }, 412,
       "Cutting clearance (\"kerf\") exceeds maximum allowable value."},
      {"bad bearing bar depth", kTypeBarGrating, [](auto& t) { t.BearingBarDepthHeight = "deep"; }, 445,
       "Invalid Bar Grating bearing bar depth or height."},
      {"bad bearing bar thickness", kTypeBarGrating, [](auto& t) { t.BearingBarWidthThickness = "?"; }, 446,
       "Invalid Bar Grating bearing bar width or thickness."},
      {"bad grating width", kTypeBarGrating, [](auto& t) { t.GratingWidth = "w"; }, 447,
       "Invalid Bar Grating width."},
      {"zero grating width", kTypeBarGrating, [](auto& t) { t.GratingWidth = "0"; }, 448,
       "Bar Grating width is 0."},
      {"grating width above 9999", kTypeBarGrating, [](auto& t) { t.GratingWidth = "700"; }, 449,
       "Bar Grating width exceeds maximum allowable value."},
      {"no mesh type", kTypeBarGrating, [](auto& t) { t.MeshType = ""; }, 5,
       "Item size or description is unknown."},
  };
  for (const ErrorCase& c : cases) {
    // Each case starts from a fresh entry of its own type, so one change cannot carry over into
    // the next.
    TStockPlateEntryTexts texts = c.type == kTypeBarGrating ? ValidGrating() : ValidPlate();
    c.change(texts);
    const TStockPlateEntryResult result = ValidateStockPlateEntry(texts, c.type, BuiltInGrades());
    EXPECT_EQ(result.ErrorCode, c.code) << c.what;
    // The table holds the bare text; GetItemErrorText puts "Error: " in front of it. The text is
    // looked up from the returned code, so a wrong code usually shows up in both checks.
    EXPECT_EQ(GetItemErrorText(result.ErrorCode), std::string("Error: ") + c.text) << c.what;
  }
}

TEST(StockPlateEntry, LengthsAndWidthsAreReadAsTyped) {
  struct Case {
    const char* length;
    const char* width;
    int lengthSixteenths;
    int widthSixteenths;
  };
  // Worked values: 2'6" is 30 inches, or 480; 169'-11 15/16 is 169 * 192 + 11 * 16 + 15 = 32639;
  // 4-0 1/2 is 4 * 192 + 8 = 776, while 4-1/2 is four and a half inches, or 72.
  const Case cases[] = {
      {"30\"", "48", 480, 768},                  // an inch mark: inches; a bare width: inches
      {"2'6\"", "4'", 480, 768},                 // a foot mark: feet and inches
      {"169'-11 15/16", "4-0 1/2", 32639, 776},  // the longest length; a hyphen then a blank: feet
      {"0", "4-1/2", 0, 72},                     // a length of 0 is taken; no blank after the hyphen: inches
  };
  for (const Case& c : cases) {
    TStockPlateEntryTexts texts = ValidPlate();
    texts.Length = c.length;
    texts.Width = c.width;
    const TStockPlateEntryResult result = ValidateStockPlateEntry(texts, kTypePlate, BuiltInGrades());
    // Stops the test at a refusal, since the sizes of a refused entry would say nothing about how
    // the text was read.
    ASSERT_EQ(result.ErrorCode, 0) << c.length << " " << c.width;
    EXPECT_EQ(result.Plate.length, c.lengthSixteenths) << c.length;
    EXPECT_EQ(result.Plate.descrip2, c.widthSixteenths) << c.width;
  }
  TStockPlateEntryTexts texts = ValidPlate();
  // The widest kerf accepted is 3 inches, or 48 sixteenths.
  texts.Kerf = "3";
  EXPECT_EQ(ValidateStockPlateEntry(texts, kTypePlate, BuiltInGrades()).Plate.cut_or_kerf, 48);
  // A kerf box with nothing but blanks is accepted as no kerf.
  texts.Kerf = "  ";
  EXPECT_EQ(ValidateStockPlateEntry(texts, kTypePlate, BuiltInGrades()).Plate.cut_or_kerf, 0);
}

// Every plate the dialog accepts comes back unchanged through what the
// dialog shows for it: edited as it stands (OK pressed without a change) and
// pasted without review. One case per kind of value the boxes accept.
TEST(StockPlateEntry, EveryAcceptedPlateReadsBackFromWhatTheDialogShows) {
  struct Case {
    const char* what;
    int type;
    void (*change)(TStockPlateEntryTexts&);
  };
  // Many of the cases sit on a limit, such as the widest width, 624 15/16, which is 624 * 16 + 15
  // = 9999. Others pick a different notation, because the shown text need not be the typed one and
  // has to be read the same way.
  const Case cases[] = {
      {"plate as typed", kTypePlate, [](auto&) {}},
      {"length 0", kTypePlate, [](auto& t) { t.Length = "0"; }},
      {"length 0 feet", kTypeCheckeredPlate, [](auto& t) { t.Length = "0'"; }},
      {"length in inches only", kTypePlate, [](auto& t) { t.Length = "6\""; }},
      {"longest length", kTypePlate, [](auto& t) { t.Length = "169'-11 15/16"; }},
      {"decimal feet", kTypePlate, [](auto& t) { t.Length = "20.5"; }},
      {"quantity 9999", kTypePlate, [](auto& t) { t.Quantity = "9999"; }},
      {"whole-inch thickness", kTypePlate, [](auto& t) { t.Thickness = "2"; }},
      {"thickest plate", kTypePlate, [](auto& t) { t.Thickness = "13"; }},
      {"gauge", kTypePlate, [](auto& t) { t.Thickness = "10G"; }},
      {"thinnest gauge of known weight", kTypePlate, [](auto& t) { t.Thickness = "28GA"; }},
      {"narrowest width", kTypePlate, [](auto& t) { t.Width = "1/16"; }},
      {"widest width", kTypePlate, [](auto& t) { t.Width = "624 15/16"; }},
      {"width in feet", kTypePlate, [](auto& t) { t.Width = "4-0 1/2"; }},
      {"grade without prefix", kTypePlate, [](auto& t) { t.Grade = "50"; }},
      {"grade with suffix", kTypePlate, [](auto& t) { t.Grade = "A572-50"; }},
      {"camber", kTypeCheckeredPlate,
       [](auto& t) {
         t.Camber = "1/4";
         t.AllowFlips = false;
       }},
      {"largest camber", kTypePlate,
       [](auto& t) {
         // The largest camber, 15 * 16 + 15 = 255 sixteenths; one sixteenth more is refused with
         // code 102.
         t.Camber = "15 15/16";
         t.AllowFlips = false;
       }},
      {"no kerf", kTypePlate, [](auto& t) { t.Kerf = ""; }},
      {"widest kerf", kTypePlate, [](auto& t) { t.Kerf = "3"; }},
      {"no flips", kTypePlate, [](auto& t) { t.AllowFlips = false; }},
      {"grating as typed", kTypeBarGrating, [](auto&) {}},
      {"grating of length 0", kTypeBarGrating, [](auto& t) { t.Length = "0"; }},
      {"narrow mesh", kTypeBarGrating, [](auto& t) { t.MeshType = "7S2"; }},
      {"wide mesh", kTypeBarGrating, [](auto& t) { t.MeshType = "38W4"; }},
      {"grating width with a fraction", kTypeBarGrating, [](auto& t) { t.GratingWidth = "15 11/16"; }},
      {"grating flips and kerf", kTypeBarGrating,
       [](auto& t) {
         t.AllowFlips = true;
         t.Kerf = "1/4";
       }},
  };
  const TStockPlateDefaultGrades grades = BuiltInGrades();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TStockPlateEntryTexts typed = c.type == kTypeBarGrating ? ValidGrating() : ValidPlate();
    c.change(typed);
    const TStockPlateEntryResult accepted = ValidateStockPlateEntry(typed, c.type, grades);
    // An entry refused here leaves no plate to show, so the test ends. The checks further down let
    // the loop go on, and the trace names the case that failed.
    ASSERT_EQ(accepted.ErrorCode, 0);
    // Editing and pasting can differ in whether the plate counts as prefilled, and that decides
    // what the boxes show. Both ways have to lead back to the same record.
    for (const bool editing : {true, false}) {
      const TStockPlateEntryTexts shown =
          StockPlateEntryTexts(accepted.Plate, StockPlateIsPrefilled(accepted.Plate, editing));
      // The shown texts go through the same validation as typed ones. A text the dialog writes but
      // cannot read, such as a blank length for a length of 0, would be refused or changed here.
      const TStockPlateEntryResult again = ValidateStockPlateEntry(shown, c.type, grades);
      EXPECT_EQ(again.ErrorCode, 0) << (editing ? "edited" : "pasted") << ": length \"" << shown.Length
                                    << "\"";
      // Compares with the first accepted record and not with the typed text, so a different
      // spelling of the same value passes.
      EXPECT_TRUE(StockPlatesAreEqual(again.Plate, accepted.Plate, false)) << (editing ? "edited" : "pasted");
    }
  }
}

TEST(StockPlateEntry, ANewBlankPlateShowsOnlyItsQuantityGradeAndFlipChoice) {
  const TStockPlateDefaultGrades grades = BuiltInGrades();
  for (const int type : {kTypePlate, kTypeCheckeredPlate, kTypeBarGrating}) {
    // A new record for each type, with only type, quantity and grade filled in.
    StockPlateRecord plate;
    plate.mattype = type;
    plate.quantity = 1;
    plate.grade_prefix = 'A';
    plate.grade = 36;
    // Quantity and grade alone do not make a plate prefilled, which is why the texts are then
    // asked for with false. Sizes still at zero have to appear as empty boxes, not as "0".
    ASSERT_FALSE(StockPlateIsPrefilled(plate, false));
    const TStockPlateEntryTexts t = StockPlateEntryTexts(plate, false);
    EXPECT_EQ(t.Quantity, "1");
    EXPECT_EQ(t.Grade, "A36");
    EXPECT_EQ(t.Length, "");
    EXPECT_EQ(t.Thickness, "");
    // Flips start allowed for plain plates only; checkered plates and gratings start without them.
    EXPECT_EQ(t.AllowFlips, type == kTypePlate);
  }
  EXPECT_EQ(StockPlateEntryCaption(kTypeCheckeredPlate, true), "Edit Stock Checkered Plate");
  EXPECT_EQ(StockPlateEntryCaption(kTypeBarGrating, false), "Enter New Stock Bar Grating");
}

TEST(StockPlateEntry, FlipsWithACamberAreQuestioned) {
  struct Case {
    const char* camber;
    bool flips;
    bool asked;
  };
  // A camber of 0, with or without an inch mark, and an empty box all count as no camber. The
  // question needs both a real camber and allowed flips.
  for (const Case& c : {Case{"0", true, false}, Case{"0\"", true, false}, Case{"", true, false},
                        Case{"1/8", true, true}, Case{"1/8", false, false}}) {
    TStockPlateEntryTexts t = ValidPlate();
    t.Camber = c.camber;
    t.AllowFlips = c.flips;
    EXPECT_EQ(StockPlateHasUnusualFlipsAndCamber(t), c.asked) << c.camber;
  }
}

TEST(StockPlateEntry, TheMeshListHoldsEveryDesignationOnce) {
  const std::vector<std::string>& list = StockPlateMeshTypeList();
  // The count and the four positions pin the order of the list as well as its size, so inserting a
  // designation in the middle shows up here.
  ASSERT_EQ(list.size(), 88u);
  EXPECT_EQ(list[0], "7W2");
  EXPECT_EQ(list[1], "7W4");
  EXPECT_EQ(list[22], "7S2");
  EXPECT_EQ(list[87], "38H4");
  // Takes a copy, so that passing the text to the lookup cannot alter the list. Each entry must be
  // known to the lookup, or the user could pick a mesh that has no code.
  for (std::string mesh : list) {
    int code = 0;
    double a = 0, b = 0;
    bool found = false;
    LookupBarGratingDesignation(mesh, code, true, a, b, found);
    EXPECT_TRUE(found) << mesh;
  }
}

}  // namespace
}  // namespace kv
