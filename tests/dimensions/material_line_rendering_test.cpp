/*
 * Checks the fixed-column text that RenderMaterialItemLine builds for a material item, together
 * with the column marks and description-part marks it returns. Expected lines are assembled from
 * literal column numbers, so they do not depend on the marks being tested. Apart from the threaded
 * case, the tests go through Render, which leaves its whole result in the shared lastRendered;
 * marks must be read after the render they belong to and before the next one. Sizes are largely
 * given in sixteenths of an inch: a length of 2408 is 150 1/2 inches, or 12'- 6 1/2.
 */
#include "dimensions/material_line_rendering.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "dimensions/dimension_ordinals.h"
#include "sample_material_line.h"
#include "store/material_item.h"
#include "support/scripted_user_messages.h"

namespace kv {
namespace {

// The layouts differ in more than position: the description field ends at column 55 in the report
// and at 62 on screen, which moves the later fields right by seven.
enum class Layout { Report, Screen };
enum class Dimensions { FeetInches, Inches, Metric };

using test::EachPriceUnits;

TMaterialItem SampleItem(int type, int desc1, int desc2, int desc3 = 0) {
  return test::SampleMaterialLine(type, desc1, desc2, desc3);
}

TLineLayout LayoutOf(Layout layout, Dimensions dims, const TPriceUnitArray& units, int rowNumber,
                     bool showMiscWeight) {
  // FeetInches has no flag of its own; it is the state in which InchesOnly and Metric are both
  // false. Going through the enum keeps a case from setting both at once.
  TLineLayout l;
  l.Report = layout == Layout::Report;
  l.InchesOnly = dims == Dimensions::Inches;
  l.Metric = dims == Dimensions::Metric;
  l.RowNumber = rowNumber;
  l.PriceUnits = units;
  l.ShowMiscWeight = showMiscWeight;
  return l;
}

// The last line Render made, for the cases that look at its columns and
// description parts after its text.
TRenderedItemLine lastRendered;
// Refers to lastRendered itself, not to a copy: a reference held across another Render shows the
// marks of the newer line.
const TItemLineColumns& ItemLineColumns() { return lastRendered.Columns; }
const TDescriptionPartMarks& DescriptionPartMarks() { return lastRendered.Parts; }

RenderedLine Render(const TMaterialItem& m, Layout layout, Dimensions dims = Dimensions::FeetInches,
                    const TPriceUnitArray& units = EachPriceUnits(), int rowNumber = 1,
                    bool showMiscWeight = true) {
  // The full result is stored first and the line is then returned by value, so a line a test keeps
  // survives later calls while the mark accessors move on to the newest render. When the marks are
  // needed to cut the line, call Render in a statement of its own; the evaluation order of
  // function arguments would not guarantee that it runs first.
  lastRendered = RenderMaterialItemLine(m, LayoutOf(layout, dims, units, rowNumber, showMiscWeight));
  return lastRendered.Line;
}

// An expected line, built from texts placed at literal column numbers.
class ExpectedLine {
 public:
  // Columns count from 1, so column must be at least 1. The text grows with blanks when needed and
  // is then overwritten in place, never shifted: a later call wins wherever two texts overlap.
  ExpectedLine& At(int column, const std::string& text) {
    if (text_.size() < column - 1 + text.size()) text_.resize(column - 1 + text.size(), ' ');
    text_.replace(column - 1, text.size(), text);
    return *this;
  }
  // Trailing blanks are dropped from a copy, so the expected line can still be extended
  // afterwards.
  std::string Text() const {
    std::string t = text_;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  }

