/*
 * Checks how material lines become delimited text, first in memory and then from a job saved on
 * disk. Line builds an item, Export runs the builder and cuts the text at its line ends, and
 * Fields splits a line so that tests can compare single columns. MasterShipper selects the mode
 * that folds detail lines into the major mark above them. Another group feeds exported lines to
 * the import reader, so both sides must agree on delimiters and qualifiers. The file tests need
 * the folders, material files and price units to be written before the export reads them.
 */
#include "exchange/delimited_export.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "dimensions/sample_material_line.h"
#include "exchange/delimited_export_lines.h"
#include "exchange/delimited_format.h"
#include "exchange/import_line_fields.h"
#include "files/file_folder_ops.h"
#include "files/retrying_file_ops.h"
#include "processing/price_unit_routines.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

using M = TExportDelimitingMethod;
using test::SampleMaterialLine;

// Kept by hand: a new method is not covered by the loops below until it is added here. Where
// comments number the methods they count from zero, so method 3 is the fourth in this list.
constexpr M kAllMethods[] = {
    M::TabDelimitedNoEncapsulator,
    M::TildeDelimitedNoEncapsulator,
    M::CommaDelimitedQuoteEncapsulatorWithQuoteDoubling,
    M::CommaDelimitedQuoteEncapsulatorWithoutQuoteDoubling,
    M::CommaDelimitedQuoteEncapsulatorWithoutQuoteDoublingStripDelimiterAndEncapsulator,
    M::CommaDelimitedNoEncapsulatorStripDelimiter,
    M::SemicolonDelimitedNoEncapsulatorStripDelimiter,
};

// Prices every type by the piece, which makes a line price simply quantity times unit price unless
// a test changes a unit.
TExportJobSettings EachSettings() {
  TExportJobSettings settings;
  settings.PriceUnits = test::EachPriceUnits();
  return settings;
}

// The default codes 1400 and 220 are a W14x22. Whatever is not set here, such as length, price and
// remarks, comes from the sample line, and the expected figures in the tests depend on it.
TMaterialItem Line(int type, const std::string& mark, int quantity, int desc1 = 1400, int desc2 = 220,
                   int desc3 = 0) {
  TMaterialItem item = SampleMaterialLine(type, desc1, desc2, desc3);
  item.PieceMark = mark;
  item.Quantity = quantity;
  return item;
}

std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
    // Leaving here matters: end is the largest size value, so end + 2 would wrap around to 1 and
    // the loop would never finish.
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// For exports that must succeed. Tests of a refusal or a cancellation call the builder directly to
// see the outcome.
std::vector<std::string> Export(const std::vector<TMaterialItem>& lines, TExportOptions options,
                                const TExportJobSettings& settings = EachSettings()) {
  const TExportText text = BuildDelimitedExportText(lines, settings, options);
  EXPECT_EQ(text.Outcome, TExportOutcome::Written);
  return TextLines(text.Text);
}

// The null qualifier means that quotes are ordinary characters, so fields written with quotes come
// back with them.
std::vector<std::string> Fields(const std::string& line, char delimiter = '\t') {
  std::vector<std::string> fields;
  SplitDelimitedImportLine(line, fields, delimiter, '\0');
  return fields;
}

// Exactly one of the two master shipper modes is switched on, so sorted replaces regular rather
// than adding to it.
TExportOptions MasterShipper(bool sorted = false, bool repeated = false,
                             M method = M::TabDelimitedNoEncapsulator) {
  TExportOptions options;
  options.DelimitingMethod = method;
  options.RegularMasterShipper = !sorted;
  options.AlphaSortedMasterShipper = sorted;
  options.QuantityRepeatedly = repeated;
  return options;
}

// The line weight is taken from the unrounded piece weight: 275.9167 x 12 is 3311.00, while the
// printed 275.92 x 12 would be 3311.04.
TEST(DelimitedExport, PlainExportOfOneLineWritesTheHeaderAndTheLine) {
  const std::vector<std::string> lines = Export({SampleMaterialLine(kTypeW, 1400, 220)}, {});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], ExportHeaderLine(M::TabDelimitedNoEncapsulator));
  // W14x22: 22 lb/ft over 12'-6 1/2 is 275.92 lb a piece, 3311.00 for the
  // twelve; twelve at 12.05 each cost 144.60.
  EXPECT_EQ(lines[1],
            "B1001\t12\tW\t14 x 22\t12'- 6 1/2\tMM123\tA36\t1/2\tREMARK TEXT\t12.05\tEach\t1.50\t0.25\t2.00\t"
            "10.75\tS1\t12.05\t144.60\t275.92\t3311.00");
}

