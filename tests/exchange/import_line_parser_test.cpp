// The import-line parser: real-looking KISS, ASCII-delimited and fixed-column
// lines turned into the entry form's box texts and list choices, checked box
// by box and then through the entry checks to the material line; the
// description splitting; the two questions of an import; and random and
// cut-off lines that must never crash the parser or the checks.
#include "exchange/import_line_parser.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "exchange/import_description_split.h"
#include "processing/material_entry_boxes.h"
#include "store/material_item.h"
#include "support/scripted_user_messages.h"

namespace kv {
namespace {

using F = TEntryField;
using test::ScriptedUserMessages;

// Each description must give four parts, with an empty text for a size the type does not have. The
// table covers cuts at an X, cuts at the blank before a letter, and leading words such as HSS or
// PIPE that are dropped. For example, "1 1/4X3/16X36 19W4" is cut at its two X's and then before
// the mesh, while the blank inside "1 1/4" cuts nothing.
TEST(ImportDescriptionSplit, CutsEachTypesDescriptionIntoItsSizes) {
  struct Case {
    const char* description;
    int type;
    std::array<const char*, 4> parts;
  };
  const Case cases[] = {
      {"14X22", kTypeW, {"14", "22", "", ""}},
      {"14 x 22", kTypeWT, {"14", "22", "", ""}},
      {"48X10GA", kTypePlate, {"48", "10GA", "", ""}},
      {"X4", kTypePlate, {"X4", "", "", ""}},  // an X at the start cuts nothing
      {"1 1/4X3/16X36 19W4", kTypeBarGrating, {"1 1/4", "3/16", "36", "19W4"}},
      {"4 X 3 X 1/4", kTypeAngle, {"4", "3", "1/4", ""}},
      {"HSS 6X4X1/4", kTypeRectHSS, {"6", "4", "1/4", ""}},
      {"HSS6.625X.280", kTypeRoundHSS, {"6.625", ".280", "", ""}},
      {"2 O.D.X1/8", kTypeRoundTube, {"2", "1/8", "", ""}},
      {"6 SCH 40", kTypePipe, {"6", "SCH 40", "", ""}},
      {"6SCH40", kTypePipe, {"6", "SCH40", "", ""}},
      {"PIPE 8  XH", kTypePipe, {"8", "XH", "", ""}},
      {"10 XXS", kTypePipe, {"10", "XXS", "", ""}},
      {"4XS", kTypePipe, {"4", "XS", "", ""}},
      {"25mm SCH 40", kTypePipe, {"25mm", "SCH 40", "", ""}},  // "mm" is no strength word
      {"3/4X2 1/2", kTypeBolt, {"3/4", "2 1/2", "", ""}},
      {"3/4'' Dia.", kTypeRod, {"3/4\"", "", "", ""}},
      {"1/2X12", kTypeRebar, {"1/2X12", "", "", ""}},  // rebar is never cut
      {"Gusset 12X12", kTypeMiscItem, {"Gusset 12X12", "", "", ""}},
      {"Column C1 w/ base", kTypeMainMember, {"Column C1 w/ base", "", "", ""}},
  };
  for (const Case& c : cases) {
    const auto parts = SplitImportDescription(c.description, c.type, true);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(parts[i], c.parts[i]) << c.description << " part " << i + 1;
  }
  // With the last argument false a bolt description stays whole, so its length is not split off.
  // With true the table above cuts the same kind of text in two.
  EXPECT_EQ(SplitImportDescription("3/4X2", kTypeBolt, false)[0], "3/4X2");
}

// Both helpers shorten the first text in place and write the second only when they find a place to
// cut. "X12" has nothing before its X, "6SCH40" has no blank before its letter, and " SCH" would
// leave an empty head, so all three stay whole.
TEST(ImportDescriptionSplit, TheTwoStepsLeaveTextsWithoutAPlaceToCutAlone) {
  struct Case {
    const char* text;
    bool byX;
    const char* head;
    const char* rest;
  };
  const Case cases[] = {
      {"12X1/2", true, "12", "1/2"},         {"12  x  1/2", true, "12", "1/2"},
      {"X12", true, "X12", "(kept)"},        {"12", true, "12", "(kept)"},
      {"36 19W4", false, "36", "19W4"},      {"6 SCH 40", false, "6", "SCH 40"},
      {"6SCH40", false, "6SCH40", "(kept)"}, {" SCH", false, " SCH", "(kept)"},
      {"S 40", false, "S 40", "(kept)"},     {"", false, "", "(kept)"},
  };
  for (const Case& c : cases) {
    std::string head = c.text;
    // A marker text rather than an empty one: it shows that a helper which does not cut leaves the
    // second text untouched instead of clearing it.
    std::string rest = "(kept)";
    if (c.byX)
      SplitAtFirstX(head, rest);
    else
      SplitAtBlankBeforeFirstLetter(head, rest);
    EXPECT_EQ(head, c.head) << c.text;
    EXPECT_EQ(rest, c.rest) << c.text;
  }
}

// ---------------------------------------------------------------------------
// Whole lines.

constexpr char kFeet = 'E';
constexpr char kInches = 'I';
constexpr char kMetric = 'M';

// Builds the 15 fields of a KISS line from those a case names; the others stay empty. Judging by
// the boxes they fill, 3 is the assembly mark, 4 the piece mark, 5 the quantity, 7 the
// description, 8 the grade, 9 the length in millimetres, 11 the remarks and 14 the weight. The
// map's key indexes the vector directly, so it must lie between 0 and 14.
std::vector<std::string> KissFields(std::map<int, std::string> values) {
  std::vector<std::string> fields(15);
  fields[0] = "D";
  for (auto& [n, text] : values) fields[static_cast<std::size_t>(n)] = text;
  return fields;
}

// A KISS line within its assembly (not the assembly's first item).
TImportLineState Kiss(std::map<int, std::string> values, std::string camber = {}) {
  TImportLineState s;
  s.ImportFileFormat = kImportFormatKISS;
  s.KISSFields = KissFields(std::move(values));
  // Presetting the last assembly mark to the line's own makes the line count as a later item.
  // Without it, a case with assembly mark B1 and piece mark p1 would raise the assembly-mark
  // question, which the line tables do not script.
  s.LastAssemblyMark = s.KISSFields[3];
  // The camber is handed over beside the fields because the parser takes it from its own member,
  // not from the numbered fields.
  s.KISSCamberText = std::move(camber);
  return s;
}

TImportLineState Delimited(std::vector<std::string> fields) {
  TImportLineState s;
  s.ImportFileFormat = kImportFormatDelimited;
  s.DelimitedFields = std::move(fields);
  return s;
}

// A current-layout delimited line: fields given by number, the rest empty.
TImportLineState Delimited20(std::map<int, std::string> values) {
  // Numbers count from 0 and must stay below 20. The cases use 0 for the mark, 1 quantity, 2 type,
  // 3 description, 4 length, 5 mill mark, 6 grade, 7 camber, 8 remarks, 9 price, 10 price unit, 11
  // to 14 the shop, field, equipment and crane hours, and 15 the sequence.
  std::vector<std::string> fields(20);
  for (auto& [n, text] : values) fields[static_cast<std::size_t>(n)] = text;
  return Delimited(std::move(fields));
}

// A fixed-column line: each text placed at its first column (from 1).
TImportLineState Fixed(std::map<int, std::string> at) {
  std::string line;
  // A std::map runs through its keys in ascending order, so the line is filled from left to right.
  // A text that reaches into the next given column is overwritten there by the later one.
  for (auto& [column, text] : at) {
    const std::size_t from = static_cast<std::size_t>(column - 1);
    // Grows the line with blanks only as far as needed. With "B12" at column 1 and "2" at column
    // 10, the size goes from 3 to 10 and indexes 3 to 8 stay blank. The line ends with its last
    // text, which is how the cases for short lines are made.
    if (line.size() < from + text.size()) line.resize(from + text.size(), ' ');
    line.replace(from, text.size(), text);
  }
  TImportLineState s;
  s.ImportFileFormat = kImportFormatFixedColumns;
  s.CurrentImportLine = line;
  return s;
}

// The boxes as the form prepares a new line for the import: the default
// grade and sequence of the initialised line, quantity 0, no list choice.
TMaterialEntryTexts PreparedBoxes(int type) {
  TMaterialEntryTexts t;
  t.MaterialType = type;
  t.Quantity = "0";
  t.Grade = type == kTypeMiscItem || type == kTypeMainMember ? "" : "A36";
  // Index -1 means that nothing is selected. The last member is the number of the list's own
  // entries; a placeholder for an unknown text later takes exactly that number as its index, so a
  // wrong count here would make it look like a normal entry.
  for (F list : {F::cbMeshType, F::cbPipeStrength, F::cbRebarSize, F::cbBoltDiameter, F::cbPriceUnit})
    *EntryListChoice(t, list) = TEntryChoice{-1, "", static_cast<int>(EntryListEntries(list).size())};
  return t;
}

// A feet-and-inches job has no flag of its own: kFeet leaves both flags false. ContextOf follows
// the same rule, and a case must pass the same letter to both so that parser and checks agree on
// the units.
TImportLineJob JobOf(char system) {
  TImportLineJob job;
  job.InchesJob = system == kInches;
  job.MetricJob = system == kMetric;
  return job;
}

TMaterialEntryContext ContextOf(char system) {
  TMaterialEntryContext c;
  c.UsageMode = TEnterEditImportMode::ImportExternalItem;
  c.InchesJob = system == kInches;
  c.MetricJob = system == kMetric;
  // Material types count from 1, so the loop starts there and includes the last one. The
  // main-member test still gets its unit from the list in the boxes, not from this default.
  for (int type = 1; type <= kMaterialTypeCount; ++type) c.PriceUnits[type] = puCWT;
  return c;
}

// The text a box shows: an edit box's text or a list's selected entry.
std::string Shown(TMaterialEntryTexts& t, F field) {
  // A field is either an edit box or a list. For a list the first lookup yields null and the
  // second one applies, so a field that is neither must not be passed in.
  if (const std::string* text = EntryBoxText(t, field)) return *text;
  const TEntryChoice* choice = EntryListChoice(t, field);
  // "(none)" keeps a list without a selection apart from one that shows the placeholder "blank;
  // invalid". The pipe cases need that difference.
  return choice->HasSelection() ? choice->Text : "(none)";
}

// The default -1 means that a value is not compared, so a case names only the sizes it is about.
// Desc1 to Desc3 and the length are the numbers stored in the material line, not the texts of the
// boxes.
struct ItemExpect {
  int desc1 = -1, desc2 = -1, desc3 = -1, length = -1;
};

// One line with what is expected at both stages: first the box texts after parsing, then the
// result code and sizes of the entry checks. The options function changes the line state before
// parsing, for cases that need a non-default import option.
struct LineCase {
  const char* what;
  int type;
  char system;
  TImportLineState state;
  std::vector<std::pair<F, std::string>> boxes;
  int code;  // of the entry checks; 0: a valid line
  ItemExpect item = {};
  std::function<void(TImportLineState&)> options = {};
};

void RunLineCases(const std::vector<LineCase>& cases) {
  // Works on a copy because the options function and the parser both take the state by non-const
  // reference, while the table itself is const.
  for (LineCase c : cases) {
    SCOPED_TRACE(c.what);
    // A recognisable default sequence: boxes that show "IMP" prove that the line had no sequence
    // of its own. It is set before the options run, so a case could still replace it.
    c.state.ImportDefaultSequence = "IMP";
    if (c.options) c.options(c.state);
    TMaterialEntryTexts t = PreparedBoxes(c.type);
    PopulateEntryTextsFromImportLine(c.type, c.state, JobOf(c.system), t);
    for (const auto& [field, text] : c.boxes)
      EXPECT_EQ(Shown(t, field), text) << "box " << static_cast<int>(field);
    // The checks get the very texts the parser has just filled in, so a case covers the whole way
    // from line to material item.
    const TMaterialEntryResult r = ValidateMaterialEntry(t, ContextOf(c.system));
    EXPECT_EQ(r.ErrorCode, c.code);
    // A refused line has no item worth comparing, so the sizes are checked only for code 0.
    if (r.ErrorCode != 0) continue;
    EXPECT_EQ(r.Item.MaterialType, c.type);
    const std::pair<int, int> checked[] = {{c.item.desc1, r.Item.Desc1},
                                           {c.item.desc2, r.Item.Desc2},
                                           {c.item.desc3, r.Item.Desc3},
                                           {c.item.length, r.Item.ItemLength}};
    for (const auto& [expected, actual] : checked) {
      if (expected >= 0) {
        EXPECT_EQ(actual, expected);
      }
    }
  }
}

void PlateOptionOff(TImportLineState& s) { s.AttemptToPlacePlateThicknessBeforeWidth = false; }
void BarOptionOn(TImportLineState& s) { s.AttemptToPlaceBarWidthBeforeThickness = true; }

// KISS lengths arrive in millimetres and are converted for the job. 3048 / 25.4 is 120 inches,
// shown as 10'-0 or 120 and stored as 1920 sixteenths; a metric job keeps 3048. "1000.5 mm" is
// 39.39 inches, which rounds to 630 sixteenths, or 39 3/8. A text that is no number stays as
// written, and the checks then refuse it with 104.
TEST(ImportLineParser, KissLinesWithMillimetreLengthsAndCamber) {
  // The same beam for most cases, with only length and camber varying. The item stores its depth
  // 14 as 1400 and its weight 22 as 220, so the two sizes use different scales.
  const auto beam = [](const char* length, std::string camber = {}) {
    return Kiss(
        {{3, "B12"}, {4, "B12"}, {5, "2"}, {6, "W"}, {7, "14X22"}, {8, "A992"}, {9, length}, {11, "TOP FLG"}},
        std::move(camber));
  };
  // Camber depends on its size: a plain 12 is read as millimetres and becomes 1/2 inch, while a
  // plain 1 is taken as inches. For plates the smaller size goes to the thickness, so 12X1/2 gives
  // thickness 1/2, unless the option is off. A metric job skips that comparison, yet a gauge such
  // as 10GA still goes first. Bars keep their order by default, and the option turns 1/4X3 into
  // width 3 and thickness 1/4. The word GRADE, in any case and with blanks around it, counts as no
  // grade.
  RunLineCases({
      {"W beam, feet-and-inches job",
       kTypeW,
       kFeet,
       beam("3048"),
       {{F::edtPieceMark, "B12"},
        {F::edtQuantity, "2"},
        {F::edtBeamChannelDepth, "14"},
        {F::edtBeamChannelWeight, "22"},
        {F::edtLength, "10'-0"},
        {F::edtGrade, "A992"},
        {F::edtRemarks, "TOP FLG"},
        {F::edtMillMark, ""},
        {F::edtCamber, ""},
        {F::edtPrice, ""},
        {F::edtShopHours, ""},
        {F::edtEquipmentHours, ""},
        {F::edtSequence, "IMP"}},
       0,
       {1400, 220, -1, 1920}},
      {"W beam, inches job", kTypeW, kInches, beam("3048"), {{F::edtLength, "120"}}, 0, {-1, -1, -1, 1920}},
      {"W beam, metric job keeps millimetres",
       kTypeW,
       kMetric,
       beam("3048"),
       {{F::edtLength, "3048"}},
       0,
       {-1, -1, -1, 3048}},
      {"length with decimals and MM",
       kTypeW,
       kInches,
       beam("1000.5 mm"),
       {{F::edtLength, "39 3/8"}},
       0,
       {-1, -1, -1, 630}},
      {"unreadable length as written", kTypeW, kFeet, beam("ten feet"), {{F::edtLength, "ten feet"}}, 104},
      {"camber in mm", kTypeW, kFeet, beam("3048", "25mm"), {{F::edtCamber, "1"}}, 0},
      {"camber as a large plain number is mm", kTypeW, kFeet, beam("3048", "12"), {{F::edtCamber, "1/2"}}, 0},
      {"camber as a small plain number is inches",
       kTypeW,
       kFeet,
       beam("3048", "1"),
       {{F::edtCamber, "1"}},
       0},
      {"camber in inches", kTypeW, kFeet, beam("3048", "3/4\""), {{F::edtCamber, "3/4\""}}, 0},
      {"camber of a metric job as written",
       kTypeW,
       kMetric,
       beam("3048", "25mm"),
       {{F::edtCamber, "25mm"}},
       2},
      {"the word GRADE keeps the default grade",
       kTypeW,
       kFeet,
       Kiss({{3, "B1"}, {4, "B1"}, {5, "1"}, {7, "12X26"}, {8, " grade "}, {9, "6096"}}),
       {{F::edtGrade, "A36"}},
       0},
      {"plate gauge goes to the thickness",
       kTypePlate,
       kFeet,
       Kiss({{3, "B1"}, {4, "p1"}, {5, "4"}, {7, "48X10GA"}, {9, "2438.4"}}),
       {{F::edtThickness, "10GA"}, {F::edtWidth, "48"}, {F::edtLength, "8'-0"}},
       0,
       {-1, 768, -1, 1536}},
      {"plate thickness first",
       kTypePlate,
       kFeet,
       Kiss({{3, "B1"}, {4, "p1"}, {5, "1"}, {7, "12X1/2"}, {9, "610"}}),
       {{F::edtThickness, "1/2"}, {F::edtWidth, "12"}},
       0,
       {-1, 192, -1, 384}},
      {"plate option off keeps the order",
       kTypePlate,
       kFeet,
       Kiss({{3, "B1"}, {4, "p1"}, {5, "1"}, {7, "12X1/2"}, {9, "610"}}),
       {{F::edtThickness, "12"}, {F::edtWidth, "1/2"}},
       0,
       {},
       PlateOptionOff},
      {"plate of a metric job: no inch comparison",
       kTypePlate,
       kMetric,
       Kiss({{3, "B1"}, {4, "p1"}, {5, "1"}, {7, "300X12"}, {9, "610"}}),
       {{F::edtThickness, "300"}, {F::edtWidth, "12"}},
       107},
      {"plate of a metric job: the gauge still goes first",
       kTypePlate,
       kMetric,
       Kiss({{3, "B1"}, {4, "p1"}, {5, "1"}, {7, "300X10GA"}, {9, "610"}}),
       {{F::edtThickness, "10GA"}, {F::edtWidth, "300"}},
       0,
       {-1, 300, -1, 610}},
      {"bar option off keeps the order",
       kTypeBar,
       kFeet,
       Kiss({{3, "B1"}, {4, "b1"}, {5, "1"}, {7, "1/4X3"}, {9, "305"}}),
       {{F::edtWidth, "1/4"}, {F::edtThickness, "3"}},
       0},
      {"bar option on puts the width first",
       kTypeBar,
       kFeet,
       Kiss({{3, "B1"}, {4, "b1"}, {5, "1"}, {7, "1/4X3"}, {9, "305"}}),
       {{F::edtWidth, "3"}, {F::edtThickness, "1/4"}},
       0,
       {48, -1, -1, 192},
       BarOptionOn},
  });
}

// These types choose an entry from a list, so the description has to be matched to one. A text
// without a match is kept as a placeholder ending in "; invalid", and the checks answer with the
// code of that list: 444 for the mesh, 480 for the pipe strength, 490 for rebar and 495 for the
// bolt diameter.
TEST(ImportLineParser, KissBoltsRebarPipeAndGrating) {
  // The assembly and piece marks are equal and the quantity is fixed, so that only the
  // description, length and remarks matter. Field 6, the type, stays empty because the type is
  // passed to the parser separately.
  const auto line = [](const char* description, const char* length = "", const char* remarks = "") {
    return Kiss({{3, "C3"}, {4, "C3"}, {5, "8"}, {7, description}, {9, length}, {11, remarks}});
  };
  // Diameters are stored in sixteenths: 3/4 is 12, and 19 mm is 11.97, which rounds to the same. A
  // bolt length inside the description is in inches even in a metric job, so 2 1/2 gives 40; only
  // the separate length field is in millimetres, where 50.8 gives 32. Desc2 of a pipe holds its
  // schedule number, or 1, 2 and 3 for standard, extra strong and double extra strong. A grating
  // mesh missing from the description is looked for in the remarks, where "19-w-4" matches 19W4
  // and the remarks stay unchanged.
  RunLineCases({
      {"bolt with its length, feet job",
       kTypeBolt,
       kFeet,
       line("3/4X2 1/2"),
       {{F::cbBoltDiameter, "3/4\""}, {F::edtLength, "0'-2 1/2"}},
       0,
       {12, -1, -1, 40}},
      {"bolt with its length, inches job",
       kTypeBolt,
       kInches,
       line("3/4X2 1/2"),
       {{F::cbBoltDiameter, "3/4\""}, {F::edtLength, "2 1/2\""}},
       0,
       {12, -1, -1, 40}},
      {"bolt with its length, metric job",
       kTypeBolt,
       kMetric,
       line("3/4X2 1/2"),
       {{F::edtLength, "0'-2 1/2"}},
       0,
       {12, -1, -1, 40}},
      {"bolt length with an inch mark as written",
       kTypeBolt,
       kInches,
       line("7/8X3\""),
       {{F::cbBoltDiameter, "7/8\""}, {F::edtLength, "3\""}},
       0,
       {14, -1, -1, 48}},
      {"bolt in millimetres",
       kTypeBolt,
       kFeet,
       line("19", "50.8"),
       {{F::cbBoltDiameter, "3/4\""}, {F::edtLength, "0'-2"}},
       0,
       {12, -1, -1, 32}},
      {"bolt with a grade before it",
       kTypeBolt,
       kFeet,
       line("325 3/4X2"),
       {{F::cbBoltDiameter, "3/4\""}, {F::edtLength, "0'-2"}},
       0},
      {"bolt 325N and a dashed size",
       kTypeBolt,
       kFeet,
       line("325N 1-1/4X4"),
       {{F::cbBoltDiameter, "1 1/4\""}},
       0},
      {"bolt of no listed size",
       kTypeBolt,
       kFeet,
       line("5/16X2"),
       {{F::cbBoltDiameter, "5/16\"; invalid"}},
       495},
      {"rebar #5", kTypeRebar, kFeet, line("#5", "6096"), {{F::cbRebarSize, "#5"}}, 0, {10}},
      {"rebar 5", kTypeRebar, kFeet, line("5", "6096"), {{F::cbRebarSize, "#5"}}, 0, {10}},
      {"rebar 1/4 PLAIN",
       kTypeRebar,
       kFeet,
       line("1/4 PLAIN", "6096"),
       {{F::cbRebarSize, "1/4\" Plain"}},
       0,
       {4}},
      {"rebar #20", kTypeRebar, kFeet, line("#20", "6096"), {{F::cbRebarSize, "#20; invalid"}}, 490},
      {"rebar blank", kTypeRebar, kFeet, line("", "6096"), {{F::cbRebarSize, "blank; invalid"}}, 490},
      {"pipe 6 SCH40",
       kTypePipe,
       kFeet,
       line("6 SCH40", "6096"),
       {{F::edtPipeDiameter, "6"}, {F::cbPipeStrength, "Sch. 40"}},
       0,
       {96, 40}},
      {"pipe 8 XH",
       kTypePipe,
       kFeet,
       line("8 XH", "6096"),
       {{F::cbPipeStrength, "Extra Strong (XS)"}},
       0,
       {128, 2}},
      {"pipe 10 SCH 80 BE",
       kTypePipe,
       kFeet,
       line("10 SCH 80 BE", "6096"),
       {{F::cbPipeStrength, "Sch. 80"}},
       0,
       {160, 80}},
      {"pipe PIPE 4 STD",
       kTypePipe,
       kFeet,
       line("PIPE 4 STD", "6096"),
       {{F::edtPipeDiameter, "4"}, {F::cbPipeStrength, "Standard"}},
       0,
       {64, 1}},
      {"pipe 2 XXS",
       kTypePipe,
       kFeet,
       line("2 XXS", "6096"),
       {{F::cbPipeStrength, "Double Extra Strong (XXS)"}},
       0,
       {32, 3}},
      {"pipe 3 S/160",
       kTypePipe,
       kFeet,
       line("3 S/160", "6096"),
       {{F::cbPipeStrength, "Sch. 160"}},
       0,
       {48, 160}},
      {"pipe without a strength",
       kTypePipe,
       kFeet,
       line("6", "6096"),
       {{F::cbPipeStrength, "blank; invalid"}},
       480},
      {"pipe of schedule 25",
       kTypePipe,
       kFeet,
       line("6 SCH 25", "6096"),
       {{F::cbPipeStrength, "Sch. 25; invalid"}},
       480},
      {"grating with its mesh",
       kTypeBarGrating,
       kFeet,
       line("1 1/4X3/16X36 19W4", "1219.2"),
       {{F::edtBearingBarDepthHeight, "1 1/4"},
        {F::edtBearingBarWidthThickness, "3/16"},
        {F::edtGratingWidth, "36"},
        {F::cbMeshType, "19W4"},
        {F::edtLength, "4'-0"}},
       0,
       {2003, 576}},
      {"grating mesh from the remarks",
       kTypeBarGrating,
       kFeet,
       line("1X3/16X24", "1219.2", "19-w-4"),
       {{F::cbMeshType, "19W4"}, {F::edtRemarks, "19-w-4"}},
       0},
      {"grating mesh unknown",
       kTypeBarGrating,
       kFeet,
       line("1X3/16X24 19W5", "1219.2"),
       {{F::cbMeshType, "19W5; invalid"}},
       444},
      {"grating without a mesh",
       kTypeBarGrating,
       kFeet,
       line("1X3/16X24", "1219.2", "NO MESH"),
       {{F::cbMeshType, "blank; invalid"}},
       444},
      {"misc item with its weight",
       kTypeMiscItem,
       kFeet,
       Kiss({{3, "C3"}, {4, "g1"}, {5, "4"}, {7, "Gusset 12''X12"}, {9, ""}, {14, "12.5"}}),
       {{F::edtMiscItemDescription, "Gusset 12\"X12"},
        {F::edtMiscWeight, "12.5"},
        {F::cbPriceUnit, "Each"},
        {F::edtLength, ""},
        {F::edtGrade, ""}},
       0},
      {"main member",
       kTypeMainMember,
       kFeet,
       Kiss({{3, "C3"}, {4, "C3"}, {5, "1"}, {7, "COLUMN"}}),
       {{F::edtMainMemberDescription, "COLUMN"}, {F::cbPriceUnit, "Each"}},
       0},
  });
}

// Delimited lines carry lengths as the user would type them, so 20'-0 passes unconverted and is
// stored as 240 inches times 16, or 3840. Fields missing at the end act like empty ones and the
// prepared defaults stay, as in the line cut after its description.
TEST(ImportLineParser, DelimitedLinesOfBothLayouts) {
  // The parser tidies some fields: "$125.50" loses its dollar sign, "C=1/2" its prefix, and "s1"
  // becomes "S1". The older layout of 16 fields has its sequence in field 13 instead of 15, and
  // its last two numbers must not land in the equipment or crane hours. A pipe line without a
  // description field leaves the strength list unselected, while a bolt description such as 3/4X2
  // does not fill the length box. Both end in 104 because the length is blank.
  RunLineCases({
      {"a full W line",
       kTypeW,
       kFeet,
       Delimited20({{0, "1A"},
                    {1, "2"},
                    {2, "W"},
                    {3, "14X22"},
                    {4, "20'-0"},
                    {5, "H123"},
                    {6, "A992"},
                    {7, "C=1/2"},
                    {8, "NS ONLY"},
                    {9, "$125.50"},
                    {11, "1.5"},
                    {12, "2"},
                    {13, "0.5"},
                    {14, "0.25"},
                    {15, "s1"}}),
       {{F::edtPieceMark, "1A"},
        {F::edtQuantity, "2"},
        {F::edtBeamChannelDepth, "14"},
        {F::edtBeamChannelWeight, "22"},
        {F::edtLength, "20'-0"},
        {F::edtMillMark, "H123"},
        {F::edtGrade, "A992"},
        {F::edtCamber, "1/2"},
        {F::edtRemarks, "NS ONLY"},
        {F::edtPrice, "125.50"},
        {F::edtShopHours, "1.5"},
        {F::edtFieldHours, "2"},
        {F::edtEquipmentHours, "0.5"},
        {F::edtCraneHours, "0.25"},
        {F::edtSequence, "S1"}},
       0,
       {1400, 220, -1, 3840}},
      {"an older line of 16 fields",
       kTypeMiscItem,
       kFeet,
       Delimited({"g1", "3", "MI", "Gusset", "", "", "", "", "", "10", "L", "1", "2", "s2", "30.00", "2.00"}),
       {{F::edtSequence, "S2"},
        {F::edtEquipmentHours, ""},
        {F::edtCraneHours, ""},
        {F::edtMiscWeight, ""},
        {F::cbPriceUnit, "Lb."},
        {F::edtPrice, "10"}},
       0},
      {"a line cut after the description",
       kTypeAngle,
       kFeet,
       Delimited({"a1", "6", "L", "4X3X1/4"}),
       {{F::edtLeg1, "4"},
        {F::edtLeg2, "3"},
        {F::edtThickness, "1/4"},
        {F::edtLength, ""},
        {F::edtSequence, "IMP"},
        {F::edtGrade, "A36"}},
       104},
      {"rebar 5",
       kTypeRebar,
       kFeet,
       Delimited20({{0, "r1"}, {1, "10"}, {3, "5"}, {4, "20'-0"}}),
       {{F::cbRebarSize, "#5"}},
       0,
       {10}},
      {"pipe standard",
       kTypePipe,
       kFeet,
       Delimited20({{0, "p1"}, {1, "1"}, {3, "6 STD"}, {4, "21'-0"}}),
       {{F::cbPipeStrength, "Standard"}},
       0,
       {96, 1}},
      {"pipe without a description field",
       kTypePipe,
       kFeet,
       Delimited({"p1", "1", "P"}),
       {{F::cbPipeStrength, "(none)"}, {F::edtPipeDiameter, ""}},
       104},
      {"bolt 1-1/4 gets its inch mark",
       kTypeBolt,
       kFeet,
       Delimited20({{0, "b1"}, {1, "16"}, {3, "1-1/4"}, {4, "0'-4"}}),
       {{F::cbBoltDiameter, "1 1/4\""}},
       0,
       {20, -1, -1, 64}},
      {"bolt length field is not read from the description",
       kTypeBolt,
       kFeet,
       Delimited20({{0, "b1"}, {1, "16"}, {3, "3/4X2"}, {4, ""}}),
       {{F::edtLength, ""}},
       104},
  });
}

// Words are matched without regard to case, and an empty field means Each. Anything else becomes a
// placeholder, so the user sees the word that was not understood.
TEST(ImportLineParser, PriceUnitWordsOfMiscItemsAndMainMembers) {
  const std::pair<const char*, const char*> words[] = {{"E", "Each"},       {"each", "Each"},
                                                       {"", "Each"},        {"H", "100"},
                                                       {"100", "100"},      {"L", "Lb."},
                                                       {"LB.", "Lb."},      {"C", "CWT"},
                                                       {"cwt", "CWT"},      {"F", "Foot"},
                                                       {"FOOT", "Foot"},    {"FT.", "Foot"},
                                                       {"X", "X; invalid"}, {"SQFT", "SQFT; invalid"}};
  for (const auto& [word, shown] : words) {
    SCOPED_TRACE(word);
    TImportLineState s = Delimited20({{0, "M1"}, {1, "1"}, {3, "Handrail"}, {10, word}});
    // Fresh boxes for each word, so a selection left by the previous one cannot hide a failed
    // match.
    TMaterialEntryTexts t = PreparedBoxes(kTypeMainMember);
    PopulateEntryTextsFromImportLine(kTypeMainMember, s, JobOf(kFeet), t);
    EXPECT_EQ(Shown(t, F::cbPriceUnit), shown);
    const TMaterialEntryResult r = ValidateMaterialEntry(t, ContextOf(kFeet));
    // The expected code follows from the list itself: a placeholder must be refused with 500, and
    // a listed unit must pass.
    EXPECT_EQ(r.ErrorCode, t.PriceUnit.IsPlaceholder() ? 500 : 0);
    if (r.ErrorCode == 0) {
      // For a main member the item's Camber carries the price unit, as the list index plus one.
      // The entry at index 0 is therefore stored as 1.
      EXPECT_EQ(r.Item.Camber, t.PriceUnit.Index + 1);
    }
  }
}

TEST(ImportLineParser, FixedColumnLines) {
  // Columns: 1 mark, 10 quantity, 15 type, 18/24/30 sizes, 36 length,
  // 41 grade letter, 42 grade, 46 remarks, 77 mill mark, 83 camber or price
  // unit, 86 price, 93 shop, 98 field, 103 sequence.
  const auto beam = [](const char* length) {
    // A complete beam line in which only the length varies. The grade is split over two columns,
    // the letter A and the number 992, and the parser joins them to A992.
    return Fixed({{1, "B12"},
                  {10, "2"},
                  {15, "W"},
                  {18, "14"},
                  {24, "22"},
                  {36, length},
                  {41, "A"},
                  {42, "992"},
                  {46, "TOP FLG"},
                  {77, "H123"},
                  {83, "8"},
                  {86, "125.50"},
                  {93, "1.5"},
                  {98, "2"},
                  {103, "s1"}});
  };
  // Most sizes are whole sixteenths of an inch: length 1920 is 120 inches or 10'-0, camber 8 is
  // 1/2, and angle sizes 64, 48 and 4 are 4, 3 and 1/4. Beam depth and weight are plain numbers.
  // Some plate and bar thicknesses are gauge codes instead, so 215 shows as 6G and 219 as 10G. A
  // length of 12.5 is no whole number and stays as typed; the checks then read it as 12.5 feet,
  // 150 inches or 2400 sixteenths. Codes without a list entry, such as bolt 13, become
  // placeholders.
  RunLineCases({
      {"W beam, feet job",
       kTypeW,
       kFeet,
       beam("1920"),
       {{F::edtPieceMark, "B12"},
        {F::edtQuantity, "2"},
        {F::edtBeamChannelDepth, "14"},
        {F::edtBeamChannelWeight, "22"},
        {F::edtLength, "10'-0"},
        {F::edtGrade, "A992"},
        {F::edtRemarks, "TOP FLG"},
        {F::edtMillMark, "H123"},
        {F::edtCamber, "1/2"},
        {F::edtPrice, "125.50"},
        {F::edtShopHours, "1.5"},
        {F::edtFieldHours, "2"},
        {F::edtEquipmentHours, ""},
        {F::edtSequence, "S1"}},
       0,
       {1400, 220, -1, 1920}},
      {"W beam, inches job", kTypeW, kInches, beam("1920"), {{F::edtLength, "120"}}, 0, {-1, -1, -1, 1920}},
      {"a metric job refuses the feet-and-inches length",
       kTypeW,
       kMetric,
       beam("1920"),
       {{F::edtLength, "10'-0"}},
       104},
      {"a length that is no whole number as written",
       kTypeW,
       kFeet,
       beam("12.5"),
       {{F::edtLength, "12.5"}},
       0,
       {-1, -1, -1, 2400}},
      {"grade without a letter",
       kTypeW,
       kFeet,
       Fixed({{1, "B1"}, {10, "1"}, {15, "W"}, {18, "12"}, {24, "26"}, {36, "192"}, {42, "  50"}}),
       {{F::edtGrade, "50"}, {F::edtSequence, "IMP"}},
       0},
      {"plate gauge code",
       kTypePlate,
       kFeet,
       Fixed({{1, "p1"}, {10, "1"}, {15, "PL"}, {18, "215"}, {24, "192"}, {36, "384"}}),
       {{F::edtThickness, "6G"}, {F::edtWidth, "12"}},
       0,
       {-1, 192, -1, 384}},
      {"plate in sixteenths, thickness first",
       kTypePlate,
       kFeet,
       Fixed({{1, "p1"}, {10, "1"}, {15, "PL"}, {18, "192"}, {24, "8"}, {36, "384"}}),
       {{F::edtThickness, "1/2"}, {F::edtWidth, "12"}},
       0},
      {"bar thickness gauge",
       kTypeBar,
       kFeet,
       Fixed({{1, "b1"}, {10, "1"}, {15, "FB"}, {18, "48"}, {24, "219"}, {36, "240"}}),
       {{F::edtWidth, "3"}, {F::edtThickness, "10G"}},
       0},
      {"angle",
       kTypeAngle,
       kFeet,
       Fixed({{1, "a1"}, {10, "2"}, {15, "L"}, {18, "64"}, {24, "48"}, {30, "4"}, {36, "1152"}}),
       {{F::edtLeg1, "4"}, {F::edtLeg2, "3"}, {F::edtThickness, "1/4"}, {F::edtLength, "6'-0"}},
       0,
       {64, 48, -1, 1152}},
      {"pipe strength 2",
       kTypePipe,
       kFeet,
       Fixed({{1, "p1"}, {10, "1"}, {15, "P"}, {18, "96"}, {24, "2"}, {36, "240"}}),
       {{F::edtPipeDiameter, "6"}, {F::cbPipeStrength, "Extra Strong (XS)"}},
       0,
       {96, 2}},
      {"pipe strength 40",
       kTypePipe,
       kFeet,
       Fixed({{1, "p1"}, {10, "1"}, {15, "P"}, {18, "96"}, {24, "40"}, {36, "240"}}),
       {{F::cbPipeStrength, "Sch. 40"}},
       0,
       {96, 40}},
      {"pipe strength 25",
       kTypePipe,
       kFeet,
       Fixed({{1, "p1"}, {10, "1"}, {15, "P"}, {18, "96"}, {24, "25"}, {36, "240"}}),
       {{F::cbPipeStrength, "Sch. 25; invalid"}},
       480},
      {"pipe strength a word",
       kTypePipe,
       kFeet,
       Fixed({{1, "p1"}, {10, "1"}, {15, "P"}, {18, "96"}, {24, "STD"}, {36, "240"}}),
       {{F::cbPipeStrength, "STD; invalid"}},
       480},
      {"rebar code 10",
       kTypeRebar,
       kFeet,
       Fixed({{1, "r1"}, {10, "1"}, {15, "RB"}, {18, "10"}, {36, "240"}}),
       {{F::cbRebarSize, "#5"}},
       0,
       {10}},
      {"rebar code 4",
       kTypeRebar,
       kFeet,
       Fixed({{1, "r1"}, {10, "1"}, {15, "RB"}, {18, "4"}, {36, "240"}}),
       {{F::cbRebarSize, "1/4\" Plain"}},
       0,
       {4}},
      {"rebar odd code",
       kTypeRebar,
       kFeet,
       Fixed({{1, "r1"}, {10, "1"}, {15, "RB"}, {18, "7"}, {36, "240"}}),
       {{F::cbRebarSize, "7; invalid"}},
       490},
      {"bolt 12 sixteenths",
       kTypeBolt,
       kFeet,
       Fixed({{1, "b1"}, {10, "1"}, {15, "SB"}, {18, "12"}, {36, "32"}}),
       {{F::cbBoltDiameter, "3/4\""}, {F::edtLength, "0'-2"}},
       0,
       {12, -1, -1, 32}},
      {"bolt 13 sixteenths",
       kTypeBolt,
       kFeet,
       Fixed({{1, "b1"}, {10, "1"}, {15, "SB"}, {18, "13"}, {36, "32"}}),
       {{F::cbBoltDiameter, "13/16\"; invalid"}},
       495},
      {"rod",
       kTypeRod,
       kFeet,
       Fixed({{1, "r1"}, {10, "1"}, {15, "R"}, {18, "12"}, {36, "240"}}),
       {{F::edtRodDiameter, "3/4"}},
       0,
       {12}},
      {"round HSS",
       kTypeRoundHSS,
       kFeet,
       Fixed({{1, "h1"}, {10, "1"}, {15, "H2"}, {18, "106"}, {24, "4"}, {36, "240"}}),
       {{F::edtTubeDiameter, "6 5/8"}, {F::edtTubeWall, "1/4"}},
       0},
      {"round tube is typed by the user",
       kTypeRoundTube,
       kFeet,
       Fixed({{1, "t1"}, {10, "1"}, {15, "TR"}, {18, "32"}, {24, "2"}, {36, "240"}}),
       {{F::edtTubeDiameter, ""}, {F::edtTubeWall, ""}},
       473},
      {"misc item with weight and price unit",
       kTypeMiscItem,
       kFeet,
       Fixed({{1, "g1"}, {10, "4"}, {15, "MI"}, {46, "Gusset"}, {70, "12.5"}, {83, "L"}, {86, "0.45"}}),
       {{F::edtMiscItemDescription, "Gusset"},
        {F::edtMiscWeight, "12.5"},
        {F::cbPriceUnit, "Lb."},
        {F::edtPrice, "0.45"}},
       0},
      {"main member of a short line has the unit Each",
       kTypeMainMember,
       kFeet,
       Fixed({{1, "C1"}, {10, "1"}, {15, "MM"}, {46, "COLUMN"}}),
       {{F::edtMainMemberDescription, "COLUMN"}, {F::cbPriceUnit, "Each"}},
       0},
      {"a line that ends after its type",
       kTypeW,
       kFeet,
       Fixed({{1, "B1"}, {10, "1"}, {15, "W"}}),
       {{F::edtBeamChannelDepth, ""}, {F::edtLength, ""}, {F::edtGrade, "A36"}, {F::edtSequence, "IMP"}},
       104},
  });
}

// The parser must hand over the complete text and leave the refusal to the entry checks. A
// silently shortened mark or remark would otherwise be imported as if it were correct.
TEST(ImportLineParser, TextsLongerThanTheirBoxesAreRefusedNotCut) {
  const std::string thirtyOne(31, 'r');
  struct Case {
    int type;
    TImportLineState state;
    F field;
    std::size_t length;
    int code;
  };
  // Each case overfills one box and is otherwise a usable line, so the code points to that box:
  // 300 for the piece mark, 301 mill mark, 302 sequence, 303 remarks, 304 misc item description
  // and 305 main member description. Remarks appear twice, since delimited and KISS lines fill
  // them from different fields.
  const Case cases[] = {
      {kTypeW, Delimited20({{0, std::string(20, 'A')}, {1, "1"}, {3, "14X22"}, {4, "10"}}), F::edtPieceMark,
       20, 300},
      {kTypeW, Delimited20({{0, "A"}, {1, "1"}, {3, "14X22"}, {4, "10"}, {5, "123456789"}}), F::edtMillMark,
       9, 301},
      {kTypeW, Delimited20({{0, "A"}, {1, "1"}, {3, "14X22"}, {4, "10"}, {15, "ABCDE"}}), F::edtSequence, 5,
       302},
      {kTypeW, Delimited20({{0, "A"}, {1, "1"}, {3, "14X22"}, {4, "10"}, {8, thirtyOne}}), F::edtRemarks, 31,
       303},
      {kTypeMiscItem, Delimited20({{0, "g"}, {1, "1"}, {3, std::string(25, 'd')}}), F::edtMiscItemDescription,
       25, 304},
      {kTypeMainMember, Kiss({{3, "C1"}, {4, "C1"}, {5, "1"}, {7, thirtyOne}}), F::edtMainMemberDescription,
       31, 305},
      {kTypeW, Kiss({{3, "A"}, {4, "A"}, {5, "1"}, {7, "14X22"}, {9, "3048"}, {11, thirtyOne}}),
       F::edtRemarks, 31, 303},
  };
  for (Case c : cases) {
    TMaterialEntryTexts t = PreparedBoxes(c.type);
    PopulateEntryTextsFromImportLine(c.type, c.state, JobOf(kFeet), t);
    // The full length shows that nothing was cut on the way into the box.
    EXPECT_EQ(EntryBoxText(t, c.field)->size(), c.length);
    const TMaterialEntryResult r = ValidateMaterialEntry(t, ContextOf(kFeet));
    EXPECT_EQ(r.ErrorCode, c.code);
    // The result also names the box at fault, not just the code.
    EXPECT_EQ(r.Field, c.field);
  }
}

// ---------------------------------------------------------------------------
// The two questions of an import.

std::string ParseMark(TImportLineState& state, const TImportLineJob& job, std::map<int, std::string> kiss) {
  // The caller's state is reused and only the fields are replaced. The last assembly mark and the
  // answer already given therefore carry over from call to call, as they do from line to line in
  // an import.
  state.ImportFileFormat = kImportFormatKISS;
  state.KISSFields = KissFields(std::move(kiss));
  // The type plays no part in the mark questions. Each call gets new boxes, so the returned mark
  // comes from this line alone.
  TMaterialEntryTexts t = PreparedBoxes(kTypePlate);
  PopulateEntryTextsFromImportLine(kTypePlate, state, job, t);
  return t.PieceMark;
}

// One state passes through a series of lines, and the number of messages shown tells when the
// question was asked. It arises when the first item of an assembly has a major assembly mark but a
// blank or detail piece mark.
TEST(ImportLineParser, AssemblyMarkQuestionIsAskedOncePerImport) {
  ScriptedUserMessages messages;
  TImportLineState state;
  state.StartImport();
  const TImportLineJob job = JobOf(kFeet);
  // A single Yes is queued for this whole import. The later lines rely on the remembered answer.
  messages.Answer(MessageButton::Yes);
  EXPECT_EQ(ParseMark(state, job, {{3, "A5"}, {4, "p1001"}}), "A5");
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Confirmation);
  EXPECT_EQ(
      messages.Shown()[0].text,
      "The first item of an assembly has just been imported.  It has assembly mark A5 which is a major piece "
      "mark (a shipping mark).  However, that item carries an actual piece mark of p1001 which is a "
      "detail-item mark.  This is a non-standard method of structural detailing.  Normally, the first item "
      "of "
      "an assembly is expected to carry a major piece mark matching the assembly mark.\r\n\r\nKelvatro can "
      "automatically correct this situation during import.  In this case, the detail mark p1001 will be "
      "discarded, and the piece mark will become the assembly mark, A5, instead.\r\n\r\nWould you like to "
      "apply this adjustment to this item and all further instances of this issue that occur during this "
      "import session?");
  // The rest of the assembly keeps its own marks; the next assembly's first
  // item is corrected without asking again.
  EXPECT_EQ(ParseMark(state, job, {{3, "A5"}, {4, "p1002"}}), "p1002");
  // A blank piece mark is corrected just like a detail mark, under the earlier Yes.
  EXPECT_EQ(ParseMark(state, job, {{3, "A6"}, {4, " "}}), "A6");
  // The piece mark already equals the assembly mark, so there is nothing to correct.
  EXPECT_EQ(ParseMark(state, job, {{3, "A7"}, {4, "A7"}}), "A7");
  EXPECT_EQ(ParseMark(state, job, {{3, "a8"}, {4, "p1"}}), "p1");  // not a major mark
  EXPECT_EQ(messages.Shown().size(), 1u);

