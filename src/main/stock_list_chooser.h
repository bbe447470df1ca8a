#pragma once
// The choice of a stock list for a nest, or of the master price list for a
// pricing run: the Open Job dialog limited to the existing feet-and-inches
// or inches jobs of the "Inventory / Prices" folder. An accepted job is
// locked into the given slot of the open job (the slot's earlier job is let
// go); Cancel leaves the slot as it was.
#include <string>

#include "store/open_job.h"

class QWidget;

namespace kv {

// True when a job was chosen into the slot.
bool SelectStockListJob(OpenJob& openJob, const std::string& titleBarCaption, int jobSlot, QWidget* parent);
// The master price list, into slot 2.
bool SelectPriceListJob(OpenJob& openJob, QWidget* parent);

}  // namespace kv
