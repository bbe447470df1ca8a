#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QStatusBar>
#include <filesystem>

#include "files/file_folder_ops.h"
#include "nesting/buy_list_options.h"
#include "nesting/forms/buy_list_generator_form.h"
#include "nesting/length_nest_files.h"
#include "store/data_tree.h"
#include "store/job_files.h"
#include "store/job_locks.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "store/open_job.h"
#include "support/folder_directory.h"
#include "support/material_lines.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

constexpr int kFolder = 1;
constexpr int kJob = 6;
constexpr int kBuyListJob = 7;

TMaterialItem Beam(const std::string& mark, int quantity) {
  return test::MaterialLine(kTypeW, mark, quantity).Sizes(12, 26).Length(3000);
}

class BuyListFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ForceDirectoriesWithRetries(root_.Path() + "/Data");
    test::CreateFolderDirectory(root_.Path(), kFolder);
    job_.RootDir = root_.Path();
    job_.FolderAndJobSlots[kOpenJobSlot].Folder.Index = kFolder;
    job_.FolderAndJobSlots[kOpenJobSlot].Job.Index = kJob;
    // Held as the program holds the job it opened: the options' write asks.
    ASSERT_TRUE(LockJob(root_.Path(), kFolder, kJob, job_.JobLockFiles[kOpenJobSlot],
                        job_.JobLockMarks[kOpenJobSlot]));
    job_.FolderAndJobSlots[kSecondJobSlot].Folder.Index = kFolder;
    job_.FolderAndJobSlots[kSecondJobSlot].Job.Index = kBuyListJob;
    // The buy list's job, held as the program holds it while it writes there.
    ASSERT_TRUE(LockJob(root_.Path(), kFolder, kBuyListJob, job_.JobLockFiles[kSecondJobSlot],
                        job_.JobLockMarks[kSecondJobSlot]));
    job_.InsertLines(0, {Beam("B1", 2), Beam("B2", 3)});
    WriteJob(kJob, job_.MaterialList());
    WriteEmptyJobTypes(root_.Path(), kFolder, kBuyListJob, 'E');
    // The two beams cut from one 40'-0 stock, four times.
    TLengthNestResultFile result;
    TLengthNestTypeResult type;
    type.MaterialType = kTypeW;
    TLengthNestGroupResult group;
    group.StockLengths = {7680};
    for (int i = 0; i < 4; ++i) group.Patterns.push_back({1, kSourceSupplierOrStandard, {1, 2}, 6000, 1600});
    type.Groups.push_back(group);
    result.Types.push_back(type);
    test::WriteFileBytes(LengthNestingResultFileName(root_.Path(), kFolder, kJob),
                         EncodeLengthNestResult(result));
  }

  void TearDown() override {
    UnlockJob(job_.FolderAndJobSlots[kOpenJobSlot], job_.JobLockFiles[kOpenJobSlot]);
    UnlockJob(job_.FolderAndJobSlots[kSecondJobSlot], job_.JobLockFiles[kSecondJobSlot]);
  }

  void WriteJob(int job, TMaterialList lines) {
    WriteEmptyJobTypes(root_.Path(), kFolder, job, 'E');
    TTypesPresent before{};
    TTypesPresent all;
    all.fill(true);
    SaveJobMaterialFiles(root_.Path(), kFolder, job, 'E', lines, static_cast<int>(lines.size()), before, all);
  }

  // The form as the user first sees it, its options loaded.
  std::unique_ptr<TfrmBuyListGenerator> ShownForm() {
    auto form = std::make_unique<TfrmBuyListGenerator>(job_);
    form->show();
    form->tmrLoadSettingsTimer();
    return form;
  }

  TMaterialList BuyListLines() {
    TMaterialList lines;
    int count = 0;
    TMaterialLineCount counts{};
    LoadJobMaterialFiles(root_.Path(), kFolder, kBuyListJob, lines, count, counts);
    return lines;
  }

  std::string JobOptionsFile() const { return BuyListOptionsFileName(root_.Path(), kFolder, kJob); }

  test::TempFolder root_;
  OpenJob job_;
};

