// Where report files are offered: never inside the data tree or the program
// folder, else where the user last chose, else the documents folder under a
// name made of the job and the report.
#include "reports/forms/report_file_places.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "support/error_message_of.h"
#include "support/fake_sleeper.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

class ReportFilePlacesTest : public ::testing::Test {
 protected:
  ReportFilePlacesTest() {
    for (const char* name : {"Oru", "Oru/Data", "Oru/Data/F01", "Documents", "Reports", "Oru2"})
      mkdir((folder / name).c_str(), 0755);
    symlink((folder / "Oru/Data").c_str(), (folder / "Reports/into-data").c_str());
    places = {folder / "Oru/Data", folder / "Oru", folder / "Documents", "IN-HOUSE STOCK"};
  }
  test::TempFolder folder;
  TReportFilePlaces places;
};

TEST_F(ReportFilePlacesTest, NoNameInsideTheSystemsTreesIsOffered) {
  const std::string documentsText = folder / "Documents/IN-HOUSE STOCK - Nested Report.Txt";
  const std::string documentsPdf = folder / "Documents/IN-HOUSE STOCK - Nested Report.Pdf";
  struct Case {
    std::string current, text, pdf;
  };
  const std::vector<Case> cases = {
      {"", documentsText, documentsPdf},
      // The system's defaults, and names deeper in its trees.
      {folder / "Oru/Data/Printout.Txt", documentsText, documentsPdf},
      {folder / "Oru/Data/Oru.Pdf", documentsText, documentsPdf},
      {folder / "Oru/Data/F01/list.Txt", documentsText, documentsPdf},
      {folder / "Oru/list.Txt", documentsText, documentsPdf},
      {folder / "Reports/into-data/list.Txt", documentsText, documentsPdf},
      {folder / "Reports/../Oru/list.Txt", documentsText, documentsPdf},
      // Names that mean the working folder, and a folder that is gone.
      {"C:\\Oru\\Printout.Txt", documentsText, documentsPdf},
      {"list.Txt", documentsText, documentsPdf},
      {folder / "Gone/list.Txt", documentsText, documentsPdf},
      // The user's own folders, one whose name only begins like the tree's.
      {folder / "Reports/mine.Txt", folder / "Reports/mine.Txt",
       folder / "Reports/IN-HOUSE STOCK - Nested Report.Pdf"},
      {folder / "Oru2/mine.Txt", folder / "Oru2/mine.Txt",
       folder / "Oru2/IN-HOUSE STOCK - Nested Report.Pdf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OfferedTextFile(c.current, places, QStringLiteral("Nested Report")), c.text) << c.current;
    EXPECT_EQ(OfferedPdfFile(c.current, places, QStringLiteral("Nested Report")), c.pdf) << c.current;
  }
}

TEST_F(ReportFilePlacesTest, TheNameIsTheJobsAndTheReportsAndAlwaysAFileName) {
  places.JobName = "BAY 3/4 .PLATFORM";
  EXPECT_EQ(OfferedPdfFile("", places, QStringLiteral("Sorted Report")),
            folder / "Documents/BAY 3-4 .PLATFORM - Sorted Report.Pdf");
  places.JobName = "  ";
  EXPECT_EQ(OfferedTextFile("", places, QStringLiteral("Shipping List")),
            folder / "Documents/Shipping List.Txt");
  places.JobName = "..HIDDEN";
  EXPECT_EQ(OfferedTextFile("", places, QStringLiteral("Shipping List")),
            folder / "Documents/HIDDEN - Shipping List.Txt");
}

// The user's folder is looked at through the file layer: a look the share
// could not answer for a moment is made again, and one that keeps failing is
// told, naming the folder; neither sends the file to another folder.
TEST_F(ReportFilePlacesTest, AFailedLookAtTheUsersFolderIsNeverAnAnswer) {
  const std::string mine = folder / "Reports/mine.Txt";
  test::FakeSleeper sleeper;
  posix::FaultInjector faults;
  faults.Fail(posix::Call::Status, EIO, 1, 0, "/Reports");
  EXPECT_EQ(OfferedTextFile(mine, places, QStringLiteral("Nested Report")), mine);
  EXPECT_EQ(sleeper.Count(), 1);
  faults.Fail(posix::Call::Status, EACCES, 1, 0, "/Reports");
  const std::string message =
      test::MessageOf([&] { OfferedTextFile(mine, places, QStringLiteral("Nested Report")); });
  EXPECT_EQ(message.rfind(
                "It could not be found out whether the following file exists: \r\n" + folder / "Reports", 0),
            0u)
      << message;
}

}  // namespace
}  // namespace kv
