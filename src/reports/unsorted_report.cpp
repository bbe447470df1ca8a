/*
 * Prints a job's lines in entry order, as a plain or estimating list or as one of the shipping
 * reports. One pass over the lines adds up totals per material type and, for the shipping kinds,
 * per major mark. When a mark closes, its totals are printed at once or, for the deferred kinds,
 * just filed in the job's shipping workspace. The end of the pass closes the last mark, then
 * prints the summary or hands the workspace to the shipping pages. The pass ends early on the
 * print file's cancel flag or the run's own stopped flag.
 */
#include "reports/unsorted_report.h"

#include <algorithm>

#include "dimensions/material_line_rendering.h"
#include "dimensions/weight_dispatch.h"
#include "files/file_folder_ops.h"
#include "processing/extended_estimating_values.h"
#include "processing/price_unit_routines.h"
#include "reports/blank_text.h"
#include "reports/estimating_summary.h"
#include "reports/print_codes.h"
#include "reports/print_colors.h"
#include "reports/print_writers.h"
#include "reports/shipping_pages.h"
#include "shared/number_text.h"
#include "shared/user_messages.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "store/material_types.h"
#include "store/piece_mark_scheme.h"
#include "store/shipping_marks.h"

namespace kv {

// The flags combine: a ticket is also a shipping report and a major-marks-only one. A selector
// without a case, the plain unsorted list among them, keeps the defaults of the struct.
TUnsortedReportKind UnsortedReportKindOf(int reportSelector) {
  TUnsortedReportKind k;
  switch (reportSelector) {
    case usUnsortedEstimatingList:
      k.Estimating = true;
      break;
    case usShippingEstimating:
      k.Estimating = k.Shipping = true;
      break;
    case usMasterShipperEstimating:
      k.Estimating = k.Shipping = k.MajorMarksOnly = true;
      break;
    case usShippingList:
      k.Shipping = true;
      break;
    case usMasterShipper:
      k.Shipping = k.MajorMarksOnly = true;
      break;
    case usShippingTicket:
      k.Shipping = k.MajorMarksOnly = k.Ticket = true;
      break;
    case usShippingStatus:
      k.Shipping = k.Status = true;
      break;
    case usShortageReport:
      k.Shipping = k.Shortage = true;
      break;
    default:
      break;
  }
  return k;
}

namespace {

// LineStep copies rendered columns 1 to 137 and then 177 to 180, the four sequence characters; the
// 39 columns between them do not reach the printout.
constexpr int kRenderedColumnsBeforeSequence = 137;
constexpr int kSequenceFirstColumn = 177;
constexpr int kSequenceLastColumn = 180;
const char* const kBadDetailQuantity = "BAD DETAIL-ITEM QUANTITY!";

// Totals of the major mark being read.
struct MarkTotals {
  // Sum of line weights already rounded to the printout's decimals, so it agrees with the weight
  // column. It grows for shipping kinds only.
  double Weight = 0;
  double Area = 0;
  double MaterialCost = 0;
  double ShopHours = 0;
  double FieldHours = 0;
  double EquipmentHours = 0;
  double CraneHours = 0;
};

// The current major mark of a shipping report.
struct CurrentMark {
  std::string Chars = Blanks(kPieceMarkWidth);  // the 19 characters
  int Length = 0;                               // characters of the mark as entered
  // The multiple that detail quantities are checked against, and the divisor of the one-piece
  // figures. It can be 0.
  int MainMemberQuantity = 0;
  int MaterialType = 0;
  // Price of the mark's major line, in whole units and hundredths, with its unit below. Detail
  // lines without a price can borrow it.
  int WholePrice = 0;
  int DecimalPrice = 0;
  std::uint8_t PriceUnit = 0;
  // Stays set until the next mark opens. The one-piece figures then give way to a warning text.
  bool BadDetailQuantity = false;
  // Under a shipping kind the major line itself counts as 1, so a higher number means a detail
  // line.
  int LinesInMark = 0;
  MarkTotals Totals;

