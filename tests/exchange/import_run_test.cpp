// The import run without windows: a host that records what enters the job,
// the pre-scan of Main Member quantities, bad lines with their placeholders,
// cancelling, and the summary texts.
#include "exchange/import_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/import_summary.h"
#include "exchange/kiss_format.h"
#include "exchange/main_member_prescan.h"
#include "store/item_errors.h"
#include "support/fake_sleeper.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

using test::ScriptedUserMessages;

// Stands in for the user and the job. Each override records its arguments or counts the call, then
// returns a value the test set beforehand in the public fields. Nothing is reset between runs, so
// a test that calls Run twice has to clear the recordings it wants to check afresh.
class RecordingHost final : public ImportRunHost {
 public:
  bool AbortKISSImport(const std::string& line) override {
    kissPrompts.push_back(line);
    return abortKISS;
  }
  TSDS2MajorMarkCorrectionMode ChooseRepeatedMainMemberMarkMode() override {
    ++modeQuestions;
    return mode;
  }
  bool ItemFits(const TMaterialItem&, bool) override { return fits; }
  // The item is appended first, so size() - 2 is the index of the entry just before it. With a
  // heading at index 0 and its repeating item at index 1, size is 2 and 0 is recorded. The heading
  // stays in added; only its index is noted.
  void AddCheckedItem(const TMaterialItem& item, bool markPrevious) override {
    added.push_back(item);
    if (markPrevious) markedForDeletion.push_back(static_cast<int>(added.size()) - 2);
  }
  // Leaves the output item untouched and answers with formCode, so with the default code a test
  // sees the form refused. The recorded type shows which lines got as far as the form.
  int EnterItemInForm(const TMaterialItem& item, const std::string&, int, bool, TMaterialItem&) override {
    formTypes.push_back(item.MaterialType);
    return formCode;
  }
  // The pair keeps whether a placeholder could be offered (first) and how the choice was preset
  // (second).
  TBadImportLineAnswer AskAboutBadLine(bool allowed, bool checked) override {
    badLineDialogs.push_back({allowed, checked});
    TBadImportLineAnswer answer;
    answer.AddPlaceholder = addPlaceholder;
    answer.CancelImport = cancelAtBadLine;
    return answer;
  }
  void AddPlaceholder(const TMaterialItem& placeholder) override { added.push_back(placeholder); }
  // Zero turns cancelling off. Otherwise the comparison is >=, so the request stays in force for
  // later calls too.
  bool Progress(int done, int) override { return cancelAfterLine > 0 && done >= cancelAfterLine; }

  bool abortKISS = false;
  bool fits = true;
  bool addPlaceholder = true;
  bool cancelAtBadLine = false;
  int cancelAfterLine = 0;
  int formCode = 11;  // the user cancelled the form
  TSDS2MajorMarkCorrectionMode mode = TSDS2MajorMarkCorrectionMode::DoNothing;
  int modeQuestions = 0;
  std::vector<std::string> kissPrompts;
  std::vector<TMaterialItem> added;
  // Indexes into added, which also holds placeholders, so they shift if a bad line comes earlier.
  std::vector<int> markedForDeletion;
  std::vector<int> formTypes;
  std::vector<std::pair<bool, bool>> badLineDialogs;
};

// Job, line state and host live as long as one test, so choices remembered in the state and items
// collected by the host carry over from one Run to the next within that test.
class ImportRunTest : public ::testing::Test {
 protected:
  TImportRunResult Run(std::vector<std::string> lines) {
    lines_ = std::move(lines);
    return RunImport(lines_, job, state, host);
  }

  OpenJob job;
  TImportLineState state;
  RecordingHost host;
  // Not handed to RunImport. A test scripts the answers here before running and reads back the
  // messages shown afterwards.
  ScriptedUserMessages messages;
  std::vector<std::string> lines_;
};

