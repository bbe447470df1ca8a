/*
 * Prints the sorted list, the sorted estimating list or the piece labels of one job by walking its
 * material types in number order. The lines of a type are read in sorted order, weighed, priced
 * and added to the group and summary tables; a line is printed one step late, once the next line
 * or the end of the type shows whether its group ends. The job's table and the per-sequence tables
 * share one list, which the summaries print after the last type. Start must come first, since it
 * loads units and prices; a refused or cancelled run still passes through Finish.
 */
#include "reports/sorted_list_report.h"

#include <optional>
#include <vector>

#include "dimensions/weight_dispatch.h"
#include "files/file_folder_ops.h"
#include "processing/extended_estimating_values.h"
#include "processing/price_unit_routines.h"
#include "reports/estimating_summary.h"
#include "reports/item_surface_area.h"
#include "reports/label_item_line.h"
#include "reports/piece_label.h"
#include "reports/print_writers.h"
#include "reports/sorted_list_lines.h"
#include "reports/sorted_report_groups.h"
#include "reports/sorted_report_sequences.h"
#include "shared/number_text.h"
#include "shared/user_messages.h"
#include "store/item_files.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "store/material_types.h"
#include "store/sorted_item_file.h"

namespace kv {
namespace {

const char* const kEmptyJobMessage =
    "Sorry...this job is empty; it does not yet contain any material items.  Thus, the report is not "
    "available.";

constexpr int kSortedTypes = 23;  // main members are never sorted

// The hundredths are a number, not digits after a point: 12 and 5 give 12.05, not 12.5.
double PerPiece(int whole, int hundredths) { return whole + hundredths / 100.0; }

// One run of the report: the job's settings, the page, the summary tables
// and the state of the type being walked.
class SortedListRun {
 public:
  SortedListRun(bool estimating, bool labels, TPrintoutInfo& info, const TSortedReportJob& job,
                TSortedReportRun& run)
      : estimating_(estimating),
        labels_(labels),
        info_(info),
        job_(job),
        run_(run),
        f_(run.File),
        page_{{f_, {pageRowNumber_, info_, job.HeadingTexts, estimating ? rtEstimatingList : rtSortedList}},
              estimating,
              false} {}

  int Run();

 private:
  bool Cancelled() const { return f_.CancelPrinting(); }
  bool Start();
  void PrintType(int type);
  // The sorted lines of the type, or nothing (the user told, the run
  // cancelled) when they cannot be had safely.
  std::optional<std::vector<TMaterialItem>> SortedLinesOfType(int type);
  void ProcessLine(const TMaterialItem& item, bool printed);
  void PrintPrevious(bool lastOfGroup);
  void PrintLabels(const TSortedListLine& line);
  void PrintSummaries();
  int Finish();

  // Entry 0 of sequences_ is the whole job; the job's sequences follow from 1.
  TEstimatingSummaryTotals& JobTable() { return sequences_[0].Totals; }
  // Null when separate summaries are off or no sequence entry has been chosen, so ProcessLine then
  // adds to the job table alone.
  TEstimatingSummaryTotals* SequenceTable() {
    return info_.SortedReportSeparateSequenceSummaries && sequenceIndex_ > 0
               ? &sequences_[sequenceIndex_].Totals
               : nullptr;
  }

  const bool estimating_;
  const bool labels_;
  TPrintoutInfo& info_;
  const TSortedReportJob& job_;
  TSortedReportRun& run_;
  TPrintFile& f_;
  int pageRowNumber_ = 0;
  TSortedListPage page_;

  char dimensionSystem_ = 'E';
  bool metric_ = false;
  TTypesPresent typesPresent_{};
  TPriceUnitArray priceUnits_{};
  extended_estimating_record values_{};

  TSummarySequences<TEstimatingSummaryTotals> sequences_;
  int sequenceIndex_ = -1;