  // All blanks is the state before the first major line; the mark of a major line is not empty.
  bool Exists() const { return Chars != Blanks(kPieceMarkWidth); }
  std::string Mark() const { return Chars.substr(0, static_cast<std::size_t>(Length)); }
};

// Cuts or pads a mark to the full field, so that marks of different entered lengths compare as
// equal fields: a mark of 2 characters gets 17 blanks.
std::string NineteenChars(const std::string& mark) {
  std::string chars = mark.substr(0, std::min<std::size_t>(mark.size(), kPieceMarkWidth));
  chars.resize(kPieceMarkWidth, ' ');
  return chars;
}

// State of one run, good for a single call of Run: the totals, counters and variant flags get
// their starting values from the initialisers and are not reset later. The job, request and output
// are held by reference and must outlive the object.
class UnsortedReportRun {
 public:
  UnsortedReportRun(OpenJob& openJob, const TUnsortedReportRequest& request, TUnsortedReportOutput& out)
      : job_(openJob),
        request_(request),
        out_(out),
        f_(out.File),
        info_(out.Info),
        shipping_(openJob.Shipping),
        kind_(UnsortedReportKindOf(request.ReportSelector)) {}

  int Run();

 private:
  void ChooseVariant();
  void ReadJobLines(const std::vector<TMaterialItem>& lines);
  void MajorMarkStep(const TMaterialItem& item, bool firstLineOfJob);
  void CloseCurrentMark();
  void LineStep(const TMaterialItem& item);
  double LineWeight(const TMaterialItem& item, double& pieceWeight) const;
  void LineCosts(const TMaterialItem& item, double lineWeight, double& unitPrice, std::uint8_t& unit,
                 double& cost);
  void PrintMarkWeightLines();
  void PrintMarkEstimatingTotals();
  void PrintMarkTotalRow(const char* caption, double total, const char* unit, bool money);
  void EndPass();

  // The page under the heading of the report chosen (ChooseVariant).
  TReportPage Page() { return TReportPage(f_, {pageRow_, info_, out_.HeadingTexts, headingCode_}); }
  void HeadingCheck(int style = kHeadingTitleAndColumns) { Page().BeginLine(style); }
  void LineEnd() { Page().EndLine(); }
  void StartRed() {
    if (info_.UseColor) WriteColorCode(f_, kRedColor);
  }
  // Tests the same option as StartRed, so a colour that was started is also ended.
  void StopRed() {
    if (info_.UseColor) WriteColorCode(f_, 0);
  }
  // True for tickets as well, because their kind sets both flags; tickets are deferred, though,
  // and print no lines during the pass.
  bool MasterShipperKind() const { return kind_.Shipping && kind_.MajorMarksOnly; }
  bool Cancelled() const { return f_.CancelPrinting(); }

  OpenJob& job_;
  const TUnsortedReportRequest& request_;
  TUnsortedReportOutput& out_;
  TPrintFile& f_;
  TPrintoutInfo& info_;
  ShippingWorkspace& shipping_;
  TUnsortedReportKind kind_;

  bool alphabeticTicket_ = false;
  bool alphabeticStatus_ = false;
  bool alphabeticShortage_ = false;
  bool alphabeticMasterShipper_ = false;
  // When set, reading prints nothing: the pass fills the shipping workspace, and EndPass prints
  // from it once the marks are complete.
  bool deferred_ = false;
  int headingCode_ = rtUnsortedList;

  char dimensionSystem_ = 'E';
  bool metric_ = false;
  bool inchesOnly_ = false;
  TPriceUnitArray priceUnits_{};
  extended_estimating_record values_{};
  int pageRow_ = 0;

