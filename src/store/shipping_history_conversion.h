#pragma once
// Turns a production-control history written by an older data version into
// the current layout. Versions 80 to 123 wrote 16-bit cells and marks of 9
// characters; later ones 32-bit cells and marks of 19. Neither wrote ticket
// headers: each converted ticket gets one from the job's printout options
// (Contract, Project and CustomerPo; the other texts blank, not a complete
// shipment), or 596 blank cells when the job has none.
#include <functional>
#include <string>

#include "store/shipping_workspace.h"

namespace kv {

// Reads a job's printout options file and gives the three texts a converted
// ticket takes from it (the rest of texts is not used); raises when the file
// cannot be read, a KvInOutError when the file layer failed. The reports
// provide it (ReadTicketTextsFromPrintoutInfo).
using PrintoutTicketTextsReader =
    std::function<void(const std::string& printoutInfoFileName, TTicketSpecificInformation& texts)>;

// True when the history was converted in place (through a temporary file
// beside it, so a crash leaves the old file whole). False when its content
// could not be converted (a ticket that does not add up): the old history is
// then kept aside under UnconvertedShippedHistoryPath (job_paths.h) and the
// job has none. A printout options file whose content cannot be read (the
// reader raises anything but a failure of the file layer) is deleted, and the
// tickets get blank headers. A failure of the file layer anywhere (opening,
// reading or writing a file, putting the new one in place, keeping the old
// one aside) raises its KvInOutError naming the file; the history and the
// printout options are then as they were, or the history is converted whole.
// The paths lie in the work copy of a folder's upgrade, reached through the
// staging root the run made, which only its maker may write: no other member
// can put a link at a name on their way.
bool ConvertShippedHistoryFile(const std::string& historyFileName, const std::string& folderDirectory,
                               int jobNumber, int dataVersion,
                               const PrintoutTicketTextsReader& readPrintoutTexts);

}  // namespace kv
