/*
 * Keeps the titles, addresses and output choices of a job's printouts in a text file with one
 * value on each line. Writing lists the values in a fixed order below a layout number, and reading
 * takes them back purely by position, with the layout number deciding which optional lines to
 * expect. SetPrintoutInfoDefaults completes a read: it resets everything when there is no folder
 * or file, and otherwise fills in only what the file does not hold. A new kept value therefore
 * needs its line at the same place in reader and writer, and a higher layout number.
 */
#include "reports/printout_info.h"

#include <initializer_list>
#include <optional>
#include <vector>

#include "files/file_folder_ops.h"
#include "files/file_variable.h"
#include "files/retrying_file_ops.h"
#include "reports/default_printout_font.h"
#include "shared/date_time.h"
#include "shared/kv_error.h"
#include "shared/number_text.h"
#include "shared/string_routines.h"
#include "store/job_paths.h"
#include "store/open_job.h"
#include "store/opened_job_folder.h"

namespace kv {
namespace {

// Written as the first line and compared as a number by ReadKeptOptions. 2.3 is above all three
// limits tested there (2.0, 2.1 and 2.2), so a file written now is read with every optional block.
const std::string kLayoutVersion = "2.3";
constexpr int kFirstLabelsOnlyType = 22;  // bolts, then miscellaneous items
constexpr int kLastLabelsOnlyType = 23;

std::string BooleanLine(bool value) { return value ? "1" : "0"; }

// The lines of the file, one after the other; past its end every line is empty.
class PrintoutLines {
 public:
  explicit PrintoutLines(FileVariable& file) : file_(file) {}
  std::string Text() {
    std::string line;
    // The line is cleared when the read fails, so nothing left in it can pass for a value.
    if (!ReadTextLine(file_, line)) line.clear();
    return line;
  }
  // Only an exact "1" is true. "0", an empty line and a line past the end are all false, so a file
  // that breaks off early leaves its remaining switches off.
  bool Boolean() { return Text() == "1"; }

