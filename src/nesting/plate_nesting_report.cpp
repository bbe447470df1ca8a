/*
 * Prints the plate-nesting result of a job as sheet pictures with cutting lists, or as piece
 * labels, and sums up the stock used. The result is read whole, then one PlateReportRun takes the
 * three types in turn: for each layout it works out the areas, adds them to the type's summary and
 * prints the layout if the type is selected. A picture is first printed to a discarding file at
 * each scale, and the scale that measures best is printed for real. The current type, its item
 * table and the summary are shared state that PrintType must set before anything else runs.
 * Cancelling is checked between steps, and the run is finished on the error paths handled here
 * too.
 */
#include "nesting/plate_nesting_report.h"

#include <algorithm>
#include <cmath>

#include "dimensions/line_writers.h"
#include "files/file_folder_ops.h"
#include "nesting/plate_nesting_items.h"
#include "nesting/plate_sheet_picture.h"
#include "nesting/plate_stock_summary.h"
#include "reports/label_item_line.h"
#include "reports/piece_label.h"
#include "reports/print_writers.h"
#include "shared/kv_error.h"
#include "shared/number_text.h"
#include "shared/string_routines.h"
#include "store/job_paths.h"
#include "store/metric_values.h"
#include "store/opened_job_folder.h"

namespace kv {
namespace {

// A layout's figures, worked out once.
struct TLayoutFigures {
  // Points into the group's Stocks, so the figures must not outlive the group or a change to that
  // vector.
  const PlateResultStock* Stock = nullptr;
  long long StockArea = 0;
  // Stock area less the area of the pieces, in square sixteenths; the kerf between pieces
  // therefore counts as waste.
  long long UnusedArea = 0;
  std::vector<TSheetPiece> Pieces;
};

class PlateReportRun {
 public:
  PlateReportRun(bool labelsMode, const TPrintoutInfo& info, const TNestedReportJob& job,
                 TNestedReportRun& run, const TNestedUnits& units)
      : labels_(labelsMode),
        info_(info),
        job_(job),
        run_(run),
        f_(run.File),
        page_(NestedListPage(run.File, rowNumber_, info_, job.HeadingTexts, units)) {}

  void PrintType(int type, bool present, const std::vector<PlateResultGroup>& groups);

 private:
  bool Cancelled() const { return f_.CancelPrinting(); }
  bool Selected() const { return info_.NestedReportTypesToPrint[static_cast<std::size_t>(type_)]; }
  void Pump() const {
    if (run_.ProcessMessages) run_.ProcessMessages();
  }
  // Items keep the job's own units while stock sizes and piece positions are in sixteenths, so
  // item sizes pass through here before they are compared or drawn.
  int Sixteenths(int value) const { return page_.Units.Metric ? MillimetersToSixteenths(value) : value; }
  // Takes the item's sizes unconverted, with the metric flag telling their unit; the weight is
  // rounded per piece.
  double PieceWeight(const TMaterialItem& item) const {
    return RoundToDecimals(PlateWeightOf(item, item.Desc2, item.ItemLength, page_.Units.Metric),
                           info_.DecimalPlaces, info_.ForceRoundUp);
  }

  TLayoutFigures Figures(const PlateResultGroup& group, const PlateResultLayout& layout) const;
  void PrintLayout(const PlateResultLayout& layout, const TLayoutFigures& figures);
  bool ChooseScale(const PlateResultLayout& layout, const TLayoutFigures& figures, int& columns);
  int PrintPicture(TNestedListPage& page, const TPlateSheetPicture& picture) const;
  void PrintPatternText(TNestedListPage& page, const PlateResultLayout& layout,
                        const TLayoutFigures& figures) const;
  void PrintLabels(const TMaterialItem& item, int count);

