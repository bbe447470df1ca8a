#pragma once
// A material line as fixed-width text: the one renderer behind the list
// view, the printed reports and labels, the delimited export and the
// pricing dialog. The report layout keeps the description within columns
// 36..55 (tightened to end by 54 where it can); the screen layout gives it
// 36..62 and moves every later column 7 to the right.
//
// Not reentrant: every call overwrites the published columns and the
// description part marks, which readers take before the next call.
#include <string_view>

#include "dimensions/line_writers.h"
#include "store/price_units.h"
#include "store/store_types.h"

namespace kv {

// Where each field of a rendered line lands (1-based, inclusive).
struct TItemLineColumns {
  int DescriptionEnd = 0;
  int LengthStart = 0;
  int LengthEnd = 0;
  int LengthWidth = 0;
  int MillMarkStart = 0;
  int MillMarkEnd = 0;
  int GradeStart = 0;  // also the grade prefix's column
  int GradePrefixEnd = 0;
  int GradeNumberStart = 0;
  int GradeEnd = 0;
  int CamberStart = 0;
  int CamberEnd = 0;
  int RemarksStart = 0;
  int RemarksEnd = 0;
  int PriceStart = 0;
  int PriceEnd = 0;
  int PriceUnitStart = 0;
  int PriceUnitEnd = 0;
  int ShopStart = 0;
  int ShopEnd = 0;
  int FieldHoursStart = 0;
  int FieldHoursEnd = 0;
  int EquipmentStart = 0;
  int EquipmentEnd = 0;
  int CraneStart = 0;
  int CraneEnd = 0;
  int SequenceStart = 0;
  int SequenceEnd = 0;
};

// The columns of a layout, without rendering anything.
TItemLineColumns ItemLineColumnsOfLayout(bool reportLayout);
// The columns of the last rendered line (all 0 before the first).
const TItemLineColumns& ItemLineColumns();

// First column of every description: 31 for miscellaneous items and main
// members, which have no type code, else 36.
constexpr int kDescriptionStart = 36;
constexpr int kUntypedDescriptionStart = 31;

// The parts of the last rendered description: an end mark is the column
// after the part's last character, a start mark the part's first column;
// 0 where the description has no such part.
struct TDescriptionPartMarks {
  int Part1End = 0;
  int Part2Start = 0;
  int Part2End = 0;
  int Part3Start = 0;
  int Part3End = 0;
};
const TDescriptionPartMarks& DescriptionPartMarks();

// Fills line with one material line. The fields are those of TMaterialItem;
// inchesOnly and metric give the job's dimension system (both false: feet
// and inches). showMiscWeight adds a miscellaneous item's unit weight kept
// in its remarks.
void RenderMaterialItemLine(RenderedLine& line, bool reportLayout, bool inchesOnly, bool metric, int rowNumber,
                            int materialType, const piece_mark_type& pieceMark, int quantity, int desc1, int desc2,
                            int desc3, int itemLength, const mill_mark_type& millMark, char gradePrefix, int grade,
                            std::string_view gradeSuffix, const remarks_type& remarks, int camber,
                            const TPriceUnitArray& priceUnits, int wholePrice, int decimalPrice, int wholeShop,
                            int decimalShop, int wholeField, int decimalField, int wholeEquipment,
                            int decimalEquipment, int wholeCrane, int decimalCrane, const sequence_type& sequence,
                            bool showMiscWeight);

}  // namespace kv
