/*
 * Fills the main window's environment with the callables that open the Nest Material dialog and
 * the buy-list generator. Choosing a stock list goes through two nested callbacks: the nest form
 * receives editInventorySettings, which in turn hands the inventory settings a selector ending in
 * SelectStockListJob.
 */
#include "main/program_feature_forms.h"

#include "main/stock_list_chooser.h"
#include "nesting/forms/buy_list_generator_form.h"
#include "nesting/forms/inventory_settings_form.h"
#include "nesting/forms/inventory_update_form.h"
#include "nesting/forms/nest_material_form.h"
#include "start/forms/display_styles.h"

namespace kv {

void AddProgramFeatureForms(TfrmMain::Environment& environment) {
  environment.nestMaterialForm = [](OpenJob& openJob, TTypesToNest typesToNest, QWidget* parent) {
    TNestMaterialServices services;
    // The selector refers to the job rather than copying it, so it must not outlive that job.
    services.editInventorySettings = [](OpenJob& job, TInventoryChoices& choices, QWidget* owner) {
      // Stock lists are chosen through the Open Job dialog of the main window.
      const auto selectStockList = [&job, owner](const std::string& caption, int slot) {
        return SelectStockListJob(job, caption, slot, owner);
      };
      return ShowInventorySettings(job, choices, selectStockList, owner);
    };
    services.updateInventory = ShowInventoryUpdate;
    // An empty string stands for the Windows style.
    services.listColorStyle = [] {
      return ActiveDisplayStyleIsWindows() ? std::string() : ActiveDisplayStyleName();
    };
    ShowNestMaterialForm(openJob, typesToNest, parent, services);
  };
  environment.buyListGenerator = RunBuyListGenerator;
}

}  // namespace kv
