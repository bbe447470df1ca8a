#pragma once
// The prompts after a command wrote material into another job than the open
// one: they tell the user where it went and offer to open that job instead
// (store/target_job_handover.h). The main window's caption follows the open job.
#include <functional>
#include <string>

class QWidget;

namespace kv {

class OpenJob;

// Asks (Yes/No) whether the target job in slot 2 is to become the open job
// in slot 1, then declines or opens it as store/target_job_handover.h says.
// Returns true when the target became the open job.
bool AskToOpenTargetJob(OpenJob& openJob, int mode,
                        const std::function<void(const std::string& caption)>& setCaption);

void OfferToOpenCopiedJob(OpenJob& openJob, QWidget* mainWindow);
void OfferToOpenExtractedSequencesJob(OpenJob& openJob, QWidget* mainWindow);
// Then, unless the user asked not to see it again, the notice that a buy list
// is never to be nested; the check box's state is stored as the setting
// frmMain-Boolean-HideDoNotNestBuyListInformationDialog.
void OfferToOpenBuyListJob(OpenJob& openJob, QWidget* mainWindow);
// mode: kTargetJobCopied, kTargetJobExtractedSequences or kTargetJobBuyList.
void OfferToOpenTargetJob(OpenJob& openJob, QWidget* mainWindow, int mode);

}  // namespace kv
