/*
 * Builds small jobs on disk and runs the entry-order reports over them, so that a test only states
 * its lines and checks what was printed. Free helpers make the single lines; the fixture's
 * constructor opens and locks the job and sets prices and page options, SaveJob stores the lines,
 * and Run prints them, with Bytes and Lines built on top. The job, the options and the print file
 * path are shared by the runs of one test, so a changed option stays in force for later runs.
 */
#pragma once
// A saved job (folder 7, job 12) under a fresh data root for the entry-order
// reports, the print options of a plain 66-line page, and the report run
// into a print file, its bytes or its lines without printer codes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "files/file_folder_ops.h"
#include "processing/price_unit_routines.h"
#include "reports/print_code_parser.h"
#include "reports/printout_info.h"
#include "reports/unsorted_report.h"
#include "store/data_tree.h"
#include "store/job_locks.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "support/fake_sleeper.h"
#include "support/folder_directory.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv::test {

// Lengths count 192 to the foot in an English job, so 3840 is 20 ft, and millimetres in a metric
// one. Prices are left for the caller to set.
inline TMaterialItem JobLine(int type, const std::string& mark, int quantity, int length, int desc1 = 0,
                             int desc2 = 0) {
  TMaterialItem line;
  line.MaterialType = type;
  line.PieceMark = mark;
  line.Quantity = quantity;
  line.Desc1 = desc1;
  line.Desc2 = desc2;
  line.ItemLength = length;
  line.GradePrefix = 'A';
  line.Grade = 36;
  line.Sequence = "S001";
  return line;
}

inline TMaterialItem MainMemberLine(const std::string& mark, int quantity, const std::string& description) {
  TMaterialItem line = JobLine(kTypeMainMember, mark, quantity, 0);
  // Clears the A36 that JobLine filled in. The description travels in Remarks and the price unit
  // in Camber.
  line.GradePrefix = ' ';
  line.Grade = 0;
  line.Remarks = description;
  line.Camber = puEach;
  return line;
}

// Whole pounds and hundredths kept in the description, as the entry form keeps them.
inline TMaterialItem MiscLine(const std::string& mark, int quantity, const std::string& description,
                              int pounds, int hundredths) {
  TMaterialItem line = JobLine(kTypeMiscItem, mark, quantity, 0);
  line.GradePrefix = ' ';
  line.Grade = 0;
  line.Remarks = description;
  // Has to follow the assignment of Remarks, which would otherwise wipe out the packed weight; 12
  // and 50 stand for 12.50 pounds.
  PackMiscItemWeightIntoRemarks(line.Remarks, pounds, hundredths);
  line.Camber = puEach;
  return line;
}

class EntryOrderReportTest : public ::testing::Test {
 protected:
  static constexpr int kFolder = 7;
  static constexpr int kJob = 12;

  EntryOrderReportTest() {
    job.RootDir = root.Path();
    TFolderAndJobCombo& open = job.FolderAndJobSlots[kOpenJobSlot];
    open.Folder.Index = kFolder;
    open.Folder.WorkingDirectory = GetFolderDirectory(root.Path(), kFolder);
    open.Job.Index = kJob;
    open.Job.FilenameSuffix = GetJobFileSuffix(kJob);
    open.Job.Name = "WAREHOUSE";
    job.OruSystemInfo.CompanyName = "ACME STEEL";
    ForceDirectoriesWithRetries(root.Path() + "/Data");
    test::CreateFolderDirectory(root.Path(), kFolder);
    // Held as the program holds the job it opened: its writers ask.
    EXPECT_TRUE(
        LockJob(root.Path(), kFolder, kJob, job.JobLockFiles[kOpenJobSlot], job.JobLockMarks[kOpenJobSlot]));
    TPriceUnitArray units{};
    units.fill(puEach);
    units[kTypeW] = puFt;
    units[kTypePlate] = puLb;
    WritePriceUnitsFile(root.Path(), units);

    // Defaults come first, since they would overwrite the fixed values below. The constant date
    // also keeps printed pages the same from day to day.
    SetPrintoutInfoDefaults(root.Path(), info, true, false);
    info.LinesPerPage = 66;
    info.NormalWidthCharsPerLine = 164;
    info.DoubleWidthCharsPerLine = 82;
    info.DecimalPlaces = 2;
    info.Date = "12/13/2026";
    info.Contract = "C-100";
    info.Project = "NORTH WING";
  }

  // This body runs before the members are destroyed, so the lock is released while the temporary
  // root still exists.
  ~EntryOrderReportTest() override {
    UnlockJob(job.FolderAndJobSlots[kOpenJobSlot], job.JobLockFiles[kOpenJobSlot]);
  }

  // A second call replaces the job's lines, as tests that extend a saved job rely on. No type is
  // passed as present before and every type as present now, whatever the lines hold.
  void SaveJob(std::vector<TMaterialItem> lines, char dimensionSystem = 'E') {
    TTypesPresent before{};
    TTypesPresent all;
    all.fill(true);
    SaveJobMaterialFiles(root.Path(), kFolder, kJob, dimensionSystem, lines, static_cast<int>(lines.size()),
                         before, all);
  }

  std::string HistoryPath() const { return GetShippedHistoryPath(root.Path(), kFolder, kJob); }

  // The report run into printFile; its status.
  int Run(int selector, bool unitPricing = false, bool labels = false, bool noHighlighting = false) {
    TUnsortedReportRequest request;
    request.ReportSelector = selector;
    request.UnitPricing = unitPricing;
    request.PrintingLabels = labels;
    request.NoLineHighlighting = noHighlighting;
    TPrintFile f;
    // The run works on the fixture's own job and info, and leaves results there: tests read
    // job.Shipping afterwards, and a label run turns info.AlphaSortPieceMarks on.
    TUnsortedReportOutput out{f, printFile, info, TReportHeadingTexts{"WAREHOUSE", job.OruSystemInfo}, {}};
    return PrintUnsortedOrderReport(job, request, out);
  }

  std::string Bytes(int selector, bool unitPricing = false, bool labels = false,
                    bool noHighlighting = false) {
    EXPECT_EQ(Run(selector, unitPricing, labels, noHighlighting), kUnsortedReportDone);
    return ReadFileBytes(printFile);
  }

  // The print file's lines with their codes removed.
  std::vector<std::string> Lines(int selector, bool unitPricing = false) {
    const std::string bytes = Bytes(selector, unitPricing);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A closing line end yields no extra empty line, and a last line without one is still
    // returned: end becomes the size, and start then moves past it.
    while (start < bytes.size()) {
      std::size_t end = bytes.find("\r\n", start);
      if (end == std::string::npos) end = bytes.size();
      std::string line = bytes.substr(start, end - start);
      StripPrinterCodes(line);
      lines.push_back(line);
      start = end + 2;
    }
    return lines;
  }

  TempFolder root;
  FakeSleeper sleeper;
  OpenJob job;
  TPrintoutInfo info;
  std::string printFile = root / "1234_PrntData._0012";
};

// The first line holding text, or an empty text.
inline std::string LineWith(const std::vector<std::string>& lines, const std::string& text) {
  // When nothing matches, a later find in the empty result gives npos, so the test fails with a
  // plain mismatch.
  for (const std::string& line : lines)
    if (line.find(text) != std::string::npos) return line;
  return {};
}

inline int CountOf(const std::vector<std::string>& lines, const std::string& text) {
  // Counts lines, not occurrences: a line holding the text twice adds 1.
  int n = 0;
  for (const std::string& line : lines)
    if (line.find(text) != std::string::npos) ++n;
  return n;
}

}  // namespace kv::test