 private:
  // The caller opens and closes the file, which must outlive this object.
  FileVariable& file_;
};

// Each call on `lines` moves one line on, so the order of the statements here is the file format.
// Swapping two of them would exchange their values without any error.
void ReadKeptOptions(const std::string& dataRoot, FileVariable& file, const std::string& fileName,
                     TPrintoutInfo& info) {
  PrintoutLines lines(file);
  const std::string versionLine = lines.Text();
  const std::optional<double> version = TextToNumber(TrimSpaces(versionLine));
  // Checked before any member of info is assigned, so a damaged first line leaves the kept values
  // as they were. The message quotes the line untrimmed.
  if (!version)
    throw KvError("The following printout options file is damaged: " + LineBreak + fileName +
                  DoubleLineBreak + "Its first line, \"" + versionLine + "\", is no layout number.");
  for (std::string* text :
       {&info.Contract, &info.Project, &info.RegularReportRemarks, &info.ShippingTicketRemarks,
        &info.CustomerPo, &info.ShipVia, &info.ShipmentTrackingNum, &info.ShipToLine1, &info.ShipToLine2,
        &info.ShipToLine3, &info.AttentionName, &info.JobPhone, &info.BillToLine1, &info.BillToLine2,
        &info.BillToLine3})
    *text = lines.Text();
  info.CompleteShipment = *version > 2.1 ? lines.Boolean() : false;
  info.AlphaSortPieceMarks = lines.Boolean();
  info.WantExtraSummaryInfo = lines.Boolean();
  info.TitleOnlyOnPage1 = lines.Boolean();
  info.ReportScreenOutput = lines.Boolean();
  info.ReportRedirectToTextFile = lines.Boolean();
  info.ReportAppendExistingTextFile = lines.Boolean();
  info.ReportTextFileName = lines.Text();
  if (*version > 2.0) {
    info.ReportRedirectToPDF = lines.Boolean();
    info.ReportPDFFileName = lines.Text();
  } else {
    info.ReportRedirectToPDF = false;
    info.ReportPDFFileName = DefaultPDFFileName(dataRoot);
  }
  // Six lines belong to this block. A file of layout 2.2 has the PDF lines above but not these, so
  // the label choices get their defaults and the next line read is SortedReportSummaryOnly.
  if (*version > 2.2) {
    info.LabelsScreenOutput = lines.Boolean();
    info.LabelsRedirectToTextFile = lines.Boolean();
    info.LabelsAppendExistingTextFile = lines.Boolean();
    info.LabelsTextFileName = lines.Text();
    info.LabelsRedirectToPDF = lines.Boolean();
    info.LabelsPDFFileName = lines.Text();
  } else {
    info.LabelsScreenOutput = false;
    info.LabelsRedirectToTextFile = false;
    info.LabelsAppendExistingTextFile = false;
    info.LabelsTextFileName = DefaultTextFileName(dataRoot);
    info.LabelsRedirectToPDF = false;
    info.LabelsPDFFileName = DefaultPDFFileName(dataRoot);
  }
  info.SortedReportSummaryOnly = lines.Boolean();
  info.SortedReportStartEachTypeOnNewPage = lines.Boolean();
  info.SortedReportSeparateSequenceSummaries = lines.Boolean();
  info.NestedReportSummaryOnly = lines.Boolean();
  info.NestedReportStartEachTypeOnNewPage = lines.Boolean();
  // A file that ends before the mode leaves the mode the dialogs fall back to.
  const std::string mode = lines.Text();
  // Only the first character of the line counts. The test for an empty line also keeps mode[0]
  // from giving a null character as the mode.
  info.NestedReportDupeMode = mode.empty() ? 'C' : mode[0];
}

// The reader goes by position, so a break inside one text would become two lines and push each
// later value into the wrong member.
void RequireSingleLine(const std::string& text) {
  if (text.find_first_of("\r\n") != std::string::npos)
    throw KvError("The text \"" + text +
                  "\" holds a line break, which the printout options file cannot keep." + DoubleLineBreak +
                  "The printout options were not saved.");
}

}  // namespace

std::string DefaultTextFileName(const std::string& dataRoot) { return DefaultReportTextFileName(dataRoot); }
std::string DefaultPDFFileName(const std::string& dataRoot) { return DefaultReportPDFFileName(dataRoot); }

void SetPrintoutInfoDefaults(const std::string& dataRoot, TPrintoutInfo& info, bool resetAll,
                             bool labelsMode) {
  // Apart from Date, which is set again below, this branch covers the values the options file
  // keeps. A call after a read passes false so that what was just read survives.
  if (resetAll) {
    for (std::string* text :
         {&info.Contract, &info.Project, &info.Date, &info.RegularReportRemarks, &info.ShippingTicketRemarks,
          &info.CustomerPo, &info.ShipVia, &info.ShipmentTrackingNum, &info.ShipToLine1, &info.ShipToLine2,
          &info.ShipToLine3, &info.AttentionName, &info.JobPhone, &info.BillToLine1, &info.BillToLine2,
          &info.BillToLine3})
      text->clear();
    info.CompleteShipment = false;
    info.AlphaSortPieceMarks = false;
    info.WantExtraSummaryInfo = false;
    info.TitleOnlyOnPage1 = false;
    info.ReportScreenOutput = false;
    info.ReportRedirectToTextFile = false;
    info.ReportAppendExistingTextFile = false;
    info.ReportRedirectToPDF = false;
    info.LabelsScreenOutput = false;
    info.LabelsRedirectToTextFile = false;
    info.LabelsAppendExistingTextFile = false;
    info.LabelsRedirectToPDF = false;
    info.ReportTextFileName = DefaultTextFileName(dataRoot);
    info.LabelsTextFileName = DefaultTextFileName(dataRoot);
    info.ReportPDFFileName = DefaultPDFFileName(dataRoot);
    info.LabelsPDFFileName = DefaultPDFFileName(dataRoot);
    info.SortedReportSummaryOnly = false;
    info.SortedReportStartEachTypeOnNewPage = false;
    info.SortedReportSeparateSequenceSummaries = false;
    info.NestedReportSummaryOnly = false;
    info.NestedReportStartEachTypeOnNewPage = false;
    info.NestedReportDupeMode = 'C';
  }
  // From here on the values are not kept in the file and are set whatever resetAll says. A caller
  // that wants others must assign them after the read, as each read puts these back.
  info.UseColor = true;
  info.PrinterPageWidthMinusMargins = 0;
  info.PrinterPageHeightMinusMargins = 0;
  info.PrinterXRes = 0;
  info.PrinterYRes = 0;
  ReadDefaultPrintoutFont(info.FontFace, info.LinesPerInch);
  info.LinesPerPage = 0;
  info.NormalWidthCharsPerLine = 164;
  info.DoubleWidthCharsPerLine = 0;
  info.MaxUsablePageWidthInches = 14;
  info.Date = DateRecordToText(TodayAsDateRecord());
  info.DecimalPlaces = 2;
  info.ForceRoundUp = false;
  // The fill turns every slot on, so the exceptions have to follow it. Slot 0 is off in both
  // modes, and slots 22 and 23 are off only with labelsMode.
  info.SortedReportTypesToPrint.fill(true);
  info.NestedReportTypesToPrint.fill(true);
  info.SortedReportTypesToPrint[0] = false;
  info.NestedReportTypesToPrint[0] = false;
  if (labelsMode) {
    // The subscripts are not range checked, so both lists need at least 24 slots.
    for (int type = kFirstLabelsOnlyType; type <= kLastLabelsOnlyType; ++type) {
      info.SortedReportTypesToPrint[static_cast<std::size_t>(type)] = false;
      info.NestedReportTypesToPrint[static_cast<std::size_t>(type)] = false;
    }
  }
  info.NestedReportPrintSummariesForExcludedTypes = false;
}

void ReadPrintoutInfoFile(const std::string& dataRoot, const std::string& fileName, TPrintoutInfo& info,
                          bool labelsMode) {
  // The job's file is read through its folder as opened: a member's link at
  // the folder's name gets none of theirs read as the job's.
  const auto opened = OpenJobFolderWherePresent(JobFolderOfFile(fileName));
  // A job without its folder or its options file is not an error; it simply starts with the full
  // defaults.
  if (!opened) {
    SetPrintoutInfoDefaults(dataRoot, info, true, labelsMode);
    return;
  }
  const OpenedJobFolder& folder = *opened;
  // File access uses this path, while the messages below keep the name the caller gave.
  const std::string through = folder.PathOf(fileName);
  // The returns inside the lambda leave only the lambda. Exceptions pass through
  // NamingTheJobFolder on their way to the caller.
  NamingTheJobFolder(folder, [&] {
    if (FileExists(through).Absent()) {
      SetPrintoutInfoDefaults(dataRoot, info, true, labelsMode);
      return;
    }
    FileVariable file(FileKind::Text);
    AssignFile(file, through);
    try {
      try {
        ResetText(file);
      } catch (KvError& e) {
        // The exception is caught by reference and sent on with a bare throw, so the outer handler
        // gets the same object with its type kept and the file's name in its text.
        e.SetMessage(AppendExceptionDetails(
            "The following file could not be opened with Reset: " + LineBreak + fileName));
        throw;
      }
      ReadKeptOptions(dataRoot, file, fileName, info);
      // Closing inside the try means that a failed close also goes through the handler below.
      CloseTextFileWithRetries(file);
    } catch (...) {
      // The file may or may not be open, depending on which step failed. Errors in closing are
      // ignored so that the first exception is the one passed on.
      if (file.IsOpen()) CloseTextFileIgnoringErrors(file);
      // With false, the values read before the failure stay and the unkept ones are set, so a
      // caller that catches the exception still has these defaults.
      SetPrintoutInfoDefaults(dataRoot, info, false, labelsMode);
      throw;
    }
    SetPrintoutInfoDefaults(dataRoot, info, false, labelsMode);
  });
}

void LoadPrintoutInfo(const OpenJob& openJob, TPrintoutInfo& info, bool labelsMode) {
  ReadPrintoutInfoFile(openJob.RootDir, PrintoutInfoFileName(openJob.FolderAndJobSlots[kOpenJobSlot]), info,
                       labelsMode);
}

// The order must match ReadKeptOptions line for line, including its three optional blocks, which
// are always written.
std::string PrintoutInfoFileBytes(const TPrintoutInfo& info) {
  const std::vector<std::string> lines = {
      kLayoutVersion,
      info.Contract,
      info.Project,
      info.RegularReportRemarks,
      info.ShippingTicketRemarks,
      info.CustomerPo,
      info.ShipVia,
      info.ShipmentTrackingNum,
      info.ShipToLine1,
      info.ShipToLine2,
      info.ShipToLine3,
      info.AttentionName,
      info.JobPhone,
      info.BillToLine1,
      info.BillToLine2,
      info.BillToLine3,
      BooleanLine(info.CompleteShipment),
      BooleanLine(info.AlphaSortPieceMarks),
      BooleanLine(info.WantExtraSummaryInfo),
      BooleanLine(info.TitleOnlyOnPage1),
      BooleanLine(info.ReportScreenOutput),
      BooleanLine(info.ReportRedirectToTextFile),
      BooleanLine(info.ReportAppendExistingTextFile),
      info.ReportTextFileName,
      BooleanLine(info.ReportRedirectToPDF),
      info.ReportPDFFileName,
      BooleanLine(info.LabelsScreenOutput),
      BooleanLine(info.LabelsRedirectToTextFile),
      BooleanLine(info.LabelsAppendExistingTextFile),
      info.LabelsTextFileName,
      BooleanLine(info.LabelsRedirectToPDF),
      info.LabelsPDFFileName,
      BooleanLine(info.SortedReportSummaryOnly),
      BooleanLine(info.SortedReportStartEachTypeOnNewPage),
      BooleanLine(info.SortedReportSeparateSequenceSummaries),
      BooleanLine(info.NestedReportSummaryOnly),
      BooleanLine(info.NestedReportStartEachTypeOnNewPage),
      std::string(1, info.NestedReportDupeMode),
  };
  std::string content;
  for (const std::string& line : lines) {
    // Each line is checked here, file names and the mode character included, not just the texts a
    // user types.
    RequireSingleLine(line);
    content += line;
    content += LineBreak;
  }
  return content;
}

// The content is complete before the save is called, so a text with a line break raises while the
// file on disk is still untouched.
void WritePrintoutInfoFile(const TPrintoutInfo& info, const std::string& fileName) {
  SaveFileInJobFolder(fileName, PrintoutInfoFileBytes(info));
}

void ReadTicketTextsFromPrintoutInfo(const std::string& fileName, TTicketSpecificInformation& texts) {
  // Only texts are taken, so the defaults' data root does not matter.
  TPrintoutInfo info;
  // A missing file gives empty texts, which then replace those in `texts`. A damaged file raises
  // here, before anything is assigned.
  ReadPrintoutInfoFile("", fileName, info, false);
  texts.Contract = info.Contract;
  texts.Project = info.Project;
  texts.CustomerPo = info.CustomerPo;
}

}  // namespace kv