// Three price units in one job show that the unit is chosen by the item's type and that the
// quantity is measured to match it: length, area or weight.
TEST(DelimitedExport, PricesFollowTheTypesPriceUnit) {
  TExportJobSettings settings = EachSettings();
  settings.PriceUnits[kTypeW] = puFt;
  settings.PriceUnits[kTypePlate] = puSqFt;
  settings.PriceUnits[kTypeAngle] = puCWT;
  TMaterialItem beam = Line(kTypeW, "B1", 12);
  TMaterialItem plate = Line(kTypePlate, "P1", 2, 8, 288);  // 1/2 x 18
  TMaterialItem angle = Line(kTypeAngle, "A1", 1, 64, 64, 8);
  // Lengths are in sixteenths of an inch, 192 to the foot. The angle keeps the sample's length,
  // which is why its weight is read from the export below.
  beam.ItemLength = plate.ItemLength = 2304;  // 12 feet
  const std::vector<std::string> lines = Export({beam, plate, angle}, {}, settings);
  ASSERT_EQ(lines.size(), 4u);
  // 12 pieces x 12 ft at 12.05 a foot
  EXPECT_EQ(Fields(lines[1])[kFieldLinePrice], "1735.20");
  EXPECT_EQ(Fields(lines[1])[kFieldPriceOfOneItem], "144.60");
  EXPECT_EQ(Fields(lines[1])[kFieldPriceUnit], "Foot");
  // 2 pieces x 1.5 ft x 12 ft at 12.05 a square foot
  EXPECT_EQ(Fields(lines[2])[kFieldLinePrice], "433.80");
  EXPECT_EQ(Fields(lines[2])[kFieldPriceUnit], "Sq Ft");
  // A 4 x 4 x 1/2 angle: weight / 100 x 12.05
  const std::vector<std::string> angleFields = Fields(lines[3]);
  // Ties the price to the printed weight. That weight is rounded to hundredths, which moves the
  // price by no more than 0.005 / 100 x 12.05, about 0.0006.
  const double weight = std::stod(angleFields[kFieldLineWeight]);
  EXPECT_GT(weight, 100.0);
  EXPECT_EQ(angleFields[kFieldLinePrice], ExportNumberText(weight / 100 * 12.05, 2));
}

// A detail line needs a major mark before it to be folded into. In these jobs marks beginning with
// a digit are major and lower-case ones are details, so a1 in first place is refused with no text
// at all.
TEST(DelimitedExport, MasterShipperMustStartWithAMajorMark) {
  const TExportText text = BuildDelimitedExportText(
      {Line(kTypePlate, "a1", 1, 8, 288), Line(kTypeW, "1B1", 1)}, EachSettings(), MasterShipper());
  EXPECT_EQ(text.Outcome, TExportOutcome::FirstLineNotMajor);
  EXPECT_TRUE(text.Text.empty());
  // The plain export does not care.
  EXPECT_EQ(Export({Line(kTypePlate, "a1", 1, 8, 288)}, {}).size(), 2u);
}