TEST_F(BuyListFormTest, ShowsTheJobsOptionsWithTheirDependentBoxes) {
  test::ScriptedUserMessages messages;
  test::WriteFileBytes(JobOptionsFile(), "0111111111111100");
  auto form = ShownForm();

  EXPECT_FALSE(form->OptionBox(kBuySupplierStocks)->isChecked());
  EXPECT_TRUE(form->OptionBox(kBuySupplierStockRemarks)->isChecked());
  EXPECT_FALSE(form->OptionBox(kBuySupplierStockRemarks)->isEnabled()) << "its transfer box is clear";
  EXPECT_TRUE(form->OptionBox(kBuyInHouseStockRemarks)->isEnabled());
  EXPECT_FALSE(form->OptionBox(kBuySupplierStockCamber)->isChecked());
  EXPECT_FALSE(form->StatusBar()->isVisible());

  // Clearing a transfer box disables its dependent box, which keeps its mark.
  form->OptionBox(kBuyBolts)->setChecked(false);
  EXPECT_FALSE(form->OptionBox(kBuyBoltsMarks)->isEnabled());
  EXPECT_TRUE(form->OptionBox(kBuyBoltsMarks)->isChecked());
  TBuyListIndicators taken{};
  form->TransferGUIStatusToBuyListIndicators(taken);
  EXPECT_EQ(BuyListIndicatorsBytes(taken), "0111111111011100");
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(BuyListFormTest, GeneratingWithUnchangedOptionsWritesTheBuyListAndNoOptions) {
  test::ScriptedUserMessages messages;
  auto form = ShownForm();
  form->btnGenerateBuyListClick();

  EXPECT_TRUE(form->Generated());
  EXPECT_FALSE(form->Canceled);
  EXPECT_EQ(form->result(), QDialog::Accepted);
  EXPECT_TRUE(messages.Shown().empty()) << "no question about unchanged options";
  EXPECT_FALSE(FileExists(JobOptionsFile()).Present());
  EXPECT_FALSE(FileExists(DefaultBuyListOptionsFileName(root_.Path())).Present());
  EXPECT_EQ(form->StatusBar()->findChild<QLabel*>(QStringLiteral("StatusBarCount"))->text(),
            QStringLiteral("The buy list is completely built."));
  const TMaterialList lines = BuyListLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Quantity, 4);
  EXPECT_EQ(lines[0].ItemLength, 7680);
  EXPECT_EQ(lines[0].Remarks.substr(0, 22), "Source: Supplier Stock");
}

TEST_F(BuyListFormTest, ChangedOptionsAreSavedWithTheJobAndAsDefaultsOnYes) {
  for (const bool makeDefault : {false, true}) {
    SCOPED_TRACE(makeDefault);
    test::ScriptedUserMessages messages;
    messages.Answer(makeDefault ? MessageButton::Yes : MessageButton::No);
    std::filesystem::remove(JobOptionsFile());
    auto form = ShownForm();
    form->OptionBox(kBuySupplierStockRemarks)->setChecked(false);
    form->btnGenerateBuyListClick();

    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0], TfrmBuyListGenerator::ChangedOptionsQuestion());
    EXPECT_EQ(test::ReadFileBytes(JobOptionsFile()), "1011111111111111");
    EXPECT_EQ(FileExists(DefaultBuyListOptionsFileName(root_.Path())).Present(), makeDefault);
    ASSERT_EQ(BuyListLines().size(), 1u);
    EXPECT_EQ(BuyListLines()[0].Remarks.find_first_not_of(' '), std::string::npos) << "no source remarks";
  }
}

TEST_F(BuyListFormTest, AFailedGenerationIsShownAndLeavesTheFormOpenAndTheBuyListAsItWas) {
  test::ScriptedUserMessages messages;
  WriteJob(kBuyListJob, {Beam("OLD", 1)});
  const std::string order = test::ReadFileBytes(GetUnsortPath(root_.Path(), kFolder, kBuyListJob));
  test::WriteFileBytes(LengthNestingResultFileName(root_.Path(), kFolder, kJob),
                       std::string("\x01\x00\x01", 3));
  auto form = ShownForm();
  form->CreateBuyListAnew = true;
  form->OptionBox(kBuyBolts)->setChecked(false);  // a change, so the question comes first
  test::ScriptedUserMessages& answers = messages;
  answers.Answer(MessageButton::No).Answer(MessageButton::Ok);
  form->btnGenerateBuyListClick();

  ASSERT_EQ(answers.Shown().size(), 2u);
  EXPECT_EQ(answers.Shown()[1].kind, MessageKind::Error);
  EXPECT_NE(answers.Texts()[1].find("length-nesting result"), std::string::npos) << answers.Texts()[1];
  EXPECT_FALSE(form->Generated());
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(test::ReadFileBytes(GetUnsortPath(root_.Path(), kFolder, kBuyListJob)), order);
  EXPECT_FALSE(form->OptionBox(kBuyBoltsMarks)->isEnabled()) << "the dependent boxes follow again";
  // Not busy any more: Cancel closes it.
  form->btnCancelClick();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->result(), QDialog::Rejected);
}

TEST(BuyListFormTexts, QuantityTotal) {
  const std::pair<long long, const char*> cases[] = {
      {-1, "The buy list currently contains no items."},
      {0, "The buy list currently contains no items."},
      {1, "The buy list currently contains 1 item."},
      {2, "The buy list currently contains 2 items."},
      {12345, "The buy list currently contains 12345 items."},
  };
  for (const auto& [total, text] : cases)
    EXPECT_EQ(TfrmBuyListGenerator::QuantityTotalText(total), QString::fromLatin1(text)) << total;
}

}  // namespace
}  // namespace kv
