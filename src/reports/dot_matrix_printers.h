#pragma once
// Which print queues are dot-matrix (continuous-form) printers: labels go to
// them only, as raw text with ESC/P bytes, and reports on them break pages
// only where the print file says.
//
// The rules look at whole words of the queue name, never at letters inside a
// word: the name is cut into words at every character that is no letter or
// digit, between letters and digits, and where the case changes to begin a
// word ("Epson_LQ-590" gives EPSON LQ 590, "9pin" gives 9 PIN,
// "GenericTextOnly" gives GENERIC TEXT ONLY, "OKIData" gives OKI DATA). A
// queue is a dot-matrix printer when its words hold
//   GENERIC, TEXT and ONLY;  or PIN with 9 or 24;
//   EPSON followed by FX or LQ;  OKIDATA followed by a word that begins
//   with MICRO (Microline); OKI, DATA and such a word in a row;
// or, failing those, when the queue is not a STYLUS and one of its paper
// sources is named with the word TRACTOR. Matching inside words would make a
// queue named "Shipping_9" (sHIPPINg) or "Spin24" a label printer and send
// escape bytes to a laser printer.
#include <string_view>
#include <vector>

#include "reports/printer_device.h"

namespace kv {

bool IsDotMatrixPrinterName(std::string_view queueName);
bool IsDotMatrixPrinterQueue(std::string_view queueName, const std::vector<TPrinterBin>& bins);

}  // namespace kv