  TEstimatingSummaryTotals totals_;
  CurrentMark mark_;
  // Counts lines of a valid type. The value 1 tells MajorMarkStep that it has the first line of
  // the job.
  int linesRead_ = 0;
  // A damaged run cannot read a 7,501st record: the stopped flag ends the
  // reading at once, whatever the print file says.
  bool stopped_ = false;
};

// Must run before the print file is opened and the lines are read, because both the heading and
// the choice between printing now and printing later depend on it. Four selectors have an
// alphabetical variant; for the others the sort option changes nothing here.
void UnsortedReportRun::ChooseVariant() {
  // This changes the options object the caller passed in, so the sort option is still on after the
  // run.
  if (request_.PrintingLabels) info_.AlphaSortPieceMarks = true;
  if (info_.AlphaSortPieceMarks) {
    if (request_.ReportSelector == usShippingTicket)
      alphabeticTicket_ = true;
    else if (request_.ReportSelector == usShippingStatus)
      alphabeticStatus_ = true;
    else if (request_.ReportSelector == usShortageReport)
      alphabeticShortage_ = true;
    else if (request_.ReportSelector == usMasterShipper)
      alphabeticMasterShipper_ = true;
  }
  // Tickets, status and shortage reports are deferred whether sorted or not. A master shipper
  // waits only when sorted, since its marks cannot be put in order until the last one is known;
  // unsorted, it prints as it reads.
  deferred_ = kind_.Ticket || kind_.Status || kind_.Shortage || alphabeticMasterShipper_;
  switch (request_.ReportSelector) {
    case usUnsortedList:
      headingCode_ = rtUnsortedList;
      break;
    case usUnsortedEstimatingList:
    case usShippingEstimating:
      headingCode_ = rtShippingEstimatingList;
      break;
    case usMasterShipperEstimating:
      headingCode_ = rtMasterShipperEstimating;
      break;
    case usShippingList:
      headingCode_ = rtShippingList;
      break;
    case usMasterShipper:
      headingCode_ = alphabeticMasterShipper_ ? rtMasterShipperMembers : rtMasterShipper;
      break;
    case usShippingTicket:
      headingCode_ = rtShippingTicket;
      break;
    case usShippingStatus:
      headingCode_ = rtShippingStatus;
      break;
    case usShortageReport:
      headingCode_ = rtShortageReport;
      break;
    default:
      break;
  }
}

// Loads prices, estimating values and lines before opening the print file, then makes the pass and
// finishes the file. An empty job returns cancelled without opening it; otherwise the answer of
// FinishPrintFile decides the result.
int UnsortedReportRun::Run() {
  const TFolderAndJobCombo& slot = job_.Slot(kOpenJobSlot);
  const std::string unsortPath = GetUnsortPathInFolder(slot.Folder.WorkingDirectory, slot.Job.FilenameSuffix);
  if (FileExists(unsortPath).Absent()) {
    ShowErrorMessage(
        "Sorry...this job is empty; it does not yet contain any material items.  Thus, the report is not "
        "available.");
    // No new print file will replace one left under this name by an earlier run, so it is removed
    // here.
    DeleteFileIfPresent(out_.PrintFileName, true);
    return kUnsortedReportCancelled;
  }
  ChooseVariant();
  ReadPriceUnitsFile(job_.RootDir, priceUnits_);
  values_ = ReadExtendedEstimatingValues(job_.RootDir, slot.Folder.Index, slot.Job.Index);

  // The job's lines in entry order, each from its type's file in turn.
  std::vector<TMaterialItem> lines;
  int lineCount = 0;
  TMaterialLineCount lineCounts{};
  LoadJobMaterialFiles(job_.RootDir, slot.Folder.Index, slot.Job.Index, lines, lineCount, lineCounts);
  // Keeps just the lines the loader counted. A negative count is raised to 0 first, because
  // converted to an unsigned size it would become enormous.
  lines.resize(static_cast<std::size_t>(std::max(lineCount, 0)));

  TTypesPresent present{};
  ReadJobTypes(job_.RootDir, slot.Folder.Index, slot.Job.Index, dimensionSystem_, present);
  metric_ = dimensionSystem_ == 'M';
  inchesOnly_ = dimensionSystem_ == 'I';
  OpenPrintFile(f_, out_.PrintFileName, request_.PrintingLabels, info_, request_.DotMatrixPrinter);
  ResetPageCounters(f_);

  // The workspace belongs to the open job and outlives this run. The pass appends to it, so the
  // counts left by an earlier report must go back to 0 first.
  shipping_.num_main_marks = 0;
  shipping_.NumMiscAndMainDescriptions = 0;
  ReadJobLines(lines);
  // After a stop or a cancel the totals cover just part of the job, so no closing totals or pages
  // are printed.
  if (!stopped_ && !Cancelled()) EndPass();

  // A stop raised by the pass itself is turned into a print-file cancel, so that FinishPrintFile
  // handles both in one way.
  if (stopped_ && !Cancelled()) f_.SetCancelPrinting();
  return FinishPrintFile(f_, out_.PrintFileName) ? kUnsortedReportCancelled : kUnsortedReportDone;
}

// The order within a line matters: the mark step comes first, so that a major line's own weight,
// costs and area go to the mark it opens and not to the one before it.
void UnsortedReportRun::ReadJobLines(const std::vector<TMaterialItem>& lines) {
  for (const TMaterialItem& item : lines) {
    if (Cancelled() || stopped_) return;
    const int type = item.MaterialType;
    if (!IsValidMaterialType(type)) continue;  // the loader never gives one; nothing to index with
    ++linesRead_;
    // Raised before MajorMarkStep, which starts the count again at 1 if this line opens a new
    // mark.
    ++mark_.LinesInMark;
    if (kind_.Shipping) {
      MajorMarkStep(item, linesRead_ == 1);
      if (stopped_) return;
    }
    totals_.Pieces[static_cast<std::size_t>(type)] += item.Quantity;
    LineStep(item);
    AccumulateItemSurfaceArea(item, metric_, mark_.Totals.Area, totals_);
  }
}

// A line with a major piece mark closes the current mark and opens the next; another line is taken
// as a detail of the current mark. Either way its quantity is then checked against the mark's.
void UnsortedReportRun::MajorMarkStep(const TMaterialItem& item, bool firstLineOfJob) {
  const bool major = !item.PieceMark.empty() &&
                     IsMajorPieceMark(NineteenChars(item.PieceMark), shipping_.JobUsesNormalPieceMarkScheme);
  if (major) {
    // Tested before the count goes up, so the record index m - 1 stays below the limit.
    if (shipping_.num_main_marks >= kMaxMajorMarks) {
      ShowErrorMessage(
          "Kelvatro cannot process jobs containing more than " + std::to_string(kMaxMajorMarks) +
          " major piece marks, and this job exeeds that limit.\n\nThe printout must be canceled.");
      stopped_ = true;
      return;
    }
    // Must come before the count is raised: the closing totals are filed in the record at
    // num_main_marks - 1, which has to be the old mark's still.
    if (mark_.Exists()) CloseCurrentMark();
    ++shipping_.num_main_marks;
    const int m = shipping_.num_main_marks;

    // Clears the totals, the warning flag and the borrowed price of the previous mark together.
    mark_ = CurrentMark{};
    mark_.Chars = NineteenChars(item.PieceMark);
    mark_.Length = static_cast<int>(std::min<std::size_t>(item.PieceMark.size(), kPieceMarkWidth));
    mark_.MainMemberQuantity = item.Quantity;
    mark_.MaterialType = item.MaterialType;
    mark_.LinesInMark = 1;
    mark_.WholePrice = item.WholePrice;
    mark_.DecimalPrice = item.DecimalPrice;
    // Miscellaneous items and main members carry their own price unit in Camber; other types use
    // the unit set for the whole type.
    mark_.PriceUnit =
        (item.MaterialType == kTypeMiscItem || item.MaterialType == kTypeMainMember)
            ? static_cast<std::uint8_t>(item.Camber)
            : static_cast<std::uint8_t>(priceUnits_[static_cast<std::size_t>(item.MaterialType)]);

    shipping_ticket_record& r = shipping_.shipping_ticket_info[static_cast<std::size_t>(m - 1)];
    // The slot may hold a mark from an earlier report, and fields such as detail_item_error are
    // written only when they apply, so the record is emptied first.
    r = shipping_ticket_record{};
    r.major_mark = ToFixedChars<kPieceMarkWidth>(mark_.Chars);
    r.main_member_quantity = item.Quantity;
    r.main_member_type = item.MaterialType;
    r.descrip1 = item.Desc1;
    r.descrip2 = item.Desc2;
    r.descrip3 = item.Desc3;
    r.length = item.ItemLength;
    if (item.MaterialType == kTypeMiscItem || item.MaterialType == kTypeMainMember) {
      std::string description =
          item.Remarks.substr(0, std::min<std::size_t>(item.Remarks.size(), kRemarksWidth));
      description.resize(kMiscOrMainDescriptionWidth, ' ');
      shipping_.MiscAndMainDescriptions[static_cast<std::size_t>(shipping_.NumMiscAndMainDescriptions)] =
          description;
      // Raised before it is stored, so the index counts from 1: the description at array position
      // 0 is known to the record as 1.
      ++shipping_.NumMiscAndMainDescriptions;
      r.index_of_misc_or_main_desc = shipping_.NumMiscAndMainDescriptions;
    }
    // Mark and shipment slot both count from 1 in this call, while the ticket records are indexed
    // from 0.
    for (int slot = 1; slot <= kShipmentSlots; ++slot) shipping_.quantity_history(m, slot) = 0;
  }
  if (Cancelled()) return;
  // Details belong to the major mark read before them. A job that opens with a detail has no mark
  // to take its quantity check or totals.
  if (firstLineOfJob && !major) {
    ShowErrorMessage(
        "The first material item does not contain a major piece mark.  Your request to print this shipping "
        "report has been canceled.");
    stopped_ = true;
    return;
  }
  // A detail line must come in whole multiples of its assembly's quantity;
  // a mark of quantity 0 can only have details of quantity 0.
  const int q = mark_.MainMemberQuantity;
  // With an assembly quantity of 4, a detail of 12 passes (12 % 4 is 0) and one of 10 is flagged
  // (remainder 2). Quantity 0 is handled apart because a remainder by 0 is undefined. A major line
  // passes against itself.
  const bool multiple = q == 0 ? item.Quantity == 0 : item.Quantity % q == 0;
  if (!multiple && shipping_.num_main_marks >= 1) {
    mark_.BadDetailQuantity = true;
    shipping_.shipping_ticket_info[static_cast<std::size_t>(shipping_.num_main_marks - 1)].detail_item_error =
        true;
  }
}

// Reached from the next major line, or from EndPass for the last mark. Weight and area are filed
// in the mark's record whether or not anything was printed.
void UnsortedReportRun::CloseCurrentMark() {
  if (!deferred_) {
    if (kind_.Estimating)
      PrintMarkEstimatingTotals();
    else
      PrintMarkWeightLines();
  }
  shipping_ticket_record& r =
      shipping_.shipping_ticket_info[static_cast<std::size_t>(shipping_.num_main_marks - 1)];
  r.weight_of_all = mark_.Totals.Weight;
  r.area_of_all = mark_.Totals.Area;
}

// A main member keeps both weights at 0. The line weight is rounded here, before it is added to
// totals, so that the sums match the printed figures; pieceWeight is handed back unrounded.
double UnsortedReportRun::LineWeight(const TMaterialItem& item, double& pieceWeight) const {
  double lineWeight = 0;
  pieceWeight = 0;
  if (item.MaterialType != kTypeMainMember) {
    pieceWeight = MaterialItemUnitWeight(item, metric_);
    lineWeight = MaterialItemLineWeight(item, metric_);
  }
  return RoundToDecimals(lineWeight, info_.DecimalPlaces, info_.ForceRoundUp);
}

// Works out the line's price, unit and cost, and also adds cost and hours to the type and mark
// totals, so it must be called once per line.
void UnsortedReportRun::LineCosts(const TMaterialItem& item, double lineWeight, double& unitPrice,
                                  std::uint8_t& unit, double& cost) {
  const int type = item.MaterialType;
  // Prices and hours are stored as a whole part and hundredths: 12 and 50 make 12.50.
  unitPrice = item.WholePrice + item.DecimalPrice / 100.0;
  // A detail without a price takes the major line's price and unit together, since the price has
  // meaning only in its own unit. The cost still uses the detail's own quantity, length and
  // weight.
  if (request_.UnitPricing && mark_.LinesInMark > 1 && unitPrice == 0) {
    unitPrice = mark_.WholePrice + mark_.DecimalPrice / 100.0;
    unit = mark_.PriceUnit;
  } else {
    unit = (type == kTypeMiscItem || type == kTypeMainMember)
               ? static_cast<std::uint8_t>(item.Camber)
               : static_cast<std::uint8_t>(priceUnits_[static_cast<std::size_t>(type)]);
  }
  // The width sits in a different size field by type: Desc2 for plates and bar grating, Desc1 for
  // bars. Other types pass 0.
  const int width = (type == kTypePlate || type == kTypeCheckeredPlate || type == kTypeBarGrating)
                        ? item.Desc2
                    : type == kTypeBar ? item.Desc1
                                       : 0;
  cost = 0;
  ItemCostByPriceUnit(unit, metric_, item.Quantity, width, item.ItemLength, lineWeight, unitPrice, cost);
  // Hours are stored per piece and totalled per line: 1 whole and 25 hundredths on 4 pieces add
  // 5.00 hours. The printed line shows the per-piece figure.
  const double shop = (item.WholeShop + item.DecimalShop / 100.0) * item.Quantity;
  const double field = (item.WholeField + item.DecimalField / 100.0) * item.Quantity;
  const double equipment = (item.WholeEquipment + item.DecimalEquipment / 100.0) * item.Quantity;
  const double crane = (item.WholeCrane + item.DecimalCrane / 100.0) * item.Quantity;
  const auto t = static_cast<std::size_t>(type);
  totals_.MaterialCost[t] += cost;
  totals_.ShopHours[t] += shop;
  totals_.FieldHours[t] += field;
  totals_.EquipmentHours[t] += equipment;
  totals_.CraneHours[t] += crane;
  mark_.Totals.MaterialCost += cost;
  mark_.Totals.ShopHours += shop;
  mark_.Totals.FieldHours += field;
  mark_.Totals.EquipmentHours += equipment;
  mark_.Totals.CraneHours += crane;
}

// Totals are updated before the decision to print, so lines left off the page still count in the
// mark and job totals.
void UnsortedReportRun::LineStep(const TMaterialItem& item) {
  const int type = item.MaterialType;
  double pieceWeight = 0;
  const double lineWeight = LineWeight(item, pieceWeight);
  totals_.Weight[static_cast<std::size_t>(type)] += lineWeight;
  if (kind_.Shipping) mark_.Totals.Weight += lineWeight;
  double unitPrice = 0;
  std::uint8_t unit = 0;
  double cost = 0;
  if (kind_.Estimating) LineCosts(item, lineWeight, unitPrice, unit, cost);

  bool printed = !deferred_;
  // Master shippers show just the line whose padded mark equals the current major mark; details
  // add their weight unseen.
  if (printed && MasterShipperKind())
    printed = !item.PieceMark.empty() && NineteenChars(item.PieceMark) == mark_.Chars;
  if (!printed) return;

  HeadingCheck();
  ++pageRow_;
  TLineLayout layout;
  layout.Report = true;
  layout.InchesOnly = inchesOnly_;
  layout.Metric = metric_;
  layout.RowNumber = pageRow_;
  layout.PriceUnits = priceUnits_;
  const TRenderedItemLine rendered = RenderMaterialItemLine(item, layout);
  // Tested first because calling an empty std::function throws. A cancel that arrives during the
  // call is noticed before the next line is processed.
  if (out_.ProcessMessages) out_.ProcessMessages();

  WriteToPrintFile(f_, rendered.Line.Columns(1, kRenderedColumnsBeforeSequence));
  WriteToPrintFile(f_, " ");
  WriteToPrintFile(f_, rendered.Line.Columns(kSequenceFirstColumn, kSequenceLastColumn));
  WriteToPrintFile(f_, " ");
  if (!MasterShipperKind()) {
    if (type == kTypeMainMember) {
      WriteToPrintFile(f_, Blanks(20));
    } else {
      // The piece weight appears only with two decimals and no forced rounding up; otherwise nine
      // blanks hold its column.
      if (info_.DecimalPlaces == 2 && !info_.ForceRoundUp)
        WriteRealToPrintFile(f_, pieceWeight, 9, 2);
      else
        WriteToPrintFile(f_, Blanks(9));
      WriteToPrintFile(f_, " ");
      WriteRealToPrintFile(f_, lineWeight, 11, info_.DecimalPlaces);
    }
  }
  if (kind_.Estimating) {
    WriteRealToPrintFile(f_, unitPrice, 8, 2);
    WriteToPrintFile(f_, "  ");
    WriteToPrintFile(f_, PriceUnitText(unit, false, true));
    // Main members and the estimating master shipper stop after the price and its unit, without
    // cost or hours.
    if (type != kTypeMainMember && request_.ReportSelector != usMasterShipperEstimating) {
      WriteRealToPrintFile(f_, cost, 9, 2);
      WriteRealToPrintFile(f_, item.WholeShop + item.DecimalShop / 100.0, 7, 2);
      WriteRealToPrintFile(f_, item.WholeField + item.DecimalField / 100.0, 7, 2);
      WriteToPrintFile(f_, " ");
      WriteRealToPrintFile(f_, item.WholeEquipment + item.DecimalEquipment / 100.0, 7, 2);
      WriteToPrintFile(f_, " ");
      WriteRealToPrintFile(f_, item.WholeCrane + item.DecimalCrane / 100.0, 7, 2);
    }
  }
  LineEnd();
  // Lists without marks get an empty line after each item; shipping reports keep the lines of a
  // mark close together.
  if (!kind_.Shipping) Page().BlankLine();
}

void UnsortedReportRun::PrintMarkWeightLines() {
  const TPseudoPrinterControlCodes& codes = PrinterControlCodes();
  // Two rows: the totals line and the empty line that the second LineEnd gives.
  Page().KeepTogether(2);
  HeadingCheck();
  WriteToPrintFile(f_, codes.StartUnderline);
  WriteToPrintFile(f_, "WEIGHT OF ALL PIECES ");
  WriteToPrintFile(f_, mark_.Mark());
  WriteToPrintFile(f_, ":");
  WriteToPrintFile(f_, codes.StopUnderline);
  WriteToPrintFile(f_, " ");
  WriteRealToPrintFile(f_, mark_.Totals.Weight, 10, info_.DecimalPlaces);
  WriteToPrintFile(f_, " LBS.");
  // Mark and blanks together fill 39 characters, so the second caption starts in one column: a
  // 5-character mark is followed by 34 blanks, a 19-character one by 20.
  WriteToPrintFile(f_, Blanks(20 - mark_.Length + 19));
  WriteToPrintFile(f_, codes.StartUnderline);
  WriteToPrintFile(f_, "WEIGHT OF 1 PIECE:");
  WriteToPrintFile(f_, codes.StopUnderline);
  WriteToPrintFile(f_, " ");
  // When some detail does not divide evenly among the assemblies, a weight per piece would
  // mislead, so the warning takes its place.
  if (mark_.BadDetailQuantity) {
    StartRed();
    WriteToPrintFile(f_, kBadDetailQuantity);
    StopRed();
  } else {
    WriteRealToPrintFile(f_, PerPieceValueRounded(mark_.Totals.Weight, mark_.MainMemberQuantity, 2, false),
                         10, info_.DecimalPlaces);
    WriteToPrintFile(f_, " LBS.");
  }
  LineEnd();
  LineEnd();
}

void UnsortedReportRun::PrintMarkTotalRow(const char* caption, double total, const char* unit, bool money) {
  // The caption fills 25 characters, the value 10, the unit 10 and the gap 21. As long as the
  // value fits its width, the one-piece figure starts after 66 characters in each row, which keeps
  // the columns aligned.
  std::string padded = caption;
  padded.resize(25, ' ');
  WriteToPrintFile(f_, padded);
  const auto value = [&](double v) {
    if (money)
      WriteMoneyToPrintFile(f_, v, 10, info_.DecimalPlaces);
    else
      WriteRealToPrintFile(f_, v, 10, info_.DecimalPlaces);
  };
  value(total);
  std::string unitText = unit;
  unitText.resize(10, ' ');
  WriteToPrintFile(f_, unitText);
  WriteToPrintFile(f_, Blanks(21));
  if (mark_.BadDetailQuantity) {
    StartRed();
    WriteToPrintFile(f_, kBadDetailQuantity);
    StopRed();
  } else {
    value(PerPieceValueRounded(total, mark_.MainMemberQuantity, 2, false));
    WriteToPrintFile(f_, unit);
  }
  LineEnd();
}

void UnsortedReportRun::PrintMarkEstimatingTotals() {
  const MarkTotals& t = mark_.Totals;
  const bool extra = info_.WantExtraSummaryInfo;
  // One table feeds both the row count and the printing below, so the two loops look at the same
  // values.
  struct Hours {
    const char* Caption;
    const char* CostCaption;
    double Value;
    double Rate;
  };
  const Hours hours[] = {
      {"SHOP LABOR", "SHOP LABOR COST", t.ShopHours, values_.shop_labor_cost},
      {"FIELD LABOR", "FIELD LABOR COST", t.FieldHours, values_.field_labor_cost},
      {"EQUIPMENT HOURS", "EQUIPMENT HOURS COST", t.EquipmentHours, values_.equipment_labor_cost},
      {"CRANE HOURS", "CRANE HOURS COST", t.CraneHours, values_.crane_labor_cost},
  };
  // The fixed 6 rows are the empty first line, the header, weight, area and two empty last lines.
  // Material cost, hours and labour costs add a row under the same conditions that print them
  // below, and the two places must change together. Material cost plus shop hours with a rate and
  // extra information need 6 + 1 + 2 = 9.
  int needed = 6 + (t.MaterialCost > 0 ? 1 : 0);
  for (const Hours& h : hours)
    if (h.Value > 0) needed += 1 + (extra && h.Rate > 0 ? 1 : 0);
  Page().KeepTogether(needed);
  HeadingCheck();
  LineEnd();

  const TPseudoPrinterControlCodes& codes = PrinterControlCodes();
  // Mark and tail make 20 characters. A mark is at most 19 long, so the blank count stays at 1 or
  // more.
  const std::string tail = Blanks(20 - mark_.Length);
  WriteToPrintFile(f_, codes.StartUnderline);
  WriteToPrintFile(f_, "TOTAL                      FOR ALL ITEMS ");
  WriteToPrintFile(f_, mark_.Mark() + tail + Blanks(7) + "FOR ONE ITEM " + mark_.Mark() + tail + " ");
  WriteToPrintFile(f_, codes.StopUnderline);
  LineEnd();

  PrintMarkTotalRow("WEIGHT", t.Weight, " LBS.", false);
  PrintMarkTotalRow("SURFACE AREA", t.Area, " SQ. FT.", false);
  if (t.MaterialCost > 0) PrintMarkTotalRow("MATERIAL COST", t.MaterialCost, "", true);
  for (const Hours& h : hours) {
    if (h.Value <= 0) continue;
    PrintMarkTotalRow(h.Caption, h.Value, " HOURS", false);
    // Labour cost is hours times rate: 10 hours at a rate of 45 print as 450.
    if (extra && h.Rate > 0) PrintMarkTotalRow(h.CostCaption, h.Value * h.Rate, "", true);
  }
  LineEnd();
  LineEnd();
}

// Runs once, after the last line. What it prints depends on deferred_: the summary for reports
// printed while reading, the shipping pages for the others.
void UnsortedReportRun::EndPass() {
  if (kind_.Shipping && mark_.Exists()) {
    // No further major line will come to close the last mark, so it is closed here, before the job
    // totals are summed.
    CloseCurrentMark();
  } else if (!deferred_ && !Page().Full()) {
    LineEnd();  // not BlankLine: a report with no line yet gets it too
  }
  if (Cancelled()) return;

  totals_.TotalWeight = 0;
  for (int type = 1; type <= kMaterialTypeCount; ++type)
    totals_.TotalWeight += totals_.Weight[static_cast<std::size_t>(type)];
  if (totals_.TotalWeight > 0 || kind_.Estimating) {
    RoundAreaTotalsByMetal(totals_);
    if (!deferred_) {
      TReportPage page = Page();
      PrintEstimatingSummary(page, false, "    ", totals_, kind_.Shipping, kind_.Estimating, values_);
    }
  }
  if (!deferred_ || Cancelled()) return;

  TShippingPagesOutput pages{Page(), dimensionSystem_, priceUnits_, out_.ProcessMessages};
  // The pass pages work from a list of mark numbers and quantities. A sorted master shipper covers
  // the whole job, so each mark is entered with its full quantity; for a ticket this code leaves
  // the lists as they stand in the workspace.
  if (alphabeticMasterShipper_) {
    const int n = shipping_.num_main_marks;
    shipping_.num_marks_to_print = n;
    for (int i = 1; i <= n; ++i) {
      // Mark numbers count from 1 and the arrays from 0: mark 1 goes to position 0.
      shipping_.TicketMarkIndexes[static_cast<std::size_t>(i - 1)] = i;
      shipping_.TicketQuantities[static_cast<std::size_t>(i - 1)] =
          shipping_.shipping_ticket_info[static_cast<std::size_t>(i - 1)].main_member_quantity;
    }
  }
  if (kind_.Ticket || alphabeticMasterShipper_)
    PrintShippingPassPages(pages, shipping_, request_.PrintingLabels,
                           alphabeticTicket_ || alphabeticMasterShipper_);
  else
    PrintShippingStatusPages(pages, job_, alphabeticStatus_ || alphabeticShortage_, kind_.Shortage,
                             request_.NoLineHighlighting);
}

}  // namespace

// Builds a new run per call, so totals and variant flags start afresh. An exception still reaches
// the caller, after the print file has been abandoned.
int PrintUnsortedOrderReport(OpenJob& openJob, const TUnsortedReportRequest& request,
                             TUnsortedReportOutput& out) {
  UnsortedReportRun run(openJob, request, out);
  try {
    return run.Run();
  } catch (...) {
    // A job file that could not be read ends the run: its half-written
    // print file must not be left for anyone to render.
    AbandonPrintFile(out.File, out.PrintFileName);
    throw;
  }
}

}  // namespace kv