  // A new import asks again; No keeps every mark and is not asked again.
  state.StartImport();
  messages.Answer(MessageButton::Cancel).Answer(MessageButton::No);  // closing it asks once more
  EXPECT_EQ(ParseMark(state, job, {{3, "A5"}, {4, ""}}), "");
  // One message from the first import plus two from this one: the closed question and its repeat,
  // which got the No.
  ASSERT_EQ(messages.Shown().size(), 3u);
  // A blank mark has its own wording, because there is no detail mark that could be quoted or
  // discarded.
  EXPECT_NE(messages.Shown()[2].text.find("However, that item's actual piece mark is blank.  This is"),
            std::string::npos);
  EXPECT_NE(
      messages.Shown()[2].text.find("the blank piece mark will be replaced by the the assembly mark, A5."),
      std::string::npos);
  // A new assembly with a detail mark would qualify for correction, but the No still holds: p2 is
  // kept and the message count does not move.
  EXPECT_EQ(ParseMark(state, job, {{3, "A6"}, {4, "p2"}}), "p2");
  EXPECT_EQ(messages.Shown().size(), 3u);
  EXPECT_EQ(state.AssemblyMarkCorrectionAnswer, 0);
}

// Which marks count as major depends on the job, and the assembly-mark question has to follow that
// setting. Under the normal scheme a lower-case mark such as a8 is not major; here a5 is, so the
// question comes up and Yes puts a5 in place of 1A.
TEST(ImportLineParser, AssemblyMarksFollowTheJobsPieceMarkScheme) {
  ScriptedUserMessages messages;
  TImportLineState state;
  TImportLineJob job = JobOf(kFeet);
  job.NormalPieceMarkScheme = false;  // a mark starting with a letter is major
  // "1A" is a detail mark under the alternate scheme, "a5" a major one.
  messages.Answer(MessageButton::Yes);
  EXPECT_EQ(ParseMark(state, job, {{3, "a5"}, {4, "1A"}}), "a5");
  EXPECT_EQ(messages.Shown().size(), 1u);
}

// Covers a line that repeats the mark of the main member heading before it. The callback chooses
// how to treat it, the parser applies that to the mark and remembers it in the state, and the
// entry checks decide whether the heading is to be deleted.
TEST(ImportLineParser, ARepeatedMainMemberMarkIsDecidedOncePerImport) {
  struct Case {
    TSDS2MajorMarkCorrectionMode mode;
    const char* mark;
    bool deletesHeading;
  };
  const Case cases[] = {
      {TSDS2MajorMarkCorrectionMode::DeleteMajorMarkIfQuantitiesMatch, "B12", true},
      {TSDS2MajorMarkCorrectionMode::ConvertMarkOfActualMarkToLowerCase, "b12", false},
      {TSDS2MajorMarkCorrectionMode::DoNothing, "B12", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    TImportLineState state = Delimited20({{0, "B12"}, {1, "2"}, {3, "14X22"}, {4, "10'-0"}});
    state.StartImport();
    // Counts the calls of the callback through a reference. Three lines are parsed below, yet the
    // count must end at one.
    int asked = 0;
    TImportLineJob job = JobOf(kFeet);
    job.RedundantMajorPieceMarkToWatchFor = "B12";
    job.ChooseRepeatedMainMemberMarkMode = [&] {
      ++asked;
      return c.mode;
    };
    TMaterialEntryTexts t = PreparedBoxes(kTypeW);
    PopulateEntryTextsFromImportLine(kTypeW, state, job, t);
    // Only the lower-case mode changes the mark during parsing, from B12 to b12. The delete mode
    // leaves the mark alone and takes effect in the checks.
    EXPECT_EQ(t.PieceMark, c.mark);
    EXPECT_EQ(state.SDS2CorrectionMode, c.mode);

    TMaterialEntryContext context = ContextOf(kFeet);
    context.RedundantMajorPieceMarkToWatchFor = "B12";
    // The heading's quantity of 2 equals that of the line. The delete mode depends on this match,
    // so another number here would change what is expected of the first case.
    context.RedundantMajorMarkQuantityToWatchFor = 2;
    // The checks do not see the line state, so the chosen mode has to be copied into their
    // context.
    context.SDS2CorrectionMode = state.SDS2CorrectionMode;
    const TMaterialEntryResult r = ValidateMaterialEntry(t, context);
    EXPECT_EQ(r.ErrorCode, 0);
    EXPECT_EQ(r.MarkPreviousItemForDeletion, c.deletesHeading);

    // Later repeats in the same import take the same mode without asking;
    // a mark that only differs in case is no repeat.
    TMaterialEntryTexts again = PreparedBoxes(kTypeW);
    PopulateEntryTextsFromImportLine(kTypeW, state, job, again);
    EXPECT_EQ(again.PieceMark, c.mark);
    // The watched mark is now b12 while the line still says B12. The comparison respects case, so
    // even the lower-case mode leaves the mark as it is.
    job.RedundantMajorPieceMarkToWatchFor = "b12";
    // Puts the original mark back into the first field, so this parse does not depend on whether
    // the earlier ones changed the line's fields.
    state.DelimitedFields[0] = "B12";
    PopulateEntryTextsFromImportLine(kTypeW, state, job, again);
    EXPECT_EQ(again.PieceMark, "B12");
    EXPECT_EQ(asked, 1);
  }
}

// ---------------------------------------------------------------------------
// Robustness: any bytes, any length.

// Every list holds either one of its own entries or its placeholder.
void ExpectListsWellFormed(TMaterialEntryTexts& t) {
  // The ASSERT checks leave only this function when they fail. The caller has to ask
  // HasFatalFailure to find out and stop.
  for (F list : {F::cbMeshType, F::cbPipeStrength, F::cbRebarSize, F::cbBoltDiameter, F::cbPriceUnit}) {
    const TEntryChoice& c = *EntryListChoice(t, list);
    const auto& entries = EntryListEntries(list);
    // The count must still match the list, because the tests below for a selection and a
    // placeholder are measured against it.
    ASSERT_EQ(c.BuiltInCount, static_cast<int>(entries.size()));
    if (!c.HasSelection()) continue;
    if (c.IsPlaceholder()) {
      // A placeholder sits one past the last real entry, at the index equal to the number of
      // entries.
      ASSERT_EQ(c.Index, c.BuiltInCount);
      // The ending "; invalid" has 9 characters. A shorter text would make the unsigned
      // subtraction on the next line wrap round, so the length is checked first.
      ASSERT_GE(c.Text.size(), 9u);
      ASSERT_EQ(c.Text.substr(c.Text.size() - 9), "; invalid");
    } else {
      ASSERT_EQ(c.Text, entries[static_cast<std::size_t>(c.Index)]);
    }
  }
}

TEST(ImportLineParser, RandomAndCutOffLinesNeverBreakTheParser) {
  // A fixed seed gives the same numbers in every run, so a failing round can be repeated. The
  // generator is used directly with a remainder, because the standard fixes its output but not
  // that of the distribution classes.
  std::mt19937 random(20261213);
  // Favours characters that matter in sizes, lengths and units, so that random texts often get
  // past the first parsing step. The zero byte is appended separately because a string built from
  // a literal would stop at it.
  const std::string alphabet =
      std::string("0123456789XxSCHTDmM#/-'\" .,=$GAPLN\t\r\n") + '\0' + "\x80\xA0\xE9\xFF";
  auto randomText = [&](std::size_t maxLength) {
    // The added one makes the full length possible, and 0 gives an empty text.
    std::string text(random() % (maxLength + 1), ' ');
    for (char& c : text) {
      // About one character in four may be any byte at all; the others come from the alphabet.
      c = random() % 4 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
    }
    return text;
  };
  // A well-formed line of the kind the fixed-column test uses, taken here only as text to be cut
  // off at random places.
  const std::string realFixed = Fixed({{1, "B12"},
                                       {10, "2"},
                                       {15, "W"},
                                       {18, "14"},
                                       {24, "22"},
                                       {36, "1920"},
                                       {41, "A"},
                                       {42, "992"},
                                       {46, "TOP"},
                                       {77, "H1"},
                                       {83, "8"},
                                       {86, "125.50"},
                                       {93, "1.5"},
                                       {98, "2"},
                                       {103, "s1"}})
                                    .CurrentImportLine;
  ScriptedUserMessages messages;
  // Random marks can raise the assembly-mark question at any time, so each message gets its
  // default answer instead of a scripted one.
  messages.AnswerAllWithDefault();
  for (int round = 0; round < 4000; ++round) {
    // The type changes with every round, and the format below moves on only after all types have
    // had their turn. Types and formats are thus combined with each other instead of changing in
    // step.
    const int type = 1 + round % kMaterialTypeCount;
    TImportLineState state;
    state.ImportFileFormat = 1 + (round / kMaterialTypeCount) % 3;
    // Gives 0 to 21 fields, so lines may be shorter or longer than the 15 KISS fields and 20
    // delimited fields used in the other tests.
    const std::size_t fieldCount = random() % 22;
    for (std::size_t i = 0; i < fieldCount; ++i) {
      // Both field lists are filled in each round, whichever format is being tried, so the parser
      // alone decides which one it reads.
      state.KISSFields.push_back(randomText(24));
      state.DelimitedFields.push_back(randomText(24));
    }
    // Even rounds use a random line of up to 130 characters. Odd rounds use the beginning of the
    // real line, from nothing up to all of it, so a cut can fall inside any column.
    state.CurrentImportLine =
        round % 2 == 0 ? randomText(130) : realFixed.substr(0, random() % (realFixed.size() + 1));
    state.KISSCamberText = randomText(10);
    state.AttemptToPlaceBarWidthBeforeThickness = round % 3 == 0;
    const char systems[] = {kFeet, kInches, kMetric};
    // The unit system and the bar option both follow the remainder by 3, so the option is on
    // exactly in the feet rounds.
    const char system = systems[round % 3];
    TImportLineJob job = JobOf(system);
    // Every fifth round watches for a repeated main member mark. The text has at most 4
    // characters, which gives it some chance of matching a random mark.
    job.RedundantMajorPieceMarkToWatchFor = round % 5 == 0 ? randomText(4) : std::string();
    // Set in every round, so a mark that happens to match finds a callback to call.
    job.ChooseRepeatedMainMemberMarkMode = [] { return TSDS2MajorMarkCorrectionMode::DoNothing; };
    TMaterialEntryTexts t = PreparedBoxes(type);
    PopulateEntryTextsFromImportLine(type, state, job, t);
    ExpectListsWellFormed(t);
    // The result is ignored, since random texts may be valid or not. The checks only have to
    // return for whatever the parser produced.
    ValidateMaterialEntry(t, ContextOf(system));
    // Stops at the first broken round and reports its number. With the fixed seed that is enough
    // to find the input again, and the remaining rounds do not bury it under repeated failures.
    if (HasFatalFailure()) {
      ADD_FAILURE() << "round " << round;
      return;
    }
  }
}

}  // namespace
}  // namespace kv
