#pragma once
// The prompts after a command wrote material into another job than the open
// one: they tell the user where it went and offer to open that job instead
// (store/target_job_handover.h). The main window's caption follows the open job.
class QWidget;

namespace kv {

class OpenJob;

void OfferToOpenCopiedJob(OpenJob& openJob, QWidget* mainWindow);
void OfferToOpenExtractedSequencesJob(OpenJob& openJob, QWidget* mainWindow);
// Then, unless the user asked not to see it again, the notice that a buy list
// is never to be nested; the check box's state is stored as the setting
// frmMain-Boolean-HideDoNotNestBuyListInformationDialog.
void OfferToOpenBuyListJob(OpenJob& openJob, QWidget* mainWindow);
// mode: kTargetJobCopied, kTargetJobExtractedSequences or kTargetJobBuyList.
void OfferToOpenTargetJob(OpenJob& openJob, QWidget* mainWindow, int mode);

}  // namespace kv
