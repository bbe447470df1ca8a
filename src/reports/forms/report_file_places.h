#pragma once
// Where a report's text or PDF file is offered. The printout options carry
// the system's defaults (Printout.Txt and Oru.Pdf at the data root), and a
// name chosen long ago may lie anywhere; but the data tree and the program
// folder belong to the system (the uninstaller empties them, and the
// process works in a job's data folder), so no name inside either is ever
// offered. In its place the user's documents folder is, with a name made of
// the job and the report: "IN-HOUSE STOCK - Nested Report.Pdf".
#include <QString>
#include <string>

namespace kv {

struct TReportFilePlaces {
  std::string DataRoot;
  std::string ProgramFolder;
  std::string DocumentsFolder;  // where files go when no folder of the user's is known
  std::string JobName;          // the open job's name, as stored
};

// True when name (a file) lies inside the data tree or the program folder.
bool InsideSystemTrees(const std::string& name, const TReportFilePlaces& places);

// Names are "<job> - <report>.<extension>", with the characters a file name
// cannot hold replaced.
//
// The text file a report writes to: the current name while it lies in an
// existing folder of the user's; else the one in the documents folder.
std::string OfferedTextFile(const std::string& current, const TReportFilePlaces& places,
                            const QString& reportName);

// The name a PDF save dialog starts with: the job's and the report's, in the
// folder of the current name when that is an existing folder of the user's,
// else in the documents folder.
std::string OfferedPdfFile(const std::string& current, const TReportFilePlaces& places,
                           const QString& reportName);

}  // namespace kv