TEST_F(ImportRunTest, DelimitedLinesEnterAsTyped) {
  const TImportRunResult r = Run({"Piece Mark,Quantity,Material Type,Description,Length", "",
                                  "A1,2,W,14X22,20'-0", "A2,1,PL,1/2X12,3'-6", "A3,4,L3X3X1/4,10'-0"});
  EXPECT_EQ(r.Format.Format, kImportFormatDelimited);
  // The five lines split completely: three imported, one header, one blank. Blank lines count as
  // read.
  EXPECT_EQ(r.Counts.LinesRead, 5);
  EXPECT_EQ(r.Counts.LinesImported, 3);
  EXPECT_EQ(r.Counts.HeaderLines, 1);
  EXPECT_EQ(r.Counts.BlankLines, 1);
  EXPECT_EQ(r.Counts.ErrorLines, 0);
  ASSERT_EQ(host.added.size(), 3u);
  EXPECT_EQ(host.added[0].PieceMark, "A1");
  EXPECT_EQ(host.added[0].Quantity, 2);
  EXPECT_EQ(host.added[0].MaterialType, kTypeW);
  // Sizes are stored as scaled integers with different factors: 14 becomes 1400, while 22 becomes
  // 220.
  EXPECT_EQ(host.added[0].Desc1, 1400);
  EXPECT_EQ(host.added[0].Desc2, 220);
  // Lengths are in sixteenths of an inch: 20 feet are 240 inches, times 16 gives 3840.
  EXPECT_EQ(host.added[0].ItemLength, 240 * 16);
  EXPECT_EQ(host.added[1].MaterialType, kTypePlate);
  // The A3 line has no separate description; its type field holds L3X3X1/4, and the angle type is
  // taken from that.
  EXPECT_EQ(host.added[2].MaterialType, kTypeAngle);
  // Lines that pass the checks go straight into the job without opening the form.
  EXPECT_TRUE(host.formTypes.empty());
}

TEST_F(ImportRunTest, BadLinesGetAPlaceholderAndAnEntry) {
  messages.AnswerAllWithDefault();
  const TImportRunResult r =
      Run({"A1,2,W,14X22,20'-0", "A2,2,XYZ12,10'-0", "A3,2,W,banana,20'-0", "A4,,W,14X22"});
  // Line 2: unknown type (dialog, no form). Line 3: the checks refuse the
  // size and the user cancels the form. Line 4: no quantity.
  EXPECT_EQ(r.Counts.LinesImported, 1);
  EXPECT_EQ(r.Counts.ErrorLines, 3);
  ASSERT_EQ(r.ErrorLines.size(), 3u);
  EXPECT_EQ(r.ErrorLines[0], "Line #2 " + GetItemErrorText(kImportLineUnknownType));
  // 11 is the form's return code from the host, so the error entry carries the text for the code
  // the form handed back.
  EXPECT_EQ(r.ErrorLines[1], "Line #3 " + GetItemErrorText(11));
  ASSERT_FALSE(messages.Shown().empty());
  EXPECT_EQ(messages.Shown()[0].text, UnknownTypeCodeMessage(2, "XYZ12"));
  EXPECT_NE(messages.Shown()[0].text.find("a material type code of XYZ12, and Kelvatro does not recognize"),
            std::string::npos);
  EXPECT_EQ(host.formTypes, (std::vector<int>{kTypeW, kTypeW}));
  ASSERT_EQ(host.added.size(), 4u);
  EXPECT_EQ(host.added[1].MaterialType, kTypeMiscItem);
  EXPECT_EQ(host.added[1].Remarks, "ERROR: IMPORT LINE 2");
  EXPECT_EQ(host.added[3].Remarks, "ERROR: IMPORT LINE 4");
}

