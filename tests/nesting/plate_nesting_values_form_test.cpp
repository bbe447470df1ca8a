// "Edit Plate-Nesting Values" on a job, offscreen: plates entered through
// the entry dialog, the insertion point, cut and paste, the unseen paste,
// the 5000-plate limit, the write after 50 changes, the shop limits, and
// what is written on close (the defaults only when the user says so).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <filesystem>

#include "nesting/forms/plate_nesting_values_form.h"
#include "shared/file_folder_ops.h"
#include "store/job_paths.h"
#include "store/material_item.h"
#include "support/fake_sleeper.h"
#include "support/modal_steps.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

template <typename T>
T* Find(QWidget* parent, const char* name) {
  T* child = parent->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

StockPlateRecord Plate(int width, int quantity = 1) {
  StockPlateRecord p;
  p.mattype = kTypePlate;
  p.quantity = quantity;
  p.descrip1 = 8;
  p.descrip2 = width;
  p.length = 20 * 192;
  p.grade_prefix = 'A';
  p.grade = 36;
  return p;
}

std::vector<int> Widths(const std::vector<StockPlateRecord>& plates) {
  std::vector<int> widths;
  for (const StockPlateRecord& p : plates) widths.push_back(p.descrip2);
  return widths;
}

// Types a plate into the entry dialog and presses OK.
std::function<void(QWidget*)> EnterPlate(const char* thickness, const char* width, const char* length) {
  return [=](QWidget* dialog) {
    Find<QLineEdit>(dialog, "edtThickness")->setText(QString::fromLatin1(thickness));
    Find<QLineEdit>(dialog, "edtWidth")->setText(QString::fromLatin1(width));
    Find<QLineEdit>(dialog, "edtLength")->setText(QString::fromLatin1(length));
    Find<QPushButton>(dialog, "btnOk")->click();
  };
}

std::function<void(QWidget*)> PressOk() {
  return [](QWidget* dialog) { Find<QPushButton>(dialog, "btnOk")->click(); };
}

class PlateNestingValuesFormTest : public ::testing::Test {
 protected:
  PlateNestingValuesFormTest() { std::filesystem::create_directories(GetFolderDirectory(root.Path(), 1)); }

  // The defaults and, unless jobToo is false, the job's own file.
  void WriteValues(int count, bool jobToo = true) {
    TPlateNestingValues values;
    for (int i = 1; i <= count; ++i) values.Plates.push_back(Plate(i % 1000 * 10));
    values.AbsoluteLongestStock = 80 * 192;
    values.PreferredLongestStock = 40 * 192;
    WritePlateNestingValues(root.Path(), 1, 2, values, true);
    if (!jobToo) DeleteFileVerified(PlateStockFileName(root.Path(), 1, 2), false);
    defaultBytes = test::ReadFileBytes(DefaultPlateStockFileName(root.Path()));
  }

  std::unique_ptr<TfrmPlateNestingValues> Open() {
    auto form = std::make_unique<TfrmPlateNestingValues>(root.Path(), 1, 2);
    form->show();
    form->tmrLoadPlateNestingValuesAtFormStartupTimer();
    return form;
  }

  void SelectRows(TfrmPlateNestingValues& form, std::initializer_list<int> rows) {
    QItemSelectionModel* selection = form.ListView()->selectionModel();
    selection->clearSelection();
    for (const int row : rows) {
      selection->setCurrentIndex(form.ListView()->model()->index(row, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }

  bool WaitUntil(const test::ModalSteps& steps) { return QTest::qWaitFor([&] { return steps.Done(); }, 20000); }

  test::TempFolder root;
  test::FakeSleeper sleeper;
  test::ScriptedUserMessages messages;
  std::string defaultBytes;
};

TEST_F(PlateNestingValuesFormTest, APlateEnteredIsSavedForTheJobAndTheDefaultsOnlyOnYes) {
  WriteValues(2, false);
  {
    auto form = Open();
    ASSERT_EQ(form->Editing().Count(), 2);  // the job has no file: the defaults
    EXPECT_EQ(Find<QLabel>(form.get(), "lblAbsoluteLongestStockSheetValue")->text(), QStringLiteral("80"));
    test::ModalSteps steps;
    steps.Then("frmEnterEditPlateNestingStock", EnterPlate("3/8", "60", "20'"));
    Find<QPushButton>(form.get(), "btnInsertPlate")->click();
    ASSERT_TRUE(WaitUntil(steps));
    ASSERT_EQ(form->Editing().Count(), 3);
    EXPECT_EQ(form->Editing().Values.Plates[2].descrip1, 6);
    EXPECT_EQ(form->Editing().Values.Plates[2].descrip2, 960);
    messages.Answer(MessageButton::No);
    Find<QPushButton>(form.get(), "btbtnDone")->click();
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].text.substr(0, 44), "Changes were just made to the nesting values");
    EXPECT_FALSE(form->isVisible());
  }
  EXPECT_EQ(test::ReadFileBytes(DefaultPlateStockFileName(root.Path())), defaultBytes);
  {
    auto form = Open();
    // Sorted on close: thickest first, then widest.
    EXPECT_EQ(Widths(form->Editing().Values.Plates), (std::vector<int>{20, 10, 960}));
    // Closing without a change asks nothing and writes nothing.
    messages.Clear();
    form->done(QDialog::Accepted);
    EXPECT_TRUE(messages.Shown().empty());
  }
  {
    auto form = Open();
    test::ModalSteps steps;
    steps.Then("frmPlateNestingValuesShopLimits", [](QWidget* dialog) {
      Find<QComboBox>(dialog, "cbAbsoluteLongestLength")->setCurrentText(QStringLiteral("60'-0"));
      Find<QComboBox>(dialog, "cbPreferredLongestLength")->setCurrentText(QStringLiteral("65'-0"));
      Find<QPushButton>(dialog, "btnOk")->click();  // refused: stays open
      Find<QComboBox>(dialog, "cbAbsoluteLongestLength")->setCurrentText(QStringLiteral("65'-0"));
      Find<QPushButton>(dialog, "btnOk")->click();
    });
    messages.Clear();
    messages.Answer(MessageButton::Ok);
    Find<QPushButton>(form.get(), "btnEditShopLimits")->click();
    ASSERT_TRUE(WaitUntil(steps));
    ASSERT_EQ(messages.Texts(),
              std::vector<std::string>{"The absolute longest stock length is currently set to a value less than the "
                                       "preferred stock length.  Before the Edit Plate-Nesting Shop Limits dialog can "
                                       "be closed, this must be corrected."});
    EXPECT_EQ(Find<QLabel>(form.get(), "lblPreferredLongestStockSheetValue")->text(), QStringLiteral("65"));
    messages.Answer(MessageButton::Yes);
    form->done(QDialog::Accepted);
  }
  const TPlateNestingValues saved = ReadPlateNestingValues(root.Path(), 1, 2);
  EXPECT_EQ(saved.AbsoluteLongestStock, 65 * 192);
  EXPECT_EQ(saved.PreferredLongestStock, 65 * 192);
  EXPECT_EQ(test::ReadFileBytes(DefaultPlateStockFileName(root.Path())),
            test::ReadFileBytes(PlateStockFileName(root.Path(), 1, 2)));
}

TEST_F(PlateNestingValuesFormTest, InsertingBelowRowsThreeAndSevenLandsAtRowEight) {
  WriteValues(10);
  auto form = Open();
  SelectRows(*form, {2, 6});
  Find<QRadioButton>(form.get(), "rbInsertBelow")->click();
  EXPECT_EQ(Find<QLabel>(form.get(), "lblInsertionLine")->text(), QStringLiteral("8"));
  test::ModalSteps steps;
  steps.Then("frmEnterEditPlateNestingStock", EnterPlate("1", "99", "10'"));
  Find<QPushButton>(form.get(), "btnInsertPlate")->click();
  ASSERT_TRUE(WaitUntil(steps));
  EXPECT_EQ(Widths(form->Editing().Values.Plates),
            (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 99 * 16, 80, 90, 100}));
  const QAbstractItemModel* model = form->ListView()->model();
  EXPECT_EQ(model->index(7, 0).data().toString(), QStringLiteral("8"));
  EXPECT_EQ(model->index(10, 0).data().toString(), QStringLiteral("11"));
  EXPECT_EQ(form->ListView()->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(form->ListView()->selectionModel()->selectedRows().front().row(), 7);
  messages.Answer(MessageButton::No);
  form->done(QDialog::Accepted);
}

TEST_F(PlateNestingValuesFormTest, CutAndPasteAllAtOnceKeepTheClipboardOrder) {
  WriteValues(6);
  auto form = Open();
  SelectRows(*form, {1, 4});
  Find<QPushButton>(form.get(), "btnCutSelectedItemsToClipboard")->click();
  EXPECT_EQ(Widths(form->Editing().Clipboard), (std::vector<int>{20, 50}));
  EXPECT_EQ(Widths(form->Editing().Values.Plates), (std::vector<int>{10, 30, 40, 60}));
  EXPECT_EQ(form->ListView()->selectionModel()->selectedRows().front().row(), 1);

  // Above the selected row, in clipboard order; the insert-above choice stays.
  SelectRows(*form, {3});
  Find<QRadioButton>(form.get(), "rbInsertAbove")->click();
  test::ModalSteps steps;
  steps.Then("frmChoosePasteMethod", [](QWidget* dialog) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose Paste Method for 2 Items on Clipboard"));
    EXPECT_TRUE(Find<QRadioButton>(dialog, "rbPasteOneAtATimeWithReview")->isChecked());
    Find<QRadioButton>(dialog, "rbPasteAllAtOnceWithoutReview")->setChecked(true);
    Find<QPushButton>(dialog, "btnOk")->click();
  });
  Find<QPushButton>(form.get(), "btnPasteAtInsertionPoint")->click();
  ASSERT_TRUE(WaitUntil(steps));
  EXPECT_EQ(Widths(form->Editing().Values.Plates), (std::vector<int>{10, 30, 40, 20, 50, 60}));
  EXPECT_TRUE(Find<QRadioButton>(form.get(), "rbInsertAbove")->isChecked());
  EXPECT_FALSE(form->Editing().CutItems);
  EXPECT_EQ(form->Editing().Clipboard.size(), 2u);  // a paste leaves the clipboard for another
  messages.Answer(MessageButton::No);
  form->done(QDialog::Accepted);
}

TEST_F(PlateNestingValuesFormTest, TheUnseenPasteShowsOnlyAPlateThatFailsItsChecks) {
  TPlateNestingValues values;
  values.Plates = {Plate(10), Plate(20, 0), Plate(30)};  // the middle one has no quantity
  WritePlateNestingValues(root.Path(), 1, 2, values, false);
  auto form = Open();
  SelectRows(*form, {0, 1, 2});
  Find<QPushButton>(form.get(), "btnCopySelectedItemsToClipboard")->click();
  test::ModalSteps steps;
  steps.Then("frmChoosePasteMethod", [](QWidget* dialog) {
    Find<QRadioButton>(dialog, "rbPasteAllAtOnceWithoutReview")->setChecked(true);
    Find<QPushButton>(dialog, "btnOk")->click();
  });
  steps.Then("frmEnterEditPlateNestingStock", [](QWidget* dialog) {
    Find<QLineEdit>(dialog, "edtQuantity")->setText(QStringLiteral("4"));
    Find<QPushButton>(dialog, "btnOk")->click();
  });
  messages.Answer(MessageButton::Ok);
  Find<QPushButton>(form.get(), "btnPasteAtInsertionPoint")->click();
  ASSERT_TRUE(WaitUntil(steps));
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Error: Quantity is 0."});
  ASSERT_EQ(form->Editing().Count(), 6);
  EXPECT_EQ(Widths(form->Editing().Values.Plates), (std::vector<int>{10, 20, 30, 10, 20, 30}));
  EXPECT_EQ(form->Editing().Values.Plates[4].quantity, 4);
  messages.Answer(MessageButton::No);
  form->done(QDialog::Accepted);
}

TEST_F(PlateNestingValuesFormTest, FiveThousandPlatesRefuseAnotherAndAPasteThatWouldPassThem) {
  WriteValues(5000);
  auto form = Open();
  ASSERT_EQ(form->Editing().Count(), 5000);
  for (const char* button : {"btnInsertPlate", "btnInsertCheckeredPlate", "btnInsertBarGrating"}) {
    messages.Answer(MessageButton::Ok);
    Find<QPushButton>(form.get(), button)->click();
  }
  EXPECT_EQ(messages.Texts(), std::vector<std::string>(3, TooManyStockPlatesText()));
  SelectRows(*form, {0, 1});
  Find<QPushButton>(form.get(), "btnCopySelectedItemsToClipboard")->click();
  test::ModalSteps steps;
  steps.Then("frmChoosePasteMethod", [](QWidget* dialog) {
    Find<QRadioButton>(dialog, "rbPasteAllAtOnceWithoutReview")->setChecked(true);
    Find<QPushButton>(dialog, "btnOk")->click();
  });
  messages.Clear();
  messages.Answer(MessageButton::Ok);
  Find<QPushButton>(form.get(), "btnPasteAtInsertionPoint")->click();
  ASSERT_TRUE(WaitUntil(steps));
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{PasteWouldExceedLimitText(5000, 2)});
  EXPECT_EQ(form->Editing().Count(), 5000);
  form->done(QDialog::Accepted);
}

