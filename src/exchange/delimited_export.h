#pragma once
// Export of a job to an ASCII-delimited text file (delimited_format.h): a
// header line, then one line per material line in entry order, or in Master
// Shipper mode one line per major mark with the detail lines that follow it
// folded into its prices and weights, optionally sorted by major mark and
// optionally written as one line per piece.
//
// The export reads the job from its files (the caller has saved unsaved
// changes), builds the whole text in memory and writes it under a temporary
// name in the target's folder, renamed over the target only when whole: a
// failure or a cancelled export leaves the target as it was, and a file that
// did not exist is never left half written.
//
// The grade field is cut from columns 87-104, one column past the list's
// grade: a stored grade can be 18 characters ("AR", four digits and a
// 12-character suffix), and a cut at 103 would lose its last character
// (delimited_export_lines.h).
//
// Runs on any thread: it works on its own copy of the lines, reports
// progress through a callback and stops when the cancel flag is set.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "dimensions/material_line_rendering.h"
#include "store/material_item.h"
#include "store/store_types.h"

namespace kv {

struct TExportOptions {
  TExportDelimitingMethod DelimitingMethod = TExportDelimitingMethod::TabDelimitedNoEncapsulator;
  bool RegularMasterShipper = false;
  bool AlphaSortedMasterShipper = false;
  bool QuantityRepeatedly = false;  // Master Shipper: a major mark of quantity n as n lines
};

// What the export needs of the job besides its lines.
struct TExportJobSettings {
  bool InchesOnly = false;
  bool Metric = false;
  TPriceUnitArray PriceUnits{};
  bool NormalPieceMarkScheme = true;
};

enum class TExportOutcome {
  Written,
  Cancelled,
  FirstLineNotMajor,  // Master Shipper: the job does not start with a major mark
};

inline const std::string kFirstLineNotMajorMessage =
    "The first material item does not contain a major piece mark.  Your request to export the Master Shipper "
    "has "
    "been canceled.";
inline const std::string kExportSucceededMessage =
    "The job was successfully exported to the ASCII text file.";

// Called now and then with the lines done and the line count.
using TExportProgress = std::function<void(int linesDone, int lineCount)>;

struct TExportText {
  TExportOutcome Outcome = TExportOutcome::Written;
  std::string Text;  // the whole file, CRLF-ended lines; empty unless Written
};

// The file's text for lines in entry order.
TExportText BuildDelimitedExportText(const std::vector<TMaterialItem>& lines,
                                     const TExportJobSettings& settings, const TExportOptions& options,
                                     const TExportProgress& progress = {},
                                     const std::atomic<bool>* cancel = nullptr);

// Orders the item lines of a Master Shipper file by major mark: the first
// field of each line (split at the method's delimiter, its qualifier
// removed) compared naturally without regard to case ("2A" before "10A");
// lines with equal marks keep their order.
void SortMasterShipperExportLines(std::vector<std::string>& lines, TExportDelimitingMethod method);

// The open job's settings as the export reads them from the job's files:
// the dimension system from its type-presence file and the price units from
// the data root's price-unit file. The piece-mark scheme is the caller's.
TExportJobSettings ReadExportJobSettings(const std::string& dataRoot, int folderNumber, int jobNumber,
                                         bool normalPieceMarkScheme);

// Reads the job's lines from its files, builds the text and writes it to
// fileName crash-safe. Raises the file layer's failures (KvInOutError, the
// target unchanged) and KvError for a damaged entry-order file.
TExportOutcome ExportJobToDelimitedFile(const std::string& dataRoot, int folderNumber, int jobNumber,
                                        const TExportJobSettings& settings, const std::string& fileName,
                                        const TExportOptions& options, const TExportProgress& progress = {},
                                        const std::atomic<bool>* cancel = nullptr);

}  // namespace kv
