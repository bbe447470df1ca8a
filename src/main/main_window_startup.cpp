// The main window's life: its creation at program start, its first showing,
// the start-up timer that opens the first job, and its orderly closing.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>

#include "files/drives.h"
#include "files/environment.h"
#include "files/file_folder_ops.h"
#include "hold/forms/program_system_hold.h"
#include "hold/program_mutex.h"
#include "hold/system_in_use.h"
#include "main/form_timing.h"
#include "main/list_font.h"
#include "main/main_window.h"
#include "main/main_window_names.h"
#include "main/material_list_model.h"
#include "main/material_list_view.h"
#include "main/open_job_required_form.h"
#include "main/program_startup.h"
#include "main/style_chooser_form.h"
#include "main/title_screen.h"
#include "shared/forms/busy_state.h"
#include "shared/forms/qt_text.h"
#include "shared/kv_error.h"
#include "shared/start_tag.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "start/app_state.h"
#include "start/forms/display_styles.h"
#include "start/forms/form_state.h"
#include "start/startup_checks.h"
#include "store/data_tree.h"
#include "store/job_locks.h"
#include "store/open_job.h"
#include "store/site_info.h"

namespace kv {
namespace {

// Runs the window from its creation to its close. Creation takes the launcher's mutex, runs the
// start-up checks and, if they pass, opens the settings and starts a short timer, whose handler
// opens the first job. If they fail, AbortApp_ is set and the window closes instead. Closing keeps
// a fixed order: the job is written, the settings are saved, the job locks are released, and the
// mutex goes last. Warnings found during creation wait in pending flags until the first job dialog
// has closed.
constexpr char kMakerName[] = "Morvane";
constexpr int kListFontPointSize = 10;

// The 1024 x 768 named in the text has to match the limits tested in FormCreate, which decide
// whether it is shown.
QString ResolutionWarning(const QSize& screen) {
  return QStringLiteral("Your screen resolution is currently set to ") + QString::number(screen.width()) +
         QStringLiteral(" x ") + QString::number(screen.height()) + QStringLiteral(".") +
         QStringLiteral("\r\n\r\n") + QStringLiteral("Kelvatro's Material Entry Screen ") +
         QStringLiteral("is designed for a resolution of at least 1024 x 768.  It will work with ") +
         QStringLiteral("lower resolutions, but you'll need to slide scroll bars with the mouse ") +
         QStringLiteral("so that you can access all parts of the screen.") + QStringLiteral("\r\n\r\n") +
         QStringLiteral("If possible, please set the resolution to at least 1024 x 768.  This is done ") +
         QStringLiteral("via the display settings of the desktop.");
}

}  // namespace

void TfrmMain::FormCreate() {
  // 1.
  SetNoJobCaption();
  OnShowEventPreviouslyEncountered_ = false;
  tmrOpenJobAtProgramStartup_->stop();

  // 2. A narrow screen has no room for the long clipboard captions.
  if (ScreenSize().width() <= 800) {
    for (QPushButton* button : {btnCutSelectedItemsToClipboard_, btnCopyByPieceMarkToClipboard_,
                                btnCopySelectedItemsToClipboard_}) {
      const int at = button->text().indexOf(QStringLiteral(" to clipboard"), 0, Qt::CaseInsensitive);
      // With its leading space the text " to clipboard" is 13 characters long, so "Copy to
      // Clipboard" becomes "Copy". A caption without it gives -1 and stays as it is.
      if (at >= 0) button->setText(button->text().remove(at, 13));
    }
  }

  // 3. The layout is built with the controls; the two undo buttons have no
  // function.
  btnUndoLastOp_->setVisible(false);
  btnRedoLastOp_->setVisible(false);

  // 4.
  ResolutionWarningPending_ = false;
  FontWarningPending_ = false;
  // Installed on the application object, the filter sees events before the widgets they are meant
  // for, those in dialogs too.
  qApp->installEventFilter(this);
  openJob_.ResetSession();

  // 5. The launcher waits for the mutex it named.
  SuccessfullyCreatedMutex_ = false;
  MutexName_ =
      environment_.arguments.empty() ? QString() : QString::fromStdString(environment_.arguments.front());
  if (!MutexName_.isEmpty()) {
    Mutex_ = std::make_unique<NamedProgramMutex>();
    std::string reason;
    // Without an argument no mutex is created. A failure is shown and the start goes on; the flag
    // then keeps FormClose from releasing a mutex that was not created.
    SuccessfullyCreatedMutex_ = Mutex_->CreateWithRetries(environment_.arguments.front(), &reason);
    if (!SuccessfullyCreatedMutex_) {
      ShowErrorMessage("Could not create mutex named \"" + environment_.arguments.front() + "\"." +
                       DoubleLineBreak + reason);
    }
  }

  // 6.
  const QSize screen = ScreenSize();
  // One short side is enough: 1280 x 720 is warned about because 720 is below 768, while exactly
  // 1024 x 768 is not.
  if (screen.width() < 1024 || screen.height() < 768) {
    ResolutionWarningText_ = ResolutionWarning(screen);
    ResolutionWarningPending_ = true;
  }

  // 7.
  AbortApp_ = PerformStartupChecks(environment_.arguments, openJob_.RootDir);
  // The system is in use from here on; while setup or the uninstaller works
  // on it, the program does not run.
  if (!AbortApp_) AbortApp_ = !HoldSystemWhileRunning(SystemInUse_, ProgramFolder, this);

  if (!AbortApp_) {
    // What saves of the data root's files left when they were cut short.
    RemoveAbandonedDataRootTemporaries(openJob_.RootDir);
    // 8.1
    ReadSiteInformation(openJob_.RootDir, openJob_.OruSystemInfo);
    // 8.2 A run without a settings folder keeps no settings.
    kv::OpenUserSettings(openJob_.RootDir);
    // 8.3 The title screen is the first window, and puts the user's style
    // into effect.
    {
      TTitleScreen title(openJob_.OruSystemInfo, this);
      title.exec();
    }
    // 8.5
    for (TFolderAndJobCombo& slot : openJob_.FolderAndJobSlots) {
      slot.Folder.Index = 0;
      slot.Job.Index = 0;
    }
    // 8.6
    EnableJobDependentMenuItems(false);
    EnableOrDisableControlsBasedOnItemCount();
    // 8.7 No job: the window's look is disabled, the menus usable.
    DisableFormForBusyState(this, true, ListView1_, Qt::ArrowCursor);
    // 8.8
    tmrOpenJobAtProgramStartup_->start(DeferredStartMilliseconds(300));
  } else {
    // 9. The window closes as soon as the event loop runs.
    QTimer::singleShot(0, this, &QWidget::close);
  }

  // 10.
  ChooseListFont();
  SetUpListColumns();

  // 11.
  openJob_.ClipboardItemCount = 0;
  openJob_.ClipboardHoldsCutItems = false;
  EnterEditMaterialItemFormCreated_ = false;
  MainFormGUIDisabled_ = false;
}

// If the environment supplies fontIsInstalled, three families are asked for by name; otherwise the
// installed families are listed. A warning about the chosen family is kept for later, so that it
// does not interrupt the creation.
void TfrmMain::ChooseListFont() {
  const QStringList installed = environment_.fontIsInstalled ? QStringList() : InstalledFontFamilies();
  QStringList fixedPitch = environment_.fixedPitchFontFamilies ? environment_.fixedPitchFontFamilies()
                                                               : InstalledFixedPitchFontFamilies();
  ListFontChoice choice;
  if (environment_.fontIsInstalled) {
    QStringList known;
    for (const QString& family : {QStringLiteral("Courier New"), QStringLiteral("Lucida Console"),
                                  QStringLiteral("Quick Type Mono")}) {
      if (environment_.fontIsInstalled(family)) known << family;
    }
    choice = ChooseListFontFamily(known, fixedPitch,
                                  QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
  } else {
    choice = ChooseListFontFamily(installed, fixedPitch,
                                  QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
  }
  if (choice.needsWarning) {
    FontWarningText_ = NoFixedPitchFontWarning(choice.family);
    FontWarningPending_ = true;
  }
  QFont font(choice.family, kListFontPointSize);
  font.setStyleHint(QFont::TypeWriter);
  ListView1_->setFont(font);
  // Six pixels are added to the height of the font: a height of 16 gives rows of 22.
  ListView1_->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 6);
}

void TfrmMain::SetUpListColumns() {
  for (int column = 0; column < kMaterialListColumnCount; ++column)
    FitListColumnToCaption(ListView1_, column);
  listFontColor_ = QColor(Qt::black);
  listBackgroundColor_ = QColor(235, 255, 255);
  ApplyListColors();
}

}  // namespace kv

namespace kv {

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!OnShowEventPreviouslyEncountered_) {
    // Qt also sends show events later, for example when a minimised window is restored. The flag
    // is set before FormShow runs, so a show event caused by restoring the placement does not
    // start it again.
    OnShowEventPreviouslyEncountered_ = true;
    FormShow();
  }
}

