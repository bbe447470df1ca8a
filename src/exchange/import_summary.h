#pragma once
// What the user is told at the end of an import: a short message when every
// line was imported, else the counts of lines read, imported and ignored,
// and, when lines could not be imported, the list of them with their errors
// (shown in the summary form, from which it can be saved as a text file or
// opened in the desktop's text viewer). Texts use CR LF line ends.
//
// A summary file is written whole and crash-safe; a failed write raises and
// the form reports it. Pure text and file routines, no windows.
#include <string>
#include <vector>

#include "exchange/import_run.h"

namespace kv {

struct TImportSummary {
  bool ShowForm = false;  // false: an information message is enough
  std::string Text;
};

TImportSummary ComposeImportSummary(const std::string& fileName, const TImportCounts& counts,
                                    const std::vector<std::string>& errorLines);

// The file a summary is written to for the text viewer when the user has
// not saved it: <data root>/<import file name without folder and extension>
// " Import Summary " <date and time>.Txt, with "/" turned into "-" and ":"
// into a blank after the data root.
std::string GeneratedImportSummaryFileName(const std::string& dataRoot, const std::string& importFileName,
                                           const TLocalDateTime& now);

// Whether a summary may go to the text viewer under this name.
bool IsTxtFileName(const std::string& fileName);

// Writes the text as the whole file, crash-safe; raises on failure.
void SaveImportSummary(const std::string& fileName, const std::string& text);

}  // namespace kv
