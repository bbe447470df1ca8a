/*
 * Turns a job's material lines into one delimited text and saves it. BuildDelimitedExportText
 * walks the lines in entry order with one pending line at a time: a line that starts a new output
 * line first sends the previous one to the sink, and a detail line is folded into the pending one.
 * The sink appends to the text at once, or holds the lines until FinishSorted orders them.
 * ExportJobToDelimitedFile loads the lines, has the text built and saves it only when the outcome
 * is Written.
 */
#include "exchange/delimited_export.h"

#include <algorithm>

#include "exchange/delimited_export_lines.h"
#include "exchange/delimited_format.h"
#include "files/atomic_file_save.h"
#include "processing/price_unit_routines.h"
#include "shared/string_routines.h"
#include "store/job_files.h"
#include "store/job_save.h"
#include "store/piece_mark_scheme.h"

namespace kv {
namespace {

constexpr int kProgressStep = 500;

// A null pointer means the export cannot be cancelled. Relaxed order is enough because the flag
// guards no other data.
bool Cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

// The blank test comes first, so a line without a mark counts as a detail line under either
// scheme.
bool IsMajorLine(const TMaterialItem& item, bool normalScheme) {
  return !TrimSpaces(item.PieceMark).empty() && IsMajorPieceMark(item.PieceMark, normalScheme);
}

// Writes the pending line either straight into the text or, when the lines
// are sorted afterwards, into the list of lines.
class ExportLineSink {
 public:
  ExportLineSink(std::string& text, bool collect, bool repeatQuantity, TExportDelimitingMethod method)
      : text_(text), collect_(collect), repeatQuantity_(repeatQuantity), method_(method) {}

  void Write(const TPendingExportLine& pending) {
    if (!collect_) {
      AppendExportItemLines(text_, pending, method_, repeatQuantity_);
      return;
    }
    // One pending line can give several text lines, so they are written to a scratch buffer and
    // split there for the sort.
    scratch_.clear();
    AppendExportItemLines(scratch_, pending, method_, repeatQuantity_);
    // The split relies on CR LF after the last line too: with none left to find, end would be npos
    // and end + 2 would wrap round to 1, so the loop would start over.
    for (std::size_t start = 0; start < scratch_.size();) {
      const std::size_t end = scratch_.find("\r\n", start);
      lines_.push_back(scratch_.substr(start, end - start));
      start = end + 2;
    }
  }

  // Call it once, after the last Write. The header is already in the text, so it stays above the
  // sorted lines.
  void FinishSorted() {
    SortMasterShipperExportLines(lines_, method_);
    for (const std::string& line : lines_) {
      text_ += line;
      text_ += "\r\n";
    }
  }

