/*
 * Leads each offer down one path: the named functions choose a mode, OfferToOpenTargetJob adds a
 * callback that retitles the main window, and AskToOpenTargetJob asks and settles the matter in
 * the OpenJob. Only the buy list offer goes on to a second dialog.
 */
#include "store/forms/target_job_prompts.h"

#include <QCheckBox>
#include <QWidget>

#include "shared/forms/qt_text.h"
#include "shared/user_messages.h"
#include "start/app_state.h"
#include "store/forms/buy_list_information_form.h"
#include "store/target_job_handover.h"

namespace kv {
namespace {

constexpr const char* kMainWindowOwner = "frmMain";
constexpr const char* kHideBuyListNotice = "HideDoNotNestBuyListInformationDialog";

}  // namespace

bool AskToOpenTargetJob(OpenJob& openJob, int mode,
                        const std::function<void(const std::string& caption)>& setCaption) {
  const std::string text = TargetJobPromptText(mode, openJob.FolderAndJobSlots[kOpenJobSlot],
                                               openJob.FolderAndJobSlots[kSecondJobSlot]);
  const MessageButton answer = Messages().Show(
      {MessageKind::Information, text, {MessageButton::Yes, MessageButton::No}, {}, MessageButton::Yes});
  // Every answer but Yes declines, so the target job is never left unsettled after the question.
  if (answer != MessageButton::Yes) {
    DeclineTargetJob(openJob);
    return false;
  }
  return OpenTargetJob(openJob, setCaption);
}

void OfferToOpenTargetJob(OpenJob& openJob, QWidget* mainWindow, int mode) {
  AskToOpenTargetJob(openJob, mode, [mainWindow](const std::string& caption) {
    // A null main window is allowed: the job can still be opened, with no caption to set.
    if (mainWindow) mainWindow->setWindowTitle(AnsiToQString(caption));
  });
}

void OfferToOpenCopiedJob(OpenJob& openJob, QWidget* mainWindow) {
  OfferToOpenTargetJob(openJob, mainWindow, kTargetJobCopied);
}

void OfferToOpenExtractedSequencesJob(OpenJob& openJob, QWidget* mainWindow) {
  OfferToOpenTargetJob(openJob, mainWindow, kTargetJobExtractedSequences);
}

void OfferToOpenBuyListJob(OpenJob& openJob, QWidget* mainWindow) {
  OfferToOpenTargetJob(openJob, mainWindow, kTargetJobBuyList);
  // Reached after Yes and No alike, since the notice concerns the buy list and not which job is
  // open.
  if (ReadStateBoolean(kMainWindowOwner, kHideBuyListNotice, AppStateList)) return;
  TfrmInformationBuyListShouldNotBeNested form(mainWindow);
  form.exec();
  // Stored however the form was closed; an unchecked box stores false, and the notice comes again
  // next time.
  StoreStateBoolean(kMainWindowOwner, kHideBuyListNotice, form.cbHideDialogInFuture()->isChecked(),
                    AppStateList);
}

}  // namespace kv