// The master line keeps the major's mark, quantity and remarks but carries the money and weight of
// both lines. The same job is exported plainly first, and the expected sums are built from those
// columns.
TEST(DelimitedExport, MasterShipperFoldsDetailsIntoTheirMajorMark) {
  TMaterialItem major = Line(kTypeW, "1B1", 2);
  TMaterialItem detail = Line(kTypePlate, "p1", 4, 8, 288);
  TMaterialItem next = Line(kTypeW, "1B2", 1);
  const std::vector<std::string> plain = Export({major, detail, next}, {});
  const std::vector<std::string> master = Export({major, detail, next}, MasterShipper());
  ASSERT_EQ(plain.size(), 4u);
  ASSERT_EQ(master.size(), 3u);
  const auto majorFields = Fields(plain[1]);
  const auto detailFields = Fields(plain[2]);
  const auto folded = Fields(master[1]);
  EXPECT_EQ(folded[kFieldPieceMark], "1B1");
  EXPECT_EQ(folded[kFieldQuantity], "2");
  EXPECT_EQ(folded[kFieldRemarks], "REMARK TEXT");
  const double linePrice = std::stod(majorFields[kFieldLinePrice]) + std::stod(detailFields[kFieldLinePrice]);
  const double lineWeight =
      std::stod(majorFields[kFieldLineWeight]) + std::stod(detailFields[kFieldLineWeight]);
  EXPECT_EQ(folded[kFieldLinePrice], ExportNumberText(linePrice, 2));
  // The total is shared among the majors: the price of one is the combined line price divided by
  // the major quantity of 2.
  EXPECT_EQ(folded[kFieldPriceOfOneItem], ExportNumberText(linePrice / 2, 2));
  EXPECT_EQ(folded[kFieldLineWeight], ExportNumberText(lineWeight, 2));
  // Four plates on two beams are two per beam, so half of the plates' line weight is added to one
  // beam's weight.
  EXPECT_EQ(folded[kFieldWeightOfOneItem], ExportNumberText(std::stod(majorFields[kFieldWeightOfOneItem]) +
                                                                std::stod(detailFields[kFieldLineWeight]) / 2,
                                                            2));
  EXPECT_EQ(Fields(master[2])[kFieldPieceMark], "1B2");
}

// Three plates cannot be shared evenly by two beams. The line is still written, but its remark is
// replaced by the warning; with four plates the remark stays.
TEST(DelimitedExport, DetailQuantityThatIsNoMultipleOfTheMajorsIsMarked) {
  for (int detailQuantity : {3, 4}) {
    const std::vector<std::string> lines =
        Export({Line(kTypeW, "1B1", 2), Line(kTypePlate, "p1", detailQuantity, 8, 288)}, MasterShipper());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Fields(lines[1])[kFieldRemarks],
              detailQuantity == 3 ? "BAD DETAIL-ITEM QUANTITY!" : "REMARK TEXT");
  }
}

// The mark of quantity 3 becomes three identical lines and 1B2 stays one, so there are five lines
// with the header against three without repeating.
TEST(DelimitedExport, QuantityRepeatedWritesOneLinePerPiece) {
  const std::vector<TMaterialItem> job{Line(kTypeW, "1B1", 3), Line(kTypePlate, "p1", 3, 8, 288),
                                       Line(kTypeW, "1B2", 1)};
  const std::vector<std::string> single = Export(job, MasterShipper());
  const std::vector<std::string> repeated = Export(job, MasterShipper(false, true));
  ASSERT_EQ(single.size(), 3u);
  ASSERT_EQ(repeated.size(), 5u);
  EXPECT_EQ(repeated[1], repeated[2]);
  EXPECT_EQ(repeated[2], repeated[3]);
  const auto whole = Fields(single[1]);
  const auto piece = Fields(repeated[1]);
  EXPECT_EQ(piece[kFieldQuantity], "1");
  // One piece carries a third of the folded line price, details included. With a quantity of 1 the
  // single and line columns must agree.
  EXPECT_EQ(piece[kFieldLinePrice], ExportNumberText(std::stod(whole[kFieldLinePrice]) / 3, 2));
  EXPECT_EQ(piece[kFieldPriceOfOneItem], piece[kFieldLinePrice]);
  EXPECT_EQ(piece[kFieldWeightOfOneItem], whole[kFieldWeightOfOneItem]);
  // Comes from the whole line's single weight and not from its total, which covers three pieces.
  EXPECT_EQ(piece[kFieldLineWeight], whole[kFieldWeightOfOneItem]);
  EXPECT_EQ(Fields(repeated[4])[kFieldQuantity], "1");  // quantity 1 stays one line
  // The plain export never repeats.
  TExportOptions plain;
  // The option takes effect with a master shipper; on its own it leaves the header and the three
  // lines.
  plain.QuantityRepeatedly = true;
  EXPECT_EQ(Export(job, plain).size(), 4u);
}

