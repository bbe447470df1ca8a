#pragma once
// The printout options of the open job: where reports and labels go, the
// font and page metrics, the title-block and shipping-ticket texts, the
// rounding of values and the options of the sorted and nested reports.
//
// A job keeps most of them in its PrntInfo._0012, a text file of 38 CRLF
// lines (layout "2.3"; Booleans "1" or "0", anything but "1" reads as
// false). The date, the font, the page metrics, the rounding, the two type
// lists and the nested summaries of excluded types are not kept: every load
// sets them from the defaults.
#include <array>
#include <cstdint>
#include <string>

#include "store/open_job.h"
#include "store/printout_info_record.h"

namespace kv {

// The default output files in the data root.
std::string DefaultTextFileName(const std::string& dataRoot);
std::string DefaultPDFFileName(const std::string& dataRoot);

// resetAll: every kept option to its default. Always: the options the file
// does not keep. In labels mode the type lists leave out bolts and
// miscellaneous items.
// The default file names lie in dataRoot.
void SetPrintoutInfoDefaults(const std::string& dataRoot, TPrintoutInfo& info, bool resetAll,
                             bool labelsMode);

// Reads the file, one of a job's folder (<root>/Data/Data_0007/PrntInfo._0012),
// when it exists and completes the record with the defaults of what it does
// not keep; without the file, or without its folder, all defaults. It is read
// through that folder opened beneath the data tree for it, never by a path
// made from its name: a link or a file at a name on the way raises
// KvFolderMovedError naming the folder (opened_job_folder.h). Older layouts
// ("2.0" to "2.2") lack lines, and what they lack gets its default; a file
// that ends early leaves the rest empty or false. A file that cannot be read,
// or whose first line is not a layout number, raises KvError after the
// record got its defaults.
void ReadPrintoutInfoFile(const std::string& dataRoot, const std::string& fileName, TPrintoutInfo& info,
                          bool labelsMode);

// The open job's file (record 1 of its FolderAndJobSlots), into info
// (openJob.PrintoutInfo, say).
void LoadPrintoutInfo(const OpenJob& openJob, TPrintoutInfo& info, bool labelsMode);

// The file's bytes for info. A text with a line break, which would move
// every later line, is refused with KvError.
std::string PrintoutInfoFileBytes(const TPrintoutInfo& info);

// Replaces the file, one of a job's folder, whole (a crash leaves the old or
// the new one), through that folder as SaveFileInJobFolder does. A text with
// a line break, which would move every later line, is refused with KvError
// before anything is written.
void WritePrintoutInfoFile(const TPrintoutInfo& info, const std::string& fileName);

// For the conversion of old production-control histories: Contract, Project
// and CustomerPo of a job's printout options file.
void ReadTicketTextsFromPrintoutInfo(const std::string& fileName, TTicketSpecificInformation& texts);

}  // namespace kv
