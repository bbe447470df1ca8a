// "Edit Plate-Nesting Values" on a job, offscreen, its list model under Qt's
// model tester: plates entered through the entry dialog, the insertion
// point, cut and paste, the unseen paste, the 5000-plate limit, the write
// after 50 changes, the shop limits, what is written on close (the defaults
// only when the user says so), the list's colours, the moving keys on a
// button, and the captions of a read, a load and a write.
#include "nesting/forms/plate_nesting_values_form.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QColorDialog>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <tuple>

#include "files/file_folder_ops.h"
#include "start/app_state.h"
#include "store/job_paths.h"
#include "store/material_item.h"
#include "support/fake_sleeper.h"
#include "support/modal_steps.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// Searches the whole tree of children below parent by object name and type. A miss records a
// failure with the name but does not end the test, and null is still returned, so a name passed
// here must belong to a child of type T: callers use the pointer at once.
template <typename T>
T* Find(QWidget* parent, const char* name) {
  T* child = parent->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// Lengths are in sixteenths of an inch, 192 to the foot, so 20 * 192 is a 20-foot plate and
// descrip1 of 8 is half an inch thick. The widths passed by the tests are mostly small distinct
// numbers that serve to tell the plates apart.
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

// Reduces a list to its widths, so that one comparison checks content and order together. It tells
// plates apart only where the test gave them different widths.
std::vector<int> Widths(const std::vector<StockPlateRecord>& plates) {
  std::vector<int> widths;
  for (const StockPlateRecord& p : plates) widths.push_back(p.descrip2);
  return widths;
}

// Types a plate into the entry dialog and presses OK.
std::function<void(QWidget*)> EnterPlate(const char* thickness, const char* width, const char* length) {
  // The step runs later, when the dialog is up, and the capture copies the pointers, not the text.
  // The arguments must therefore outlive the step, as string literals do.
  return [=](QWidget* dialog) {
    Find<QLineEdit>(dialog, "edtThickness")->setText(QString::fromLatin1(thickness));
    Find<QLineEdit>(dialog, "edtWidth")->setText(QString::fromLatin1(width));
    Find<QLineEdit>(dialog, "edtLength")->setText(QString::fromLatin1(length));
    Find<QPushButton>(dialog, "btnOk")->click();
  };
}

// Accepts a dialog as it came up, without typing, which works only if the editor has already
// filled in values that pass its checks, as when an entry is repeated.
std::function<void(QWidget*)> PressOk() {
  return [](QWidget* dialog) { Find<QPushButton>(dialog, "btnOk")->click(); };
}

// Gives each test its own folder tree, in which folder 1, job 2 is the job being edited. Message
// answers and dialog steps are queued before the action that needs them, because the question or
// dialog comes up while that action is still running.
class PlateNestingValuesFormTest : public ::testing::Test {
 protected:
  PlateNestingValuesFormTest() { std::filesystem::create_directories(GetFolderDirectory(root.Path(), 1)); }

  // The defaults and, unless jobToo is false, the job's own file.
  void WriteValues(int count, bool jobToo = true) {
    // The last argument of the write, true, makes it store the same values as the defaults too.
    // For a job without a file, that file is written and then deleted, which leaves the defaults
    // as the only source the editor can read.
    TPlateNestingValues values;
    // The remainder keeps each width inside the file's 16-bit words: plate 999 is 9990 wide, plate
    // 1000 is 0 and plate 1001 is 10 again. Without it plate 5000 would need 50000, which is over
    // 32767.
    for (int i = 1; i <= count; ++i) values.Plates.push_back(Plate(i % 1000 * 10));
    values.AbsoluteLongestStock = 80 * 192;
    values.PreferredLongestStock = 40 * 192;
    WritePlateNestingValues(root.Path(), 1, 2, values, true);
    if (!jobToo) DeleteFileVerified(PlateStockFileName(root.Path(), 1, 2), false);
    // Taken after the write, so that a test can later compare byte for byte whether a close
    // touched the defaults.
    defaultBytes = test::ReadFileBytes(DefaultPlateStockFileName(root.Path()));
  }

  std::unique_ptr<TfrmPlateNestingValues> Open(TListColorStyleCheck listColorStyle = {}) {
    // The form is built but holds no plates yet; the model tester has to be attached between this
    // step and the load below, so that filling the list is checked as well.
    auto form =
        std::make_unique<TfrmPlateNestingValues>(root.Path(), 1, 2, nullptr, std::move(listColorStyle));
    // Every change the editor makes to its list passes Qt's model checks.
    new QAbstractItemModelTester(form->ListView()->model(),
                                 QAbstractItemModelTester::FailureReportingMode::Fatal, form.get());
    form->show();
    // Runs the startup load directly, so the plates are in the list when Open returns and the
    // tests need not wait for a timer.
    form->tmrLoadPlateNestingValuesAtFormStartupTimer();
    return form;
  }

  // Rows count from 0, so {2, 6} are the lines shown as 3 and 7. The old selection is cleared
  // first; each row is then added to the ones before it, and the last row listed ends up as the
  // current one.
  void SelectRows(TfrmPlateNestingValues& form, std::initializer_list<int> rows) {
    QItemSelectionModel* selection = form.ListView()->selectionModel();
    selection->clearSelection();
    for (const int row : rows) {
      // Select without Clear is what lets several rows stay selected; Rows widens the single index
      // of column 0 to the full line.
      selection->setCurrentIndex(form.ListView()->model()->index(row, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }

  // Keeps the event loop running until the queued steps have been used up. After 20 seconds it
  // gives up and returns false, so a dialog that never opens fails the caller's assertion instead
  // of hanging the run.
  bool WaitUntil(const test::ModalSteps& steps) {
    return QTest::qWaitFor([&] { return steps.Done(); }, 20000);
  }

  test::TempFolder root;
  test::FakeSleeper sleeper;
  test::ScriptedUserMessages messages;
  // The default file as WriteValues left it; it stays empty in a test that writes its values by
  // other means.
  std::string defaultBytes;
};

// Three sessions on the same files, each in its own block so that one form is gone before the next
// reads what it wrote. The first answers No to the defaults question, the second changes nothing,
// and the third answers Yes.
TEST_F(PlateNestingValuesFormTest, APlateEnteredIsSavedForTheJobAndTheDefaultsOnlyOnYes) {
  WriteValues(2, false);
  {
    auto form = Open();
    ASSERT_EQ(form->Editing().Count(), 2);  // the job has no file: the defaults
    // The label shows whole feet: 80 * 192 = 15360 sixteenths reads as 80.
    EXPECT_EQ(Find<QLabel>(form.get(), "lblAbsoluteLongestStockSheetValue")->text(), QStringLiteral("80"));
    test::ModalSteps steps;
    steps.Then("frmEnterEditPlateNestingStock", EnterPlate("3/8", "60", "20'"));
    Find<QPushButton>(form.get(), "btnInsertPlate")->click();
    ASSERT_TRUE(WaitUntil(steps));
    ASSERT_EQ(form->Editing().Count(), 3);
    // Typed text becomes sixteenths: 3/8 inch is 6, and 60 inches is 60 * 16 = 960.
    EXPECT_EQ(form->Editing().Values.Plates[2].descrip1, 6);
    EXPECT_EQ(form->Editing().Values.Plates[2].descrip2, 960);
    // No refuses only the defaults. The job's own file is written all the same, which the next
    // session shows by finding three plates.
    messages.Answer(MessageButton::No);
    Find<QPushButton>(form.get(), "btbtnDone")->click();
    ASSERT_EQ(messages.Shown().size(), 1u);
    // The opening sentence is 44 characters long; the rest of the question is left out of the
    // comparison.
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
    // An absolute limit of 60 feet under a preferred one of 65 is refused. Raising the absolute
    // limit to 65 makes the two equal, and that is accepted, so the rule is "not less than". Both
    // presses of OK happen in one step because the dialog stays open between them.
    steps.Then("frmPlateNestingValuesShopLimits", [](QWidget* dialog) {
      Find<QComboBox>(dialog, "cbAbsoluteLongestLength")->setCurrentText(QStringLiteral("60'-0"));
      Find<QComboBox>(dialog, "cbPreferredLongestLength")->setCurrentText(QStringLiteral("65'-0"));
      Find<QPushButton>(dialog, "btnOk")->click();  // refused: stays open
      Find<QComboBox>(dialog, "cbAbsoluteLongestLength")->setCurrentText(QStringLiteral("65'-0"));
      Find<QPushButton>(dialog, "btnOk")->click();
    });
    messages.Clear();
    // This answers the refusal message that the first OK brings up.
    messages.Answer(MessageButton::Ok);
    Find<QPushButton>(form.get(), "btnEditShopLimits")->click();
    ASSERT_TRUE(WaitUntil(steps));
    ASSERT_EQ(messages.Texts(),
              std::vector<std::string>{
                  "The absolute longest stock length is currently set to a value less than the "
                  "preferred stock length.  Before the Edit Plate-Nesting Shop Limits dialog can "
                  "be closed, this must be corrected."});
    EXPECT_EQ(Find<QLabel>(form.get(), "lblPreferredLongestStockSheetValue")->text(), QStringLiteral("65"));
    // Yes stores the values as the defaults as well, so the two files must hold the same bytes
    // below.
    messages.Answer(MessageButton::Yes);
    form->done(QDialog::Accepted);
  }
  const TPlateNestingValues saved = ReadPlateNestingValues(root.Path(), 1, 2);
  // Both limits come back as 65 * 192 = 12480, which shows that the limits dialog feeds the saved
  // values and not just the labels.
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
  // Column 0 shows the line number, which is the index plus 1. The rows below the new plate must
  // be renumbered too, so the old tenth plate now reads 11.
  EXPECT_EQ(model->index(7, 0).data().toString(), QStringLiteral("8"));
  EXPECT_EQ(model->index(10, 0).data().toString(), QStringLiteral("11"));
  // After an insertion only the new plate is selected; the two rows chosen before are released.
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
  // Indexes 1 and 4 of 10 to 60 are the plates 20 and 50. They go to the clipboard in list order
  // and leave the list at once.
  EXPECT_EQ(Widths(form->Editing().Clipboard), (std::vector<int>{20, 50}));
  EXPECT_EQ(Widths(form->Editing().Values.Plates), (std::vector<int>{10, 30, 40, 60}));
  // The selection settles where the first cut plate stood; index 1 now holds 30.
  EXPECT_EQ(form->ListView()->selectionModel()->selectedRows().front().row(), 1);

  // Above the selected row, in clipboard order; the insert-above choice stays.
  SelectRows(*form, {3});
  Find<QRadioButton>(form.get(), "rbInsertAbove")->click();
  test::ModalSteps steps;
  steps.Then("frmChoosePasteMethod", [](QWidget* dialog) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose Paste Method for 2 Items on Clipboard"));
    // Pasting with review is the choice the dialog opens with, so a test that wants the unseen
    // paste has to switch it.
    EXPECT_TRUE(Find<QRadioButton>(dialog, "rbPasteOneAtATimeWithReview")->isChecked());
    Find<QRadioButton>(dialog, "rbPasteAllAtOnceWithoutReview")->setChecked(true);
    Find<QPushButton>(dialog, "btnOk")->click();
  });
  Find<QPushButton>(form.get(), "btnPasteAtInsertionPoint")->click();
  ASSERT_TRUE(WaitUntil(steps));
  // Both plates land between 40 and 60, 20 before 50. Inserting each one above the last would have
  // turned them round.
  EXPECT_EQ(Widths(form->Editing().Values.Plates), (std::vector<int>{10, 30, 40, 20, 50, 60}));
  EXPECT_TRUE(Find<QRadioButton>(form.get(), "rbInsertAbove")->isChecked());
  // Once pasted, the plates no longer count as cut, so closing has no reason to ask about them and
  // only the save question needs an answer.
  EXPECT_FALSE(form->Editing().CutItems);
  EXPECT_EQ(form->Editing().Clipboard.size(), 2u);  // a paste leaves the clipboard for another
  messages.Answer(MessageButton::No);
  form->done(QDialog::Accepted);
}

TEST_F(PlateNestingValuesFormTest, TheUnseenPasteShowsOnlyAPlateThatFailsItsChecks) {
  TPlateNestingValues values;
  values.Plates = {Plate(10), Plate(20, 0), Plate(30)};  // the middle one has no quantity
  // With false only the job's file is written. No default file is needed, since the job's own file
  // is the one that is read.
  WritePlateNestingValues(root.Path(), 1, 2, values, false);
  auto form = Open();
  SelectRows(*form, {0, 1, 2});
  Find<QPushButton>(form.get(), "btnCopySelectedItemsToClipboard")->click();
  test::ModalSteps steps;
  steps.Then("frmChoosePasteMethod", [](QWidget* dialog) {
    Find<QRadioButton>(dialog, "rbPasteAllAtOnceWithoutReview")->setChecked(true);
    Find<QPushButton>(dialog, "btnOk")->click();
  });
  // One entry dialog is scripted for three pasted plates, because only the one with quantity 0
  // should be shown. The user repairs it there and the paste carries on.
  steps.Then("frmEnterEditPlateNestingStock", [](QWidget* dialog) {
    Find<QLineEdit>(dialog, "edtQuantity")->setText(QStringLiteral("4"));
    Find<QPushButton>(dialog, "btnOk")->click();
  });
  // Answers the message that names the failed check.
  messages.Answer(MessageButton::Ok);
  Find<QPushButton>(form.get(), "btnPasteAtInsertionPoint")->click();
  ASSERT_TRUE(WaitUntil(steps));
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Error: Quantity is 0."});
  ASSERT_EQ(form->Editing().Count(), 6);
  // The copies follow the last selected row in their old order, so the repaired plate keeps its
  // place between its neighbours.
  EXPECT_EQ(Widths(form->Editing().Values.Plates), (std::vector<int>{10, 20, 30, 10, 20, 30}));
  // Index 4 is the second pasted plate: three originals, then one copy before it. It carries the
  // quantity typed in the dialog.
  EXPECT_EQ(form->Editing().Values.Plates[4].quantity, 4);
  messages.Answer(MessageButton::No);
  form->done(QDialog::Accepted);
}

TEST_F(PlateNestingValuesFormTest, FiveThousandPlatesRefuseAnotherAndAPasteThatWouldPassThem) {
  WriteValues(5000);
  auto form = Open();
  ASSERT_EQ(form->Editing().Count(), 5000);
  // Each kind of insertion meets the limit by itself. No entry dialog is scripted, as the refusal
  // has to come before one opens; three equal texts show one refusal for each button.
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
  // 5000 plates and 2 on the clipboard would make 5002. The paste is refused as a whole, only
  // after the method has been chosen, and no plate goes in.
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{PasteWouldExceedLimitText(5000, 2)});
  EXPECT_EQ(form->Editing().Count(), 5000);
  // No answer is queued, since refused insertions and a copy are not changes and the close has
  // nothing to ask.
  form->done(QDialog::Accepted);
}

TEST_F(PlateNestingValuesFormTest, FiftyEntriesWriteTheJobWithoutAskingAndCloseStillAsks) {
  WriteValues(1);
  auto form = Open();
  messages.Answer(MessageButton::Ok);
  // F5 repeats the previous entry. Before the first entry there is none, so it only brings up a
  // message.
  QTest::keyClick(form.get(), Qt::Key_F5);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{kNoPreviousEntryText});
  const std::string jobFile = PlateStockFileName(root.Path(), 1, 2);
  const std::string before = test::ReadFileBytes(jobFile);
  {
    test::ModalSteps steps;
    // Fifty dialogs are scripted: one filled in by hand and 49 accepted as they come up.
    steps.Then("frmEnterEditPlateNestingStock", EnterPlate("1/2", "48", "20'"));
    for (int i = 0; i < 49; ++i) steps.Then("frmEnterEditPlateNestingStock", PressOk());
    Find<QPushButton>(form.get(), "btnInsertPlate")->click();
    // The button and these 48 repeats make 49 changes, one short of the write. The F5 further down
    // is the fiftieth.
    for (int i = 0; i < 48; ++i) form->RepeatPreviousEntry();
    EXPECT_EQ(test::ReadFileBytes(jobFile), before);  // 49 changes: not yet
    QTest::keyClick(form.get(), Qt::Key_F5);
    ASSERT_TRUE(WaitUntil(steps));
  }
  // The file is read while the editor is still open, so these plates can only come from the write
  // during editing: 1 at the start plus 50 entered.
  EXPECT_EQ(ReadPlateNestingValues(root.Path(), 1, 2).Plates.size(), 51u);
  // The one message is the F5 notice from the start of the test.
  EXPECT_EQ(messages.Shown().size(), 1u);  // nothing asked on the way
  messages.Answer(MessageButton::No);
  form->done(QDialog::Accepted);
  // The write during editing stores the job but does not settle the question about the defaults,
  // so closing still asks it.
  EXPECT_EQ(messages.Shown().size(), 2u);
  EXPECT_EQ(messages.Shown()[1].text, kSaveNestingValuesAsDefaultsQuestion);
}

TEST_F(PlateNestingValuesFormTest, ClosingWithCutPlatesAsksAndNoKeepsTheEditorOpen) {
  WriteValues(3);
  auto form = Open();
  SelectRows(*form, {1});
  form->btnCutSelectedItemsToClipboardClick();
  messages.Answer(MessageButton::No);
  // The question about cut plates comes first. No abandons the close before the save question is
  // reached, so only one text is recorded.
  form->done(QDialog::Accepted);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{kCutPlatesOnClipboardExitQuestion});
  // Cutting again asks whether to replace them; No changes nothing.
  SelectRows(*form, {0});
  messages.Answer(MessageButton::No);
  form->btnCutSelectedItemsToClipboardClick();
  // The refused second cut leaves both the list and the clipboard as they were: of 3 plates, only
  // the first cut is gone and 2 remain.
  EXPECT_EQ(messages.Shown().back().text, ReplaceCutPlatesQuestion(true));
  EXPECT_EQ(form->Editing().Count(), 2);
  // Copying (Yes) replaces them: closing no longer asks about them.
  messages.Answer(MessageButton::Yes);
  // Yes lets the copy take the place of the cut plates. What the clipboard then holds is still in
  // the list, so nothing would be lost by closing.
  form->btnCopySelectedItemsToClipboardClick();
  messages.Answer(MessageButton::No);  // the save question
  form->done(QDialog::Accepted);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(messages.Shown().back().text, kSaveNestingValuesAsDefaultsQuestion);
}