void TfrmMain::FormShow() {
  RestoreFormPlacement(this, AppStateList, true, true, false, false);
  RestoreListViewColumnWidths(this, ListView1_, AppStateList);
  // The stored colours are the user's; the style in effect may show others.
  ShowUserListColors();
  RestoreListViewFontColor(this, ListView1_, AppStateList);
  RestoreListViewBackgroundColor(this, ListView1_, AppStateList);
  // The two fields take over what the restore left in the palette. This has to happen before
  // ApplyListColors, which may put the style's colours on the list instead.
  listFontColor_ = ListView1_->palette().color(QPalette::Active, QPalette::Text);
  listBackgroundColor_ = ListView1_->palette().color(QPalette::Active, QPalette::Base);
  ApplyListColors();
  WriteProgramLocationToRegistry(kMakerName, kApplicationTitle, ProgramFolder);
}

// Stops the timer before anything else, because the dialogs below run event loops of their own, in
// which it could fire again and bring up a second job dialog.
void TfrmMain::tmrOpenJobAtProgramStartupTimer() {
  // 1.
  tmrOpenJobAtProgramStartup_->stop();
  SetStartTag(TimeOfDayDigits());
  // 2.
  SetEnabled(Command("btnRepeatPreviousEntry"), false);
  SetEnabled(Command("pmnuRepeatPreviousEntry"), false);
  openJob_.ForgetPreviousEntry();
  QCoreApplication::processEvents();
  // 3. The style chooser, the first time only.
  if (!ReadStateBoolean(kMainFormName, "DoNotPopUpStyleChooserAutomatically", AppStateList) &&
      !AppStyleIsStored(kApplicationTitle, AppStateList)) {
    // Shown when the user has neither asked to be spared it nor has a stored style. The tick not
    // to show it again is kept however the dialog ends, the style just when the dialog asks for
    // it.
    TfrmStyleEntireApplication chooser(this);
    chooser.CalledAutomatically = true;
    chooser.exec();
    StoreStateBoolean(kMainFormName, "DoNotPopUpStyleChooserAutomatically", chooser.DoNotShowAgainChecked(),
                      AppStateList);
    if (chooser.CallerNeedsToSaveStyle)
      StoreAppStyle(kApplicationTitle, ActiveDisplayStyleName(), AppStateList);
  }
  // 4.
  OpenAJob();
  // 5.
  if (!openJob_.IsOpen()) {
    InformUserThatMostFunctionsAreNowDisabled(QStringLiteral("You have chosen to not open a job."));
  }
  // 6.
  if (ResolutionWarningPending_) {
    ResolutionWarningPending_ = false;
    ShowErrorMessage(QStringToAnsi(ResolutionWarningText_));
  }
  if (FontWarningPending_) {
    FontWarningPending_ = false;
    ShowErrorMessage(QStringToAnsi(FontWarningText_));
  }
}

