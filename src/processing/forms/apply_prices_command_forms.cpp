/*
 * Puts the steps of applying material prices on screen as modal windows and carries their answers
 * back to the command. RunApplyMaterialPrices builds one step object and hands it to
 * ApplyMaterialPrices, which works through the TApplyPricesSteps interface and needs no knowledge
 * of the dialogs. The chosen options travel from the options dialog through TPricingRunOptions
 * into the pricing window.
 */
#include "processing/forms/apply_prices_command_forms.h"

#include "processing/apply_prices_command.h"
#include "processing/forms/apply_prices_form.h"
#include "processing/forms/price_job_items_form.h"
#include "processing/forms/sorting_engine_form.h"

namespace kv {
namespace {

class ApplyPricesForms final : public TApplyPricesSteps {
 public:
  ApplyPricesForms(const TSelectPriceList& selectPriceList, QWidget* parent)
      : selectPriceList_(selectPriceList), parent_(parent) {}

  bool ChoosePriceList() override { return selectPriceList_(); }

  // A cancelled dialog leaves options untouched. AppyingPricesFromMasterPriceList is not asked
  // here, so it keeps the value it came with.
  bool ChooseOptions(TPricingRunOptions& options) override {
    TApplyPricesForm form(parent_);
    form.exec();
    if (form.Cancel) return false;
    options.PriceConfirmationMode = form.PriceConfirmationMode;
    options.UpdateExistingMasterPriceListPrices = form.UpdateExistingMasterPriceListPrices;
    options.AddNewItemsToMasterPriceList = form.AddNewItemsToMasterPriceList;
    return true;
  }

  TPricingOutcome RunPricing(const TPricingJobs& jobs, const TPricingRunOptions& options) override {
    TfrmPriceJobItems run(jobs, parent_);
    // The options must be in place before exec, which returns only when the window has closed.
    run.AppyingPricesFromMasterPriceList = options.AppyingPricesFromMasterPriceList;
    run.PriceConfirmationMode = options.PriceConfirmationMode;
    run.UpdateExistingMasterPriceListPrices = options.UpdateExistingMasterPriceListPrices;
    run.AddNewItemsToMasterPriceList = options.AddNewItemsToMasterPriceList;
    run.exec();
    // The values are matched by position, so their order must follow the fields of
    // TPricingOutcome.
    return {run.Canceled, run.JobWasChanged, run.PriceListWasChanged, run.FailureText};
  }

  void SortJobForReports(const TJobToSort& job) override { SortJobBySizeForReports(job, parent_); }
  void SortPriceList(const TJobToSort& priceList) override { SortPriceListBySize(priceList, parent_); }

 private:
  // Held by reference: the caller's function must outlive this object, which lives only for one
  // RunApplyMaterialPrices call.
  const TSelectPriceList& selectPriceList_;
  QWidget* parent_;
};

}  // namespace

void RunApplyMaterialPrices(OpenJob& openJob, bool AppyingPricesFromMasterPriceList,
                            const TSelectPriceList& selectPriceList, QWidget* parent) {
  ApplyPricesForms forms(selectPriceList, parent);
  ApplyMaterialPrices(openJob, AppyingPricesFromMasterPriceList, forms);
}

}  // namespace kv
