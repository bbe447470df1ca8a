/*
 * Lays a job under a temporary root, runs the list and plate passes over it and keeps the
 * resulting bytes for the tests to search or compare. A test writes the job's lines and nesting
 * results first, sets options in info, calls Print, then checks through Count or ExpectGolden.
 * These checks concern the latest run, as Print refills bytes whenever it returns. The dialog
 * tests use the job setup but gather their rendered text themselves.
 */
#pragma once
// A job on disk with length- and plate-nesting results, the printout options
// of a report run, and the print file a nested report leaves, compared with
// golden print files in tests/nesting/golden (written to the test's
// temporary folder when they differ, for review).
#include <gtest/gtest.h>

#include "files/file_folder_ops.h"
#include "nesting/nested_list_report.h"
#include "nesting/plate_nesting_files.h"
#include "nesting/plate_nesting_report.h"
#include "processing/sorting_fixtures.h"
#include "reports/print_codes.h"
#include "reports/print_file_bytes.h"
#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/temp_folder.h"

namespace kv::test {

// The words of a plate-nesting result.
struct PlateResultWords {
  PlateWordWriter words{"Plates_0001.Nst"};
  void Put(std::initializer_list<int> values) {
    for (int v : values) words.Put(v, "word");
  }
};

class NestedReportFixture : public ::testing::Test {
 protected:
  NestedReportFixture() {
    SetPrintoutInfoDefaults(root, info, true, false);
    info.FontFace = "Courier New";
    info.NormalWidthCharsPerLine = 164;
    info.DoubleWidthCharsPerLine = 82;
    info.LinesPerPage = 60;
    info.LinesPerInch = 6;
    info.PrinterXRes = 200;
    info.PrinterPageWidthMinusMargins = 1500;
    // A fixed date keeps the printed bytes the same from day to day, as a golden comparison needs.
    info.Date = "12/13/2026";
    info.Contract = "C-77";
    info.UseColor = false;
    job.DataRoot = root;
    job.FolderNumber = 1;
    job.JobNumber = 1;
    job.HeadingTexts.JobName = "MILL BUILDING";
    job.HeadingTexts.SiteInfo.CompanyName = "ACME STEEL";
  }

  void WriteJob(const std::vector<TMaterialItem>& lines, char dimensionSystem = 'E') {
    WriteSortJob(root, 1, 1, lines, dimensionSystem);
  }
  void WriteLengthResult(const TLengthNestResultFile& result) {
    WriteLengthNestResultFile(LengthNestingResultFileName(root, 1, 1), result);
  }
  void WritePlateResult(const PlateResultWords& result) {
    WriteFileBytes(PlateNestingResultFileName(root, 1, 1), result.words.Bytes());
  }

  // The whole report as the dialog runs it: the list, then the plates.
  int Print(bool labels, std::function<void(TPrintFile&)> afterItem = {}) {
    TPrintFile file;
    TNestedReportRun run{file, printFile, false, {}};
    if (afterItem) run.ProcessMessages = [&] { afterItem(file); };
    TNestedUnits units;
    int status = PrintNestedListReport(labels, info, job, run, units);
    // The plates' pass gets the same run and units, so it goes on in the print file the list left
    // open.
    if (status == kNestedReportPlatesFollow) status = PrintPlateNestingReport(labels, info, job, run, units);
    if (file.IsOpen()) file.Close();
    // Read only after the close. A cancelled run deletes its print file and so gives empty bytes;
    // if a pass throws, this line is not reached and bytes keeps what the previous call left.
    bytes = FileExists(printFile).Present() ? ReadFileBytes(printFile) : std::string();
    return status;
  }

  void ExpectGolden(const std::string& name) {
    const std::string path = std::string(KV_TEST_SOURCE_DIR) + "/nesting/golden/" + name;
    // A missing golden file counts as empty, so a new name fails but leaves its bytes in the
    // temporary folder.
    const std::string golden = FileExists(path).Present() ? ReadFileBytes(path) : std::string();
    if (bytes != golden) WriteFileBytes(::testing::TempDir() + name, bytes);
    EXPECT_EQ(ShowPrintCodes(bytes), ShowPrintCodes(golden)) << name;
  }

  std::size_t Count(const std::string& text) const {
    std::size_t n = 0;
    for (std::size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) ++n;
    return n;
  }

  static std::string Underlined(const std::string& text) {
    return PrinterControlCodes().StartUnderline + text + PrinterControlCodes().StopUnderline;
  }

  // Must stay declared before root and printFile, whose initializers use it.
  TempFolder folder;
  FakeSleeper sleeper;
  std::string root = folder.Path();
  std::string printFile = folder / "1234_PrntData._0001";
  TPrintoutInfo info;
  TNestedReportJob job;
  std::string bytes;
};

}  // namespace kv::test