TEST_F(ImportRunTest, PlaceholderChoiceCarriesOverAndCancelStops) {
  messages.AnswerAllWithDefault();
  host.addPlaceholder = false;
  // (A first line with an unknown type would be taken as a header.)
  Run({"A0,2,W,14X22,20'-0", "A1,2,XYZ,1", "A2,2,XYZ,1"});
  ASSERT_EQ(host.badLineDialogs.size(), 2u);
  // The first dialog starts with the placeholder choice checked. The host answers no, and the
  // second dialog starts unchecked because that answer was remembered.
  EXPECT_TRUE(host.badLineDialogs[0].second);
  EXPECT_FALSE(host.badLineDialogs[1].second);
  // Only A0 is there, since the declined placeholders never reach the host.
  EXPECT_EQ(host.added.size(), 1u);

  host.badLineDialogs.clear();
  host.cancelAtBadLine = true;
  const TImportRunResult r = Run({"A1,2,W,14X22,20'-0", "A2,2,XYZ,1", "A3,2,W,14X22,20'-0"});
  EXPECT_TRUE(r.Counts.Canceled);
  // The line at which the user cancels still counts as read; the good third line is never reached.
  EXPECT_EQ(r.Counts.LinesRead, 2);
  EXPECT_EQ(r.Counts.LinesImported, 1);

  // A full job: no placeholder can be offered, and the line that does not
  // fit counts as an error with the text of code 0.
  host.fits = false;
  // Must be switched off again, otherwise the dialog for the line that does not fit would cancel
  // this run as well.
  host.cancelAtBadLine = false;
  host.badLineDialogs.clear();
  const TImportRunResult full = Run({"A1,2,W,14X22,20'-0"});
  EXPECT_EQ(full.Counts.ErrorLines, 1);
  EXPECT_EQ(full.ErrorLines[0], "Line #1 " + GetItemErrorText(0));
  ASSERT_EQ(host.badLineDialogs.size(), 1u);
  EXPECT_FALSE(host.badLineDialogs[0].first);
}

TEST_F(ImportRunTest, CancelFromProgressKeepsWhatWasImported) {
  host.cancelAfterLine = 2;
  const TImportRunResult r = Run({"A1,2,W,14X22,20'-0", "A2,2,W,14X22,20'-0", "A3,2,W,14X22,20'-0"});
  EXPECT_TRUE(r.Counts.Canceled);
  // Progress is told 2 after the second line has been entered, so that item stays and only the
  // third is left out.
  EXPECT_EQ(r.Counts.LinesRead, 2);
  EXPECT_EQ(host.added.size(), 2u);
}

TEST_F(ImportRunTest, KISSFile) {
  messages.AnswerAllWithDefault();
  const std::string metricHeader = "H," + std::string(63, 'x') + ",t";
  const TImportRunResult r = Run({"KISS,1.0,from a detailer", metricHeader, "*star",
                                  "D,1,0,B1,B1,2,W,14X22,A36,6096", "L,CAMBER,1,3/4", "D,,,A1,A1,2", "x"});
  EXPECT_EQ(r.Format.Format, kImportFormatKISS);
  EXPECT_EQ(host.kissPrompts, (std::vector<std::string>{"KISS,1.0,from a detailer"}));
  // The seven lines divide into two headers (KISS and H), three extraneous lines (*star, L and x),
  // one imported item and one error.
  EXPECT_EQ(r.Counts.HeaderLines, 2);
  EXPECT_EQ(r.Counts.ExtraneousKISSLines, 3);
  EXPECT_EQ(r.Counts.LinesImported, 1);
  EXPECT_EQ(r.Counts.ErrorLines, 1);
  ASSERT_FALSE(host.added.empty());
  // The header makes the file metric, so 6096 is read as millimetres: 6096 / 25.4 is 240 inches,
  // or 3840 sixteenths.
  EXPECT_EQ(host.added[0].ItemLength, 240 * 16);
  const std::vector<std::string> texts = messages.Texts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0], kMetricKISSFileWarning);
  // The sixth line ends before its type field, so the message quotes an empty type code.
  EXPECT_EQ(texts[1], UnknownTypeCodeMessage(6, ""));

  host.abortKISS = true;
  // The host still holds the first run's items; without clearing them the check for an empty job
  // below would fail.
  host.added.clear();
  const TImportRunResult aborted = Run({"KISS,1.0", "D,1,0,B1,B1,2,W,14X22,A36,6096"});
  EXPECT_TRUE(aborted.Counts.Canceled);
  EXPECT_EQ(aborted.Counts.LinesRead, 1);
  // The identification line is counted as read and as a header even though the user stops the
  // import at it.
  EXPECT_EQ(aborted.Counts.HeaderLines, 1);
  EXPECT_TRUE(host.added.empty());
}

