#pragma once
// The printout options of a job as one record: where reports and labels go,
// the font and page metrics, the title-block and shipping-ticket texts, the
// rounding of values and the options of the sorted and nested reports. The
// open job holds one (OpenJob::PrintoutInfo); reports/printout_info.h reads
// and writes it as the job's PrntInfo file.
#include <array>
#include <cstdint>
#include <string>

#include "store/ticket_header.h"

namespace kv {

// Material types 1..23 (element 0 unused); Main Members are never listed.
constexpr int kTypesToPrint = 23;
using TMaterialTypesToPrint = std::array<bool, kTypesToPrint + 1>;

// The ticket header is the options' own part (ticket_header.h): the
// contract and project head every report, the rest only the ticket.
struct TPrintoutInfo : TTicketSpecificInformation {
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
  std::string Date;
  std::string RegularReportRemarks;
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

}  // namespace kv