  // The type being walked.
  int linesProcessed_ = 0;
  // Sums the lines up to and including previous_, which is why a group line can be printed before
  // the next item is added.
  TSortedListGroup group_;
  TSortedListLine previous_;
};

bool SortedListRun::Start() {
  if (FileExists(GetUnsortPath(job_.DataRoot, job_.FolderNumber, job_.JobNumber)).Absent()) {
    ShowErrorMessage(kEmptyJobMessage);
    f_.SetCancelPrinting();
    return false;
  }
  ReadPriceUnitsFile(job_.DataRoot, priceUnits_);
  values_ = ReadExtendedEstimatingValues(job_.DataRoot, job_.FolderNumber, job_.JobNumber);
  ReadJobTypes(job_.DataRoot, job_.FolderNumber, job_.JobNumber, dimensionSystem_, typesPresent_);
  metric_ = dimensionSystem_ == 'M';
  page_.Metric = metric_;
  // Changes the caller's options: with every type switched off, PrintType still reads and totals
  // the lines but prints none of them.
  if (info_.SortedReportSummaryOnly) info_.SortedReportTypesToPrint.fill(false);

  OpenPrintFile(f_, run_.PrintFileName, labels_, info_, run_.DotMatrixPrinter);
  ResetPageCounters(f_);
  pageRowNumber_ = 0;
  return true;
}

std::optional<std::vector<TMaterialItem>> SortedListRun::SortedLinesOfType(int type) {
  const std::string typeName = MaterialTypeName(type, true, true, false);
  const TMaterialItemFile file = ReadMaterialItemFile(
      GetMaterialFilePath(type, job_.DataRoot, job_.FolderNumber, job_.JobNumber), type, true);
  if (file.Count > kMaxMaterialLinesOfOneType) {
    ShowErrorMessage("The " + typeName + " of this job hold " + std::to_string(file.Count) +
                     " lines, more than the " + std::to_string(kMaxMaterialLinesOfOneType) +
                     " lines of one material type a report can hold.  The report has been canceled.");
    f_.SetCancelPrinting();
    return std::nullopt;
  }
  const std::string sortedPath =
      GetSortedMaterialFilePath(type, job_.DataRoot, job_.FolderNumber, job_.JobNumber);
  if (FileExists(sortedPath).Absent()) {
    ShowErrorMessage("The sorted order of the " + typeName +
                     " of this job is missing.  Sort the job, then print the report again.");
    f_.SetCancelPrinting();
    return std::nullopt;
  }
  const std::vector<TSortedItemEntry> entries =
      ReadSortedItemFile(sortedPath, static_cast<int>(file.Items.size()));
  std::vector<TMaterialItem> lines;
  lines.reserve(entries.size());
  for (const TSortedItemEntry& entry : entries) {
    // Record numbers count from 1, so entry 3 takes Items[2]; each must lie within the items read
    // above.
    lines.push_back(file.Items[static_cast<std::size_t>(entry.RecordNumber - 1)]);
    // A combined quantity above 0 replaces the record's own; an entry with 0 keeps the quantity on
    // file.
    if (entry.CombinedQuantity > 0) lines.back().Quantity = entry.CombinedQuantity;
  }
  return lines;
}

void SortedListRun::PrintLabels(const TSortedListLine& line) {
  const TLabelItemLine labelLine{line.Rendered.Line, line.Rendered.Columns};
  // Cancellation is polled before each label, so a large quantity can be stopped midway; a
  // quantity of 0 prints none.
  for (int piece = 0; piece < line.Item.Quantity && !Cancelled(); ++piece) {
    PrintPieceLabel(f_, info_, job_.HeadingTexts.SiteInfo, line.Item.MaterialType, labelLine, line.LineWeight,
                    true, false);
  }
}

// Must run before ProcessLine takes the next item: linesProcessed_, group_ and previous_ then
// still describe the same line.
void SortedListRun::PrintPrevious(bool lastOfGroup) {
  if (labels_) {
    PrintLabels(previous_);
    return;
  }
  PrintSortedItemLine(page_, previous_, linesProcessed_, lastOfGroup, group_);
  if (lastOfGroup) PrintSortedGroupLine(page_, previous_.Item.MaterialType, group_);
}

// Totals the item whether or not its type is printed; only the rendering is left out, as the
// summaries need the figures of unprinted types too.
void SortedListRun::ProcessLine(const TMaterialItem& item, bool printed) {
  const int type = item.MaterialType;
  const auto t = static_cast<std::size_t>(type);
  TSortedListLine line;
  line.Item = item;
  ++linesProcessed_;
  if (printed) {
    TLineLayout layout;
    layout.Report = true;
    layout.InchesOnly = dimensionSystem_ == 'I';
    layout.Metric = metric_;
    layout.RowNumber = 99;
    layout.PriceUnits = priceUnits_;
    line.Rendered = RenderMaterialItemLine(item, layout);
    if (run_.ProcessMessages) run_.ProcessMessages();
  }

  // Weight: a label carries the weight of its one piece.
  TMaterialItem weighed = item;
  if (labels_) weighed.Quantity = 1;
  line.PieceWeight = MaterialItemUnitWeight(item, metric_);
  // Rounded before it is summed, so that totals agree with the printed lines: at 0 decimals
  // without forced rounding up, two lines of 10.4 print as 10 and total 20, not 21.
  line.LineWeight =
      RoundToDecimals(MaterialItemLineWeight(weighed, metric_), info_.DecimalPlaces, info_.ForceRoundUp);

  // Cost at the line's price unit; a miscellaneous item keeps its own in Camber.
  line.UnitPrice = PerPiece(item.WholePrice, item.DecimalPrice);
  line.PriceUnit = type == kTypeMiscItem ? static_cast<std::uint8_t>(item.Camber)
                                         : static_cast<std::uint8_t>(priceUnits_[t]);
  // Plates, checkered plates and gratings give their width from Desc2 and bars from Desc1; other
  // types pass 0.
  const int width = (type == kTypePlate || type == kTypeCheckeredPlate || type == kTypeBarGrating)
                        ? item.Desc2
                    : type == kTypeBar ? item.Desc1
                                       : 0;
  ItemCostByPriceUnit(line.PriceUnit, metric_, item.Quantity, width, item.ItemLength, line.LineWeight,
                      line.UnitPrice, line.Cost);
  line.ShopHours = PerPiece(item.WholeShop, item.DecimalShop);
  line.FieldHours = PerPiece(item.WholeField, item.DecimalField);
  line.EquipmentHours = PerPiece(item.WholeEquipment, item.DecimalEquipment);
  line.CraneHours = PerPiece(item.WholeCrane, item.DecimalCrane);

  group_.Weight += line.LineWeight;
  group_.Price += line.Cost;
  // Widened before multiplying, so the product is not limited to the range of an int.
  group_.Length += static_cast<long long>(item.Quantity) * item.ItemLength;
  if (type == kTypeBolt) group_.BoltCount += item.Quantity;
  if (type == kTypeMiscItem) group_.MiscCount += item.Quantity;

  // The same figures go to the job and, if there is one, to the current sequence, so the sequence
  // index must be set before this method runs.
  TEstimatingSummaryTotals* tables[2] = {&JobTable(), SequenceTable()};
  for (TEstimatingSummaryTotals* table : tables) {
    if (!table) continue;
    table->Pieces[t] += item.Quantity;
    table->Weight[t] += line.LineWeight;
    table->MaterialCost[t] += line.Cost;
    // Hours are held per piece on the line but as totals in the tables: 0.25 hours on 8 pieces
    // adds 2.
    table->ShopHours[t] += line.ShopHours * item.Quantity;
    table->FieldHours[t] += line.FieldHours * item.Quantity;
    table->EquipmentHours[t] += line.EquipmentHours * item.Quantity;
    table->CraneHours[t] += line.CraneHours * item.Quantity;
    if (type <= kTypesWithSurface) {
      double lineArea = 0;  // the summaries print the family arrays, not a running total
      AccumulateItemSurfaceArea(item, metric_, lineArea,
                                {table->SteelArea, table->AluminumArea, table->StainlessArea});
    }
  }
  previous_ = std::move(line);
}

// Prints one line behind the walk. For A, A, B with B in another group, the first A prints when
// the second arrives, the second prints with its group line when B arrives, and B prints after the
// loop.
void SortedListRun::PrintType(int type) {
  const bool printed = info_.SortedReportTypesToPrint[static_cast<std::size_t>(type)];
  if (info_.SortedReportStartEachTypeOnNewPage) page_.NewPageUnlessAtTop();

  std::optional<std::vector<TMaterialItem>> lines = SortedLinesOfType(type);
  if (!lines) return;
  linesProcessed_ = 0;
  group_ = TSortedListGroup{};
  for (const TMaterialItem& item : *lines) {
    const bool newGroup = linesProcessed_ > 0 && !InSameSortedReportGroup(previous_.Item, item);
    if (Cancelled()) return;
    // Each line is printed once the next shows whether it ends its group.
    if (printed && linesProcessed_ > 0) PrintPrevious(newGroup);
    // Chosen after the previous line is printed and before the item is processed, because
    // ProcessLine adds to whichever sequence is current.
    if (info_.SortedReportSeparateSequenceSummaries)
      sequenceIndex_ = sequences_.FindOrAdd(ToFixedChars<kSequenceWidth>(item.Sequence),
                                            info_.SortedReportSeparateSequenceSummaries);
    ProcessLine(item, printed);
  }
  // The last line has no successor, so it closes its group here.
  if (printed && linesProcessed_ > 0 && !Cancelled()) PrintPrevious(true);

  const auto t = static_cast<std::size_t>(type);
  // Table 0 is the job, so the loop runs up to and including Count(). TotalWeight sums the rounded
  // type weights, so it matches the figures of the types; this must happen once per type.
  for (int s = 0; s <= (info_.SortedReportSeparateSequenceSummaries ? sequences_.Count() : 0); ++s) {
    TEstimatingSummaryTotals& table = sequences_[s].Totals;
    table.Weight[t] = RoundToDecimals(table.Weight[t], info_.DecimalPlaces, info_.ForceRoundUp);
    table.TotalWeight += table.Weight[t];
  }
  if (printed && !labels_) page_.BlankLine();
}

void SortedListRun::PrintSummaries() {
  int last = 0;
  // With fewer than two sequences last stays 0 and the job's summary alone is printed.
  if (info_.SortedReportSeparateSequenceSummaries && sequences_.Count() > 1) {
    sequences_.SortForPrinting();
    last = sequences_.Count();
  }
  if (info_.SortedReportStartEachTypeOnNewPage || last > 0) page_.NewPageUnlessAtTop();
  // Descending natural order printed from the end: the sequences come out
  // ascending, the whole job last.
  for (int s = last; s >= 0 && !Cancelled(); --s) {
    TEstimatingSummaryTotals& table = sequences_[s].Totals;
    RoundAreaTotalsByMetal(table);
    PrintEstimatingSummary(page_, s > 0, FixedCharsToString(sequences_[s].Sequence), table, false,
                           estimating_, values_);
    // The job's summary is the last one printed, so no gap follows it.
    if (s == 0) continue;
    for (int blank = 0; blank < 3; ++blank) page_.BlankLine();
  }
}

int SortedListRun::Finish() {
  return FinishPrintFile(f_, run_.PrintFileName) ? kSortedReportCancelled : kSortedReportDone;
}

int SortedListRun::Run() {
  if (Start()) {
    for (int type = 1; type <= kSortedTypes && !Cancelled(); ++type) {
      if (typesPresent_[static_cast<std::size_t>(type)]) PrintType(type);
    }
    // Labels carry no summary. A plain list without weight has none either, whereas an estimating
    // list prints it regardless, since prices and hours can exist without weight.
    if (!Cancelled() && !labels_ && (JobTable().TotalWeight > 0 || estimating_)) PrintSummaries();
  }
  return Finish();
}

}  // namespace

int PrintSortedOrderReport(bool isEstimating, bool printingLabels, TPrintoutInfo& info,
                           const TSortedReportJob& job, TSortedReportRun& run) {
  return SortedListRun(isEstimating, printingLabels, info, job, run).Run();
}

}  // namespace kv
