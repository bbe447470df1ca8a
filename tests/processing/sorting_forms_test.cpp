// "Physical Sorting Options" and the "Sorting Material" window: the choice
// and its confirmation, what each answer sorts, the messages that follow a
// sort, and the error status reported when a sort cannot run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "processing/forms/sorting_engine_form.h"
#include "processing/forms/sorting_options_form.h"
#include "processing/sorting_fixtures.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

using test::SortLine;

// Each test gets a fresh fixture, so a sort in one test can't affect another. The constructor
// saves job 5 in folder 2 to a temporary folder, the forms sort those files, and Marks reads them
// back, so the tests compare what is on disk and not what a form holds in memory.
class SortingFormsTest : public ::testing::Test {
 protected:
  SortingFormsTest() {
    TMaterialItem main = SortLine(kTypeMainMember, "B1", 1, 0);
    main.Remarks = "BEAM";
    // Plate p2, 240 long, is saved ahead of p1, 480 long, so a completed sort shows as a change of
    // order: by piece mark the job becomes B1, p1, p2.
    test::WriteSortJob(root_.Path(), 2, 5,
                       {main, SortLine(kTypePlate, "p2", 1, 240), SortLine(kTypePlate, "p1", 1, 480)});
  }
  TJobToSort Job() const { return {root_.Path(), 2, 5, true}; }
  std::vector<std::string> Marks() {
    std::vector<TMaterialItem> lines;
    int count = 0;
    TMaterialLineCount counts{};
    LoadJobMaterialFiles(root_.Path(), 2, 5, lines, count, counts);
    std::vector<std::string> marks;
    for (const TMaterialItem& line : lines) marks.push_back(line.PieceMark);
    return marks;
  }
  void Choose(TfrmSortingOptions& form, int item) {
    // Buttons are looked up by object name, the item number added at the end: item 2 is
    // rdgrpSortingMethodItem2. The name must match the form's exactly, since findChild returns
    // null otherwise.
    form.findChild<QRadioButton*>(QStringLiteral("rdgrpSortingMethodItem%1").arg(item))->setChecked(true);
  }
  void Click(TfrmSortingOptions& form, const char* button) {
    // click() runs the directly connected handlers before it returns, so the answers to the form's
    // messages must be queued before this call.
    form.findChild<QPushButton*>(QString::fromLatin1(button))->click();
  }

  // Members are built before the constructor body runs, so root_ is ready when the job is written;
  // being declared first, it is also destroyed last.
  test::TempFolder root_;
  test::FakeSleeper sleeper_;
  test::ScriptedUserMessages messages_;
};

TEST_F(SortingFormsTest, OptionsOpenOnTheMajorMarkSortWithTheirTexts) {
  TfrmSortingOptions form(Job());
  form.show();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Physical Sorting Options"));
  EXPECT_EQ(form.findChild<QGroupBox*>("rdgrpSortingMethod")->title(),
            QStringLiteral("Physical Sorting Method"));
  auto* first = form.findChild<QRadioButton*>("rdgrpSortingMethodItem0");
  EXPECT_TRUE(first->isChecked());
  EXPECT_EQ(first->text(),
            QStringLiteral("By major piece marks only (detail items stay with their major mark)"));
  const QString instructions = form.findChild<QLabel*>("lblInstructions")->text();
  EXPECT_TRUE(instructions.startsWith(QStringLiteral("Harmless, \"non-physical\" sorting by size")));
  EXPECT_TRUE(
      instructions.endsWith(QStringLiteral("no way to return the list to its original unsorted order.")));
  // The text comes from the class and not from the open form, whose checked item is still 0.
  EXPECT_NE(
      TfrmSortingOptions::ConfirmationText(2).find(
          "\r\n\r\nAny items of the \"Main Member\" material type will be stripped from the job by this type "
          "of sort.  Main Members are simply"),
      std::string::npos);
}