// The user's colours show under the plain style, are kept on close and come
// back with the next editor; under another style the list wears the style's
// colours and the commands only explain.
TEST_F(PlateNestingValuesFormTest, ListColoursAreTheUsersUnderThePlainStyleAndKept) {
  WriteValues(2);
  // This list is shared beyond the fixture, so colours stored earlier must go before the built-in
  // ones can be checked.
  AppStateList.Clear();
  const auto base = [](TfrmPlateNestingValues& form) {
    return form.ListView()->palette().color(QPalette::Base);
  };
  {
    auto form = Open([] { return std::string(); });
    EXPECT_EQ(base(*form), QColor(235, 255, 255));
    QMenu* listMenu = nullptr;
    // The menu is found by its caption, and its two commands are then used by position, so their
    // order matters to the steps below.
    for (QAction* menu : form->findChild<QMenuBar*>()->actions())
      if (menu->text() == QStringLiteral("List")) listMenu = menu->menu();
    ASSERT_NE(listMenu, nullptr);
    ASSERT_EQ(listMenu->actions().size(), 2);
    EXPECT_EQ(listMenu->actions()[0]->text(), QStringLiteral("Change list's foreground color"));
    EXPECT_EQ(listMenu->actions()[1]->text(), QStringLiteral("Change list's background color"));
    // The popup ends with the same two, after a separator.
    auto* popup = qobject_cast<QMenu*>(form->findChild<QAction*>("pmnuChangeListForegroundColor")->parent());
    ASSERT_NE(popup, nullptr);
    const QList<QAction*> items = popup->actions();
    ASSERT_GE(items.size(), 3);
    // Counted from the end, so commands added at the top of the popup do not disturb the check.
    EXPECT_TRUE(items[items.size() - 3]->isSeparator());
    EXPECT_EQ(items[items.size() - 2]->text(), QStringLiteral("Change list's foreground color"));
    EXPECT_EQ(items.back()->text(), QStringLiteral("Change list's background color"));
    QColor initial;
    test::ModalSteps steps;
    // The step writes to initial by reference, which is why it is declared outside. It records the
    // colour the dialog opens with, which must be the list's present background.
    steps.Then("BackgroundColorDialog", [&initial](QWidget* w) {
      auto* dialog = static_cast<QColorDialog*>(w);
      initial = dialog->currentColor();
      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Set Background Color"));
      dialog->setCurrentColor(QColor(250, 240, 200));
      dialog->accept();
    });
    // A colour is picked and the dialog then cancelled, so the text must stay black. Comparing
    // with a pick that differs from black is what gives the check its force.
    steps.Then("ForegroundColorDialog", [](QWidget* w) {
      static_cast<QColorDialog*>(w)->setCurrentColor(QColor(0, 0, 160));
      static_cast<QColorDialog*>(w)->reject();
    });
    // The background goes through the menu bar and the foreground through the popup, so both ways
    // to the commands are tried, in the order of the steps.
    listMenu->actions()[1]->trigger();
    form->findChild<QAction*>("pmnuChangeListForegroundColor")->trigger();
    ASSERT_TRUE(WaitUntil(steps));
    EXPECT_EQ(initial, QColor(235, 255, 255));
    EXPECT_EQ(base(*form), QColor(250, 240, 200));
    EXPECT_EQ(form->ListView()->palette().color(QPalette::Text), QColor(Qt::black));
    form->done(QDialog::Accepted);
  }
  int stored = 0;
  // 0x00BBGGRR of (250, 240, 200) and of black.
  ASSERT_TRUE(ReadStateInteger("frmPlateNestingValues-ListView1-BackgroundColor", AppStateList, stored));
  // Red is the lowest byte: 200 * 65536 + 240 * 256 + 250 = 13168890.
  EXPECT_EQ(stored, 13168890);
  ASSERT_TRUE(ReadStateInteger("frmPlateNestingValues-ListView1-ForegroundColor", AppStateList, stored));
  // The foreground is stored on close even though its dialog was cancelled.
  EXPECT_EQ(stored, 0);
  {
    auto form = Open();
    EXPECT_EQ(base(*form), QColor(250, 240, 200));
    form->done(QDialog::Accepted);
  }
  auto form = Open([] { return std::string("Graphite"); });
  // The style only covers the user's colour on screen; the next line shows that the choice itself
  // is not overwritten.
  EXPECT_NE(base(*form), QColor(250, 240, 200));
  EXPECT_EQ(form->ListColors().Background, QColor(250, 240, 200));  // kept for the plain style
  messages.Answer(MessageButton::Ok);
  // No colour dialog is scripted here: under a named style the command brings up a message that
  // names the style and changes nothing.
  form->findChild<QAction*>("mnuChangeListBackgroundColor")->trigger();
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_NE(messages.Texts()[0].find("Since you currently have the display style set to \"Graphite,\""),
            std::string::npos);
  form->done(QDialog::Accepted);
}

