#pragma once
// The printout options of the open job: where reports and labels go, the
// font and page metrics, the title-block and shipping-ticket texts, the
// rounding of values and the options of the sorted and nested reports.
//
// A job keeps most of them in its PrntInfo._0012, a text file of 38 CRLF
// lines (layout "2.3"; Booleans "1" or "0", anything but "1" reads as
// false). The date, the font, the page metrics, the rounding, the two type
// lists and the nested summaries of excluded types are not kept: every load
// sets them from the defaults.
#include <array>
#include <cstdint>
#include <string>

#include "store/shipping_workspace.h"

namespace kv {

// Material types 1..23 (element 0 unused); Main Members are never listed.
constexpr int kTypesToPrint = 23;
using TMaterialTypesToPrint = std::array<bool, kTypesToPrint + 1>;

struct TPrintoutInfo {
  bool ReportScreenOutput = false;
  bool ReportRedirectToTextFile = false;
  bool ReportAppendExistingTextFile = false;
  std::string ReportTextFileName;
  bool ReportRedirectToPDF = false;
  std::string ReportPDFFileName;
  bool LabelsScreenOutput = false;
  bool LabelsRedirectToTextFile = false;
  bool LabelsAppendExistingTextFile = false;
  std::string LabelsTextFileName;
  bool LabelsRedirectToPDF = false;
  std::string LabelsPDFFileName;
  bool TitleOnlyOnPage1 = false;
  std::string FontFace;
  bool UseColor = false;
  std::uint16_t PrinterPageWidthMinusMargins = 0;   // device pixels
  std::uint16_t PrinterPageHeightMinusMargins = 0;  // device pixels
  std::uint16_t PrinterXRes = 0;                    // pixels per inch
  std::uint16_t PrinterYRes = 0;
  std::uint16_t LinesPerInch = 0;
  std::uint16_t LinesPerPage = 0;
  std::uint16_t NormalWidthCharsPerLine = 0;
  std::uint16_t DoubleWidthCharsPerLine = 0;
  std::uint16_t MaxUsablePageWidthInches = 0;
  std::string Contract;
  std::string Project;
  std::string Date;
  std::string RegularReportRemarks;
  std::string ShippingTicketRemarks;
  std::string CustomerPo;
  std::string ShipVia;
  std::string ShipmentTrackingNum;
  std::string ShipToLine1;
  std::string ShipToLine2;
  std::string ShipToLine3;
  std::string AttentionName;
  std::string JobPhone;
  std::string BillToLine1;
  std::string BillToLine2;
  std::string BillToLine3;
  bool CompleteShipment = false;
  bool AlphaSortPieceMarks = false;
  bool WantExtraSummaryInfo = false;
  std::uint16_t DecimalPlaces = 0;  // 0..2
  bool ForceRoundUp = false;
  bool SortedReportStartEachTypeOnNewPage = false;
  bool SortedReportSummaryOnly = false;
  TMaterialTypesToPrint SortedReportTypesToPrint{};
  bool SortedReportSeparateSequenceSummaries = false;
  bool NestedReportStartEachTypeOnNewPage = false;
  bool NestedReportSummaryOnly = false;
  TMaterialTypesToPrint NestedReportTypesToPrint{};  // nested report and nested labels
  bool NestedReportPrintSummariesForExcludedTypes = false;
  char NestedReportDupeMode = 'C';  // 'A' never combine, 'B' always, 'C' only when all marks match
};

// The options of the open job, loaded by every report dialog.
extern TPrintoutInfo PrintoutInfo;

// The default output files in the data root (RootDir).
std::string DefaultTextFileName();
std::string DefaultPDFFileName();

// resetAll: every kept option to its default. Always: the options the file
// does not keep. In labels mode the type lists leave out bolts and
// miscellaneous items.
void SetPrintoutInfoDefaults(TPrintoutInfo& info, bool resetAll, bool labelsMode);

// Reads the file when it exists and completes the record with the defaults
// of what it does not keep; without the file, all defaults. Older layouts
// ("2.0" to "2.2") lack lines, and what they lack gets its default; a file
// that ends early leaves the rest empty or false. A file that cannot be read,
// or whose first line is not a layout number, raises KvError after the
// record got its defaults.
void ReadPrintoutInfoFile(const std::string& fileName, TPrintoutInfo& info, bool labelsMode);

// The open job's file (open-job record 1).
void LoadPrintoutInfo(TPrintoutInfo& info, bool labelsMode);

// Replaces the file whole (a crash leaves the old or the new one). A text
// with a line break, which would move every later line, is refused with
// KvError before anything is written.
void WritePrintoutInfoFile(const TPrintoutInfo& info, const std::string& fileName);

// For the conversion of old production-control histories: Contract, Project
// and CustomerPo of a job's printout options file.
void ReadTicketTextsFromPrintoutInfo(const std::string& fileName, TTicketSpecificInformation& texts);

}  // namespace kv
