#include "processing/apply_prices_command.h"

#include <exception>

#include "shared/scope_exit.h"
#include "shared/user_messages.h"
#include "store/job_files.h"
#include "store/job_locks.h"
#include "store/open_job.h"

namespace kv {
namespace {

// The manual run: every price typed, each item confirmed once, the price
// list untouched.
TPricingRunOptions ManualRunOptions() {
  TPricingRunOptions options;
  options.AppyingPricesFromMasterPriceList = false;
  options.PriceConfirmationMode = TPriceConfirmationMode::OncePerSession;
  options.UpdateExistingMasterPriceListPrices = false;
  options.AddNewItemsToMasterPriceList = false;
  return options;
}

void PriceAndFollowUp(OpenJob& openJob, const TPricingRunOptions& options, TApplyPricesSteps& steps) {
  const bool automatic = options.AppyingPricesFromMasterPriceList;
  const TFolderAndJobCombo& job = openJob.Slot(kOpenJobSlot);
  const TFolderAndJobCombo& priceList = openJob.Slot(kSecondJobSlot);
  const TPricingJobs jobs{openJob.RootDir,
                          job.Folder.Index,
                          job.Job.Index,
                          automatic ? priceList.Folder.Index : 0,
                          automatic ? priceList.Job.Index : 0,
                          openJob.HoldCheck()};
  const TPricingOutcome outcome = steps.RunPricing(jobs, options);

  // A run stopped by a file failure says so instead.
  if (!outcome.FailureText.empty())
    ShowErrorMessage(outcome.FailureText);
  else
    ShowInformationMessage(
        PricingCompletionMessage(outcome.Canceled, outcome.JobWasChanged, outcome.PriceListWasChanged));

  // The sorted copies follow the new prices, unless the job's nesting
  // result would lose its footing.
  if (outcome.JobWasChanged &&
      GetJobProcessingState(openJob.RootDir, job.Folder.Index, job.Job.Index) != kJobNested)
    steps.SortJobForReports(TJobToSort{openJob.RootDir, job.Folder.Index, job.Job.Index,
                                       openJob.Shipping.JobUsesNormalPieceMarkScheme, openJob.HoldCheck()});
  if (outcome.PriceListWasChanged)
    steps.SortPriceList(TJobToSort{openJob.RootDir, priceList.Folder.Index, priceList.Job.Index, true, {}});
}

}  // namespace

void ApplyMaterialPrices(OpenJob& openJob, bool AppyingPricesFromMasterPriceList, TApplyPricesSteps& steps) {
  if (!AppyingPricesFromMasterPriceList) {
    PriceAndFollowUp(openJob, ManualRunOptions(), steps);
    return;
  }
  if (!steps.ChoosePriceList()) return;
  // The price list goes when the command is left, normally or by an
  // exception; a failure to let it go is shown, not raised over another.
  const ScopeExit release([&openJob] {
    try {
      UnlockJob(openJob.FolderAndJobSlots[kSecondJobSlot], openJob.JobLockFiles[kSecondJobSlot]);
    } catch (const std::exception& e) {
      ShowErrorMessage(e.what());
    }
  });
  TPricingRunOptions options;
  if (!steps.ChooseOptions(options)) return;
  options.AppyingPricesFromMasterPriceList = true;
  PriceAndFollowUp(openJob, options, steps);
}

}  // namespace kv