 private:
  std::string& text_;
  bool collect_;
  bool repeatQuantity_;
  TExportDelimitingMethod method_;
  std::string scratch_;
  std::vector<std::string> lines_;
};

}  // namespace

TExportText BuildDelimitedExportText(const std::vector<TMaterialItem>& lines,
                                     const TExportJobSettings& settings, const TExportOptions& options,
                                     const TExportProgress& progress, const std::atomic<bool>* cancel) {
  TExportText result;
  const bool masterShipper = options.RegularMasterShipper || options.AlphaSortedMasterShipper;
  const bool sorted = options.AlphaSortedMasterShipper;
  TLineLayout layout;
  layout.Report = false;  // the wide layout of the list
  layout.InchesOnly = settings.InchesOnly;
  layout.Metric = settings.Metric;
  layout.PriceUnits = settings.PriceUnits;

  std::string& text = result.Text;
  // A rough guess that saves reallocations, not a limit: 10 lines reserve 2112 bytes.
  text.reserve(lines.size() * 160 + 512);
  text += ExportHeaderLine(options.DelimitingMethod);
  text += "\r\n";
  // Only a major mark stands for pieces that can be written one by one.
  ExportLineSink sink(text, masterShipper && sorted, masterShipper && options.QuantityRepeatedly,
                      options.DelimitingMethod);

  const int count = static_cast<int>(lines.size());
  TPendingExportLine pending;
  for (int i = 0; i < count; ++i) {
    if (Cancelled(cancel)) {
      result.Outcome = TExportOutcome::Cancelled;
      result.Text.clear();
      return result;
    }
    const TMaterialItem& item = lines[static_cast<std::size_t>(i)];
    const bool startsLine = !masterShipper || IsMajorLine(item, settings.NormalPieceMarkScheme);
    // Without this stop, a detail line at the start would be folded into a pending line that no
    // major mark had started.
    if (masterShipper && i == 0 && !startsLine) {
      result.Outcome = TExportOutcome::FirstLineNotMajor;
      result.Text.clear();
      return result;
    }
    layout.RowNumber = i + 1;
    if (startsLine) {
      // The previous output line is complete only when the next one starts. At i = 0 there is
      // nothing to write yet.
      if (i > 0) sink.Write(pending);
      pending = StartPendingExportLine(item, layout);
    } else {
      FoldDetailIntoPendingLine(pending, item, layout);
    }
    // A job of 1200 lines reports at 500 and 1000 here, and the call after the loop reports 1200.
    if (progress && (i + 1) % kProgressStep == 0) progress(i + 1, count);
  }
  // The flag may have been set while the last line was being worked on, after the check at the top
  // of the loop.
  if (Cancelled(cancel)) {
    result.Outcome = TExportOutcome::Cancelled;
    result.Text.clear();
    return result;
  }
  // The last pending line has no successor to push it out. A job without lines yields the header
  // alone and still counts as Written.
  if (count > 0) sink.Write(pending);
  if (masterShipper && sorted) sink.FinishSorted();
  if (progress) progress(count, count);
  return result;
}

void SortMasterShipperExportLines(std::vector<std::string>& lines, TExportDelimitingMethod method) {
  const TExportDelimiting d = GetExportDelimiterAndQualifier(method);
  struct Keyed {
    std::string key;
    std::string line;
  };
  // The keys are cut out once before sorting, so that comparisons need not parse the lines again.
  std::vector<Keyed> keyed;
  keyed.reserve(lines.size());
  std::vector<std::string> fields;
  for (std::string& line : lines) {
    ParseDelimitedFields(line, fields, d.Delimiter, d.Qualifier, true, true, true);
    keyed.push_back({fields.empty() ? std::string() : fields.front(), std::move(line)});
  }
  // The sort must be stable: a repeated major mark gives several lines with the same key, and they
  // have to stay in entry order.
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    return CompareStringsNaturally(a.key, b.key, false) < 0;
  });
  for (std::size_t i = 0; i < keyed.size(); ++i) lines[i] = std::move(keyed[i].line);
}

TExportJobSettings ReadExportJobSettings(const std::string& dataRoot, int folderNumber, int jobNumber,
                                         bool normalPieceMarkScheme) {
  TExportJobSettings settings;
  const char system = ReadJobDimensionSystem(dataRoot, folderNumber, jobNumber);
  // Any system other than 'M' or 'I' leaves both flags false.
  settings.Metric = system == 'M';
  settings.InchesOnly = system == 'I';
  ReadPriceUnitsFile(dataRoot, settings.PriceUnits);
  settings.NormalPieceMarkScheme = normalPieceMarkScheme;
  return settings;
}

TExportOutcome ExportJobToDelimitedFile(const std::string& dataRoot, int folderNumber, int jobNumber,
                                        const TExportJobSettings& settings, const std::string& fileName,
                                        const TExportOptions& options, const TExportProgress& progress,
                                        const std::atomic<bool>* cancel) {
  TMaterialList lines;
  int lineCount = 0;
  TMaterialLineCount lineCounts{};
  LoadJobMaterialFiles(dataRoot, folderNumber, jobNumber, lines, lineCount, lineCounts);
  const TExportText text = BuildDelimitedExportText(lines, settings, options, progress, cancel);
  if (text.Outcome != TExportOutcome::Written) return text.Outcome;
  // Last chance to cancel: the save below is not given the flag.
  if (Cancelled(cancel)) return TExportOutcome::Cancelled;
  SaveFileAtomically(fileName, text.Text);
  return TExportOutcome::Written;
}

}  // namespace kv
