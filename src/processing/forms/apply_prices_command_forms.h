#pragma once
// Estimating > Apply Material Prices on screen: the command's steps
// (processing/apply_prices_command.h) shown through "Apply Material Prices",
// "Apply Prices to Job Items" and the sorting window. The master price list
// is chosen by the caller's dialog, which locks it into slot 2 of the open
// job (the main window hands in its Open Job dialog).
#include <functional>

class QWidget;

namespace kv {

class OpenJob;

// True when a price list was chosen into slot 2.
using TSelectPriceList = std::function<bool()>;

void RunApplyMaterialPrices(OpenJob& openJob, bool AppyingPricesFromMasterPriceList,
                            const TSelectPriceList& selectPriceList, QWidget* parent);

}  // namespace kv