// Leading numbers are compared as numbers. Plain text order would put 10A before 1B, because 0
// sorts before B. The plate p1 is folded into 10A before sorting, which leaves five marks.
TEST(DelimitedExport, SortedMasterShipperOrdersMarksNaturally) {
  for (M method : kAllMethods) {
    const std::vector<TMaterialItem> job{Line(kTypeW, "10A", 1), Line(kTypePlate, "p1", 1, 8, 288),
                                         Line(kTypeW, "2A", 1),  Line(kTypeW, "2B1", 1),
                                         Line(kTypeW, "1B", 1),  Line(kTypeW, "2A", 2)};
    const std::vector<std::string> lines = Export(job, MasterShipper(true, false, method));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], ExportHeaderLine(method));
    const char delimiter = GetExportDelimiterAndQualifier(method).Delimiter;
    std::vector<std::string> marks;
    std::vector<std::string> quantities;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      // Read without a qualifier, so the mark and quantity columns are expected bare even under
      // the quoting methods.
      marks.push_back(Fields(lines[i], delimiter)[kFieldPieceMark]);
      quantities.push_back(Fields(lines[i], delimiter)[kFieldQuantity]);
    }
    EXPECT_EQ(marks, (std::vector<std::string>{"1B", "2A", "2A", "2B1", "10A"})) << static_cast<int>(method);
    EXPECT_EQ(quantities[1], "1");  // equal marks keep their order
    EXPECT_EQ(quantities[2], "2");
  }
}

// Doubling turns a quote inside the text into two, while stripping puts one space in place of one
// character. That is why the stripped remark has two spaces before C: one was there and one
// replaces the quote.
TEST(DelimitedExport, MethodsTreatDelimitersAndQuotesInTheText) {
  TMaterialItem item = SampleMaterialLine(kTypePipe, 40, 40);  // 2 1/2" Dia. Sch. 40
  // Holds a comma, quotes, a semicolon and a tilde, so that each method meets characters it must
  // change and others it must leave alone.
  item.Remarks = "A,B \"C\";D~E";
  struct Case {
    M method;
    const char* description;
    const char* remarks;
  };
  const Case cases[] = {
      {M::TabDelimitedNoEncapsulator, "2 1/2\" Dia. Sch. 40", "A,B \"C\";D~E"},
      {M::CommaDelimitedQuoteEncapsulatorWithQuoteDoubling, "\"2 1/2\"\" Dia. Sch. 40\"",
       "\"A,B \"\"C\"\";D~E\""},
      {M::CommaDelimitedQuoteEncapsulatorWithoutQuoteDoubling, "\"2 1/2\" Dia. Sch. 40\"",
       "\"A,B \"C\";D~E\""},
      {M::CommaDelimitedQuoteEncapsulatorWithoutQuoteDoublingStripDelimiterAndEncapsulator,
       "\"2 1/2 Dia. Sch. 40\"", "\"A B  C ;D~E\""},
      {M::CommaDelimitedNoEncapsulatorStripDelimiter, "2 1/2\" Dia. Sch. 40", "A B \"C\";D~E"},
      {M::SemicolonDelimitedNoEncapsulatorStripDelimiter, "2 1/2\" Dia. Sch. 40", "A,B \"C\" D~E"},
  };
  for (const Case& c : cases) {
    TPendingExportLine pending =
        StartPendingExportLine(item, TLineLayout{.PriceUnits = test::EachPriceUnits()});
    const std::string line = JoinExportFields(ExportItemFields(pending, c.method), c.method);
    const char delimiter = GetExportDelimiterAndQualifier(c.method).Delimiter;
    EXPECT_NE(line.find(c.description), std::string::npos) << line;
    // Searching with the delimiter on both sides proves that the remark is a whole field, without
    // cutting the line by rules that are themselves being tested.
    EXPECT_NE(line.find(std::string(1, delimiter) + c.remarks + delimiter), std::string::npos) << line;
  }
  // Method 5: a remark A,B becomes A B.
  item.Remarks = "A,B";
  const TPendingExportLine pending =
      StartPendingExportLine(item, TLineLayout{.PriceUnits = test::EachPriceUnits()});
  EXPECT_EQ(ExportItemFields(pending, M::CommaDelimitedNoEncapsulatorStripDelimiter)[kFieldRemarks], "A B");
}

