/*
 * Turns the counts and error list of an ended import run into the text shown to the user, and
 * supplies the name and the write for keeping that text as a file. No state is held between calls:
 * the composed text goes back to the caller, who passes it on for saving. The date pattern comes
 * from the process-wide date settings, and exceptions of the atomic save pass through uncaught.
 */
#include "exchange/import_summary.h"

#include "files/atomic_file_save.h"
#include "shared/ansi_codec.h"
#include "shared/date_time.h"
#include "shared/string_routines.h"

namespace kv {

TImportSummary ComposeImportSummary(const std::string& fileName, const TImportCounts& c,
                                    const std::vector<std::string>& errorLines) {
  TImportSummary summary;
  // One passed-over line is enough for the long report: 10 lines read with 1 header and 9 imported
  // do not qualify here. Nor does a canceled run with equal counts, since lines may remain unread.
  if (c.LinesRead == c.LinesImported && !c.Canceled) {
    std::string second;
    if (c.LinesRead == 1)
      second = "The external file contained one line, and it was successfully imported.";
    else if (c.LinesRead == 2)
      second = "The external file contained two lines, and they were both successfully imported.";
    else
      second = "The external file contained " + std::to_string(c.LinesRead) +
               " lines, and they were all successfully imported.";
    summary.Text =
        "The import operation of external file " + fileName + " is complete." + DoubleLineBreak + second;
    return summary;
  }
  std::string& t = summary.Text;
  if (c.Canceled)
    t = "An attempt was made to import external file " + fileName +
        ".  The import operation was canceled, so some of the external file's lines were not processed.  The "
        "following summarizes actions only up to the point of cancellation:";
  else
    t = "All of the lines of the external file " + fileName +
        " have been processed.  The following summarizes the results of the import operation:";
  t += LineBreak;
  t += "   Lines read from external file: " + std::to_string(c.LinesRead) + DoubleLineBreak;
  t += "   Lines successfully imported: " + std::to_string(c.LinesImported) + DoubleLineBreak;
  if (c.HeaderLines > 0)
    t += "   Header lines that were ignored (harmless): " + std::to_string(c.HeaderLines) + DoubleLineBreak;
  if (c.BlankLines > 0)
    t += "   Blank lines that were ignored (harmless): " + std::to_string(c.BlankLines) + DoubleLineBreak;
  if (c.ExtraneousKISSLines > 0) {
    t += "   Extraneous KISS file lines that were ignored (harmless): " +
         std::to_string(c.ExtraneousKISSLines);
    // The extraneous entry ends without a blank line, so the separator is added when the error
    // section follows.
    if (c.ErrorLines > 0) t += DoubleLineBreak;
  }
  // ShowForm depends on errors alone; a long report with just header or blank lines stays a
  // message.
  if (c.ErrorLines > 0) {
    t += "   Lines containing errors that were not manually corrected during the import process: " +
         std::to_string(c.ErrorLines) + DoubleLineBreak + "   Descriptions of specific errors:" + LineBreak;
    for (const std::string& entry : errorLines) t += "      " + entry + LineBreak;
    summary.ShowForm = true;
  }
  return summary;
}

std::string GeneratedImportSummaryFileName(const std::string& dataRoot, const std::string& importFileName,
                                           const TLocalDateTime& now) {
  std::string name = importFileName;
  // Both kinds of slash end a folder, and just the last extension is cut: "jobs/list.v2.csv" gives
  // "list.v2".
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  const TDateSettings& settings = ProcessDateSettings();
  TDateRecord date;
  date.Year = static_cast<std::uint16_t>(now.Year);
  date.Month = static_cast<std::uint16_t>(now.Month);
  date.Day = static_cast<std::uint16_t>(now.Day);
  // Hours 0 and 12 both show as 12, told apart by AM and PM; 13 becomes 1.
  const int hour12 = now.Hour % 12 == 0 ? 12 : now.Hour % 12;
  char time[32];
  std::snprintf(time, sizeof time, "%d:%02d:%02d %s", hour12, now.Minute, now.Second,
                now.Hour < 12 ? "AM" : "PM");
  std::string leaf = name + " Import Summary " +
                     FormatDateWithPattern(date, settings.ShortDateFormat, settings.DateSeparator) + " " +
                     time + ".Txt";
  // Runs before the data root is joined on, so the root keeps its separators. The time "1:05:09
  // PM" becomes "1 05 09 PM".
  for (char& ch : leaf) {
    if (ch == '/' || ch == '\\') ch = '-';
    if (ch == ':') ch = ' ';
  }
  return dataRoot + "/" + leaf;
}

bool IsTxtFileName(const std::string& fileName) {
  const std::size_t slash = fileName.find_last_of('/');
  const std::size_t dot = fileName.rfind('.');
  // A dot before the last slash belongs to a folder: in "a.b/summary" the dot is at 1 and the
  // slash at 3, so there is no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  return AnsiUpperCase(fileName.substr(dot)) == ".TXT";
}

// If the write fails before the rename, the file already under this name stays as it was.
void SaveImportSummary(const std::string& fileName, const std::string& text) {
  SaveFileAtomically(fileName, text);
}

}  // namespace kv
