/*
 * Drives the export form as a user would, against a small job saved in a temporary folder, and
 * checks the messages shown and the file left on disk. The fixture writes the job's files first
 * and then points an OpenJob at them, which each export form is built from. Message boxes are
 * answered by a script that also records their texts. The remembered export folder lives in the
 * global AppStateList, so it passes from one form to the next and must be cleared between tests.
 */
#include "exchange/forms/export_data_form.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "exchange/delimited_export.h"
#include "exchange/delimited_format.h"
#include "exchange/forms/choose_major_mark_quantity_form.h"
#include "files/file_folder_ops.h"
#include "files/retrying_file_ops.h"
#include "processing/price_unit_routines.h"
#include "start/app_state.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "store/open_job.h"
#include "support/lock_holder_process.h"
#include "support/scoped_environment.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// Sizes and length are scaled integers. The export test shows 1400 and 220 as "14 x 22", and 2304
// sixteenths of an inch as 12 feet, since 2304 / 16 = 144 inches.
TMaterialItem Beam(const std::string& mark, int quantity) {
  TMaterialItem item;
  item.MaterialType = kTypeW;
  item.PieceMark = mark;
  item.Quantity = quantity;
  item.Desc1 = 1400;
  item.Desc2 = 220;
  item.ItemLength = 2304;
  item.Sequence = "S1";
  return item;
}

class ExportDataFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder remembered by an earlier test would otherwise replace the home folder as the
    // starting point.
    AppStateList.Clear();
    // The job's folder has to exist before its material files are saved into it.
    ForceDirectoriesWithRetries(GetFolderDirectory(root_.Path(), 3));
    TMaterialList lines{Beam("b1", 1), Beam("2B", 2)};
    TTypesPresent before{};
    TTypesPresent all{};
    all.fill(true);
    // Folder 3 and job 5 must agree with the slot indexes set below, or the form would look for a
    // different job.
    SaveJobMaterialFiles(root_.Path(), 3, 5, 'E', lines, 2, before, all);
    TPriceUnitArray units{};
    units.fill(puEach);
    WritePriceUnitsFile(root_.Path(), units);
    job_.RootDir = root_.Path();
    job_.FolderAndJobSlots[kOpenJobSlot].Folder.Index = 3;
    job_.FolderAndJobSlots[kOpenJobSlot].Job.Index = 5;
    // The colon is deliberate: the default file name must show it as an underscore.
    job_.FolderAndJobSlots[kOpenJobSlot].Job.Name = "Bay 3: roof";
  }
  void TearDown() override { AppStateList.Clear(); }

  test::TempFolder root_;
  test::TempFolder home_;
  // Built from home_.Path(), so it has to stay declared after home_; members are initialised in
  // the order of their declaration.
  test::ScopedEnvironment environment_{"HOME", home_.Path()};
  test::ScriptedUserMessages messages_;
  OpenJob job_;
};

TEST_F(ExportDataFormTest, FileNameStartsInTheHomeFolderWithTheJobsName) {
  TExportDataForm form(job_);
  form.show();
  EXPECT_EQ(form.FileNameEdit()->text().toStdString(), home_.Path() + "/Bay 3_ roof.Txt");
  EXPECT_TRUE(form.ExportButton()->isEnabled());
  EXPECT_TRUE(form.MethodButton(TExportDelimitingMethod::TabDelimitedNoEncapsulator)->isChecked());
  form.FileNameEdit()->clear();
  EXPECT_FALSE(form.ExportButton()->isEnabled());
  // Calling the handler directly bypasses the disabled button, which shows that the handler checks
  // for an empty name itself.
  form.btnExportClick();
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"You must specify a file name."});
}

TEST_F(ExportDataFormTest, ExportWritesTheFileAndRemembersItsFolder) {
  test::TempFolder target;
  TExportDataForm form(job_);
  form.show();
  form.FileNameEdit()->setText(QString::fromStdString(target / "job.csv"));
  form.MethodButton(TExportDelimitingMethod::CommaDelimitedQuoteEncapsulatorWithQuoteDoubling)
      ->setChecked(true);
  form.btnExportClick();
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{kExportSucceededMessage});
  EXPECT_EQ(form.result(), QDialog::Accepted);
  const std::string text = test::ReadFileBytes(target / "job.csv");
  // Cuts at the first CR LF, so the comparison covers the whole header line and also pins the line
  // ending.
  EXPECT_EQ(text.substr(0, text.find("\r\n")),
            ExportHeaderLine(TExportDelimitingMethod::CommaDelimitedQuoteEncapsulatorWithQuoteDoubling));
  // In the data row the quantity stands without quotes, unlike the texts and unlike its own column
  // name in the header.
  EXPECT_NE(text.find("\r\n\"b1\",1,\"W\",\"14 x 22\",\"12'- 0\""), std::string::npos) << text;
  // The next export starts in that folder.
  TExportDataForm next(job_);
  next.show();
  // Only the folder is carried over; the file name comes from the job again, not from "job.csv".
  EXPECT_EQ(next.FileNameEdit()->text().toStdString(), target.Path() + "/Bay 3_ roof.Txt");
}

