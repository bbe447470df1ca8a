/*
 * Runs an import from the first line to the last and keeps its counts. Each line is cleaned, used
 * to find the file's format while that is unknown, classified, split and typed, and then put
 * through the same checks as an entry typed in the form. An item that passes is handed to the host
 * at once; one that fails opens the form on the same line, and a line still refused is listed as
 * an error and may be replaced by a placeholder. A line state of 0 means that nothing speaks
 * against the line so far, and another value ends its processing. The parser's state and the last
 * entered item carry over from line to line, so lines must be processed in file order.
 */
#include "exchange/import_run.h"

#include "exchange/delimited_format.h"
#include "exchange/fixed_column_format.h"
#include "exchange/import_file_reading.h"
#include "exchange/kiss_format.h"
#include "exchange/main_member_prescan.h"
#include "processing/material_entry_texts.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "store/item_errors.h"
#include "store/new_material_item.h"

namespace kv {
namespace {

// The most header lines looked for before the format is taken as
// fixed-column.
constexpr int kHeaderAttempts = 6;

TMaterialItem NewItemOfType(const OpenJob& job, int materialType) {
  const OpenJobSettings& s = job.Settings;
  TMaterialItem item;
  item.MaterialType = materialType;
  InitializeNewMaterialItem(item, s.defaultSequence, s.defaultGradePrefixes, s.defaultGrades,
                            s.defaultGradeSuffixes, s.priceUnits);
  return item;
}

// One object serves one run, since the counts and the format are not reset. It keeps references to
// the lines, job, state and host, which must outlive it.
class ImportRun {
 public:
  ImportRun(std::vector<std::string>& lines, const OpenJob& job, TImportLineState& state, ImportRunHost& host)
      : lines_(lines), job_(job), state_(state), host_(host) {}

  TImportRunResult Run() {
    state_.StartImport();
    placeholder_ = NewItemOfType(job_, kTypeMiscItem);
    if (job_.PreviousEntryAvailable()) lastEntered_ = job_.PreviousEntryItem();
    haveLastEntered_ = job_.PreviousEntryAvailable();
    const int count = static_cast<int>(lines_.size());
    try {
      for (int n = 1; n <= count && !result_.Counts.Canceled; ++n) {
        // Set before the line is processed, because FindFormat uses it to find the current line
        // again.
        result_.Counts.LinesRead = n;
        ProcessLine(n);
        // A stop requested after the last line is not a cancellation, as there is nothing left to
        // skip.
        if (host_.Progress(n, count) && n < count) result_.Counts.Canceled = true;
      }
    } catch (const std::exception&) {
      // An exception ends the run, but the counts and error lines gathered up to then are still
      // returned.
      result_.Failed = true;
    }
    return result_;
  }

 private:
  int& Format() { return result_.Format.Format; }

  void ProcessLine(int n) {
    state_.CurrentImportLine = CleanImportLine(lines_[n - 1], Format() == kImportFormatFixedColumns);
    int lineState = 0;
    // A reference, not a copy: when FindFormat cleans the line again after its scan, the steps
    // below see the new text.
    const std::string& line = state_.CurrentImportLine;
    if (line.empty()) {
      lineState = kImportLineBlank;
    } else if (Format() == kImportFormatUnknown) {
      lineState = FindFormat(line);
      // The user gave up the import at the KISS question, so the line is counted but not typed or
      // entered.
      if (result_.Counts.Canceled) {
        Count(lineState, n);
        return;
      }
    } else if (Format() == kImportFormatKISS) {
      lineState = KISSLineState(line);
    }
    int materialType = 0;
    std::string typeCode;
    bool squareBar = false;
    if (lineState == 0) lineState = TypeLine(n, materialType, typeCode, squareBar);
    // The type readers leave the type at 0 for a code they do not know. The message is shown here,
    // before the line is counted as an error.
    if (lineState == 0 && materialType == 0) {
      lineState = kImportLineUnknownType;
      ShowErrorMessage(UnknownTypeCodeMessage(n, typeCode));
    }
    bool limitReached = false;
    if (lineState == 0) lineState = EnterLine(materialType, squareBar, limitReached);
    if (lineState == 0 && limitReached) {
      // A line refused by the limits has no item error code of its own. EnterLine reports it
      // through the flag and a result of 0, and -1 keeps it from being counted as imported.
      Count(-1, n);
      return;
    }
    Count(lineState, n);
  }