TEST_F(PlateNestingValuesFormTest, FiftyEntriesWriteTheJobWithoutAskingAndCloseStillAsks) {
  WriteValues(1);
  auto form = Open();
  messages.Answer(MessageButton::Ok);
  QTest::keyClick(form.get(), Qt::Key_F5);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{kNoPreviousEntryText});
  const std::string jobFile = PlateStockFileName(root.Path(), 1, 2);
  const std::string before = test::ReadFileBytes(jobFile);
  {
    test::ModalSteps steps;
    steps.Then("frmEnterEditPlateNestingStock", EnterPlate("1/2", "48", "20'"));
    for (int i = 0; i < 49; ++i) steps.Then("frmEnterEditPlateNestingStock", PressOk());
    Find<QPushButton>(form.get(), "btnInsertPlate")->click();
    for (int i = 0; i < 48; ++i) form->RepeatPreviousEntry();
    EXPECT_EQ(test::ReadFileBytes(jobFile), before);  // 49 changes: not yet
    QTest::keyClick(form.get(), Qt::Key_F5);
    ASSERT_TRUE(WaitUntil(steps));
  }
  EXPECT_EQ(ReadPlateNestingValues(root.Path(), 1, 2).Plates.size(), 51u);
  EXPECT_EQ(messages.Shown().size(), 1u);  // nothing asked on the way
  messages.Answer(MessageButton::No);
  form->done(QDialog::Accepted);
  EXPECT_EQ(messages.Shown().size(), 2u);
  EXPECT_EQ(messages.Shown()[1].text, kSaveNestingValuesAsDefaultsQuestion);
}

TEST_F(PlateNestingValuesFormTest, ClosingWithCutPlatesAsksAndNoKeepsTheEditorOpen) {
  WriteValues(3);
  auto form = Open();
  SelectRows(*form, {1});
  form->btnCutSelectedItemsToClipboardClick();
  messages.Answer(MessageButton::No);
  form->done(QDialog::Accepted);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{kCutPlatesOnClipboardExitQuestion});
  // Cutting again asks whether to replace them; No changes nothing.
  SelectRows(*form, {0});
  messages.Answer(MessageButton::No);
  form->btnCutSelectedItemsToClipboardClick();
  EXPECT_EQ(messages.Shown().back().text, ReplaceCutPlatesQuestion(true));
  EXPECT_EQ(form->Editing().Count(), 2);
  // Copying (Yes) replaces them: closing no longer asks about them.
  messages.Answer(MessageButton::Yes);
  form->btnCopySelectedItemsToClipboardClick();
  messages.Answer(MessageButton::No);  // the save question
  form->done(QDialog::Accepted);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(messages.Shown().back().text, kSaveNestingValuesAsDefaultsQuestion);
}

}  // namespace
}  // namespace kv