TEST_F(SortingFormsTest, AnsweringNoOrCancellingSortsNothing) {
  const std::vector<std::string> before = Marks();
  {
    TfrmSortingOptions form(Job());
    form.show();
    // Item 2 would strip B1 from the job, so a sort that ran in spite of the No would show in the
    // final comparison of marks.
    Choose(form, 2);
    messages_.Answer(MessageButton::No);
    Click(form, "btnSort");
    // This must stop the test on a mismatch, because the next check reads the first message shown.
    ASSERT_EQ(messages_.Texts(), std::vector<std::string>{TfrmSortingOptions::ConfirmationText(2)});
    EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Confirmation);
    EXPECT_FALSE(form.isVisible());
  }
  messages_.Clear();
  {
    TfrmSortingOptions form(Job());
    form.show();
    messages_.Answer(MessageButton::Ok);
    Click(form, "btnCancel");
    EXPECT_EQ(
        messages_.Texts(),
        std::vector<std::string>{"Operation canceled; the job has not been sorted or changed in any way."});
  }
  EXPECT_EQ(Marks(), before);
  EXPECT_EQ(GetJobProcessingState(root_.Path(), 2, 5), kJobNotProcessed);
}

TEST_F(SortingFormsTest, YesSortsWithTheChosenMethodAndTellsTheUser) {
  struct Case {
    int item;
    std::vector<std::string> marks;
    const char* phrase;
  };
  const Case cases[] = {
      {1, {"B1", "p1", "p2"}, "The job has been physically sorted by all piece marks"},
      {2, {"p1", "p2"}, "The job has been physically sorted by material type and size"},
  };
  // Both cases work on the same job: the second sorts what the first left, B1, p1, p2, and expects
  // p1, p2 because its method drops the Main Member.
  for (const Case& c : cases) {
    messages_.Clear();
    TfrmSortingOptions form(Job());
    form.show();
    Choose(form, c.item);
    // Yes goes to the confirmation and Ok to the completion message, in the order they appear.
    messages_.Answer(MessageButton::Yes).Answer(MessageButton::Ok);
    Click(form, "btnSort");
    ASSERT_EQ(messages_.Texts().size(), 2u);
    // rfind with position 0 can only match at the start, so this checks that the message begins
    // with the phrase.
    EXPECT_EQ(messages_.Texts()[1].rfind(c.phrase, 0), 0u) << messages_.Texts()[1];
    EXPECT_EQ(Marks(), c.marks);
    EXPECT_EQ(GetJobProcessingState(root_.Path(), 2, 5), kJobSorted);
  }
}

TEST_F(SortingFormsTest, SortThatCannotRunReportsTheErrorStatusOfItsList) {
  // A job without its type-presence file cannot be read.
  TJobToSort missing{root_.Path(), 2, 6, true};
  messages_.AnswerAllWithDefault();
  // Only job 5 has been written so far, so loading job 6 fails: the first message names the file,
  // the second reports the error status.
  EXPECT_FALSE(SortPriceListBySize(missing));
  ASSERT_EQ(messages_.Texts().size(), 2u);
  EXPECT_NE(messages_.Texts()[0].find("Types_0006"), std::string::npos) << messages_.Texts()[0];
  EXPECT_EQ(messages_.Texts()[1],
            "The sorting module has terminated with an error status after attempting to sort the master "
            "price list.");

  // The major-mark sort of a job that begins with a detail: its refusal, the
  // job still sorted by size, and no completion message.
  messages_.Clear();
  // Job 6 now gets its files. Both lines are plates, B1 too in spite of its mark, so no Main
  // Member precedes the first detail.
  test::WriteSortJob(root_.Path(), 2, 6,
                     {SortLine(kTypePlate, "p1", 1, 240), SortLine(kTypePlate, "B1", 1, 480)});
  // The result is true even though an error is shown: the refusal concerns only the grouping by
  // major mark, and the job still counts as sorted.
  EXPECT_TRUE(SortJobByMajorMarkOnly({root_.Path(), 2, 6, true}));
  EXPECT_EQ(messages_.Texts().size(), 1u);
  EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Error);
  EXPECT_EQ(GetJobProcessingState(root_.Path(), 2, 6), kJobSorted);

  // Sorting for reports says nothing when all goes well.
  messages_.Clear();
  // This sorts job 5, which this test has not touched until now.
  EXPECT_TRUE(SortJobBySizeForReports(Job()));
  EXPECT_TRUE(messages_.Texts().empty());
}

}  // namespace
}  // namespace kv