  // While the format is unknown: header lines and the format of the file.
  int FindFormat(const std::string& line) {
    int lineState = 0;
    if (result_.Counts.HeaderLines < kHeaderAttempts) {
      if (IsImportHeaderLine(line, result_.Format)) lineState = kImportLineHeader;
      // This method is not called again once the format is known, so the user is asked at most
      // once per import.
      if (Format() == kImportFormatKISS) result_.Counts.Canceled = host_.AbortKISSImport(line);
    } else {
      // After six counted header lines the search for headers stops and the current line has to
      // show the format. If it shows none, fixed columns are assumed, without delimiter or
      // qualifier.
      DetectImportFileFormat(line, result_.Format);
      if (Format() == kImportFormatUnknown) result_.Format = {kImportFormatFixedColumns, '\0', '\0'};
    }
    if (Format() != kImportFormatUnknown) {
      state_.ImportFileFormat = Format();
      ScanImportFileForMainMemberQuantityErrors(lines_, result_.Format,
                                                job_.Shipping.JobUsesNormalPieceMarkScheme);
      // The scan may have rewritten this very line.
      const int n = result_.Counts.LinesRead;
      // Cleaning is repeated for a second reason too: the first pass ran before the format was
      // known and so without the fixed-column setting.
      state_.CurrentImportLine = CleanImportLine(lines_[n - 1], Format() == kImportFormatFixedColumns);
    }
    return lineState;
  }

  // Only a detail line answers 0 and goes on to be entered. A header found here causes at most a
  // warning and does not stop the import.
  int KISSLineState(const std::string& line) {
    switch (ClassifyKISSLine(line)) {
      case TKISSLineClass::Header:
        if (IsMetricKISSHeaderLine(line)) ShowWarningMessage(kMetricKISSFileWarning);
        return kImportLineHeader;
      case TKISSLineClass::Detail:
        return 0;
      default:
        return kImportLineExtraneousKISS;
    }
  }

  // Leaves the split fields in the state, where the parser reads them, so it must run before
  // EnterLine for the same line. The square bar flag is set only by the KISS branch.
  int TypeLine(int n, int& materialType, std::string& typeCode, bool& squareBar) {
    const std::string& line = state_.CurrentImportLine;
    switch (Format()) {
      case kImportFormatKISS:
        SplitKISSLine(line, state_.KISSFields);
        KISSTypeCodeToMaterialType(state_.KISSFields, materialType, typeCode, squareBar);
        // The line number counts from 1. The text is fetched anew for each detail line, so the
        // camber of one item does not carry over to the next.
        state_.KISSCamberText = FindKISSCamberForDetailLine(lines_, n);
        return 0;
      case kImportFormatDelimited:
        SplitDelimitedImportLine(line, state_.DelimitedFields, result_.Format.Delimiter,
                                 result_.Format.Qualifier);
        // A line of nothing but delimiters is not empty text, but all its fields are blank, so it
        // counts as a blank line rather than an unknown type.
        if (StringListIsBlank(state_.DelimitedFields)) return kImportLineBlank;
        DelimitedTypeCodeToMaterialType(state_.DelimitedFields, materialType, typeCode);
        return 0;
      default:
        FixedColumnTypeCodeToMaterialType(line, materialType, typeCode);
        return 0;
    }
  }

  // The line through the entry form's checks: 0 when it entered the job,
  // else its item error code.
  int EnterLine(int materialType, bool squareBar, bool& limitReached) {
    const TMaterialItem item = NewItemOfType(job_, materialType);
    // The limits are checked before the parser runs, so a line that does not fit asks no
    // correction questions and leaves the parser's assembly mark alone.
    if (!host_.ItemFits(item, true)) {
      limitReached = true;
      return 0;
    }
    std::string watchMark;
    int watchQuantity = 0;
    // The heading's mark is watched only under the normal piece mark scheme and only for the item
    // directly after a Main Member. Otherwise the mark stays empty, which tells the parser that
    // there is no heading.
    if (job_.Shipping.JobUsesNormalPieceMarkScheme && haveLastEntered_ &&
        lastEntered_.MaterialType == kTypeMainMember && materialType != kTypeMainMember) {
      watchMark = lastEntered_.PieceMark;
      watchQuantity = lastEntered_.Quantity;
    }
    // The boxes as the form prepares them for a new line of the type, then
    // filled from the import line, then OK.
    const TImportLineState before = state_;
    const OpenJobSettings& s = job_.Settings;
    TMaterialEntryTexts texts =
        MaterialEntryTextsOfItem(item, s.inchesOnly, s.metric, s.priceUnits,
                                 EntryFormShowsValuesOf(item, TEnterEditImportMode::ImportExternalItem));
    TImportLineJob lineJob;
    lineJob.InchesJob = s.inchesOnly;
    lineJob.MetricJob = s.metric;
    lineJob.NormalPieceMarkScheme = job_.Shipping.JobUsesNormalPieceMarkScheme;
    lineJob.RedundantMajorPieceMarkToWatchFor = watchMark;
    lineJob.ChooseRepeatedMainMemberMarkMode = [this] { return host_.ChooseRepeatedMainMemberMarkMode(); };
    PopulateEntryTextsFromImportLine(materialType, state_, lineJob, texts);
    TMaterialEntryContext context =
        MaterialEntryContextOf(job_, TEnterEditImportMode::ImportExternalItem, item);
    context.ImportLineIsSquareBar = squareBar;
    context.RedundantMajorPieceMarkToWatchFor = watchMark;
    context.RedundantMajorMarkQuantityToWatchFor = watchQuantity;
    // Read from the state after the parser has run, because filling the texts may have asked the
    // user for this mode.
    context.SDS2CorrectionMode = state_.SDS2CorrectionMode;
    const TMaterialEntryResult checked = ValidateMaterialEntry(texts, context);
    if (checked.ErrorCode == 0) {
      host_.AddCheckedItem(checked.Item, checked.MarkPreviousItemForDeletion);
      Entered(checked.Item);
      return 0;
    }
    // The form fills itself from the line again: it must find the state as
    // this line found it, with the questions already answered.
    TImportLineState again = before;
    // Only the two answers survive the reset. Without them the second filling would ask the user
    // the same questions again.
    again.AssemblyMarkCorrectionAnswer = state_.AssemblyMarkCorrectionAnswer;
    again.SDS2CorrectionMode = state_.SDS2CorrectionMode;
    state_ = std::move(again);
    TMaterialItem accepted;
    // A result of 0 means that the form accepted the line and left the item in accepted. Another
    // code becomes the line state and is counted by ProcessLine.
    const int code = host_.EnterItemInForm(item, watchMark, watchQuantity, squareBar, accepted);
    if (code == 0) Entered(accepted);
    return code;
  }