// Up and Down on a button move in the list, not between the buttons.
TEST_F(PlateNestingValuesFormTest, UpAndDownOnAButtonMoveInTheList) {
  WriteValues(5);
  auto form = Open();
  ASSERT_EQ(form->ListView()->currentIndex().row(), 4);  // the last row, after loading
  // Each row starts from the one before: Up takes 4 to 3, Up again 3 to 2, and Down brings it back
  // to 3.
  for (const auto& [button, key, row] :
       {std::tuple{"btnInsertPlate", Qt::Key_Up, 3}, std::tuple{"btnSortStocks", Qt::Key_Up, 2},
        std::tuple{"btbtnDone", Qt::Key_Down, 3}}) {
    auto* b = Find<QPushButton>(form.get(), button);
    // The focus has to be set again each time, because the key press hands it to the list.
    b->setFocus();
    QTest::keyClick(b, key);
    EXPECT_EQ(form->ListView()->currentIndex().row(), row) << button;
    EXPECT_EQ(form->focusWidget(), form->ListView()) << button;
  }
  form->done(QDialog::Accepted);
}

// While the values are read, loaded into the list and written, a caption
// says which, with a bar over the plates; both go once the work is done.
TEST_F(PlateNestingValuesFormTest, ReadingLoadingAndWritingShowTheirCaptionAndBar) {
  // With 5000 plates the work is long enough to be looked at on the way, and the bar has a maximum
  // that can be recognised.
  WriteValues(5000);
  struct Seen {
    QString caption;
    int barMaximum;
    // Needed both for dropping repeats and for std::find below.
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  TfrmPlateNestingValues* watched = nullptr;
  QTimer look;
  // An interval of 0 fires whenever events are processed. The looks therefore succeed only if the
  // form lets events through during its work, which is also what puts the caption on screen.
  look.setInterval(0);
  QObject::connect(&look, &QTimer::timeout, [&] {
    // The timer starts before the form exists, so the looks are idle until watched is set.
    if (!watched) return;
    auto* caption = watched->findChild<QLabel*>("lblTask");
    auto* bar = watched->findChild<QProgressBar*>("ProgressBar1");
    if (!caption->isVisible() || !bar->isVisible()) return;
    const Seen now{caption->text(), bar->maximum()};
    // Only a change of caption or maximum is kept, so the many looks during one stage add a single
    // entry.
    if (seen.empty() || !(seen.back() == now)) seen.push_back(now);
  });
  look.start();
  // Open is not used, because it loads before it returns; watched has to be set before the load
  // begins.
  auto form = std::make_unique<TfrmPlateNestingValues>(root.Path(), 1, 2);
  watched = form.get();
  form->show();
  form->tmrLoadPlateNestingValuesAtFormStartupTimer();
  form->btnSortStocksClick();  // writes, then reads again
  look.stop();
  const auto shown = [&](const char* caption, int maximum) {
    // Tells that a caption and its maximum were seen together at some moment. The order of the
    // stages is not checked.
    return std::find(seen.begin(), seen.end(), Seen{QString::fromLatin1(caption), maximum}) != seen.end();
  };
  EXPECT_TRUE(shown("Reading Plate-Nesting Parameters.  Progress:", 5000));
  EXPECT_TRUE(shown("5000 stocks are being loaded into display.  Progress:", 5000));
  EXPECT_TRUE(shown("Writing Plate-Nesting Parameters.  Progress:", 5000));
  EXPECT_FALSE(form->findChild<QLabel*>("lblTask")->isVisible());
  EXPECT_FALSE(form->findChild<QProgressBar*>("ProgressBar1")->isVisible());
  // Sorting marks the values as changed, so the close asks about the defaults.
  messages.Answer(MessageButton::No);  // the sort was a change
  form->done(QDialog::Accepted);
}

}  // namespace
}  // namespace kv