TEST_F(ImportRunTest, KISSAssemblyMarksAreCorrectedAfterOneQuestion) {
  messages.Answer(MessageButton::Yes);
  Run({"KISS,1.0", "D,1,0,B1,a1,2,W,14X22,A36,6096", "D,1,0,B1,a2,2,W,14X22,A36,6096",
       "D,1,0,B2,,1,W,14X22,A36,6096"});
  // The B2 item has an empty piece mark and is corrected too, yet no second question appears.
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].text, AssemblyMarkQuestionText("B1", "a1"));
  ASSERT_EQ(host.added.size(), 3u);
  EXPECT_EQ(host.added[0].PieceMark, "B1");
  // Only the first item of an assembly takes its mark.
  EXPECT_EQ(host.added[1].PieceMark, "a2");
  EXPECT_EQ(host.added[2].PieceMark, "B2");
}

TEST_F(ImportRunTest, AnItemRepeatingItsMainMemberMarkMarksTheHeadingForDeletion) {
  host.mode = TSDS2MajorMarkCorrectionMode::DeleteMajorMarkIfQuantitiesMatch;
  Run({"M1,2,MAIN,BEAM", "M1,2,W,14X22,20'-0", "a1,2,PL,1/2X6,1'-0", "M2,1,MAIN,BEAM", "M2,1,W,14X22,20'-0"});
  // There are two headings with a repeating item, but the mode is asked for once and then kept for
  // the rest of the run.
  EXPECT_EQ(host.modeQuestions, 1);
  ASSERT_EQ(host.added.size(), 5u);
  EXPECT_EQ(host.added[0].MaterialType, kTypeMainMember);
  // In both assemblies the heading and the repeating item agree in quantity (2 and 2, 1 and 1),
  // which this mode requires. The headings sit at indexes 0 and 3.
  EXPECT_EQ(host.markedForDeletion, (std::vector<int>{0, 3}));
}

TEST_F(ImportRunTest, SixUnreadableLinesThenFixedColumn) {
  // Six of these end up as header lines; the seventh is the one that brings in the fixed column
  // format.
  std::vector<std::string> lines(7, "no format here");
  std::string fixed(40, ' ');
  fixed.replace(0, 2, "B1");
  fixed.replace(9, 1, "2");
  fixed.replace(14, 1, "W");
  lines.push_back(fixed);
  messages.AnswerAllWithDefault();
  const TImportRunResult r = Run(lines);
  EXPECT_EQ(r.Counts.HeaderLines, 6);
  EXPECT_EQ(r.Format.Format, kImportFormatFixedColumns);
  // The seventh line went to detection alone and is an error line.
  EXPECT_EQ(r.ErrorLines.front().rfind("Line #7 ", 0), 0u);
}

TEST_F(ImportRunTest, ControlCharacterLinesInAFixedColumnFileAreBlank) {
  // A W14X22 of 20'-0 (3840 sixteenths) in fixed columns.
  std::string fixed(40, ' ');
  fixed.replace(0, 2, "B1");
  fixed.replace(9, 1, "2");
  fixed.replace(14, 1, "W");
  fixed.replace(17, 2, "14");
  fixed.replace(23, 2, "22");
  // The length column already holds sixteenths, so the number is taken over without conversion.
  fixed.replace(35, 4, "3840");
  // A form feed between two pages, one with blanks around it, and the DOS
  // end-of-file mark as the last line.
  const TImportRunResult r = Run({fixed, "\f", fixed, "  \f \x1A", "\x1A"});
  EXPECT_EQ(r.Format.Format, kImportFormatFixedColumns);
  EXPECT_EQ(r.Counts.LinesImported, 2);
  EXPECT_EQ(r.Counts.BlankLines, 3);
  EXPECT_EQ(r.Counts.ErrorLines, 0);
  EXPECT_TRUE(r.ErrorLines.empty());
  EXPECT_TRUE(host.badLineDialogs.empty());
  EXPECT_TRUE(messages.Shown().empty());
  ASSERT_EQ(host.added.size(), 2u);
  EXPECT_EQ(host.added[1].MaterialType, kTypeW);
  EXPECT_EQ(host.added[1].ItemLength, 3840);
}