  // Called for checked items, items accepted in the form and placeholders alike. A placeholder
  // after a Main Member therefore ends the watch for that heading's mark.
  void Entered(const TMaterialItem& item) {
    lastEntered_ = item;
    haveLastEntered_ = true;
  }

  // Counts the line; lineState -1: refused by the limits check.
  void Count(int lineState, int n) {
    TImportCounts& c = result_.Counts;
    switch (lineState) {
      case 0:
        ++c.LinesImported;
        return;
      case kImportLineExtraneousKISS:
        ++c.ExtraneousKISSLines;
        return;
      case kImportLineHeader:
        ++c.HeaderLines;
        return;
      case kImportLineBlank:
        ++c.BlankLines;
        return;
      default:
        break;
    }
    ++c.ErrorLines;
    // The -1 of the limits check is no item error code, so it is turned into 0 for the text
    // lookup.
    result_.ErrorLines.push_back("Line #" + std::to_string(n) + " " +
                                 GetItemErrorText(lineState < 0 ? 0 : lineState));
    HandleBadLine(n);
  }

  void HandleBadLine(int n) {
    const bool allowed = host_.ItemFits(placeholder_, false);
    // The user's last choice is offered again for the next bad line, but adding is never
    // preselected when the placeholder does not fit.
    const TBadImportLineAnswer answer = host_.AskAboutBadLine(allowed, allowed && placeholderChoice_);
    result_.Counts.Canceled = answer.CancelImport;
    // Returning before the choice is stored keeps the remembered answer from being overwritten by
    // one given when no placeholder was possible.
    if (!allowed) return;
    placeholderChoice_ = answer.AddPlaceholder;
    // Canceling alone does not skip the placeholder: if the answer asks for both, it is still
    // added and the run stops afterwards.
    if (!answer.AddPlaceholder) return;
    TMaterialItem placeholder = placeholder_;
    placeholder.Remarks = "ERROR: IMPORT LINE " + std::to_string(n);
    host_.AddPlaceholder(placeholder);
    Entered(placeholder);
  }

  std::vector<std::string>& lines_;
  const OpenJob& job_;
  TImportLineState& state_;
  ImportRunHost& host_;
  TImportRunResult result_;
  TMaterialItem placeholder_;
  bool placeholderChoice_ = true;
  TMaterialItem lastEntered_;
  bool haveLastEntered_ = false;
};

}  // namespace

// The scan for Main Member quantity errors may rewrite entries of lines, so the caller's list can
// differ after the run. The state is reset at the start and afterwards holds what the last
// processed line left in it.
TImportRunResult RunImport(std::vector<std::string>& lines, const OpenJob& job, TImportLineState& state,
                           ImportRunHost& host) {
  return ImportRun(lines, job, state, host).Run();
}

std::string UnknownTypeCodeMessage(int lineNumber, const std::string& typeCode) {
  std::string text = "Line #" + std::to_string(lineNumber) + " cannot be imported from the external file.  ";
  // A code made only of blanks is treated as missing, so the message does not quote a code that
  // cannot be seen.
  if (TrimSpaces(typeCode).empty())
    text += "The portion of the line that is supposed to indicate the material type is blank.";
  else
    text += "The line indicates a material type code of " + typeCode +
            ", and Kelvatro does not recognize that type.";
  return text;
}

}  // namespace kv