// The tick is stored under the key read at the top, so it silences the message both for a start
// without a job and for a job that was closed.
void TfrmMain::InformUserThatMostFunctionsAreNowDisabled(const QString& userMessage) {
  if (ReadStateBoolean(kMainFormName, "HideNoOpenJobInformationDialog", AppStateList)) return;
  TfrmInformationOpenJobRequiredToAccessMostFunctions dialog(this);
  dialog.UserMessage = userMessage;
  dialog.exec();
  StoreStateBoolean(kMainFormName, "HideNoOpenJobInformationDialog", dialog.HideDialogInFutureChecked(),
                    AppStateList);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // Refused until the job is safely written: an error escaping on the way
  // must not let the window close over unsaved lines.
  event->ignore();
  if (!FormCloseQuery()) return;
  FormClose();
  event->accept();
}

// More than a question: on true the unsaved lines have been written, unless the hold was lost, and
// the locks are released, so the close must follow. On false the job stays open with its locks.
bool TfrmMain::FormCloseQuery() {
  // 1. Nothing while an operation runs.
  if (MainFormGUIDisabled_ || openJob_.AnyItemOperationInProgress()) return false;
  // 2.
  if (openJob_.ClipboardHoldsCutItems) {
    const std::string question =
        "The clipboard currently contains one or more items that were cut from the material list.  These "
        "items "
        "have not yet been pasted back into the list.  If you exit the program now, these clipboard items "
        "will "
        "not be able to retrieved." +
        DoubleLineBreak + "Are you sure you want to exit?";
    MessageButton answer;
    // The question is put again until the answer is Yes or No, so closing the box in another way
    // does not count as consent.
    do {
      answer = Messages().Show({MessageKind::Confirmation,
                                question,
                                {MessageButton::Yes, MessageButton::No},
                                {},
                                MessageButton::No});
    } while (answer != MessageButton::Yes && answer != MessageButton::No);
    if (answer == MessageButton::No) return false;
  }
  // 4. A job that cannot be written keeps the window open, so nothing is
  // lost, unless the user was told that it can be written no more.
  try {
    WriteJobUnlessHoldLost();
  } catch (const KvError& e) {
    ShowErrorMessage(e.Message());
    return false;
  }
  EnterEditMaterialItemFormCreated_ = false;
  // FormCreate does not open the user settings after an aborted start, so nothing is stored then.
  if (!AbortApp_) {
    try {
      SaveAppState();
    } catch (const KvError& e) {
      // Failing to save the window's settings does not hold up the exit, as failing to write the
      // job does.
      ShowErrorMessage(e.Message());
    }
  }
  UnlockAllJobSlots();
  return true;
}

void TfrmMain::SaveAppState() {
  StoreFormPlacement(this, AppStateList);
  StoreListViewColumnWidths(this, ListView1_, AppStateList);
  // The store routines take the colours from the list, so the user's own are put on it first;
  // otherwise those of the style in effect could be saved in their place. The file is written
  // last, once the state list is complete.
  ShowUserListColors();
  StoreListViewFontColor(this, ListView1_, AppStateList);
  StoreListViewBackgroundColor(this, ListView1_, AppStateList);
  ApplyListColors();
  WriteAppStateFile();
}

// Runs after FormCloseQuery has finished with the job, so the launcher waiting for the mutex does
// not go on too early. Clearing the flag keeps a second call from releasing it twice.
void TfrmMain::FormClose() {
  if (SuccessfullyCreatedMutex_ && Mutex_) {
    Mutex_->Release();
    SuccessfullyCreatedMutex_ = false;
  }
}

}  // namespace kv
