#pragma once
// The pricing run: every line of the open job's types 1..23 (main members
// are never priced), type by type, gets a price, from the master price list
// in the automatic run or from what the user types in the manual run, and
// the prices go back into the job's item files (and, when the user chose
// it, the changed prices into the price list's) in place.
//
// The run decides which line comes next, when the user is asked, what each
// answer does to the entries' statuses and prices and where Go Back leads;
// a prompter shows each question and brings back the answer, so a form
// shows them on screen and a test scripts them. Invalid prices, and the
// confirmation of a $0.00 price, go through the message dialogs
// (shared/user_messages.h).
//
// The caller holds the job's lock (and the price list's, in slot 2) and has
// written the job's unsaved changes. Item files are read whole; a record
// that cannot be read is reported once and ends its file's lines there, and
// the records from it on keep their bytes. Every write is crash-safe
// (store/item_price_rewrite.h); a file failure raises the file layer's
// error, and what was written before it stays.
#include <string>

#include "processing/pricing_texts.h"
#include "store/job_hold_lost.h"
#include "store/material_item.h"
#include "store/price_units.h"
#include "store/store_types.h"

namespace kv {

// TPriceConfirmationMode (store/store_types.h): Never, a price list price
// is used without asking; OncePerSession, each entry is confirmed the first
// time it prices a line; Always, every line with an entry is shown.

struct TPricingRunOptions {
  bool AppyingPricesFromMasterPriceList = false;  // the automatic run
  TPriceConfirmationMode PriceConfirmationMode = TPriceConfirmationMode::OncePerSession;
  bool UpdateExistingMasterPriceListPrices = false;
  // No dialog offers it: entries added in a run are never stored.
  bool AddNewItemsToMasterPriceList = false;
};

struct TPricingJobs {
  std::string DataRoot;
  int JobFolder = 0;
  int JobNumber = 0;
  int PriceListFolder = 0;  // the automatic run only
  int PriceListJob = 0;
  // The open job's ask of its hold (OpenJob::HoldCheck), made right before
  // each type's prices go back into the job's files: where the hold was
  // lost it raises KvJobHoldLostError and that type writes nothing.
  JobHoldCheck AskHold;
};

struct TPricePrompt {
  int MaterialType = 0;
  int LineNumber = 0;  // the line's place among the job's lines of its type, from 1
  TPricingPromptKind Kind = TPricingPromptKind::NoEntry;
  std::string Instructions;
  std::string PriceUnitLabel;     // " per " and the unit
  std::string PriceText;          // what the price box shows: the price as "$12.50", or the text typed before
  bool TypedTextRefused = false;  // the box holds the text the user typed and had refused
  bool GoBackEnabled = false;
};

enum class TPromptAction { Accept, GoBack, Cancel };

struct TPromptAnswer {
  TPromptAction Action = TPromptAction::Cancel;
  std::string PriceText;  // the price box's text, for Accept
};

class TPricingPrompter {
 public:
  virtual ~TPricingPrompter() = default;
  // Shows the question and waits for the answer.
  virtual TPromptAnswer Ask(const TPricePrompt& prompt) = 0;
  // The run is working without the user: the text says so.
  virtual void ShowWaiting(const std::string& text) { (void)text; }
  // Asked between lines priced without a question; false cancels the run
  // (the line in progress keeps its price).
  virtual bool KeepGoing() { return true; }
};

class TPricingRun {
 public:
  TPricingRun(TPricingJobs jobs, TPricingRunOptions options, TPricingPrompter& prompter);

  // ApplyPrices: the whole run. Raises the file layer's failures; the
  // results then say what happened up to the failure.
  void ApplyPrices();

  // The results, kept up to date as the run goes, and settled as the form
  // closes: without an update option no price list change is reported.
  bool Canceled = false;
  bool JobWasChanged = false;
  bool PriceListWasChanged = false;

 private:
  void PriceType(int materialType);

  TPricingJobs jobs_;
  TPricingRunOptions options_;
  TPricingPrompter& prompter_;
  bool metric_ = false;
  bool inchesOnly_ = false;
  TPriceUnitArray priceUnits_{};
  TTypesPresent jobTypes_{};
  TTypesPresent priceListTypes_{};
};

}  // namespace kv
