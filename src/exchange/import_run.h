#pragma once
// The import run: every line of an outside material list, in file order,
// becomes a line of the open job exactly as if it had been typed into the
// entry form. Per line: cleaning, format detection while the format is
// unknown (header lines are counted and passed over), the KISS line classes,
// the split and the material type; then the entry form's own boxes are
// filled from the line and its checks decide. A line the checks accept goes
// to the host at once; a line they refuse goes to the host's visible entry
// form for the user to correct. A line that stays bad is listed with its
// error ("Line #" n " " text) and the user decides whether a placeholder
// Miscellaneous Item ("ERROR: IMPORT LINE n") marks its place and whether
// the import goes on.
//
// The run knows nothing of windows: the host adds lines to the job, runs
// the forms and reports progress; messages go through the message seam. It
// reads the open job's settings and scheme but never writes the job. A
// cancel (the host's cancel request, the KISS producer prompt, or "Cancel
// Import" for a bad line) keeps the lines imported so far.
#include <string>
#include <vector>

#include "exchange/import_format_detection.h"
#include "exchange/import_line_parser.h"
#include "store/material_item.h"
#include "store/open_job.h"

namespace kv {

// Line states besides 0 (an item) and the item error codes of a refused line.
constexpr int kImportLineExtraneousKISS = 996;
constexpr int kImportLineHeader = 997;
constexpr int kImportLineBlank = 998;
constexpr int kImportLineUnknownType = 999;

struct TImportCounts {
  int LinesRead = 0;  // the number of the last line processed
  int LinesImported = 0;
  int ErrorLines = 0;
  int HeaderLines = 0;
  int BlankLines = 0;
  int ExtraneousKISSLines = 0;
  bool Canceled = false;
};

struct TBadImportLineAnswer {
  bool AddPlaceholder = false;
  bool CancelImport = false;
};

class ImportRunHost {
 public:
  virtual ~ImportRunHost() = default;
  // The prompt for a KISS file from a program that can write the system's
  // own format, on its identification line; true cancels the import.
  virtual bool AbortKISSImport(const std::string& identificationLine) = 0;
  // The options for an item that repeats its Main Member heading's mark.
  virtual TSDS2MajorMarkCorrectionMode ChooseRepeatedMainMemberMarkMode() = 0;
  // Whether one more line of the item's type fits the job; on false the
  // host has told the user which limit was reached when showMessage is set.
  virtual bool ItemFits(const TMaterialItem& item, bool showMessage) = 0;
  // A line the checks accepted enters the job where the line before went
  // (the first at the insertion point). markPreviousForDeletion: the line
  // before is a Main Member heading that this line replaces.
  virtual void AddCheckedItem(const TMaterialItem& item, bool markPreviousForDeletion) = 0;
  // A line the checks refused: the entry form, filled from the state's
  // current line, shown for the user to correct. 0 with the accepted line
  // when the user corrected it, else the line's item error code.
  virtual int EnterItemInForm(const TMaterialItem& newItem, const std::string& watchMark, int watchQuantity,
                              bool squareBar, TMaterialItem& accepted) = 0;
  // The bad-line dialog.
  virtual TBadImportLineAnswer AskAboutBadLine(bool placeholderAllowed, bool placeholderChecked) = 0;
  virtual void AddPlaceholder(const TMaterialItem& placeholder) = 0;
  // After each line; true asks the run to stop before the next one.
  virtual bool Progress(int linesDone, int lineCount) {
    (void)linesDone;
    (void)lineCount;
    return false;
  }
};

struct TImportRunResult {
  TImportCounts Counts;
  std::vector<std::string> ErrorLines;  // "Line #" n " " error text
  TImportFileFormat Format;
  // An unforeseen error ended the run; the counts are those reached so far.
  bool Failed = false;
};

// Imports the lines (read with ReadImportFileLines; the pre-scan may rewrite
// them). state carries the standardization choices and the sequence for
// lines without one; the run starts it anew.
TImportRunResult RunImport(std::vector<std::string>& lines, const OpenJob& job, TImportLineState& state,
                           ImportRunHost& host);

// The error dialog's text for a line whose type code names no type.
std::string UnknownTypeCodeMessage(int lineNumber, const std::string& typeCode);

}  // namespace kv
