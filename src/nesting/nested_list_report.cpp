/*
 * Turns a length-nesting result into the printed nested list or its piece labels.
 * PrintNestedListReport decodes the result before PrintNestedListFromResult opens the print file,
 * so an unreadable result raises before that. NestedListRun then takes the types in turn:
 * PrintType loads the items, joins neighbouring like patterns into one pending pattern and hands
 * it to Flush, which tallies it and then prints it. The tallies feed the stock summary at the end
 * of the type.
 */
#include "nesting/nested_list_report.h"

#include <optional>

#include "files/file_folder_ops.h"
#include "files/retrying_file_ops.h"
#include "nesting/nested_list_summary.h"
#include "reports/label_item_line.h"
#include "reports/piece_label.h"
#include "reports/print_codes.h"
#include "reports/print_writers.h"
#include "shared/kv_error.h"
#include "shared/number_text.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "store/material_types.h"
#include "store/opened_job_folder.h"

namespace kv {
namespace {

// A pattern waiting to be printed, standing for Repeats alike stocks.
struct TPendingPattern {
  const TLengthNestPattern* Pattern = nullptr;
  int Repeats = 0;
};

// Prints one type after another through the same page and file. The fields from type_ on belong to
// the type in hand and are set by PrintType, so the other methods have meaning only while it runs.
// The info, job and run passed in are held by reference and must outlive the object.
class NestedListRun {
 public:
  NestedListRun(bool labelsMode, const TPrintoutInfo& info, const TNestedReportJob& job,
                TNestedReportRun& run, TNestedUnits units)
      : labels_(labelsMode),
        info_(info),
        job_(job),
        run_(run),
        f_(run.File),
        page_(NestedListPage(run.File, run.PageRowNumber, info_, job.HeadingTexts, units)) {}

  void PrintType(const TLengthNestTypeResult& type);

 private:
  bool Cancelled() const { return f_.CancelPrinting(); }
  // The range is tested first because the type number comes from the result and indexes the
  // options' array.
  bool Selected() const {
    return type_ >= 1 && type_ <= kTypesToPrint &&
           info_.NestedReportTypesToPrint[static_cast<std::size_t>(type_)];
  }
  bool PrintsPatterns() const { return Selected() && !info_.NestedReportSummaryOnly; }
  void Pump() const {
    if (run_.ProcessMessages) run_.ProcessMessages();
  }

  bool PiecesCombine(int a, int b) const;
  bool PatternsCombine(const TLengthNestPattern& a, const TLengthNestPattern& b) const;
  void Account(const TLengthNestPattern& pattern, int repeats);
  void Flush(const TPendingPattern& pending);
  void PrintPattern(const TLengthNestPattern& pattern, int repeats);
  void PrintLabels(const TLengthNestPattern& pattern, int repeats);
  int CountItemLines(const TLengthNestPattern& pattern) const;
  void PrintItemLines(const TLengthNestPattern& pattern, double& patternWeight);
  void PrintFooter(const TLengthNestPattern& pattern, double patternWeight);
  void PrintTypeHeading();
  void PrintPatternHeader(int repeats);

  bool labels_;
  const TPrintoutInfo& info_;
  const TNestedReportJob& job_;
  TNestedReportRun& run_;
  TPrintFile& f_;
  TNestedListPage page_;

