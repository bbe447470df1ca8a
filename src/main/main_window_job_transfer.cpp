// Commands of the main window that work with a second job in slot 2: Copy
// Job, Merge Job and Extract Sequences; the one routine that takes over the
// job slot 1 names after a command switched it; and the printer-font, site
// information and help commands.
#include <QApplication>
#include <QTableView>
#include <memory>

#include "files/file_folder_ops.h"
#include "main/main_window.h"
#include "main/material_list_model.h"
#include "main/material_list_view.h"
#include "main/merge_forms.h"
#include "main/open_job_form.h"
#include "main/sequence_extraction_form.h"
#include "reports/default_printout_font.h"
#include "reports/forms/font_selection_form.h"
#include "shared/ask_until_answered.h"
#include "shared/forms/busy_state.h"
#include "shared/forms/qt_text.h"
#include "shared/forms/wait_cursor.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "start/forms/documents.h"
#include "start/startup_checks.h"
#include "store/forms/site_information_form.h"
#include "store/forms/target_job_prompts.h"
#include "store/job_files.h"
#include "store/job_locks.h"
#include "store/job_merge.h"
#include "store/job_opening.h"
#include "store/job_paths.h"
#include "store/site_info.h"

namespace kv {
namespace {

constexpr char kMakerWebAddress[] = "https://www.morvane.example";

bool SameJob(const TFolderAndJobCombo& a, const TFolderAndJobCombo& b) {
  return a.Folder.Index == b.Folder.Index && a.Job.Index == b.Job.Index;
}

// The dialog's rules for a new job in the open job's folder that takes the
// open job's dimension system (copy, extraction).
TOpenJobDialogSpecs NewSecondJobSpecs(const OpenJob& job) {
  TOpenJobDialogSpecs specs;
  specs.DefaultSelectionFolderIndex = job.Slot(kOpenJobSlot).Folder.Index;
  specs.JobLevel = kSecondJobSlot;
  specs.MustCreateNewJob = true;
  specs.InheritPrimaryJobDimensionSystem = true;
  return specs;
}

}  // namespace

bool TfrmMain::ChooseSecondJob(const SecondJobDialogTexts& texts, const TOpenJobDialogSpecs& specs) {
  TOpenJobForm dialog(openJob_, this);
  dialog.setWindowTitle(texts.title);
  dialog.SetOpenButtonCaption(texts.openCaption);
  dialog.SetFolderInstructions(texts.folderInstructions);
  dialog.SetJobInstructions(texts.jobInstructions);
  dialog.SetSelectedJobLabel(texts.selectedJobLabel);
  dialog.OpenJobDialogSpecs = specs;
  dialog.exec();
  const TOpenJobDialogSpecs& chosen = dialog.OpenJobDialogSpecs;
  return chosen.UserSelectionFolderIndex != 0 && chosen.UserSelectionJobIndex != 0;
}

bool TfrmMain::AdoptOpenJob(bool pieceMarkSchemeRead) {
  // Everything read from the job that was open goes: its defaults,
  // function-key texts, piece-mark scheme, shipped marks and type flags, and
  // the entry form kept for automatic runs with its copies of them.
  EnterEditMaterialItemFormCreated_ = false;
  SetJobCaption();
  QCoreApplication::processEvents();
  if (!pieceMarkSchemeRead) {
    // As the Open Job dialog does: a scheme that cannot be read is reported
    // and the job stays open with the scheme it had.
    try {
      LoadPieceMarkScheme(openJob_);
    } catch (const KvError& e) {
      ShowErrorMessage(e.Message());
    }
  }
  try {
    ReadOpenJobSettings();
    LoadOrReloadMainDisplay();
  } catch (const std::exception& e) {
    // A job whose files cannot be read is not kept open: a later save would
    // write its damaged or missing parts back over the good ones.
    ShowErrorMessage(e.what());
    AbandonUnreadableJob();
    return false;
  }
  return true;
}

void TfrmMain::CopyJobClick() {
  if (MainFormGUIDisabled_) return;
  WriteJobFirstIfUnsaved();
  if (!ChooseSecondJob(
          {QStringLiteral("Create Job to Receive a Copy of the Currently-Open Job"), QStringLiteral("Copy"),
           QStringLiteral(
               "Click below to select the folder that will hold the copied job.  To place the copied job "
               "in a new folder rather than an existing one, click \"Create New Folder.\""),
           QStringLiteral(
               "You must create a new job to receive the copy.  Type a name that's not already being "
               "used, and click the \"Copy\" button."),
           QStringLiteral("New Job Name:")},
          NewSecondJobSpecs(openJob_)))
    return;

  const TFolderAndJobCombo source = openJob_.Slot(kOpenJobSlot);
  const TFolderAndJobCombo target = openJob_.Slot(kSecondJobSlot);
  try {
    bool includeHistory = false;
    if (FileExists(GetShippedHistoryPath(openJob_.RootDir, source.Folder.Index, source.Job.Index))
            .Present()) {
      includeHistory = AskUntilYesOrNo("The source job has a shipping history associated with it." +
                                           DoubleLineBreak + "Do you want to copy it to the destination job?",
                                       MessageButton::Yes);
    }
    {
      WaitCursor cursor;
      CopyJobFiles(openJob_.RootDir, source.Folder.Index, source.Job.Index, target.Folder.Index,
                   target.Job.Index, includeHistory);
    }
  } catch (const std::exception& e) {
    // The new job keeps what was copied; nobody else is kept out of it.
    ShowErrorMessage(e.what());
    UnlockJob(openJob_.FolderAndJobSlots[kSecondJobSlot], openJob_.JobLockFiles[kSecondJobSlot]);
    return;
  }
  OfferToOpenCopiedJob(openJob_, this);
  if (!SameJob(openJob_.Slot(kOpenJobSlot), source)) AdoptOpenJob();
}

void TfrmMain::MergeJobClick() {
  if (MainFormGUIDisabled_) return;
  WriteJobFirstIfUnsaved();
  ClearListView(ListView1_, false);
  UpdateStatusLabels();
  QCoreApplication::processEvents();
  MainFormGUIDisabled_ = true;
  DisableFormForBusyState(this, false, ListView1_, Qt::WaitCursor);
  {
    TOpenJobForm dialog(openJob_, this);
    dialog.setWindowTitle(QStringLiteral("Select Job to Merge into the Currently-Open Job"));
    dialog.SetOpenButtonCaption(QStringLiteral("Next"));
    dialog.SetFolderInstructions(QStringLiteral(
        "A job to merge into the currently-open job must be selected.  Click below to select the "
        "folder in which that job is contained."));
    dialog.SetJobInstructions(QStringLiteral(
        "Choose an existing job to merge into the currently-open job.  Double clicking a name below "
        "is the fastest way to do this."));
    dialog.SetSelectedJobLabel(QStringLiteral("Selected Job:"));
    TOpenJobDialogSpecs specs;
    const TFolderAndJobCombo& open = openJob_.Slot(kOpenJobSlot);
    specs.DefaultSelectionFolderIndex = open.Folder.Index;
    specs.JobLevel = kSecondJobSlot;
    specs.MustOpenExistingJob = true;
    try {
      const char dimension = ReadJobDimensionSystem(openJob_.RootDir, open.Folder.Index, open.Job.Index);
      specs.MustSelectMetricJob = dimension == 'M';
      specs.MustSelectFeetInchesOrJustInchesJob = dimension != 'M';
      dialog.OpenJobDialogSpecs = specs;
      dialog.exec();
      specs = dialog.OpenJobDialogSpecs;
      if (specs.UserSelectionFolderIndex != 0 && specs.UserSelectionJobIndex != 0) MergeJobs();
    } catch (const std::exception& e) {
      ShowErrorMessage(e.what());
    }
    UnlockJob(openJob_.FolderAndJobSlots[kSecondJobSlot], openJob_.JobLockFiles[kSecondJobSlot]);
  }
  // Merged, refused or cancelled: the list and the job's flags and shipped
  // marks come from the files again.
  try {
    ReadOpenJobSettings();
    LoadOrReloadMainDisplay();
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
    AbandonUnreadableJob();
  }
}

void TfrmMain::MergeJobs() {
  const TFolderAndJobCombo open = openJob_.Slot(kOpenJobSlot);
  const TFolderAndJobCombo other = openJob_.Slot(kSecondJobSlot);
  const std::string& root = openJob_.RootDir;
  const MergeHistoryQuestion question = MergeHistoryQuestionFor(
      FileExists(GetShippedHistoryPath(root, open.Folder.Index, open.Job.Index)).Present(),
      FileExists(GetShippedHistoryPath(root, other.Folder.Index, other.Job.Index)).Present());
  TJobMergeChoice choice;
  switch (question) {
    case MergeHistoryQuestion::BothJobsHaveHistories:
    case MergeHistoryQuestion::OnlyOpenJobHasHistory:
      // The question says plainly that No discards the open job's history,
      // so a No is taken at its word; its default, Yes, keeps the history.
      choice.KeepOpenJobHistory = AskUntilYesOrNo(MergeHistoryQuestionText(question), MessageButton::Yes);
      break;
    case MergeHistoryQuestion::OnlyOtherJobHasHistory:
      choice.InheritOtherJobHistory = AskUntilYesOrNo(MergeHistoryQuestionText(question), MessageButton::Yes);
      break;
    case MergeHistoryQuestion::None:
      break;
  }
  if (!choice.InheritOtherJobHistory) {
    TNumTimesToMergeForm times(this);
    times.exec();
    if (times.Cancel) return;
    choice.Times = times.NumTimesToMerge();
  }

  TMergeConflicts conflicts;
  int result = kMergeDone;
  {
    WaitCursor cursor;
    result = MergeJobFiles(root, open, other, choice, conflicts, openJob_.HoldCheck());
  }
  if (result == kMergeShippedMarkConflicts) {
    TDuplicatePieceMarksForm list(this);
    list.MajorMarkHistory = conflicts.HistoryMarks;
    list.NumDupeMarks = conflicts.DupeCount;
    list.DupeMarkList = conflicts.DupeMarkList;
    list.exec();
  } else if (result == kMergeDone) {
    ShowInformationMessage(MergeResultText(result, choice.Times, open, other));
  } else {
    ShowErrorMessage(MergeResultText(result, choice.Times, open, other));
  }
}

void TfrmMain::ExtractSequencesClick() {
  if (MainFormGUIDisabled_) return;
  WriteJobFirstIfUnsaved();
  if (!ChooseSecondJob(
          {QStringLiteral("Create Job to Receive Sequences Extracted from the Current Job"),
           QStringLiteral("Next"),
           QStringLiteral(
               "A new job will be created to hold the extracted sequences.  Click below to select the "
               "folder that will hold the job.  You may also click the \"Create New Folder\" button."),
           QStringLiteral(
               "You must create a new job to receive the extracted sequences.  Type a name that's not "
               "already being used, and click the \"Next\" button."),
           QStringLiteral("New Job Name:")},
          NewSecondJobSpecs(openJob_)))
    return;

  const TFolderAndJobCombo source = openJob_.Slot(kOpenJobSlot);
  const TFolderAndJobCombo target = openJob_.Slot(kSecondJobSlot);
  bool cancelled = true;
  try {
    std::unique_ptr<TSequenceExtractionForm> form;
    {
      WaitCursor cursor;
      CopyJobSettingsFiles(openJob_.RootDir, source.Folder.Index, source.Job.Index, target.Folder.Index,
                           target.Job.Index);
      form = std::make_unique<TSequenceExtractionForm>(openJob_.RootDir, source, target, this);
    }
    form->exec();
    cancelled = form->Cancel;
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
  }
  if (cancelled) {
    // The new job stays in its folder, empty.
    UnlockJob(openJob_.FolderAndJobSlots[kSecondJobSlot], openJob_.JobLockFiles[kSecondJobSlot]);
    return;
  }
  OfferToOpenExtractedSequencesJob(openJob_, this);
  if (!SameJob(openJob_.Slot(kOpenJobSlot), source)) AdoptOpenJob();
}

void TfrmMain::PrinterFontSetupClick() {
  WriteJobFirstIfUnsaved();
  std::string face;
  std::uint16_t linesPerInch = kDefaultPrintoutLinesPerInch;
  TfrmFontSelection dialog(this);
  {
    WaitCursor cursor;
    ReadDefaultPrintoutFont(face, linesPerInch);
    dialog.FontFace = face;
    dialog.LinesPerInch = linesPerInch;
  }
  if (dialog.exec() == QDialog::Accepted) WriteDefaultPrintoutFont(dialog.FontFace, dialog.LinesPerInch);
}

void TfrmMain::SiteInformationClick() {
  WriteJobFirstIfUnsaved();
  // Another user may have changed it since the start: edit what the file
  // holds now.
  TOruSystemInfo current = openJob_.OruSystemInfo;
  {
    WaitCursor cursor;
    TOruSystemInfo saved;
    if (ReadSiteInformation(openJob_.RootDir, saved)) current = saved;
  }
  TfrmSiteInformation dialog(openJob_.RootDir, current, this);
  if (dialog.exec() == QDialog::Accepted) openJob_.OruSystemInfo = dialog.Information();
}

void TfrmMain::AdobePDFClick() {
  WriteJobFirstIfUnsaved();
  OpenPDFInDefaultViewer(AnsiToQString(ProgramFolder) + QStringLiteral("/Document/UserGuide.Pdf"), this,
                         false);
}

void TfrmMain::HTMLClick() {
  WriteJobFirstIfUnsaved();
  OpenHTMLInDefaultBrowser(AnsiToQString(ProgramFolder) + QStringLiteral("/Document/UserGuide.Htm"), this,
                           false);
}

void TfrmMain::WebSiteClick() {
  WriteJobFirstIfUnsaved();
  OpenHTMLInDefaultBrowser(QString::fromLatin1(kMakerWebAddress), this, false);
}

}  // namespace kv
