/*
 * Checks how material items and stock plates are turned into list view rows: a caption with the
 * row number, a list of cell texts, and the separate description, camber and kerf texts. Each test
 * builds a record, passes it to one of the two fill functions and compares cells by index, so the
 * cell order is part of what is fixed here. A row may be filled repeatedly; the last argument
 * decides whether existing cells are overwritten in place or the row starts afresh.
 */
#include "dimensions/material_list_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sample_material_line.h"
#include "store/material_item.h"

namespace kv {
namespace {

using test::EachPriceUnits;

// The sample line with a grade that has a suffix.
TMaterialItem Item(int type, int desc1, int desc2, int desc3 = 0) {
  TMaterialItem m = test::SampleMaterialLine(type, desc1, desc2, desc3);
  m.Grade = 572;
  m.GradeSuffix = "-50";
  return m;
}

std::string Padded(const std::string& text, std::size_t width) {
  // The width must not be smaller than the text: the subtraction is unsigned and would wrap to a
  // huge count, making the string constructor throw.
  return text + std::string(width - text.size(), ' ');
}

TEST(MaterialListRows, ItemRowCells) {
  ListViewRowTexts row;
  // The two flags after the row select inches and metric; with both false the job uses feet and
  // inches.
  FillMaterialItemListViewRow(row, false, false, 7, EachPriceUnits(), Item(kTypeW, 1400, 220), false);
  EXPECT_EQ(row.Caption, "7");
  // Some cells keep the padding of their field and others are trimmed. Description (27), length
  // (13), camber (8) and remarks (30) keep full width, while piece mark, quantity, mill mark,
  // grade and sequence carry no blanks.
  const std::vector<std::string> expected{"B1001",
                                          "12",
                                          "W   ",
                                          Padded("14  x 22", 27),
                                          " 12'- 6 1/2  ",
                                          "MM123",
                                          "A572-50",
                                          "   1/2  ",
                                          Padded("REMARK TEXT", 30),
                                          "  12.05",
                                          "Each ",
                                          " 1.50",
                                          " 0.25",
                                          " 2.00",
                                          "10.75",
                                          "S1"};
  EXPECT_EQ(row.SubItems, expected);

  // The parts come without padding or the x between them, and a part that the type lacks is an
  // empty string.
  const TItemLineDescriptionParts& parts = row.DescriptionParts;
  EXPECT_EQ(parts.DescriptionPart1, "14");
  EXPECT_EQ(parts.DescriptionPart2, "22");
  EXPECT_EQ(parts.DescriptionPart3, "");
  EXPECT_EQ(parts.CamberText, "1/2");
}

TEST(MaterialListRows, DescriptionPartsOfEachKind) {
  TMaterialItem misc = Item(kTypeMiscItem, 100, 100);
  misc.Remarks = "ANCHOR PLATE ASSEMBLY   001250";
  misc.Camber = puLb;
  TMaterialItem miscWithoutWeight = misc;
  // Without the six weight digits after character 24 there is no second part.
  miscWithoutWeight.Remarks = "ANCHOR PLATE ASSEMBLY";
  TMaterialItem main = Item(kTypeMainMember, 100, 100);
  main.Remarks = "MAIN GIRDER G1 WITH STIFFENERS";
  main.Camber = puEach;

  // For grating the parts are the two bar sizes and the width; the designation is left out. For a
  // misc item the second part is the weight, 001250 giving 12.50. Its Camber field holds the price
  // unit, so the camber text must stay empty.
  struct Case {
    TMaterialItem item;
    bool metric;
    const char* p1;
    const char* p2;
    const char* p3;
    const char* camber;
  } cases[] = {
      {Item(kTypePlate, 219, 768), false, "10 ga", "48", "", "1/2"},
      {Item(kTypePlate, 8, 1200), true, "1/2", "1200 mm", "", "1/2"},
      {Item(kTypeBarGrating, 1603, 576, 5), false, "1", "3/16", "36", ""},
      {Item(kTypeBar, 64, 8), false, "4", "1/2", "", ""},
      {Item(kTypeAngle, 64, 48, 6), false, "4", "3", "3/8", ""},
      {Item(kTypeRoundTube, 1605, 20), false, "1 1/2", "10G", "", ""},
      {Item(kTypeRoundHSS, 2360, 425), false, "6.625", "0.280", "", ""},
      {Item(kTypePipe, 40, 2), false, "2 1/2\" Dia.", "XStrong", "", ""},
      {Item(kTypeRebar, 8, 0), false, "#4", "", "", ""},
      {Item(kTypeBolt, 12, 0), false, "3/4\" Dia.", "", "", ""},
      {misc, false, "ANCHOR PLATE ASSEMBLY", "12.50", "", ""},
      {miscWithoutWeight, false, "ANCHOR PLATE ASSEMBLY", "", "", ""},
      {main, false, "MAIN GIRDER G1 WITH STIFFENERS", "", "", ""},
  };
  for (const auto& c : cases) {
    ListViewRowTexts row;
    FillMaterialItemListViewRow(row, false, c.metric, 1, EachPriceUnits(), c.item, false);
    const TItemLineDescriptionParts& parts = row.DescriptionParts;
    EXPECT_EQ(parts.DescriptionPart1, c.p1) << "type " << c.item.MaterialType;
    EXPECT_EQ(parts.DescriptionPart2, c.p2) << "type " << c.item.MaterialType;
    EXPECT_EQ(parts.DescriptionPart3, c.p3) << "type " << c.item.MaterialType;
    EXPECT_EQ(parts.CamberText, c.camber) << "type " << c.item.MaterialType;
  }
}

TEST(MaterialListRows, MiscItemsAndMainMembers) {
  TMaterialItem misc = Item(kTypeMiscItem, 100, 100);
  misc.Remarks = "ANCHOR PLATE ASSEMBLY   001250";
  misc.Camber = puLb;
  ListViewRowTexts row;
  FillMaterialItemListViewRow(row, false, false, 3, EachPriceUnits(), misc, false);
  // An assertion that stops the test, because the lines below index up to cell 10.
  ASSERT_EQ(row.SubItems.size(), 16u);
  EXPECT_EQ(row.SubItems[2], "MISC");
  // Without a type code in the line, the description takes those five columns too: 5 + 27 = 32.
  EXPECT_EQ(row.SubItems[3], Padded("ANCHOR PLATE ASSEMBLY", 32));
  EXPECT_EQ(row.SubItems[7], std::string(8, ' ')) << "a misc item has no camber";
  EXPECT_EQ(row.SubItems[8], Padded("12.50 LBS. PER 1 ITEM", 30));
  EXPECT_EQ(row.SubItems[10], "Lb.  ");

  TMaterialItem main = Item(kTypeMainMember, 100, 100);
  main.Remarks = "MAIN GIRDER";
  main.GradePrefix = ' ';
  main.Grade = 0;
  main.GradeSuffix = "";
  main.Camber = puFt;
  // The same row is filled again without replacing, so nothing of the misc item may remain, such
  // as its weight in cell 8.
  FillMaterialItemListViewRow(row, false, false, 4, EachPriceUnits(), main, false);
  EXPECT_EQ(row.SubItems[2], "MAIN");
  EXPECT_EQ(row.SubItems[3], Padded("MAIN GIRDER", 32));
  EXPECT_EQ(row.SubItems[6], "");
  EXPECT_EQ(row.SubItems[8], std::string(30, ' '));
  EXPECT_EQ(row.SubItems[10], "Foot ");
  for (int i = 11; i <= 14; ++i)
    EXPECT_EQ(row.SubItems[i], std::string(5, ' ')) << "main members have no hours";
}

TEST(MaterialListRows, InchesAndMetricJobs) {
  ListViewRowTexts row;
  FillMaterialItemListViewRow(row, true, false, 1, EachPriceUnits(), Item(kTypeW, 1400, 220), false);
  // 2408 sixteenths are 150 1/2 inches; the leading blank belongs to the length field.
  EXPECT_EQ(row.SubItems[4], Padded(" 150 1/2\"", 13));
  TMaterialItem metric = Item(kTypePlate, 8, 1200);
  // Metric lengths are stored in millimetres, so 6096 is printed without conversion.
  metric.ItemLength = 6096;
  FillMaterialItemListViewRow(row, false, true, 1, EachPriceUnits(), metric, false);
  EXPECT_EQ(row.SubItems[3], Padded("1/2 x 1200 mm", 27));
  EXPECT_EQ(row.SubItems[4], Padded(" 6096 mm", 13));
}

TEST(MaterialListRows, ReplaceOverwritesByIndex) {
  ListViewRowTexts row;
  row.Caption = "old";
  // More cells than an item row has: replacing writes cells 0 to 15 and must leave those from 16
  // on as they were.
  row.SubItems.assign(20, "junk");
  FillMaterialItemListViewRow(row, false, false, 2, EachPriceUnits(), Item(kTypeW, 1400, 220), true);
  ASSERT_EQ(row.SubItems.size(), 20u);
  EXPECT_EQ(row.Caption, "2");
  EXPECT_EQ(row.SubItems[0], "B1001");
  EXPECT_EQ(row.SubItems[15], "S1");
  EXPECT_EQ(row.SubItems[16], "junk");

  FillMaterialItemListViewRow(row, false, false, 2, EachPriceUnits(), Item(kTypeW, 1400, 220), false);
  EXPECT_EQ(row.SubItems.size(), 16u) << "a fresh row holds only its own cells";

  ListViewRowTexts shortRow;
  // Fewer cells than the eight of a stock plate row: replacing has to extend the list instead of
  // writing past its end.
  shortRow.SubItems.assign(3, "junk");
  FillStockPlateListViewRow(shortRow, false, false, 1, StockPlateRecord{}, true);
  EXPECT_EQ(shortRow.SubItems.size(), 8u);
}

// A plate in sixteenths: 8 is 1/2 thick, 1536 is 96 wide, 3840 is 240 inches or 20 feet long,
// camber 24 is 1 1/2 and kerf 2 is 1/8. Tests change single fields of this record.
StockPlateRecord Plate(int type) {
  StockPlateRecord p;
  p.mattype = type;
  p.quantity = 3;
  p.descrip1 = 8;
  p.descrip2 = 1536;
  p.length = 3840;
  p.grade_prefix = 'A';
  p.grade = 36;
  p.camber = 24;
  p.cut_or_kerf = 2;
  p.flip_indicator = true;
  return p;
}

TEST(MaterialListRows, StockPlateRows) {
  ListViewRowTexts row;
  FillStockPlateListViewRow(row, false, false, 5, Plate(kTypePlate), false);
  EXPECT_EQ(row.Caption, "5");
  // Order of the cells: quantity, type, description, length, grade, camber, kerf, flip. It differs
  // from that of an item row, so indexes cannot be shared between the two.
  const std::vector<std::string> expected{
      "3", "PL  ", Padded("1/2 x 96", 27), Padded(" 20'- 0", 13), "A36", " 1 1/2  ", "1/8", "Yes"};
  EXPECT_EQ(row.SubItems, expected);
  EXPECT_EQ(row.DescriptionParts.DescriptionPart1, "1/2");
  EXPECT_EQ(row.DescriptionParts.DescriptionPart2, "96");
  EXPECT_EQ(row.DescriptionParts.CamberText, "1 1/2");
  EXPECT_EQ(row.DescriptionParts.KerfText, "1/8");

  StockPlateRecord grating = Plate(kTypeBarGrating);
  grating.descrip1 = 1603;
  grating.descrip2 = 576;
  grating.descrip3 = 23;
  grating.flip_indicator = false;
  grating.cut_or_kerf = 0;
  // Fills the row used for the plate above, so the empty camber text checked below also shows that
  // its 1 1/2 has not stayed behind. The record still has camber 24; it is the type that
  // suppresses it.
  FillStockPlateListViewRow(row, false, false, 6, grating, false);
  EXPECT_EQ(row.SubItems[1], "BG  ");
  EXPECT_EQ(row.SubItems[2], Padded("1 x 3/16 x 36 15S2", 27));
  EXPECT_EQ(row.SubItems[5], std::string(8, ' ')) << "grating has no camber";
  EXPECT_EQ(row.SubItems[6], "0");
  EXPECT_EQ(row.SubItems[7], "No");
  EXPECT_EQ(row.DescriptionParts.DescriptionPart3, "36");
  EXPECT_EQ(row.DescriptionParts.CamberText, "");
  EXPECT_EQ(row.DescriptionParts.KerfText, "0");

  // In a metric job width, length and kerf are in millimetres, so kerf 3 reads 3 mm instead of
  // 3/16. Thickness and camber remain in sixteenths: 4 is 1/4 and 24 is 1 1/2.
  StockPlateRecord metric = Plate(kTypeCheckeredPlate);
  metric.descrip1 = 4;
  metric.descrip2 = 2438;
  metric.length = 6096;
  metric.cut_or_kerf = 3;
  FillStockPlateListViewRow(row, false, true, 1, metric, false);
  EXPECT_EQ(row.SubItems[1], "CP  ");
  EXPECT_EQ(row.SubItems[2], Padded("1/4 x 2438 mm", 27));
  EXPECT_EQ(row.SubItems[3], Padded(" 6096 mm", 13));
  EXPECT_EQ(row.SubItems[6], "3 mm");
  EXPECT_EQ(row.DescriptionParts.KerfText, "3 mm");
  EXPECT_EQ(row.DescriptionParts.CamberText, "1 1/2");
}

}  // namespace
}  // namespace kv