TEST(MainMemberPrescan, MultipliesQuantitiesOnYes) {
  ScriptedUserMessages messages;
  messages.Answer(MessageButton::Yes);
  std::vector<std::string> lines = {"\"M1\",3,\"MAIN\",\"BEAM\"", "\"M1\",1,\"W\",\"14X22\"",
                                    "\"a1\",2,\"PL\",\"1/2X6\"", "\"M2\",1,\"MAIN\",\"BEAM\"",
                                    "\"a2\",2,\"PL\",\"1/2X6\""};
  // The heading says 3 and its first item says 1, so on Yes the assembly's items are multiplied by
  // 3: M1 goes from 1 to 3 and a1 from 2 to 6.
  ScanImportFileForMainMemberQuantityErrors(lines, {kImportFormatDelimited, ',', '"'}, true);
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].text, MainMemberQuantityQuestion("M1", 3, 1));
  EXPECT_NE(messages.Shown()[0].text.find("That item quantity probably should be 3 rather than 1."),
            std::string::npos);
  // The rewritten quantity gains quotes because the format names a quote character; the other
  // fields keep their text.
  EXPECT_EQ(lines[1], "\"M1\",\"3\",\"W\",\"14X22\"");
  EXPECT_EQ(lines[2], "\"a1\",\"6\",\"PL\",\"1/2X6\"");
  // An assembly whose first item is right is left as it is.
  EXPECT_EQ(lines[4], "\"a2\",2,\"PL\",\"1/2X6\"");
}

TEST(MainMemberPrescan, NoLeavesTheFileAndSecondPassUsesMajorMarks) {
  ScriptedUserMessages messages;
  messages.Answer(MessageButton::No);
  const std::vector<std::string> original = {"M1,3,MAIN,BEAM", "M1,1,W,14X22", "a1,2,PL,1/2X6"};
  std::vector<std::string> lines = original;
  ScanImportFileForMainMemberQuantityErrors(lines, {kImportFormatDelimited, ',', '\0'}, true);
  // One No covers the whole M1 assembly, and not even the first item's quantity is changed.
  EXPECT_EQ(lines, original);
  EXPECT_EQ(messages.Shown().size(), 1u);

  // No Main Member lines: a major mark heads the assembly in pass 2.
  ScriptedUserMessages again;
  again.Answer(MessageButton::Yes);
  lines = {"B5,2,W,14X22", "a1,1,PL,1/2X6", "a2,3,PL,1/2X6"};
  ScanImportFileForMainMemberQuantityErrors(lines, {kImportFormatDelimited, ',', '\0'}, true);
  // B5 has quantity 2, so a1 goes from 1 to 2 and a2 from 3 to 6. With no quote character in the
  // format the new numbers are written bare.
  EXPECT_EQ(lines[1], "a1,2,PL,1/2X6");
  EXPECT_EQ(lines[2], "a2,6,PL,1/2X6");

  // Other formats are left alone.
  lines = {"M1,3,MAIN,BEAM", "M1,1,W,14X22"};
  ScanImportFileForMainMemberQuantityErrors(lines, {kImportFormatFixedColumns, '\0', '\0'}, true);
  EXPECT_EQ(lines[1], "M1,1,W,14X22");
}