 private:
  std::string text_;
};

// The fields every sample line shares, at the columns of the layout (s is 0
// in the report layout and 7 on screen). The length's first column is a
// skipped pad, so it keeps what was there.
ExpectedLine SampleFields(int type, const std::string& typeCode, Layout layout,
                          const std::string& description) {
  const int s = layout == Layout::Report ? 0 : 7;
  // These two types have no type code, so their description starts at column 31, where the code
  // would stand, instead of 36.
  const bool untyped = type == kTypeMiscItem || type == kTypeMainMember;
  ExpectedLine e;
  e.At(1, " 1)").At(5, "B1001").At(25, "   12");
  if (!untyped) e.At(31, typeCode);
  e.At(untyped ? 31 : 36, description);
  // Must follow the description. For a main member in the report layout the length text at 58
  // replaces characters 28 to 30 of the remarks, while column 57 keeps the 27th.
  e.At(58 + s, "12'- 6 1/2").At(71 + s, "MM123");
  if (type != kTypeMainMember) e.At(80 + s, "A36");
  // Relies on the numeric order of the type constants: those up to kTypeCheckeredPlate show a
  // camber. The extra 3 skips two columns for whole inches and one blank, which 1/2 leaves empty.
  if (type <= kTypeCheckeredPlate) e.At(98 + s + 3, "1/2");
  if (!untyped) e.At(108 + s, "REMARK TEXT");
  e.At(139 + s, "  12.05").At(147 + s, untyped ? "Lb.  " : "Each ");
  if (type != kTypeMainMember)
    e.At(153 + s, " 1.50").At(159 + s, " 0.25").At(165 + s, " 2.00").At(171 + s, "10.75");
  e.At(177 + s, "S1");
  return e;
}

struct TypeCase {
  int type;
  int desc1, desc2, desc3;
  const char* typeCode;
  const char* reportDescription;
  const char* screenDescription;  // nullptr: as in the report layout
};

// Remarks of a misc item hold a 24-character description followed by six digits of weight in
// hundredths of a pound: 001250 is 12.50. The three blanks after the 21 characters of the name
// bring the digits to their place and must stay.
const char* kMiscRemarks = "ANCHOR PLATE ASSEMBLY   001250";
const char* kMainRemarks = "MAIN GIRDER G1 WITH STIFFENERS";

// Raw numbers are scaled by type. Rolled shapes give their depth in hundredths; the weight is in
// tenths for W and WT but in hundredths for the other rolled types, so W 220 is 22 and S 12100 is
// 121. Bar grating packs two sizes into desc1: 1603 is 16 and 3 sixteenths, hence 1 x 3/16. A
// plate thickness of 219 reads as 10 ga, not as a fraction.
const TypeCase kTypeCases[] = {
    {kTypeW, 1400, 220, 0, "W    ", "14  x 22", nullptr},
    {kTypeS, 2400, 12100, 0, "S    ", "24  x 121", nullptr},
    {kTypeM, 1250, 1190, 0, "M    ", "12.5  x 11.9", nullptr},
    {kTypeHP, 1800, 13500, 0, "HP   ", "18  x 135", nullptr},
    {kTypeWT, 700, 115, 0, "WT   ", "7  x 11.5", nullptr},
    {kTypeST, 300, 862, 0, "ST   ", "3  x 8.625", nullptr},
    {kTypeMT, 600, 590, 0, "MT   ", "6  x 5.9", nullptr},
    {kTypeC, 1500, 5000, 0, "C    ", "15  x 50", nullptr},
    {kTypeMC, 1800, 4270, 0, "MC   ", "18  x 42.7", nullptr},
    {kTypePlate, 219, 768, 0, "PL   ", "10 ga x 48", nullptr},
    {kTypeCheckeredPlate, 4, 576, 0, "CP   ", "1/4 x 36", nullptr},
    {kTypeBarGrating, 1603, 576, 5, "BG   ", "1 x 3/16 x 36 19W4", nullptr},
    {kTypeBar, 64, 8, 0, "BAR  ", "4 x 1/2", nullptr},
    {kTypeAngle, 64, 48, 6, "L    ", "4 x 3 x 3/8", nullptr},
    {kTypeTube, 64, 64, 4, "TS   ", "4 x 4 x 1/4", nullptr},
    {kTypeRectHSS, 96, 64, 8, "HSS  ", "6 x 4 x 1/2", nullptr},
    {kTypeRoundTube, 1605, 20, 0, "TR   ", "1 1/2 x 10G", nullptr},
    {kTypeRoundHSS, 2360, 425, 0, "HSS  ", "6.625 x 0.280", nullptr},
    {kTypePipe, 40, 2, 0, "PIPE ", "2 1/2\" XStrong", "2 1/2\" Dia. XStrong"},
    {kTypeRod, 12, 0, 0, "ROD  ", "3/4\" Dia.", nullptr},
    {kTypeRebar, 8, 0, 0, "RB   ", "#4", nullptr},
    {kTypeBolt, 12, 0, 0, "BOLT ", "3/4\" Dia.", nullptr},
    {kTypeMiscItem, 100, 100, 0, "", "ANCHOR PLATE ASSEMBLY", nullptr},
    {kTypeMainMember, 100, 100, 0, "", "MAIN GIRDER G1 WITH STIFFENERS", nullptr},
};

TMaterialItem ItemOf(const TypeCase& c) {
  TMaterialItem m = SampleItem(c.type, c.desc1, c.desc2, c.desc3);
  if (c.type == kTypeMiscItem || c.type == kTypeMainMember) m.Camber = puLb;  // the line's own price unit
  if (c.type == kTypeMiscItem) m.Remarks = kMiscRemarks;
  if (c.type == kTypeMainMember) {
    m.Remarks = kMainRemarks;
    // A blank prefix with grade 0 leaves the grade field empty, which is why SampleFields places
    // no A36 for a main member.
    m.GradePrefix = ' ';
    m.Grade = 0;
  }
  return m;
}

ExpectedLine ExpectedOf(const TypeCase& c, Layout layout) {
  const int s = layout == Layout::Report ? 0 : 7;
  const char* description =
      layout == Layout::Screen && c.screenDescription ? c.screenDescription : c.reportDescription;
  ExpectedLine e = SampleFields(c.type, c.typeCode, layout, description);
  // The weight unpacked from the last six characters of kMiscRemarks appears in the remarks field,
  // where typed items show their own remarks.
  if (c.type == kTypeMiscItem) e.At(108 + s, "12.50 LBS. PER 1 ITEM");
  return e;
}

// The marks are compared by position, so the value lists and got must keep the same order. Index 3
// is a width and stays 13; the other entries are inclusive columns, seven higher on screen.
// LengthStart 57 to LengthEnd 69 gives those 13 columns.
TEST(MaterialLineRendering, PublishedColumns) {
  struct Marks {
    int values[28];
  } report{{55,  57,  69,  13,  71,  78,  80,  80,  81,  96,  98,  105, 108, 137,
            139, 145, 147, 151, 153, 157, 159, 163, 165, 169, 171, 175, 177, 180}},
      screen{{62,  64,  76,  13,  78,  85,  87,  87,  88,  103, 105, 112, 115, 144,
              146, 152, 154, 158, 160, 164, 166, 170, 172, 176, 178, 182, 184, 187}};
  for (Layout layout : {Layout::Report, Layout::Screen}) {
    Render(SampleItem(kTypeW, 1400, 220), layout);
    const TItemLineColumns& c = ItemLineColumns();
    const int got[28] = {c.DescriptionEnd,   c.LengthStart,   c.LengthEnd,      c.LengthWidth,
                         c.MillMarkStart,    c.MillMarkEnd,   c.GradeStart,     c.GradePrefixEnd,
                         c.GradeNumberStart, c.GradeEnd,      c.CamberStart,    c.CamberEnd,
                         c.RemarksStart,     c.RemarksEnd,    c.PriceStart,     c.PriceEnd,
                         c.PriceUnitStart,   c.PriceUnitEnd,  c.ShopStart,      c.ShopEnd,
                         c.FieldHoursStart,  c.FieldHoursEnd, c.EquipmentStart, c.EquipmentEnd,
                         c.CraneStart,       c.CraneEnd,      c.SequenceStart,  c.SequenceEnd};
    const Marks& want = layout == Layout::Report ? report : screen;
    for (int i = 0; i < 28; ++i) EXPECT_EQ(got[i], want.values[i]) << "mark " << i;
    // ItemLineColumnsOfLayout supplies marks from the layout alone, without an item; they have to
    // agree with those of a rendered line.
    const TItemLineColumns pure = ItemLineColumnsOfLayout(layout == Layout::Report);
    EXPECT_EQ(pure.SequenceEnd, c.SequenceEnd);
    EXPECT_EQ(pure.DescriptionEnd, c.DescriptionEnd);
  }
}

// Comparing the complete text also catches a stray character between two fields. A row added to
// kTypeCases is picked up here, in the message case and in the threaded case.
TEST(MaterialLineRendering, GoldenLineOfEveryTypeInBothLayouts) {
  for (const TypeCase& c : kTypeCases) {
    for (Layout layout : {Layout::Report, Layout::Screen}) {
      const RenderedLine line = Render(ItemOf(c), layout);
      // A main member's remarks reach column 60: in the report layout the
      // length lands over their last characters.
      const ExpectedLine expected = ExpectedOf(c, layout);
      EXPECT_EQ(line.Text(), expected.Text())
          << "type " << c.type << (layout == Layout::Report ? " report" : " screen");
    }
  }
}

TEST(MaterialLineRendering, FieldsCutByThePublishedMarks) {
  // Columns takes 1-based, inclusive bounds and keeps the padding, hence the filler blanks: the
  // screen description runs from 36 to 62, 27 columns, so 8 characters are followed by 19 blanks.
  const RenderedLine line = Render(SampleItem(kTypeW, 1400, 220), Layout::Screen);
  const TItemLineColumns& c = ItemLineColumns();
  EXPECT_EQ(line.Columns(31, 35), "W    ");
  EXPECT_EQ(line.Columns(36, c.DescriptionEnd), "14  x 22" + std::string(19, ' '));
  EXPECT_EQ(line.Columns(c.LengthStart, c.LengthEnd), " 12'- 6 1/2  ");
  EXPECT_EQ(line.Columns(c.MillMarkStart, c.MillMarkEnd), "MM123   ");
  EXPECT_EQ(line.Columns(c.GradeStart, c.GradePrefixEnd), "A");
  EXPECT_EQ(line.Columns(c.GradeNumberStart, c.GradeEnd), "36" + std::string(14, ' '));
  EXPECT_EQ(line.Columns(c.CamberStart, c.CamberEnd), "   1/2  ");
  EXPECT_EQ(line.Columns(c.RemarksStart, c.RemarksEnd), "REMARK TEXT" + std::string(19, ' '));
  EXPECT_EQ(line.Columns(c.PriceStart, c.PriceEnd), "  12.05");
  EXPECT_EQ(line.Columns(c.PriceUnitStart, c.PriceUnitEnd), "Each ");
  EXPECT_EQ(line.Columns(c.ShopStart, c.ShopEnd), " 1.50");
  EXPECT_EQ(line.Columns(c.FieldHoursStart, c.FieldHoursEnd), " 0.25");
  EXPECT_EQ(line.Columns(c.EquipmentStart, c.EquipmentEnd), " 2.00");
  EXPECT_EQ(line.Columns(c.CraneStart, c.CraneEnd), "10.75");
  EXPECT_EQ(line.Columns(c.SequenceStart, c.SequenceEnd), "S1  ");
}

// The values are as long as their fields allow, so a field that is too narrow or misplaced shows
// up. 65535 sixteenths are 4095 15/16 inches, or 341 feet 3 15/16; that takes all 13 length
// columns, including the first, which shorter lengths leave blank. Camber 255 becomes 15 15/16 and
// fills 8 columns, and the grade takes 1 + 4 + 12 = 17.
TEST(MaterialLineRendering, EveryFieldAtItsMaximumWidthEndsAtItsEndMark) {
  TMaterialItem m = SampleItem(kTypeW, 4400, 1980);
  m.PieceMark = "ABCDEFGHIJKLMNOPQRS";
  m.Quantity = 65535;
  m.ItemLength = 65535;
  m.MillMark = "12345678";
  m.GradePrefix = 'A';
  m.Grade = 9999;
  m.GradeSuffix = "-ABCDEFGHIJK";
  m.Camber = 255;
  m.Remarks = "REMARKS OF THIRTY CHARACTERS.";
  m.Remarks += "!";
  m.WholePrice = 9999;
  m.DecimalPrice = 99;
  m.WholeShop = m.WholeField = m.WholeEquipment = m.WholeCrane = 99;
  m.DecimalShop = m.DecimalField = m.DecimalEquipment = m.DecimalCrane = 99;
  m.Sequence = "SEQ9";
  for (Layout layout : {Layout::Report, Layout::Screen}) {
    const RenderedLine line = Render(m, layout, Dimensions::FeetInches, EachPriceUnits(), 99);
    const TItemLineColumns& c = ItemLineColumns();
    // Keep the entries in order from left to right: the gap check below walks from the end of one
    // field to the start of the next. The marks are read after Render, so they fit the layout of
    // the current pass.
    struct Field {
      int start, end;
      std::string text;
    } fields[] = {
        {1, 3, "99)"},
        {5, 23, m.PieceMark},
        {25, 29, "65535"},
        {31, 35, "W    "},
        {c.LengthStart, c.LengthEnd, "341'- 3 15/16"},
        {c.MillMarkStart, c.MillMarkEnd, m.MillMark},
        {c.GradeStart, c.GradeEnd, "A9999-ABCDEFGHIJK"},
        {c.CamberStart, c.CamberEnd, "15 15/16"},
        {c.RemarksStart, c.RemarksEnd, m.Remarks},
        {c.PriceStart, c.PriceEnd, "9999.99"},
        {c.PriceUnitStart, c.PriceUnitEnd, "Each "},
        {c.ShopStart, c.ShopEnd, "99.99"},
        {c.FieldHoursStart, c.FieldHoursEnd, "99.99"},
        {c.EquipmentStart, c.EquipmentEnd, "99.99"},
        {c.CraneStart, c.CraneEnd, "99.99"},
        {c.SequenceStart, c.SequenceEnd, "SEQ9"},
    };
    int previousEnd = 0;
    for (const auto& f : fields) {
      EXPECT_EQ(line.Columns(f.start, f.end), f.text) << "columns " << f.start << "-" << f.end;
      // Whatever lies between two fields stays blank (the description aside).
      for (int column = previousEnd + 1; column < f.start; ++column) {
        if (column < 36 || column > c.DescriptionEnd) {
          EXPECT_EQ(line.At(column), ' ') << "column " << column;
        }
      }
      previousEnd = f.end;
    }
    // SEQ9 fills the four sequence columns, so the text is exactly as long as the last mark: 180
    // in the report layout, 187 on screen.
    EXPECT_EQ(line.Text().size(), static_cast<std::size_t>(c.SequenceEnd));
  }
}

TEST(MaterialLineRendering, RolledShapeDescriptionParts) {
  // Part ends are exclusive, unlike the column marks. The depth 14 stands in columns 36 and 37 and
  // Part1End is 38; the weight 22 stands in 42 and 43 and Part2End is 44. Without a third part,
  // Part3End is 0.
  Render(SampleItem(kTypeW, 1400, 220), Layout::Screen);
  EXPECT_EQ(DescriptionPartMarks().Part1End, 38);
  EXPECT_EQ(DescriptionPartMarks().Part2Start, 42);
  EXPECT_EQ(DescriptionPartMarks().Part2End, 44);
  EXPECT_EQ(DescriptionPartMarks().Part3End, 0);
  // The report layout keeps a description that fits by column 54 as it is.
  const RenderedLine report = Render(SampleItem(kTypeW, 1400, 220), Layout::Report);
  EXPECT_EQ(report.Columns(36, 44), "14  x 22 ");

  // ST weights regain the third decimal that hundredths cannot hold: 737 prints as 7.375 and 862
  // as 8.625, while 860 stays 8.6. The same 862 on an MT prints as 8.62, so the type has to be
  // checked as well as the number.
  struct Case {
    int type, desc1, desc2;
    const char* text;
  } cases[] = {
      {kTypeST, 250, 737, "2.5  x 7.375"}, {kTypeST, 300, 862, "3  x 8.625"},
      {kTypeST, 300, 860, "3  x 8.6"},     {kTypeMT, 300, 862, "3  x 8.62"},
      {kTypeW, 4400, 1980, "44  x 198"},   {kTypeS, 500, 1475, "5  x 14.75"},
      {kTypeC, 300, 600, "3  x 6"},        {kTypeWT, 1050, 305, "10.5  x 30.5"},
  };
  // The cut ends with the expected text, so whatever follows it is not compared: 11 characters
  // from column 36 end at 46.
  for (const auto& c : cases)
    EXPECT_EQ(Render(SampleItem(c.type, c.desc1, c.desc2), Layout::Report)
                  .Columns(36, 35 + std::string(c.text).size()),
              c.text);
}

// Works for types whose description starts at 36; a misc item or main member would lose its first
// five characters. It goes through Render, so lastRendered changes too.
std::string ScreenDescription(const TMaterialItem& m, Dimensions dims = Dimensions::FeetInches) {
  const RenderedLine line = Render(m, Layout::Screen, dims);
  std::string text = line.Columns(36, 62);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TEST(MaterialLineRendering, DescriptionsByTypeAndDimensionSystem) {
  // In a metric job the width of plate, bar and grating is in millimetres, but thickness remains
  // in sixteenths: plate 8 by 1200 is 1/2 x 1200 mm. Angle, pipe and rod sizes keep their inches.
  // A size that cannot be put into words prints BAD VALUE!, whereas wall 0 of a round tube leaves
  // nothing after the x.
  struct Case {
    TMaterialItem item;
    Dimensions dims;
    const char* text;
  } cases[] = {
      {SampleItem(kTypePlate, 219, 768), Dimensions::FeetInches, "10 ga x 48"},
      {SampleItem(kTypePlate, 219, 768), Dimensions::Inches, "10 ga x 48"},
      {SampleItem(kTypePlate, 8, 1200), Dimensions::Metric, "1/2 x 1200 mm"},
      {SampleItem(kTypeCheckeredPlate, 3, 584), Dimensions::Inches, "3/16 x 36 1/2"},
      {SampleItem(kTypeBar, 100, 6), Dimensions::Metric, "100 mm x 3/8"},
      {SampleItem(kTypeBar, 40, 224), Dimensions::FeetInches, "2 1/2 x 15 ga"},
      {SampleItem(kTypeBarGrating, 1603, 914, 113), Dimensions::Metric, "1 x 3/16 x 914 mm 7S2"},
      {SampleItem(kTypeBarGrating, 1603, 576, 1), Dimensions::FeetInches, "1 x 3/16 x 36 BAD VALUE!"},
      {SampleItem(kTypeAngle, 64, 64, 219), Dimensions::Metric, "4 x 4 x 10 ga"},
      {SampleItem(kTypeRoundTube, 1, 0), Dimensions::FeetInches, "BAD VALUE! x"},
      {SampleItem(kTypeRoundHSS, 1605, 1), Dimensions::FeetInches, "1.500 x BAD VALUE!"},
      {SampleItem(kTypeRoundHSS, 2360, 20), Dimensions::FeetInches, "6.625 x"},  // no gauge walls for HSS
      {SampleItem(kTypePipe, 40, 40), Dimensions::FeetInches, "2 1/2\" Dia. Sch. 40"},
      {SampleItem(kTypePipe, 16, 1), Dimensions::Metric, "1\" Dia. Std."},
      {SampleItem(kTypePipe, 64, 3), Dimensions::FeetInches, "4\" Dia. XXStrong"},
      {SampleItem(kTypePipe, 64, 0), Dimensions::FeetInches, "4\" Dia."},
      {SampleItem(kTypeRebar, 4, 0), Dimensions::FeetInches, "1/4\" Plain"},
      {SampleItem(kTypeRebar, 22, 0), Dimensions::FeetInches, "#11"},
      {SampleItem(kTypeRod, 24, 0), Dimensions::Metric, "1 1/2\" Dia."},
  };
  for (const auto& c : cases) EXPECT_EQ(ScreenDescription(c.item, c.dims), c.text) << c.text;

  TMaterialItem pipe = SampleItem(kTypePipe, 40, 2);
  // The report wording omits Dia. after the pipe size. The size takes columns 36 to 41, so
  // Part1End is 42, and after one blank the second part starts at 43.
  EXPECT_EQ(Render(pipe, Layout::Report).Columns(36, 49), "2 1/2\" XStrong");
  EXPECT_EQ(DescriptionPartMarks().Part1End, 42);
  EXPECT_EQ(DescriptionPartMarks().Part2Start, 43);
}

TEST(MaterialLineRendering, LengthsOfEveryDimensionSystem) {
  // A metric length is in millimetres for a W, yet a bolt keeps sixteenths even in a metric job:
  // 56 is 3 1/2 inches. Length 0 leaves the field blank instead of printing a zero. The texts are
  // padded to the full 13 columns.
  struct Case {
    Dimensions dims;
    int type;
    int length;
    const char* text;
  } cases[] = {
      {Dimensions::FeetInches, kTypeW, 2408, " 12'- 6 1/2  "},
      {Dimensions::Inches, kTypeW, 2408, " 150 1/2\"    "},
      {Dimensions::Inches, kTypeW, 8, " 1/2\"        "},
      {Dimensions::Metric, kTypeW, 3048, " 3048 mm     "},
      {Dimensions::Metric, kTypeBolt, 56, "  0'- 3 1/2  "},
      {Dimensions::Metric, kTypeW, 0, "             "},
      {Dimensions::Inches, kTypeW, 0, "             "},
  };
  for (const auto& c : cases) {
    TMaterialItem m = SampleItem(c.type, 1400, 220);
    m.ItemLength = c.length;
    for (Layout layout : {Layout::Report, Layout::Screen}) {
      const RenderedLine line = Render(m, layout, c.dims);
      EXPECT_EQ(line.Columns(ItemLineColumns().LengthStart, ItemLineColumns().LengthEnd), c.text) << c.length;
    }
  }
}

TEST(MaterialLineRendering, LongBarGratingIsTightenedOnlyInTheReportLayout) {
  // 5603 stands for 3 1/2 x 3/16, and 591 for 36 15/16. On screen this takes 23 columns, and a
  // blank plus 19W4 would make 28 where the field has 27. Without the blanks around the x it takes
  // 19 and ends at column 54 in the report.
  const TMaterialItem longOne = SampleItem(kTypeBarGrating, 5603, 591, 5);
  EXPECT_EQ(Render(longOne, Layout::Report).Columns(36, 56), "3 1/2x3/16x36 15/16  ");
  EXPECT_EQ(ScreenDescription(longOne), "3 1/2 x 3/16 x 36 15/16") << "no room for the designation";

  // Tightened once to make room for the designation, once more to end by column 54.
  const TMaterialItem fits = SampleItem(kTypeBarGrating, 3203, 584, 5);
  // Fully spaced, the text with its designation takes 22 columns and would end at 57. Dropping
  // three of the four blanks around the x signs gives 19, ending at 54; the blank before the first
  // x remains.
  EXPECT_EQ(Render(fits, Layout::Report).Columns(36, 56), "2 x3/16x36 1/2 19W4  ");
  EXPECT_EQ(ScreenDescription(fits), "2 x 3/16 x 36 1/2 19W4");
  Render(fits, Layout::Screen);
  // The size 3/16 starts at 40, and 36 1/2 runs from 47 to 52, so Part3End is 53. The designation
  // comes after that and belongs to no part.
  EXPECT_EQ(DescriptionPartMarks().Part2Start, 40);
  EXPECT_EQ(DescriptionPartMarks().Part3Start, 47);
  EXPECT_EQ(DescriptionPartMarks().Part3End, 53);
}

TEST(MaterialLineRendering, Camber) {
  // The offset is the number of blanks before the text. Whole inches are right-aligned in two
  // columns, followed by a blank and the fraction: 8 starts after three blanks, 24 (1 1/2) after
  // one, and 200 (12 1/2) at once.
  struct Case {
    int type;
    int camber;
    int offset;
    const char* text;
  } cases[] = {
      {kTypeW, 8, 3, "1/2"},     {kTypeW, 24, 1, "1 1/2"}, {kTypeW, 200, 0, "12 1/2"},
      {kTypeW, 16, 1, "1"},      {kTypeW, 160, 0, "10"},   {kTypeCheckeredPlate, 15, 3, "15/16"},
      {kTypePlate, 8, 3, "1/2"},
  };
  for (const auto& c : cases) {
    TMaterialItem m = SampleItem(c.type, 219, 768);
    m.Camber = c.camber;
    const RenderedLine line = Render(m, Layout::Report);
    const int start = ItemLineColumns().CamberStart;
    // With offset 0 the end lies one column before the start, and Columns has to return an empty
    // string for that.
    EXPECT_EQ(line.Columns(start, start + c.offset - 1), std::string(c.offset, ' ')) << c.camber;
    EXPECT_EQ(line.Columns(start + c.offset, start + c.offset + std::string(c.text).size() - 1), c.text)
        << c.camber;
  }
  for (int type : {kTypeBarGrating, kTypeBar, kTypeAngle, kTypeRod}) {
    TMaterialItem m = SampleItem(type, 64, 8, 4);
    const RenderedLine line = Render(m, Layout::Screen);
    EXPECT_EQ(line.Columns(ItemLineColumns().CamberStart, ItemLineColumns().CamberEnd), std::string(8, ' '))
        << type;
  }
  TMaterialItem flat = SampleItem(kTypeW, 1400, 220);
  flat.Camber = 0;
  EXPECT_EQ(Render(flat, Layout::Screen).Columns(105, 112), std::string(8, ' '));
}

TEST(MaterialLineRendering, PriceUnits) {
  // The array is indexed by material type. The value 9 has no unit text and must come out as Error
  // in the five columns of the field.
  TPriceUnitArray units = EachPriceUnits();
  units[kTypeW] = puCWT;
  units[kTypePlate] = static_cast<TPriceUnitInteger>(9);
  units[kTypeMiscItem] = puFt;  // not used: a misc item keeps its own
  EXPECT_EQ(
      Render(SampleItem(kTypeW, 1400, 220), Layout::Screen, Dimensions::FeetInches, units).Columns(154, 158),
      "CWT  ");
  EXPECT_EQ(
      Render(SampleItem(kTypePlate, 8, 768), Layout::Screen, Dimensions::FeetInches, units).Columns(154, 158),
      "Error");
  TMaterialItem misc = SampleItem(kTypeMiscItem, 100, 100);
  misc.Camber = 256 + puSqFt;  // only the low byte is the unit
  EXPECT_EQ(Render(misc, Layout::Report, Dimensions::FeetInches, units).Columns(147, 151), "Sq Ft");
}

TEST(MaterialLineRendering, MiscItemWeight) {
  TMaterialItem misc = SampleItem(kTypeMiscItem, 100, 100);
  misc.Remarks = kMiscRemarks;
  RenderedLine line = Render(misc, Layout::Report);
  EXPECT_EQ(line.Columns(31, 54), "ANCHOR PLATE ASSEMBLY   ");
  EXPECT_EQ(line.Columns(108, 128), "12.50 LBS. PER 1 ITEM");
  // The first part of a misc item spans the whole description field with its padding, to column
  // 55, so its end is 56. The second part is the weight number alone: 12.50 stands in columns 108
  // to 112 of the remarks field.
  EXPECT_EQ(DescriptionPartMarks().Part1End, 56);
  EXPECT_EQ(DescriptionPartMarks().Part2Start, 108);
  EXPECT_EQ(DescriptionPartMarks().Part2End, 113);

  line = Render(misc, Layout::Report, Dimensions::FeetInches, EachPriceUnits(), 1, false);
  EXPECT_EQ(line.Columns(108, 137), std::string(30, ' '));
  // With the weight hidden the second part is empty: its end falls back to the first remarks
  // column.
  EXPECT_EQ(DescriptionPartMarks().Part2End, 108);

  // Letters there would unpack to a positive number; it is no weight either.
  for (const char* tail : {"000000", "      ", "-12345", "R ASSY"}) {
    // Seven letters and 17 blanks put the tail at character 25, where the weight is read. The
    // tails try zero, blanks, a minus sign and a name that runs on into the weight's place.
    misc.Remarks = std::string("BRACKET", 7) + std::string(17, ' ') + tail;
    line = Render(misc, Layout::Screen);
    EXPECT_EQ(line.Columns(115, 144), std::string(30, ' ')) << "no weight from [" << tail << "]";
  }
  // A blank name does not prevent a weight: 123405 is read as 1234.05.
  misc.Remarks = std::string(24, ' ') + "123405";
  EXPECT_EQ(Render(misc, Layout::Screen).Columns(115, 137), "1234.05 LBS. PER 1 ITEM");
}

TEST(MaterialLineRendering, RenderingShowsNoMessage) {
  // Has to exist before the loop so that a message from one of the 144 renders (24 types, two
  // layouts, three dimension systems) can reach it.
  test::ScriptedUserMessages messages;
  for (const TypeCase& c : kTypeCases)
    for (Layout layout : {Layout::Report, Layout::Screen})
      for (Dimensions dims : {Dimensions::FeetInches, Dimensions::Inches, Dimensions::Metric})
        Render(ItemOf(c), layout, dims);
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_EQ(messages.Beeps(), 0);
}

TEST(MaterialLineRendering, AnUnknownTypeStillRendersItsOtherFields) {
  // Type 99 has neither a type code nor a description, so columns 31 to 62 stay blank, and its
  // price unit reads Error. The rest of the line must still be placed as usual, down to the
  // sequence.
  TMaterialItem m = SampleItem(99, 1400, 220);
  const RenderedLine line = Render(m, Layout::Screen);
  EXPECT_EQ(line.Columns(31, 62), std::string(32, ' '));
  EXPECT_EQ(line.Columns(154, 158), "Error");
  EXPECT_EQ(line.Columns(184, 187), "S1  ");
}

// Every type in both layouts and all three dimension systems, as text with
// its columns and description parts, rendered by the calling thread alone.
std::vector<std::string> RenderEveryCase(int rounds) {
  std::vector<std::string> texts;
  for (int round = 0; round < rounds; ++round) {
    for (const TypeCase& c : kTypeCases) {
      for (Layout layout : {Layout::Report, Layout::Screen}) {
        for (Dimensions dims : {Dimensions::FeetInches, Dimensions::Inches, Dimensions::Metric}) {
          // Calls the renderer directly because Render writes lastRendered, and two threads doing
          // that would race. Taking round modulo 100 keeps the row number within the two digits
          // that fit before the parenthesis.
          const TRenderedItemLine r =
              RenderMaterialItemLine(ItemOf(c), LayoutOf(layout, dims, EachPriceUnits(), round % 100, true));
          texts.push_back(r.Line.Text() + "|" + std::to_string(r.Columns.DescriptionEnd) + "," +
                          std::to_string(r.Columns.SequenceEnd) + "|" + std::to_string(r.Parts.Part1End) +
                          "," + std::to_string(r.Parts.Part2Start) + "," + std::to_string(r.Parts.Part2End) +
                          "," + std::to_string(r.Parts.Part3Start) + "," + std::to_string(r.Parts.Part3End));
        }
      }
    }
  }
  return texts;
}

TEST(MaterialLineRendering, TwoThreadsAtOnceRenderWhatOneThreadRenders) {
  constexpr int kRounds = 200;
  const std::vector<std::string> alone = RenderEveryCase(kRounds);
  std::vector<std::string> first, second;
  std::thread a([&] { first = RenderEveryCase(kRounds); });
  std::thread b([&] { second = RenderEveryCase(kRounds); });
  // Both joins must come before the comparisons, since until then the threads may still be writing
  // to first and second. The order of the loops in RenderEveryCase is fixed, so the vectors can be
  // compared element by element.
  a.join();
  b.join();
  EXPECT_TRUE(first == alone);
  EXPECT_TRUE(second == alone);
}

}  // namespace
}  // namespace kv