// A job with a line of every material type, each with texts that hold the
// characters the methods treat.
std::vector<TMaterialItem> EveryTypeJob() {
  // The order matters: the changes below use positions 0, 22 and 23, and the test of special types
  // reads line n + 1 for item n. Add new items at the end or adjust those numbers.
  std::vector<TMaterialItem> job{
      Line(kTypeW, "B1", 3, 1400, 220),
      Line(kTypeS, "B2", 1, 1200, 3170),
      Line(kTypeM, "B3", 1, 1000, 900),
      Line(kTypeHP, "B4", 1, 1400, 7300),
      Line(kTypeWT, "B5", 1, 700, 110),
      Line(kTypeST, "B6", 1, 300, 862),
      Line(kTypeMT, "B7", 1, 600, 590),
      Line(kTypeC, "B8", 1, 1200, 2070),
      Line(kTypeMC, "B9", 1, 1200, 1060),
      Line(kTypePlate, "p1", 2, 8, 288),
      Line(kTypeCheckeredPlate, "p2", 1, 3, 584),
      Line(kTypeBarGrating, "g1", 1, 1603, 576, 5),
      Line(kTypeBar, "b1", 4, 40, 6),
      Line(kTypeAngle, "a1", 2, 64, 48, 6),
      Line(kTypeTube, "t1", 1, 96, 64, 4),
      Line(kTypeRectHSS, "h1", 1, 96, 64, 4),
      Line(kTypeRoundTube, "t2", 1, 1, 0),
      Line(kTypeRoundHSS, "h2", 1, 2360, 20),
      Line(kTypePipe, "pp1", 1, 40, 40),
      Line(kTypeRod, "r1", 6, 12, 0),
      Line(kTypeRebar, "rb1", 10, 10, 0),
      Line(kTypeBolt, "sb1", 40, 12, 0),
      Line(kTypeMiscItem, "m1", 2, 100, 100),
      Line(kTypeMainMember, "T1", 1, 100, 100),
  };
  job[0].Remarks = "SHOP, \"PRIME\"; TOUCH UP";
  // This prefix is exported as AR. With 9999 and the twelve letters of the suffix it makes a grade
  // of 18 characters, which must not be cut.
  job[0].GradePrefix = '^';
  job[0].Grade = 9999;
  job[0].GradeSuffix = "ABCDEFGHIJKL";  // 18 characters of grade
  std::string misc = "ANCHOR, \"J\" TYPE";
  // A miscellaneous item has no weight from a table. Its 12.50 lb travel inside the remarks, and
  // the export has to separate them from the description again.
  PackMiscItemWeightIntoRemarks(misc, 12, 50);
  job[22].Remarks = misc;
  // For this type Camber holds the item's own price unit, which wins over the job's setting: the
  // line is priced by the pound although the settings say Each.
  job[22].Camber = puLb;
  TMaterialItem& main = job[23];
  main.Remarks = "ROOF TRUSS, TYPE \"A\"";
  // A main member without length, mill mark or grade checks that empty fields are written and keep
  // their columns.
  main.ItemLength = 0;
  main.MillMark.clear();
  main.GradePrefix = ' ';
  main.Grade = 0;
  main.GradeSuffix.clear();
  // Camber is a price unit here too, and not a camber.
  main.Camber = puEach;
  return job;
}