TEST(ImportSummary, Texts) {
  TImportCounts c;
  c.LinesRead = c.LinesImported = 1;
  TImportSummary s = ComposeImportSummary("/d/a.txt", c, {});
  // The form is reserved here for summaries that list error lines; a clean import is reported by
  // text alone.
  EXPECT_FALSE(s.ShowForm);
  EXPECT_EQ(s.Text,
            "The import operation of external file /d/a.txt is complete.\r\n\r\nThe external file contained "
            "one line, "
            "and it was successfully imported.");
  c.LinesRead = c.LinesImported = 2;
  EXPECT_NE(
      ComposeImportSummary("f", c, {}).Text.find("contained two lines, and they were both successfully"),
      std::string::npos);
  c.LinesRead = c.LinesImported = 3;
  EXPECT_NE(ComposeImportSummary("f", c, {})
                .Text.find("\r\n\r\nThe external file contained 3 lines, and they were "
                           "all successfully imported."),
            std::string::npos);

  // A KISS file whose identification line is its only header line.
  c = {};
  c.LinesRead = 3;
  c.LinesImported = 2;
  c.HeaderLines = 1;
  s = ComposeImportSummary("k", c, {});
  EXPECT_FALSE(s.ShowForm);
  // Compares the whole text, which also proves that categories with a count of zero, such as blank
  // or error lines, are left out.
  EXPECT_EQ(
      s.Text,
      "All of the lines of the external file k have been processed.  The following summarizes the results of "
      "the import operation:\r\n   Lines read from external file: 3\r\n\r\n   Lines successfully imported: "
      "2\r\n\r\n   Header lines that were ignored (harmless): 1\r\n\r\n");

  c = {};
  c.LinesRead = 9;
  c.LinesImported = 7;
  c.ExtraneousKISSLines = 1;
  c.ErrorLines = 1;
  s = ComposeImportSummary("k", c,
                           {"Line #7 Error: The import line contains an invalid material type code."});
  EXPECT_TRUE(s.ShowForm);
  EXPECT_NE(
      s.Text.find("ignored (harmless): 1\r\n\r\n   Lines containing errors that were not manually corrected "
                  "during the import process: 1\r\n\r\n   Descriptions of specific errors:\r\n      Line #7 "
                  "Error: The import line contains an invalid material type code.\r\n"),
      std::string::npos);

  c = {};
  c.LinesRead = c.LinesImported = 4;
  c.Canceled = true;
  // Cancelling changes the opening sentence even though all four lines read were imported.
  s = ComposeImportSummary("k", c, {});
  EXPECT_FALSE(s.ShowForm);
  EXPECT_EQ(
      s.Text.rfind("An attempt was made to import external file k.  The import operation was canceled", 0),
      0u);
}

TEST(ImportSummary, GeneratedFileNameAndSaving) {
  TLocalDateTime now;
  now.Year = 2026;
  now.Month = 3;
  now.Day = 7;
  now.Hour = 14;
  now.Minute = 5;
  now.Second = 9;
  // Only the last extension is dropped, so "Job 12.list.csv" keeps ".list". Month, day and hour
  // are not padded, minutes and seconds have two digits, and hour 14 becomes 2 with PM. The folder
  // comes from the first argument, not from the import file.
  EXPECT_EQ(GeneratedImportSummaryFileName("/data/root", "/in/Job 12.list.csv", now),
            "/data/root/Job 12.list Import Summary 3-7-2026 2 05 09 PM.Txt");
  EXPECT_TRUE(IsTxtFileName("/a/b.tXt"));
  EXPECT_FALSE(IsTxtFileName("/a/b.csv"));
  // The ending must belong to the file name itself; a folder called a.txt does not count.
  EXPECT_FALSE(IsTxtFileName("/a.txt/b"));

  test::FakeSleeper sleeper;
  test::TempFolder folder;
  const std::string name = folder.Path() + "/summary.Txt";
  SaveImportSummary(name, "one\r\ntwo\r\n");
  // Compared as bytes, so the line ends must reach the disk as \r\n without being translated or
  // doubled.
  EXPECT_EQ(test::ReadFileBytes(name), "one\r\ntwo\r\n");
  // A folder that does not exist is not created; the failure reaches the caller as an exception.
  EXPECT_ANY_THROW(SaveImportSummary(folder.Path() + "/missing/summary.Txt", "x"));
}

}  // namespace
}  // namespace kv
