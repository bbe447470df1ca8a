/*
 * Turns the texts of the stock-plate boxes into a StockPlateRecord and back. On the way in,
 * ValidateStockPlateEntry runs the transfer, which reads box after box and gives up at a failed
 * check, and only then asks for a known weight. On the way out, StockPlateEntryTexts takes the
 * formatted texts of a list row and strips their unit marks, so that they suit the boxes. Both
 * ways depend on the material type for the meaning of descrip1 to descrip3: thickness code and
 * width for plates; packed bar size, width and mesh code for gratings.
 */
#include "nesting/stock_plate_entry.h"

#include <cmath>

#include "dimensions/bar_grating_designations.h"
#include "dimensions/known_weight.h"
#include "dimensions/material_list_rows.h"
#include "dimensions/thickness_codes.h"
#include "nesting/plate_nesting_values.h"
#include "processing/material_entry_rules.h"
#include "shared/number_text.h"
#include "shared/string_routines.h"
#include "store/material_grades.h"
#include "store/material_item.h"
#include "store/material_types.h"

namespace kv {
namespace {

// Quantity: 0 or its code; the whole part in quantity.
int ReadQuantity(const std::string& text, int& quantity) {
  quantity = 0;
  const std::optional<double> number = TextToNumber(TrimSpaces(text));
  if (!number) return 103;
  if (*number < 0) return 204;
  // Tested before the cast below, because converting a double beyond the range of int is
  // undefined.
  if (*number >= 1e9) {
    quantity = kMaxStockPlateQuantity + 1;  // far too many: refused as such below
    return 0;
  }
  const double whole = std::trunc(*number);
  quantity = static_cast<int>(whole);
  // The fraction is tested before zero, so "0.5" gives 205 and not 3. The small tolerance lets
  // rounding noise in the parsed number pass.
  if (*number - whole > 0.000001) return 205;
  if (quantity == 0) return 3;
  return 0;
}

// A width typed in inches, or in feet and inches when it says so (one
// apostrophe, or "4-0 1/2").
int ReadWidth(const std::string& text, int& width, int invalid, int zero, int tooWide) {
  // The caller passes the three codes, so plates (400 to 402) and gratings (447 to 449) share one
  // set of checks. A width of 9999 still passes; 10000 is too wide.
  if (!ReadInchesOrFeetText(text, true, width)) return invalid;
  if (width == 0) return zero;
  if (width > kMaxStockPlateWidth) return tooWide;
  return 0;
}

int ReadPlateSizes(const TStockPlateEntryTexts& t, StockPlateRecord& plate) {
  bool error = false;
  bool tooBig = false;
  ParsePlateThicknessToCode(TrimSpaces(t.Thickness), plate.descrip1, error, tooBig);
  if (error) return 7;
  if (tooBig) return 107;
  return ReadWidth(t.Width, plate.descrip2, 400, 401, 402);
}

int ReadGratingSizes(const TStockPlateEntryTexts& t, StockPlateRecord& plate) {
  int depth = 0;
  int thickness = 0;
  if (!ReadInchesText(TrimSpaces(t.BearingBarDepthHeight), depth)) return 445;
  if (!ReadInchesText(TrimSpaces(t.BearingBarWidthThickness), thickness)) return 446;
  // Both sizes are in sixteenths and share one field: a 1 1/4 x 3/16 bar reads as 20 and 3 and is
  // stored as 2003.
  plate.descrip1 = depth * 100 + thickness;
  if (const int code = ReadWidth(t.GratingWidth, plate.descrip2, 447, 448, 449); code != 0) return code;
  // No designation chosen (or none known) leaves 0, which has no weight.
  std::string mesh = t.MeshType;
  int code = 0;
  double bearing = 0;
  double cross = 0;
  bool found = false;
  // With true the lookup goes from designation to code; StockPlateEntryTexts passes false to go
  // the other way.
  if (!mesh.empty()) LookupBarGratingDesignation(mesh, code, true, bearing, cross, found);
  plate.descrip3 = found ? code : 0;
  return 0;
}

std::string WithoutUnitMarks(std::string text) {
  text = ReplaceUntilStable(text, " mm", "", kReplaceAll);
  return TrimSpaces(ReplaceUntilStable(text, "\"", "", kReplaceAll));
}

}  // namespace

const char* const kUnusualFlipsAndCamberQuestion =
    "The stock's Camber / M.O. field is non-zero, and you have specified that flips of rectangular items are "
    "permitted.  This is an unusual combination of parameters.  Normally, flips within a stock plate are "
    "forbidden "
    "when that stock has any Camber / M.O. whatsoever.\r\n\r\n"
    "Do you really want to continue adding this stock with these unusual parameters?";

void TransferGUIDataToStockPlate(const TStockPlateEntryTexts& t, int materialType,
                                 const TStockPlateDefaultGrades& defaults, StockPlateRecord& plate,
                                 int& error) {
  plate = StockPlateRecord{};
  plate.mattype = materialType;
  // mattype is set before this call, since the plate is the only argument that carries the
  // material type. The defaults stand until the grade box is read, so a plate refused earlier
  // still has them.
  NewStockPlateWithDefaultGrades(plate, defaults.Prefixes, defaults.Grades, defaults.Suffixes);
  error = ReadQuantity(t.Quantity, plate.quantity);
  // Returns before the length is read, so 203 is not replaced by 104 as the other quantity errors
  // can be.
  if (error == 0 && plate.quantity > kMaxStockPlateQuantity) {
    error = 203;
    return;
  }
  // The length is read even after a quantity error: an unreadable length
  // then takes the error's place.
  const bool lengthRead = ReadInchesOrFeetText(t.Length, false, plate.length);
  if (!lengthRead) {
    error = 104;
    return;
  }
  // A quantity error ends the transfer here, before the length limit is tested: quantity "0" with
  // a readable but excessive length gives 3, not 51.
  if (error != 0) return;
  if (plate.length > kMaxStockPlateLength) {
    error = 51;
    return;
  }
  int grade = 0;
  ParseGradeText(TrimSpaces(t.Grade), false, plate.grade_prefix, grade, plate.grade_suffix, error);
  if (error != 0) {
    // Whatever code the grade parser gives, the caller sees 55. The grade number goes through a
    // local, so plate.grade keeps its default when parsing fails.
    error = 55;
    return;
  }
  plate.grade = grade;
  const bool grating = materialType == kTypeBarGrating;
  error = grating ? ReadGratingSizes(t, plate) : ReadPlateSizes(t, plate);
  if (error != 0) return;
  plate.camber = 0;
  // The camber box is not read for bar grating; its camber stays 0 whatever the box holds.
  if (!grating) {
    error = ReadCamberText(t.Camber, plate.camber);
    if (error != 0) return;
  }
  plate.cut_or_kerf = 0;
  // An empty box means no kerf and is no error. Three inches reads as 48 and passes; 3 1/16 reads
  // as 49 and gives 412.
  if (const std::string kerf = TrimSpaces(t.Kerf); !kerf.empty()) {
    if (!ReadInchesText(kerf, plate.cut_or_kerf)) {
      error = 410;
      return;
    }
    if (plate.cut_or_kerf > kMaxStockPlateKerf) {
      error = 412;
      return;
    }
  }
  plate.flip_indicator = t.AllowFlips;
}

TStockPlateEntryResult ValidateStockPlateEntry(const TStockPlateEntryTexts& texts, int materialType,
                                               const TStockPlateDefaultGrades& defaults) {
  TStockPlateEntryResult result;
  TransferGUIDataToStockPlate(texts, materialType, defaults, result.Plate, result.ErrorCode);
  // The weight is looked up only for a plate that passed the transfer. A grating without a known
  // mesh gets through that with descrip3 at 0 and is refused here with 5.
  if (result.ErrorCode == 0) {
    TMaterialItem item;
    StockPlateToMaterialItem(result.Plate, defaults.Prefixes, defaults.Grades, defaults.Suffixes, item);
    if (!MaterialItemHasKnownWeight(item, false)) result.ErrorCode = 5;
  }
  return result;
}

bool StockPlateIsPrefilled(const StockPlateRecord& plate, bool editing) {
  return editing || plate.descrip1 > 0;
}

TStockPlateEntryTexts StockPlateEntryTexts(const StockPlateRecord& plate, bool prefilled) {
  TStockPlateEntryTexts t;
  t.Quantity = std::to_string(plate.quantity);
  t.Grade = TrimLeadingSpaces(FormatGradeText(true, plate.grade_prefix, plate.grade, plate.grade_suffix));
  if (!prefilled) {
    t.AllowFlips = plate.mattype == kTypePlate;
    return t;
  }
  t.AllowFlips = plate.flip_indicator;
  ListViewRowTexts row;
  // The sizes come from the list's own row formatter, so the dialog shows them as the list does.
  // The description parts follow the material type, hence the two branches below.
  FillStockPlateListViewRow(row, false, false, 1, plate, false);
  const TItemLineDescriptionParts& parts = row.DescriptionParts;
  if (plate.mattype == kTypeBarGrating) {
    t.BearingBarDepthHeight = WithoutUnitMarks(parts.DescriptionPart1);
    t.BearingBarWidthThickness = WithoutUnitMarks(parts.DescriptionPart2);
    t.GratingWidth = WithoutUnitMarks(parts.DescriptionPart3);
    std::string designation;
    int code = plate.descrip3;
    double bearing = 0;
    double cross = 0;
    bool found = false;
    LookupBarGratingDesignation(designation, code, false, bearing, cross, found);
    // An unknown code leaves MeshType empty, the same state as no designation chosen.
    if (found) t.MeshType = designation;
  } else {
    t.Thickness = NormalizeGaugeText(WithoutUnitMarks(parts.DescriptionPart1));
    t.Width = WithoutUnitMarks(parts.DescriptionPart2);
    t.Camber = WithoutUnitMarks(parts.CamberText);
  }
  if (row.SubItems.size() > 3) t.Length = WithoutUnitMarks(row.SubItems[3]);
  // The list leaves a length of 0 blank, which would not read back.
  if (plate.length == 0) t.Length = "0";
  t.Kerf = WithoutUnitMarks(parts.KerfText);
  return t;
}

bool StockPlateHasUnusualFlipsAndCamber(const TStockPlateEntryTexts& texts) {
  // Works on the raw text without parsing it, so the camber need not have been checked yet. A box
  // that is empty or holds only spaces counts as no camber.
  const std::string camber = TrimSpaces(texts.Camber);
  return texts.AllowFlips && !camber.empty() && camber != "0" && camber != "0\"";
}

const std::vector<std::string>& StockPlateMeshTypeList() {
  // Built once, on the first call, so the returned reference stays good for later calls. The loop
  // nesting fixes the order: 7W2, 7W4, 8W2 and so on, up to 38H4.
  static const std::vector<std::string> list = [] {
    std::vector<std::string> entries;
    for (const char letter : {'W', 'S', 'P', 'H'}) {
      for (const int spacing : {7, 8, 10, 11, 12, 13, 15, 19, 22, 30, 38}) {
        for (const int cross : {2, 4})
          entries.push_back(std::to_string(spacing) + letter + std::to_string(cross));
      }
    }
    return entries;
  }();
  return list;
}

std::string StockPlateEntryCaption(int materialType, bool editing) {
  return (editing ? "Edit Stock " : "Enter New Stock ") + MaterialTypeName(materialType, false, true, false);
}

}  // namespace kv