// The export is compared twice: the split text against the fields built directly from the item,
// and the import's reading of them against the item's type and mark.
TEST(DelimitedExport, EveryTypeReadsBackThroughTheDelimitedReader) {
  const std::vector<TMaterialItem> job = EveryTypeJob();
  TLineLayout layout;
  layout.PriceUnits = test::EachPriceUnits();
  // Method 3 writes quotes inside qualified fields as they are, which no
  // reader can tell from the qualifier: it is for text without quotes.
  for (M method : kAllMethods) {
    if (method == M::CommaDelimitedQuoteEncapsulatorWithoutQuoteDoubling) continue;
    const TExportDelimiting d = GetExportDelimiterAndQualifier(method);
    const std::vector<std::string> lines = Export(job, {.DelimitingMethod = method});
    ASSERT_EQ(lines.size(), job.size() + 1);
    for (std::size_t i = 0; i < job.size(); ++i) {
      // Row numbers start at 1, as the header takes the first text line. The layout must match the
      // export's for the fields to agree.
      layout.RowNumber = static_cast<int>(i) + 1;
      const TExportFields written = ExportItemFields(StartPendingExportLine(job[i], layout), method);
      std::vector<std::string> read;
      SplitDelimitedImportLine(lines[i + 1], read, d.Delimiter, d.Qualifier);
      // Fatal, because the loop below indexes both lists by the same number.
      ASSERT_EQ(read.size(), written.size()) << lines[i + 1];
      for (std::size_t f = 0; f < written.size(); ++f)
        EXPECT_EQ(read[f], written[f])
            << "type " << job[i].MaterialType << " field " << f << " method " << static_cast<int>(method);
      // Rectangular and round HSS are both written as HSS, so the reader has to recover the exact
      // type from more than the type column.
      const TImportLineFields fields = ReadDelimitedImportFields(read);
      EXPECT_EQ(fields.MaterialType, job[i].MaterialType) << read[kFieldMaterialType];
      EXPECT_EQ(fields.PieceMark, job[i].PieceMark);
    }
  }
}

TEST(DelimitedExport, ExportedFieldsOfTheSpecialTypes) {
  const std::vector<TMaterialItem> job = EveryTypeJob();
  const std::vector<std::string> lines = Export(job, {});
  const auto w = Fields(lines[1]);
  EXPECT_EQ(w[kFieldGrade], "AR9999ABCDEFGHIJKL");  // the whole 18 characters
  EXPECT_EQ(w[kFieldCamber], "1/2");
  EXPECT_EQ(Fields(lines[21])[kFieldMaterialType], "RB");
  EXPECT_EQ(Fields(lines[16])[kFieldMaterialType], "HSS");
  EXPECT_EQ(Fields(lines[18])[kFieldMaterialType], "HSS");
  const auto misc = Fields(lines[23]);
  EXPECT_EQ(misc[kFieldMaterialType], "MISC");
  EXPECT_EQ(misc[kFieldDescription], "ANCHOR, \"J\" TYPE");
  EXPECT_EQ(misc[kFieldPriceUnit], "Lb.");
  EXPECT_EQ(misc[kFieldWeightOfOneItem], "12.50");
  EXPECT_EQ(misc[kFieldLineWeight], "25.00");
  EXPECT_EQ(misc[kFieldLinePrice], "301.25");  // 25 lb at 12.05
  // Closes the circle for the packed weight: the reader returns it as the same text the export
  // printed.
  EXPECT_EQ(ReadDelimitedImportFields(misc).MiscItemWeight, "12.50");
  const auto main = Fields(lines[24]);
  EXPECT_EQ(main[kFieldMaterialType], "MAIN");
  EXPECT_EQ(main[kFieldDescription], "ROOF TRUSS, TYPE \"A\"");
  EXPECT_EQ(main[kFieldLength], "");
  EXPECT_EQ(main[kFieldWeightOfOneItem], "0.00");
}

// The first progress report sets the flag, so the run is cancelled after it has started. The
// builder must read the flag after a report and drop the text made so far.
TEST(DelimitedExport, CancelledExportWritesNothing) {
  std::atomic<bool> cancel{false};
  std::vector<TMaterialItem> job(2000, Line(kTypeW, "B1", 1));
  int calls = 0;
  const TExportText text = BuildDelimitedExportText(
      job, EachSettings(), {},
      [&](int, int) {
        if (++calls == 1) cancel = true;
      },
      &cancel);
  EXPECT_EQ(text.Outcome, TExportOutcome::Cancelled);
  EXPECT_TRUE(text.Text.empty());
}