  // The type being printed.
  int type_ = 0;
  const TLengthNestTypeResult* typeResult_ = nullptr;
  TNestedItemTable items_;
  int typeLines_ = 0;  // item lines printed of the type
  // Points into a local vector of PrintType, so it is to be used only within that method's loop
  // over the groups.
  TNestedGroupStocks* group_ = nullptr;
};

// Mode 'B' is content with equal lengths; the other modes, 'A' included, also want equal marks,
// remarks and sequence. Mode 'A' thus keeps stocks apart but still joins like pieces within one
// stock.
bool NestedListRun::PiecesCombine(int a, int b) const {
  if (items_.NestLength(a) != items_.NestLength(b)) return false;
  if (info_.NestedReportDupeMode == 'B') return true;
  const TMaterialItem& x = items_.Item(a);
  const TMaterialItem& y = items_.Item(b);
  return x.PieceMark == y.PieceMark && x.MillMark == y.MillMark && x.Remarks == y.Remarks &&
         x.Sequence == y.Sequence;
}

// Pieces are compared place by place, so the same pieces in another order make a different
// pattern: 120, 96 and 96, 120 stay apart.
bool NestedListRun::PatternsCombine(const TLengthNestPattern& a, const TLengthNestPattern& b) const {
  const char mode = info_.NestedReportDupeMode;
  if (mode != 'B' && mode != 'C') return false;
  if (a.StockIndex != b.StockIndex || a.Source != b.Source || a.UsedLength != b.UsedLength ||
      a.Drop != b.Drop || a.ItemNumbers.size() != b.ItemNumbers.size())
    return false;
  for (std::size_t i = 0; i < a.ItemNumbers.size(); ++i) {
    const int x = a.ItemNumbers[i];
    const int y = b.ItemNumbers[i];
    if (items_.NestLength(x) != items_.NestLength(y)) return false;
    if (mode == 'C') {
      const TMaterialItem& p = items_.Item(x);
      const TMaterialItem& q = items_.Item(y);
      if (p.PieceMark != q.PieceMark || p.MillMark != q.MillMark || p.Remarks != q.Remarks ||
          p.Sequence != q.Sequence)
        return false;
    }
  }
  return true;
}

// Books a pattern into the group's tallies, which are parallel arrays in the order of its stock
// lengths. StockIndex counts from 1, so stock 3 is tallied at index 2; a number outside the list
// raises before anything is changed.
void NestedListRun::Account(const TLengthNestPattern& pattern, int repeats) {
  const std::size_t index = static_cast<std::size_t>(pattern.StockIndex - 1);
  if (pattern.StockIndex < 1 || index >= group_->Counts.size())
    throw KvError(
        "The length-nesting result of this job names a stock its group does not list.  Nest the job "
        "again, then print the report.");
  group_->Counts[index] += repeats;
  // Widened before the multiplication, so that the product is not formed in int: 4 stocks with a
  // drop of 100 add 400.
  group_->DropTotals[index] += static_cast<long long>(repeats) * pattern.Drop;
  // The last pattern booked for a stock decides the source kept for it.
  group_->Sources[index] = pattern.Source;
  if (!pattern.ItemNumbers.empty()) group_->RepresentativeItem = pattern.ItemNumbers.back();
}

void NestedListRun::Flush(const TPendingPattern& pending) {
  // Tallying comes first: it raises on a bad stock number, which PrintFooter later uses as an
  // index without a test of its own. It also runs for types not selected, whose summary may still
  // be wanted.
  Account(*pending.Pattern, pending.Repeats);
  if (labels_)
    PrintLabels(*pending.Pattern, pending.Repeats);
  else
    PrintPattern(*pending.Pattern, pending.Repeats);
}

// Pieces are not joined here, so 3 pieces in a pattern with 2 repeats give 6 labels, each with
// quantity 1 and the weight of one piece. Cancelling is looked at before each label.
void NestedListRun::PrintLabels(const TLengthNestPattern& pattern, int repeats) {
  if (!Selected()) return;
  // Every stock cut gets its labels, also where patterns were put together.
  for (int time = 0; time < repeats; ++time) {
    for (int number : pattern.ItemNumbers) {
      if (Cancelled()) return;
      const TMaterialItem& item = items_.Item(number);
      const int length = items_.NestLength(number);
      const TRenderedItemLine rendered = RenderNestedItem(item, page_.Units, 1, 1, length);
      Pump();
      const double weight = RoundToDecimals(
          NestedWeightPerFoot(item, page_.Units.Metric) * NestedFeetOfLength(length, page_.Units.Metric),
          info_.DecimalPlaces, info_.ForceRoundUp);
      PrintPieceLabel(f_, info_, job_.HeadingTexts.SiteInfo, type_,
                      TLabelItemLine{rendered.Line, rendered.Columns}, weight, false, false);
    }
  }
}

// Counts the lines PrintItemLines will print, so the grouping loops of the two must stay alike, or
// PrintPattern would ask for the wrong space. Only neighbours join: lengths 120, 120, 96, 120 with
// like marks make 3 lines.
int NestedListRun::CountItemLines(const TLengthNestPattern& pattern) const {
  int lines = 0;
  const std::vector<int>& pieces = pattern.ItemNumbers;
  for (std::size_t i = 0; i < pieces.size();) {
    std::size_t j = i + 1;
    while (j < pieces.size() && PiecesCombine(pieces[i], pieces[j])) ++j;
    ++lines;
    i = j;
  }
  return lines;
}

// The callers have already begun a line, so that one is ended and a fresh one begun. After the
// blank line the caller writes its own text straight on, without another BeginLine.
void NestedListRun::PrintTypeHeading() {
  page_.EndLine();
  page_.BeginLine(kHeadingTitleAndColumns);
  std::string name = MaterialTypeName(type_, true, true, true) + ":";
  // PrintItemLines counts its line before it calls here, so a count of 1 from there is still the
  // type's first line.
  if (typeLines_ > 1) name += "  (contd.)";
  NestedUnderlined(f_, true, name);
  NestedBlanks(f_, 2);
  auto value = [](int sixteenths) { return SixteenthsToInchesString(sixteenths, true, true); };
  WriteToPrintFile(f_, "  Cut: " + value(typeResult_->CutWidth) +
                           "  Mill Clearance: " + value(typeResult_->MillingClearance) +
                           "  Square Clearance: " + value(typeResult_->SquaringClearance) +
                           "  Safety Buffer: " + value(typeResult_->SafetyBuffer));
  page_.EndLine();
  page_.BlankLine();
}

void NestedListRun::PrintPatternHeader(int repeats) {
  if (repeats < 2) {
    WriteToPrintFile(f_, "1 STOCK LENGTH CUTS THE FOLLOWING:");
    page_.EndLine();
    return;
  }
  const TPseudoPrinterControlCodes& codes = PrinterControlCodes();
  WriteToPrintFile(f_, std::to_string(repeats) + " STOCK LENGTHS, EACH CUTS THE FOLLOWING: ");
  WriteFontWeightCode(f_, 700);
  if (info_.UseColor) WriteColorCode(f_, 255);
  WriteToPrintFile(f_, "(cut this pattern " + codes.StartUnderline);
  WriteToPrintFile(f_, repeats == 2 ? std::string("twice") : std::to_string(repeats));
  WriteToPrintFile(f_, codes.StopUnderline + (repeats == 2 ? ")" : " times)"));
  page_.EndLine();
  // Put back under the same option that changed it, so that the item lines do not take on the
  // colour of the note.
  if (info_.UseColor) WriteColorCode(f_, 0);
  SwitchToBoldWeight(f_);
}

void NestedListRun::PrintPattern(const TLengthNestPattern& pattern, int repeats) {
  // Every pattern runs the page check, so even a summary-only report gets
  // its page headings where the patterns would have stood.
  page_.BeginLine(kHeadingTitleAndColumns);
  if (PrintsPatterns()) {
    // Space for the whole pattern is asked for at once: with 4 item lines, 9 lines while the
    // type's heading is still to come and 6 afterwards. When the answer is true, the line has to
    // be begun again.
    const int lines = CountItemLines(pattern);
    if (page_.KeepTogetherUnlessAtBodyStart(typeLines_ == 0 ? lines + 5 : lines + 2))
      page_.BeginLine(kHeadingTitleAndColumns);
    if (typeLines_ == 0 || page_.AtBodyStart()) PrintTypeHeading();
    PrintPatternHeader(repeats);
  }
  double patternWeight = 0;
  PrintItemLines(pattern, patternWeight);
  if (PrintsPatterns()) PrintFooter(pattern, patternWeight);
}

// Takes runs of neighbouring pieces that combine, from i up to but not including j: lengths 120,
// 120, 96 give quantities 2 and 1. Where patterns are not printed, it only adds up the weight.
void NestedListRun::PrintItemLines(const TLengthNestPattern& pattern, double& patternWeight) {
  const bool print = PrintsPatterns();
  const bool blankMarks = info_.NestedReportDupeMode == 'B';
  const std::vector<int>& pieces = pattern.ItemNumbers;
  for (std::size_t i = 0; i < pieces.size();) {
    std::size_t j = i + 1;
    while (j < pieces.size() && PiecesCombine(pieces[i], pieces[j])) ++j;
    const int quantity = static_cast<int>(j - i);
    const bool lastLine = j == pieces.size();
    const TMaterialItem& item = items_.Item(pieces[i]);
    const int length = items_.NestLength(pieces[i]);
    const double perFoot = NestedWeightPerFoot(item, page_.Units.Metric);
    const double feet = NestedFeetOfLength(length, page_.Units.Metric);
    // Rounded before it is added, so the footer's total is the sum of the weights shown. At one
    // decimal, two lines of 10.26 add up as 10.3 and 10.3 to 20.6, where rounding the sum would
    // give 20.5.
    const double lineWeight =
        RoundToDecimals(perFoot * feet * quantity, info_.DecimalPlaces, info_.ForceRoundUp);
    patternWeight += lineWeight;
    if (print) {
      const bool firstOfBody = page_.BeginLine(kHeadingTitleAndColumns);
      ++typeLines_;
      if (firstOfBody) PrintTypeHeading();
      const int row = ++page_.RowNumber();
      TRenderedItemLine rendered = RenderNestedItem(item, page_.Units, row, quantity, length);
      RenderedLine& line = rendered.Line;
      const TItemLineColumns& c = rendered.Columns;
      // In mode 'B' a line can stand for pieces with different marks, so those of the first piece
      // are wiped, not shown for all of them.
      if (blankMarks) {
        for (int col = 5; col <= 23; ++col) line.Put(col, ' ');
        for (int col = c.MillMarkStart; col <= c.MillMarkEnd; ++col) line.Put(col, ' ');
        for (int col = c.RemarksStart; col <= c.RemarksEnd; ++col) line.Put(col, ' ');
        for (int col = c.SequenceStart; col <= c.SequenceEnd; ++col) line.Put(col, ' ');
      }
      WriteToPrintFile(
          f_, line.Columns(1, c.RemarksEnd) + " " + line.Columns(c.SequenceStart, c.SequenceEnd) + " ");
      Pump();
      // The weight of a single piece is shown only with two decimals and no forced rounding up.
      // Otherwise 10 blanks stand in for its 9-wide number and the space after it, which keeps the
      // line weight in its column.
      if (info_.DecimalPlaces != 2 || info_.ForceRoundUp) {
        NestedBlanks(f_, 10);
      } else {
        WriteRealToPrintFile(f_, RoundToDecimals(perFoot * feet, 2, false), 9, 2);
        NestedBlanks(f_, 1);
      }
      if (lastLine) WriteToPrintFile(f_, PrinterControlCodes().StartUnderline);
      WriteRealToPrintFile(f_, lineWeight, 11, info_.DecimalPlaces);
      if (lastLine) WriteToPrintFile(f_, PrinterControlCodes().StopUnderline);
      page_.EndLine();
    }
    i = j;
  }
}

// The lengths and the weight are those of one stock, not multiplied by the repeats.
void NestedListRun::PrintFooter(const TLengthNestPattern& pattern, double patternWeight) {
  page_.BeginLine(kHeadingTitleAndColumns);
  const int stock = group_->StockLengths[static_cast<std::size_t>(pattern.StockIndex - 1)];
  const TPseudoPrinterControlCodes& codes = PrinterControlCodes();
  NestedBlanks(f_, 18);
  WriteToPrintFile(
      f_, codes.StartUnderline + "STOCK LENGTH: " + NestedFeetAndInches(type_, stock, 13) +
              "  LINEAL TOTAL: " + NestedFeetAndInches(type_, pattern.UsedLength, 13) + "    DROP: " +
              (pattern.Drop == 0 ? std::string("NONE.") : NestedFeetAndInches(type_, pattern.Drop, 13)) +
              codes.StopUnderline);
  NestedBlanks(f_, 32);
  WriteToPrintFile(f_, codes.StartUnderline + "WEIGHT OF NESTED ITEMS: ");
  WriteRealToPrintFile(f_, patternWeight, 11, info_.DecimalPlaces);
  WriteToPrintFile(f_, codes.StopUnderline);
  page_.EndLine();
  page_.BlankLine();
}

void NestedListRun::PrintType(const TLengthNestTypeResult& type) {
  type_ = type.MaterialType;
  typeResult_ = &type;
  if (info_.NestedReportStartEachTypeOnNewPage) page_.NewPageUnlessAtTop();
  // Loaded with the type's own clearances before the patterns are walked, since comparing them
  // needs the nest lengths.
  items_ = LoadNestedItems(job_, type_, true, type.MillingClearance, type.SquaringClearance);
  typeLines_ = 0;
  std::vector<TNestedGroupStocks> groups;
  groups.reserve(type.Groups.size());
  for (const TLengthNestGroupResult& result : type.Groups) {
    TNestedGroupStocks& group = groups.emplace_back();
    group_ = &group;
    const std::size_t stocks = result.StockLengths.size();
    group.StockLengths = result.StockLengths;
    group.Counts.assign(stocks, 0);
    group.Sources.assign(stocks, 0);
    group.DropTotals.assign(stocks, 0);
    TPendingPattern pending;
    for (const TLengthNestPattern& pattern : result.Patterns) {
      // Only the pending pattern is compared, so like patterns join when they follow one another:
      // A, A, B, A prints as 2, 1 and 1.
      if (pending.Pattern && PatternsCombine(*pending.Pattern, pattern)) {
        ++pending.Repeats;
        continue;
      }
      if (pending.Pattern) {
        if (Cancelled()) return;
        Flush(pending);
      }
      pending = {&pattern, 1};
    }
    group.NonNestable = result.NonNestable;
    if (Cancelled()) return;
    // The group's last pattern is still waiting when the loop ends; a group without patterns has
    // none.
    if (pending.Pattern) Flush(pending);
    if (Cancelled()) return;
  }
  group_ = nullptr;
  // A type left out of the selection can still get its summary in the list, if the options ask for
  // it, but never in labels mode.
  if (!groups.empty() && (Selected() || (!labels_ && info_.NestedReportPrintSummariesForExcludedTypes)))
    PrintLengthStockSummary(page_, items_, groups, labels_, run_.ProcessMessages);
}

}  // namespace

// The print file is opened even when result is null, because a plate part may still have to go
// into it.
int PrintNestedListFromResult(bool labelsMode, const TPrintoutInfo& info, const TNestedReportJob& job,
                              TNestedReportRun& run, const TLengthNestResultFile* result,
                              bool plateResultExists, TNestedUnits& units) {
  OpenPrintFile(run.File, run.PrintFileName, labelsMode, info, run.DotMatrixPrinter);
  ResetPageCounters(run.File);
  run.PageRowNumber = 0;
  // The units must be known before NestedListRun is made, as its page is built from them. A letter
  // other than 'M' or 'I' leaves both flags false.
  const char dimensionSystem = ReadJobDimensionSystem(job.DataRoot, job.FolderNumber, job.JobNumber);
  units.Metric = dimensionSystem == 'M';
  units.InchesOnly = dimensionSystem == 'I';
  if (result) {
    NestedListRun list(labelsMode, info, job, run, units);
    for (const TLengthNestTypeResult& type : result->Types) {
      if (run.File.CancelPrinting()) break;
      list.PrintType(type);
    }
  }
  // The plate part goes on in the same open file.
  if (plateResultExists && !run.File.CancelPrinting()) return kNestedReportPlatesFollow;
  // Reached when no plate part follows or printing was cancelled; otherwise the run is left
  // unfinished for the plate part.
  return FinishNestedRun(run);
}

int PrintNestedListReport(bool labelsMode, const TPrintoutInfo& info, const TNestedReportJob& job,
                          TNestedReportRun& run, TNestedUnits& units) {
  // The results are read through the job's folder as opened: a member's link
  // at the folder's name gets none of theirs printed as the job's. Without
  // the folder there is no result.
  const auto opened = OpenJobFolderWherePresent(job.DataRoot, job.FolderNumber);
  bool plates = false;
  std::optional<std::string> bytes;
  if (opened) {
    const OpenedJobFolder& folder = *opened;
    NamingTheJobFolder(folder, [&] {
      // Looked up before the length result, whose absence ends this call early, so that a job with
      // only a plate result still gets its plate part.
      plates = FileExists(folder.PathOf(PlateNestingResultFileName({}, 0, job.JobNumber))).Present();
      const std::string name = folder.PathOf(LengthNestingResultFileName({}, 0, job.JobNumber));
      if (FileExists(name).Absent()) return;
      // bytes takes a value only once the file is known to be there. An empty file therefore goes
      // to the decoder and is not taken for a missing result.
      ReadFileStartWithRetries(name, -1, bytes.emplace());
    });
  }
  if (!bytes) return PrintNestedListFromResult(labelsMode, info, job, run, nullptr, plates, units);
  TLengthNestResultFile result;
  try {
    result = DecodeLengthNestResult(*bytes);
  } catch (const KvError& e) {
    throw KvError("The length-nesting result of this job cannot be printed: " + e.Message() +
                  "  Nest the job again, then print the report.");
  }
  return PrintNestedListFromResult(labelsMode, info, job, run, &result, plates, units);
}

}  // namespace kv
