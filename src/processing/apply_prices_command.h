#pragma once
// Estimating > Apply Material Prices, its steps in their order: in the
// automatic run the master price list and the run's options; the pricing run
// (price_job_items.h); its closing message; then the sorted copies of the
// job (unless its nesting result would lose its footing) and of a changed
// price list. The steps that show something are the caller's
// (processing/forms/apply_prices_command_forms.h shows them, tests script
// them); what follows each answer is decided here.
//
// The caller holds the open job's lock, has written its unsaved changes and
// reloads its lines afterwards, however the command ends. The price list,
// once chosen, is locked in slot 2 and let go on every way out, a raised
// failure included.
#include <string>

#include "processing/price_job_items.h"
#include "processing/sorting_engine.h"

namespace kv {

class OpenJob;

// What a pricing run ended with.
struct TPricingOutcome {
  bool Canceled = false;
  bool JobWasChanged = false;
  bool PriceListWasChanged = false;
  // The failure that stopped the run early, empty when none.
  std::string FailureText;
};

class TApplyPricesSteps {
 public:
  virtual ~TApplyPricesSteps() = default;
  // The master price list, locked into slot 2; false when the user chose none.
  virtual bool ChoosePriceList() = 0;
  // The automatic run's options into options; false when the user cancelled.
  virtual bool ChooseOptions(TPricingRunOptions& options) = 0;
  virtual TPricingOutcome RunPricing(const TPricingJobs& jobs, const TPricingRunOptions& options) = 0;
  // The job sorted by size for the reports, and the price list physically.
  virtual void SortJobForReports(const TJobToSort& job) = 0;
  virtual void SortPriceList(const TJobToSort& priceList) = 0;
};

void ApplyMaterialPrices(OpenJob& openJob, bool AppyingPricesFromMasterPriceList, TApplyPricesSteps& steps);

}  // namespace kv