// Saves a small job before each test, so that the export runs through the real file readers.
class ExportFromJobFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Folders come first because the saves below write into them.
    ForceDirectoriesWithRetries(root_.Path() + "/Data");
    ForceDirectoriesWithRetries(GetFolderDirectory(root_.Path(), 3));
    // Saves a copy, so that lines_ remains the expected content whatever saving does to its list.
    TMaterialList lines = lines_;
    TTypesPresent before{};
    TTypesPresent all{};
    // Marks all types as present after the save, with none present before it.
    all.fill(true);
    SaveJobMaterialFiles(root_.Path(), 3, 5, 'I', lines, static_cast<int>(lines.size()), before, all);
    TPriceUnitArray units = test::EachPriceUnits();
    // Differs from the in-memory settings, where every type is priced by Each. Finding pounds for
    // plates later proves that the file was read.
    units[kTypePlate] = puLb;
    WritePriceUnitsFile(root_.Path(), units);
  }

  test::TempFolder root_;
  test::ScriptedUserMessages messages_;
  TMaterialList lines_{Line(kTypeW, "1B1", 2), Line(kTypePlate, "p1", 4, 8, 288), Line(kTypeW, "1B2", 1)};
};

// The exported file must equal the text built in memory from the same lines and settings, so
// saving and loading may lose nothing that the export shows.
TEST_F(ExportFromJobFiles, ReadsTheJobsFilesAndSettings) {
  const TExportJobSettings settings = ReadExportJobSettings(root_.Path(), 3, 5, true);
  EXPECT_TRUE(settings.InchesOnly);
  EXPECT_FALSE(settings.Metric);
  EXPECT_EQ(settings.PriceUnits[kTypePlate], puLb);
  const std::string target = root_ / "out.txt";
  EXPECT_EQ(ExportJobToDelimitedFile(root_.Path(), 3, 5, settings, target, {}), TExportOutcome::Written);
  const std::vector<std::string> written = TextLines(test::ReadFileBytes(target));
  ASSERT_EQ(written.size(), 4u);
  // The sample's 12'-6 1/2 written in inches: 12 x 12 + 6 1/2.
  EXPECT_EQ(Fields(written[1])[kFieldLength], "150 1/2\"");  // an inches job
  EXPECT_EQ(Fields(written[2])[kFieldPriceUnit], "Lb.");
  EXPECT_EQ(written, TextLines(BuildDelimitedExportText(lines_, settings, {}).Text));
}

// A refusal, a cancellation over an existing file and a cancellation with no file must leave the
// disk unchanged. This requires the target to be opened after the text is complete.
TEST_F(ExportFromJobFiles, RefusedOrCancelledExportLeavesTheTargetAsItWas) {
  const std::string target = root_ / "out.txt";
  test::WriteFileBytes(target, "old content");
  const TExportJobSettings settings = ReadExportJobSettings(root_.Path(), 3, 5, true);
  // Changing the member alone would have no effect, as the export reads the job's files; hence the
  // second save.
  lines_[0].PieceMark = "a";  // not a major mark
  TMaterialList lines = lines_;
  TTypesPresent before{};
  TTypesPresent all{};
  all.fill(true);
  SaveJobMaterialFiles(root_.Path(), 3, 5, 'I', lines, static_cast<int>(lines.size()), before, all);
  EXPECT_EQ(ExportJobToDelimitedFile(root_.Path(), 3, 5, settings, target, MasterShipper()),
            TExportOutcome::FirstLineNotMajor);
  EXPECT_EQ(test::ReadFileBytes(target), "old content");
  // Already set before the call, unlike in the in-memory test, so the export is cancelled from the
  // start.
  std::atomic<bool> cancel{true};
  EXPECT_EQ(ExportJobToDelimitedFile(root_.Path(), 3, 5, settings, target, {}, {}, &cancel),
            TExportOutcome::Cancelled);
  EXPECT_EQ(test::ReadFileBytes(target), "old content");
  // Makes sure the final check means something: the file has to be absent beforehand.
  EXPECT_FALSE(FileExists(root_ / "never.txt").Present());
  EXPECT_EQ(ExportJobToDelimitedFile(root_.Path(), 3, 5, settings, root_ / "never.txt", {}, {}, &cancel),
            TExportOutcome::Cancelled);
  EXPECT_FALSE(FileExists(root_ / "never.txt").Present());
}

}  // namespace
}  // namespace kv