// The default name the form sets is never cut: the export lands on exactly
// that name, at any length.
TEST_F(ExportDataFormTest, TheDefaultNameIsNeverCutWhateverItsLength) {
  test::TempFolder target;
  StoreStatePath("ExportDataForm", "ExternalDataInterfaceExportFilePath", target.Path(), AppStateList);
  // The part of the path that is not the job name. With a folder path of 30 characters this is 35,
  // so a length of 80 needs a name of 45: the 9 letters of "Riverside" and 36 times x.
  const std::size_t fixed = target.Path().size() + std::string("/.Txt").size();
  for (const std::size_t length : {79u, 80u, 81u, 200u}) {
    SCOPED_TRACE(length);
    ASSERT_GT(length, fixed);
    job_.FolderAndJobSlots[kOpenJobSlot].Job.Name = "Riverside" + std::string(length - fixed - 9, 'x');
    const std::string expected = target.Path() + "/" + job_.FolderAndJobSlots[kOpenJobSlot].Job.Name + ".Txt";
    ASSERT_EQ(expected.size(), length);
    TExportDataForm form(job_);
    form.show();
    EXPECT_EQ(form.FileNameEdit()->text().toStdString(), expected);
    // The recorder serves all lengths, so old texts must go before the next export. Each length
    // makes a new file name, hence no overwrite question and exactly one message.
    messages_.Clear();
    form.btnExportClick();
    EXPECT_EQ(messages_.Texts(), std::vector<std::string>{kExportSucceededMessage});
    EXPECT_TRUE(FileExists(expected).Present());
  }
}

TEST_F(ExportDataFormTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo) {
  const std::string target = home_ / "job.txt";
  test::WriteFileBytes(target, "keep me");
  TExportDataForm form(job_);
  form.show();
  form.FileNameEdit()->setText(QString::fromStdString(target));
  // No must leave both the file and the open form as they were, so the user can pick another name.
  messages_.Answer(MessageButton::No);
  form.btnExportClick();
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"This file exists.  Do you want to overwrite it?"});
  EXPECT_EQ(test::ReadFileBytes(target), "keep me");
  EXPECT_TRUE(form.isVisible());
  messages_.Clear();
  // Two answers are queued because a confirmed export shows two boxes: the overwrite question and
  // then the closing message.
  messages_.Answer(MessageButton::Yes).Answer(MessageButton::Ok);
  form.btnExportClick();
  EXPECT_NE(test::ReadFileBytes(target), "keep me");
}

TEST_F(ExportDataFormTest, AFileAnotherProgramHoldsIsLeftAlone) {
  const std::string target = home_ / "held.txt";
  test::WriteFileBytes(target, "held");
  test::LockHolderProcess holder(target, "16");
  // Without a lock really held, the rest of the test would prove nothing.
  ASSERT_TRUE(holder.Held());
  TExportDataForm form(job_);
  form.show();
  form.FileNameEdit()->setText(QString::fromStdString(target));
  messages_.AnswerAllWithDefault();
  form.btnExportClick();
  // Stops the test unless there is exactly one message, which also keeps the index below in range.
  ASSERT_EQ(messages_.Texts().size(), 1u);
  EXPECT_NE(messages_.Texts()[0].find("is being accessed by another user"), std::string::npos);
  holder.Release();
  EXPECT_EQ(test::ReadFileBytes(target), "held");
}

TEST_F(ExportDataFormTest, MasterShipperOfAJobThatStartsWithADetailWritesNothing) {
  TExportDataForm form(job_);
  // Set before the form is shown. The job's first line, b1, is not a major mark, so the export is
  // refused before a file is created.
  form.ExportingRegularMasterShipper = true;
  form.show();
  const std::string target = home_ / "ms.txt";
  form.FileNameEdit()->setText(QString::fromStdString(target));
  form.btnExportClick();
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{kFirstLineNotMajorMessage});
  EXPECT_FALSE(FileExists(target).Present());
  EXPECT_TRUE(form.isVisible());
}

TEST_F(ExportDataFormTest, MajorMarkQuantityChoiceIsRememberedPerUser) {
  {
    TfrmChooseMajorMarkQuantityExport choice;
    EXPECT_TRUE(choice.SingleLineButton()->isChecked());
    choice.IndividualLinesButton()->setChecked(true);
    choice.accept();
    EXPECT_TRUE(choice.ExportMasterShipperQuantityRepeatedly);
  }
  TfrmChooseMajorMarkQuantityExport again;
  EXPECT_TRUE(again.IndividualLinesButton()->isChecked());
}

}  // namespace
}  // namespace kv