  bool labels_;
  const TPrintoutInfo& info_;
  const TNestedReportJob& job_;
  TNestedReportRun& run_;
  TPrintFile& f_;
  // Must stay declared before page_: members are initialised in the order of declaration, and
  // page_ is built with this count.
  int rowNumber_ = 0;  // the plate part's own row count of the headings
  TNestedListPage page_;
  int type_ = kFirstPlateType;
  TNestedItemTable items_;
  TPlateStockSummary summary_;
  TPlateSheetPicture picture_;
};

TLayoutFigures PlateReportRun::Figures(const PlateResultGroup& group, const PlateResultLayout& layout) const {
  TLayoutFigures figures;
  // StockIndex counts from 1; the parser has refused an index outside the group's stocks.
  figures.Stock = &group.Stocks[static_cast<std::size_t>(layout.StockIndex - 1)];
  figures.StockArea = static_cast<long long>(figures.Stock->Width) * figures.Stock->Length;
  figures.UnusedArea = figures.StockArea;
  for (const PlateResultPiece& piece : layout.Pieces) {
    const TMaterialItem& item = items_.Item(piece.ItemNumber);
    const int width = Sixteenths(item.Desc2);
    const int length = Sixteenths(item.ItemLength);
    // A 48 x 120 piece on a 96 x 240 sheet leaves 23,040 - 5,760 = 17,280 unused.
    figures.UnusedArea -= static_cast<long long>(width) * length;
    TSheetPiece sheetPiece;
    sheetPiece.X = piece.X;
    sheetPiece.Y = piece.Y;
    // Rotating swaps the sides: a 48 x 120 piece lies 120 across and 48 along.
    sheetPiece.Across = piece.Rotated ? length : width;
    sheetPiece.Along = piece.Rotated ? width : length;
    sheetPiece.PieceMark = item.PieceMark;
    figures.Pieces.push_back(std::move(sheetPiece));
  }
  return figures;
}

// Returns how many page breaks fell inside the picture, which ChooseScale uses to compare scales.
// It writes only to the page it is given, so the same code serves the trial and the real printing.
int PlateReportRun::PrintPicture(TNestedListPage& page, const TPlateSheetPicture& picture) const {
  TPrintFile& f = page.File();
  page.NewPageUnlessAtTop();
  page.BeginLine(kHeadingTitleOnly);
  // As many characters to the inch as the picture needs to fit the page,
  // but at least as many as the lines it is drawn at.
  const int width = std::min(picture.UsedColumns() + 4, 132);
  // With 6 lines to the inch this starts at 17 characters. A picture 132 wide on 7.5 inches needs
  // 17.6, so it is raised to 18. Without a known resolution and page width the start value stands,
  // which also avoids dividing by zero.
  int perInch = 3 * info_.LinesPerInch - 1;
  if (info_.PrinterXRes > 0 && info_.PrinterPageWidthMinusMargins > 0) {
    const double inches = static_cast<double>(info_.PrinterPageWidthMinusMargins) / info_.PrinterXRes;
    perInch = std::max(perInch, static_cast<int>(std::ceil(width / inches)));
  }
  WriteFontWeightCode(f, 700);
  WriteCharsPerInchCode(f, perInch);
  WriteLinesPerInchCode(f, 3 * info_.LinesPerInch);
  int thirds = f.LineNumber * 3 - 2;
  WriteLineToPrintFile(f, picture.RulerLine());
  ++thirds;
  int pageBreaks = 0;
  const std::vector<std::string> marks = picture.MarginMarks();
  for (int r = 1; r <= picture.UsedRows(); ++r) {
    WriteLineToPrintFile(f, marks[static_cast<std::size_t>(r - 1)] + picture.Row(r));
    ++thirds;
    // The last row is left out of the test, so that a picture ending exactly at the foot of the
    // page is not counted as broken.
    if (r != picture.UsedRows() && thirds > 3 * info_.LinesPerPage) {
      // The picture goes on at the top of the next page, without a heading.
      ++pageBreaks;
      // During the picture the thirds hold the true position, so LineNumber is set from them: just
      // past a full page.
      f.LineNumber = info_.LinesPerPage + 1;
      page.FinishPage();
      thirds = 1;
    }
  }
  while ((thirds - 1) % 3 != 0) {
    EndPrintFileLine(f);
    ++thirds;
  }
  f.LineNumber = (thirds - 1) / 3 + 1;
  WriteLinesPerInchCode(f, info_.LinesPerInch);
  SwitchToBoldWeight(f);
  SwitchToNormalWidth(f, info_);
  return pageBreaks;
}

// Prints the cutting list of one layout: how often to cut it, the stock size, utilization and cut
// width, then one row for each piece. ChooseScale runs it on the trial page as well, so its length
// counts in the choice of scale.
void PlateReportRun::PrintPatternText(TNestedListPage& page, const PlateResultLayout& layout,
                                      const TLayoutFigures& figures) const {
  TPrintFile& f = page.File();
  const int pieces = static_cast<int>(layout.Pieces.size());
  const int needed = pieces + 8;
  // The figures stay under their picture when they fit there, or would fit
  // no page anyway, and 9 lines are left.
  if ((!page.Fits(needed) && page.BodyHolds(needed)) || !page.Fits(9)) {
    page.FinishPage();
    page.BeginLine(kHeadingTitleAndColumns);
  } else {
    PrintPageHeading(f, {page.RowNumber(), info_, page.Heading().Texts, rtPlateNesting},
                     kHeadingContinuation);
  }
  WriteToPrintFile(f, "THE FOLLOWING ITEMS ARE TO BE CUT FROM THE STOCK SHOWN ABOVE.");
  WriteToPrintFile(f, "   NUMBER OF TIMES TO CUT THIS PATTERN: " + std::to_string(layout.Repeats));
  page.EndLine();

  const PlateResultStock& stock = *figures.Stock;
  std::string size = "STOCK SIZE: ";
  // The stock is described by borrowing the first piece's item, as all pieces of a group share
  // thickness and grade. A layout without pieces has nothing to borrow from and prints no size.
  if (!layout.Pieces.empty()) {
    // A copy, because its width is overwritten with that of the stock; the item table must keep
    // the piece's own size.
    TMaterialItem first = items_.Item(layout.Pieces.front().ItemNumber);
    first.Desc2 = stock.Width;
    // Stock sizes are in sixteenths even in a metric job, so the page's units are not used here.
    const TRenderedItemLine rendered = RenderNestedItem(first, TNestedUnits{}, 1, 1, stock.Length);
    size += TrimTrailingSpaces(rendered.Line.Columns(31, 55));
    size += " x" + TrimTrailingSpaces(NestedFeetAndInches(type_, stock.Length, 0));
    if (first.Camber > 0)
      size += "  CAMBER/M.O.: " + TrimSpaces(SixteenthsToInchesString(first.Camber, false, true));
  }
  // Pads only: a longer size text is kept whole and pushes the utilization to the right.
  if (size.size() < 64) size.resize(64, ' ');
  // With 5,760 of 23,040 square sixteenths unused the waste is 25 percent, and the utilization is
  // printed as the remaining 75.
  const double waste =
      NestedPercentOf(static_cast<double>(figures.UnusedArea), static_cast<double>(figures.StockArea));
  WriteToPrintFile(f, size + "UTILIZATION: ");
  WriteRealToPrintFile(f, 100.0 - waste, 1, 2);
  WriteToPrintFile(f, "%  (");
  WriteRealToPrintFile(f, waste, 1, 2);
  WriteToPrintFile(f, "% WASTE)");
  page.EndLine();

  std::string cut = SixteenthsToInchesString(stock.Kerf, false, true);
  if (cut.size() < 10) cut.resize(10, ' ');
  WriteToPrintFile(f, "CUT WIDTH BETWEEN ADJACENT PLATES: " + cut + std::string(19, ' ') +
                          "FLIPPING OF RECTANGULAR PLATES WITHIN STOCK WAS " +
                          (stock.Flip ? "PERMITTED." : "NOT PERMITTED."));
  page.EndLine();
  page.EndLine();

  for (int i = 0; i < pieces && !f.CancelPrinting(); ++i) {
    const PlateResultPiece& piece = layout.Pieces[static_cast<std::size_t>(i)];
    // True means that a new heading was printed, so the list is marked as continued before its
    // next row.
    if (page.BeginLine(kHeadingTitleAndColumns)) {
      WriteToPrintFile(f, "SUMMARY OF PLATES IN STOCK (CONTINUED)");
      page.EndLine();
    }
    const TMaterialItem& item = items_.Item(piece.ItemNumber);
    // Rows are per placed piece, not per item: an item cut twice from the sheet appears twice,
    // each time with its own flipped or normal mark.
    const TRenderedItemLine rendered = RenderNestedItem(item, page.Units, i + 1, 1, item.ItemLength);
    Pump();
    const RenderedLine& line = rendered.Line;
    // Both marks are 14 characters wide, which keeps the columns after them in line.
    WriteToPrintFile(f, line.Columns(1, 69) + (piece.Rotated ? " FLIPPED      " : " NORMAL       ") +
                            line.Columns(71, 96) + "  " + line.Columns(108, 137) + " " +
                            line.Columns(177, 180) + " " + std::string(4, ' '));
    WriteRealToPrintFile(f, PieceWeight(item), 11, info_.DecimalPlaces);
    page.EndLine();
  }
  page.BlankLine();
}

// Prints the layout at every scale that SetScale accepts to a file that discards its output, and
// hands back the best in columns. False means that no scale was accepted or that printing was
// cancelled; the caller has to tell the two apart.
bool PlateReportRun::ChooseScale(const PlateResultLayout& layout, const TLayoutFigures& figures,
                                 int& columns) {
  const PlateResultStock& stock = *figures.Stock;
  bool kept = false;
  int keptUnnumbered = 0, keptPages = 0, keptBreaks = 0;
  for (int c = 1; c <= TPlateSheetPicture::kMaxScale && !Cancelled(); ++c) {
    if (!picture_.SetScale(c, stock.Width, stock.Length)) continue;
    picture_.Lay(figures.Pieces);
    // Measure the pages the picture and its figures would take.
    TPrintFile dry;
    // The trial starts at the real file's page and line, since the room left on the current page
    // decides where breaks fall. The row count is copied too, so that a trial does not advance the
    // real one.
    dry.OpenDiscarding();
    dry.LineNumber = f_.LineNumber;
    dry.PageNumber = f_.PageNumber;
    dry.BodyStartLine = f_.BodyStartLine;
    int dryRows = rowNumber_;
    TNestedListPage dryPage = NestedListPage(dry, dryRows, info_, job_.HeadingTexts, page_.Units);
    const int breaks = PrintPicture(dryPage, picture_);
    PrintPatternText(dryPage, layout, figures);
    const int pages = dry.PageNumber - f_.PageNumber;
    const int unnumbered = picture_.Unnumbered();
    // A lower unnumbered count wins whatever the pages. At an equal count a later scale replaces
    // the kept one only with the same number of pages and no more breaks, so ties go to the higher
    // scale. If scales 2, 3 and 4 all leave none unnumbered and take 2, 2 and 3 pages with equal
    // breaks, 3 is kept.
    if (!kept || unnumbered < keptUnnumbered ||
        (unnumbered == keptUnnumbered && pages == keptPages && breaks <= keptBreaks)) {
      kept = true;
      columns = c;
      keptUnnumbered = unnumbered;
      keptPages = pages;
      keptBreaks = breaks;
    }
  }
  return kept && !Cancelled();
}

void PlateReportRun::PrintLayout(const PlateResultLayout& layout, const TLayoutFigures& figures) {
  if (labels_) {
    // Labels show no picture, and label stock takes nothing but labels.
    for (int time = 0; time < layout.Repeats && !Cancelled(); ++time)
      for (const PlateResultPiece& piece : layout.Pieces) PrintLabels(items_.Item(piece.ItemNumber), 1);
    return;
  }
  int columns = 0;
  if (!ChooseScale(layout, figures, columns)) {
    // A cancelled choice also returns false and must not print the notice below.
    if (Cancelled()) return;
    page_.BeginLine(kHeadingTitleOnly);
    WriteToPrintFile(f_, "THIS STOCK IS TOO LARGE TO PRINT DUE TO INSUFFICIENT MEMORY RESOURCES.");
    page_.EndLine();
    WriteToPrintFile(f_, "NO PICTORIAL LAYOUT CAN BE PRINTED UNLESS MORE MEMORY (RAM) IS MADE AVAILABLE.");
    page_.EndLine();
    page_.EndLine();
  } else {
    // The trials leave picture_ at the last scale tried, not at the chosen one, so it is set and
    // laid again.
    picture_.SetScale(columns, figures.Stock->Width, figures.Stock->Length);
    picture_.Lay(figures.Pieces);
    PrintPicture(page_, picture_);
  }
  // The cutting list is printed even when no picture could be, as the shop can still cut from its
  // figures.
  if (!Cancelled()) PrintPatternText(page_, layout, figures);
}

// The line and the weight are worked out once and serve all copies; a count of zero or less prints
// nothing.
void PlateReportRun::PrintLabels(const TMaterialItem& item, int count) {
  if (count <= 0 || Cancelled()) return;
  const TRenderedItemLine rendered = RenderNestedItem(item, page_.Units, 1, 1, item.ItemLength);
  Pump();
  const double weight = PieceWeight(item);
  for (int label = 0; label < count && !Cancelled(); ++label)
    PrintPieceLabel(f_, info_, job_.HeadingTexts.SiteInfo, type_,
                    TLabelItemLine{rendered.Line, rendered.Columns}, weight, false, false);
}

void PlateReportRun::PrintType(int type, bool present, const std::vector<PlateResultGroup>& groups) {
  // Set first, because Selected and the label and size texts read it.
  type_ = type;
  summary_.Clear();
  items_ = present ? LoadNestedItems(job_, type, false, 0, 0) : TNestedItemTable{type, {}, {}};
  // Governs the layouts only: the summary below is gathered for types that are not selected too,
  // as it may be printed for them.
  const bool shown = Selected() && !info_.NestedReportSummaryOnly;
  for (const PlateResultGroup& group : groups) {
    for (const PlateResultLayout& layout : group.Layouts) {
      if (Cancelled()) return;
      const TLayoutFigures figures = Figures(group, layout);
      // A layout without pieces still uses up stock, so it enters the summary with a blank item
      // that carries only its type.
      TMaterialItem first;
      if (layout.Pieces.empty())
        first.MaterialType = type;
      else
        first = items_.Item(layout.Pieces[0].ItemNumber);
      summary_.Add(first, layout.Repeats, figures.Stock->Width, figures.Stock->Length, figures.UnusedArea,
                   false, 1, info_);
      if (shown) PrintLayout(layout, figures);
    }
    // Pieces left over and pieces that cannot be nested go into the summary alike, under their own
    // size with no unused area; the reason tells them apart.
    for (const std::vector<PlateResultRow>* rows : {&group.Unnested, &group.NonNestable}) {
      for (const PlateResultRow& row : *rows) {
        if (Cancelled()) return;
        const TMaterialItem& item = items_.Item(row.ItemNumber);
        if (labels_ && Selected()) PrintLabels(item, row.Quantity);
        summary_.Add(item, row.Quantity, item.Desc2, item.ItemLength, 0, true, row.Reason, info_);
      }
    }
  }
  if (!summary_.Empty() && !labels_ && !Cancelled() &&
      (Selected() || info_.NestedReportPrintSummariesForExcludedTypes))
    summary_.Print(page_, type_);
}

}  // namespace

// One PlateReportRun serves all three types, so the row count of the headings runs on from type to
// type. FinishNestedRun is reached even when printing was cancelled before the start.
int PrintPlateNestingFromResult(bool labelsMode, const TPrintoutInfo& info, const TNestedReportJob& job,
                                TNestedReportRun& run, const TNestedUnits& units,
                                const PlateNestingResult& result) {
  if (!run.File.CancelPrinting()) {
    PlateReportRun plates(labelsMode, info, job, run, units);
    for (int i = 0; i < 3 && !run.File.CancelPrinting(); ++i)
      plates.PrintType(kFirstPlateType + i, result.TypesPresent[static_cast<std::size_t>(i)],
                       result.Groups[static_cast<std::size_t>(i)]);
  }
  return FinishNestedRun(run);
}

int PrintPlateNestingReport(bool labelsMode, const TPrintoutInfo& info, const TNestedReportJob& job,
                            TNestedReportRun& run, const TNestedUnits& units) {
  if (run.File.CancelPrinting()) return FinishNestedRun(run);
  const std::string name = PlateNestingResultFileName(job.DataRoot, job.FolderNumber, job.JobNumber);
  PlateNestingResult result;
  try {
    // Read through the job's folder as opened: a member's link at the
    // folder's name gets none of theirs printed as the job's, and is told as
    // what it is, not as a damaged result.
    const OpenedJobFolder folder(job.DataRoot, job.FolderNumber);
    result = NamingTheJobFolder(folder, [&] { return ReadPlateNestingResult(folder.PathOf(name)); });
  } catch (const KvFolderMovedError&) {
    // Cancelled and finished before the error goes on, so that the run does not stay open. The
    // error passes unchanged, ahead of the handler below, whose advice to nest again would not fit
    // it.
    run.File.SetCancelPrinting();
    FinishNestedRun(run);
    throw;
  } catch (const KvError& e) {
    run.File.SetCancelPrinting();
    FinishNestedRun(run);
    throw KvError("The plate-nesting result of this job cannot be printed: " + e.Message() +
                  "  Nest the job again, then print the report.");
  }
  return PrintPlateNestingFromResult(labelsMode, info, job, run, units, result);
}

}  // namespace kv
