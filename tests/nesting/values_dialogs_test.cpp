// The other nesting values dialogs, offscreen: the shearing thresholds and
// the length-nesting values on a job (change, save, reopen, a job file that
// cannot be opened), the per-type screen's checks, the stock-plate entry
// dialog's layouts, question and placement, the default grades of new stock
// plates and the paste-method question.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <filesystem>

#include "files/file_folder_ops.h"
#include "files/share_mode.h"
#include "nesting/forms/length_nesting_values_forms.h"
#include "nesting/forms/plate_default_grades_form.h"
#include "nesting/forms/shearing_thresholds_form.h"
#include "nesting/forms/stock_plate_entry_form.h"
#include "nesting/length_values_editing.h"
#include "nesting/plate_values_editing.h"
#include "nesting/shearing_thresholds_entry.h"
#include "shared/forms/choose_paste_method_form.h"
#include "start/app_state.h"
#include "store/default_grades.h"
#include "store/job_paths.h"
#include "store/material_item.h"
#include "support/fake_sleeper.h"
#include "support/lock_holder_process.h"
#include "support/modal_steps.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// One foot in sixteenths of an inch, 12 * 16, the unit of the stock lengths.
constexpr int kFoot = 192;

// Looks a child up by object name and widget type, at any depth. A wrong name or type records a
// failure that gives the name; ASSERT cannot be used, because the function returns a value.
template <typename T>
T* Find(QWidget* parent, const char* name) {
  T* child = parent->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// Each test gets its own temporary root and its own scripted answers. A message box is answered by
// what the test queued before the call that raises it.
class NestingDialogsTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the root already exists. The directory of
  // folder 1 is made here because the tests read and write job files under it.
  NestingDialogsTest() { std::filesystem::create_directories(GetFolderDirectory(root.Path(), 1)); }
  test::TempFolder root;
  test::FakeSleeper sleeper;
  test::ScriptedUserMessages messages;
};

TEST_F(NestingDialogsTest, ShearingThresholdsChangedAreSavedForTheJobAndReadBack) {
  {
    TfrmPlateShearingThresholds form(root.Path(), 1, 2);
    // Called directly, so that the test need not wait for a timer. The fields are looked at only
    // after it has run.
    form.Timer1Timer();
    EXPECT_EQ(Find<QLineEdit>(&form, "edtCarbonSteelMaximumThickness")->text(), QStringLiteral("0"));
    EXPECT_TRUE(Find<QRadioButton>(&form, "rbZeroKerfsCarbonSteel")->isChecked());
    form.btbtnOkClick();  // nothing changed: nothing asked, nothing written
    EXPECT_TRUE(messages.Shown().empty());
    EXPECT_FALSE(FileExists(ShearingThresholdsFileName(root.Path(), 1, 2)).Present());
  }
  {
    TfrmPlateShearingThresholds form(root.Path(), 1, 2);
    form.Timer1Timer();
    Find<QLineEdit>(&form, "edtCarbonSteelMaximumThickness")->setText(QStringLiteral("12.7"));
    // The question comes up inside btbtnOkClick, so its answer has to be queued first.
    messages.Answer(MessageButton::No);
    form.btbtnOkClick();
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{kSaveShearingThresholdsAsDefaultsQuestion});
    EXPECT_EQ(form.result(), QDialog::Accepted);
  }
  // No to the question still saves the job's file, as the next form shows, but leaves the defaults
  // unwritten.
  EXPECT_FALSE(FileExists(DefaultShearingThresholdsFileName(root.Path())).Present());
  TfrmPlateShearingThresholds again(root.Path(), 1, 2);
  again.Timer1Timer();
  EXPECT_EQ(Find<QLineEdit>(&again, "edtCarbonSteelMaximumThickness")->text(), QStringLiteral("12.7"));
  // A kerf choice alone is a change; Yes writes the defaults too.
  Find<QRadioButton>(&again, "rbLeaveKerfsAluminum")->setChecked(true);
  messages.Answer(MessageButton::Yes);
  again.btbtnOkClick();
  // The list of shown messages runs on through the test: one question from the second form and one
  // from this one.
  EXPECT_EQ(messages.Shown().size(), 2u);
  EXPECT_FALSE(ReadShearingThresholds(root.Path(), 7, 7).Aluminum().ZeroKerfs);  // a job without its own file
}

TEST_F(NestingDialogsTest, AShearingThresholdRefusedShowsItsAlloysTabAndStaysOpen) {
  TfrmPlateShearingThresholds form(root.Path(), 1, 2);
  form.show();
  form.Timer1Timer();
  // A minimum of 6.35 over a maximum of 4.7625 is the first refusal.
  Find<QLineEdit>(&form, "edtCarbonSteelMinimumThickness")->setText(QStringLiteral("6.35"));
  Find<QLineEdit>(&form, "edtCarbonSteelMaximumThickness")->setText(QStringLiteral("4.7625"));
  // Moves to another tab, so that finding tab 0 in front afterwards proves the refusal brought it
  // there.
  Find<QTabWidget>(&form, "pgctrlAlloy")->setCurrentIndex(2);
  messages.Answer(MessageButton::Ok);
  form.btbtnOkClick();
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"The minimum cannot be more than the maximum."});
  EXPECT_EQ(Find<QTabWidget>(&form, "pgctrlAlloy")->currentIndex(), 0);
  // A maximum of 7 lies above the minimum of 6.35. That clears the first refusal and lets the
  // aluminum value be the one refused.
  Find<QLineEdit>(&form, "edtCarbonSteelMaximumThickness")->setText(QStringLiteral("7"));
  Find<QLineEdit>(&form, "edtAluminumMaximumThickness")->setText(QStringLiteral("100"));
  messages.Answer(MessageButton::Ok);
  form.btbtnOkClick();
  EXPECT_EQ(messages.Texts().back(),
            "Whole-number portion of decimal number exceeds maximum allowable value.");
  EXPECT_EQ(Find<QTabWidget>(&form, "pgctrlAlloy")->currentIndex(), 2);
  EXPECT_TRUE(form.isVisible());
  // Neither refused OK may have written the job's file.
  EXPECT_FALSE(FileExists(ShearingThresholdsFileName(root.Path(), 1, 2)).Present());
  messages.Answer(MessageButton::No);
  form.reject();  // the cancel question; No stays
  EXPECT_TRUE(form.isVisible());
  messages.Answer(MessageButton::Yes);
  form.reject();
  EXPECT_FALSE(form.isVisible());
}

// Adds known default values for the length nesting, with no file for the job itself. A form opened
// on job 1, 2 therefore starts from the defaults.
class LengthNestingValuesTest : public NestingDialogsTest {
 protected:
  LengthNestingValuesTest() {
    // Used lengths stand at the end in ascending order, with zeros for unused slots in front.
    // Index 2 is the S shapes.
    defaults.StockLengths[2] = {0, 0, 0, 0, 0, 0, 20 * kFoot, 30 * kFoot, 60 * kFoot};
    defaults.PreferredStock[2] = 60 * kFoot;
    defaults.CutWidth[2] = 2;
    defaults.AbsoluteLongestStock = 80 * kFoot;
    defaults.PreferredLongestStock = 60 * kFoot;
    // With true, the defaults file is written along with the job's. The job's file is then
    // deleted, and the bytes of the defaults are kept so that tests can tell whether that file was
    // touched.
    WriteLengthNestingValues(root.Path(), 1, 2, defaults, true);
    DeleteFileVerified(GetLengthNestingValuesPath(root.Path(), 1, 2), false);
    defaultBytes = test::ReadFileBytes(GetDefaultLengthNestingValuesPath(root.Path()));
  }
  TLengthNestingValues defaults;
  std::string defaultBytes;
};

TEST_F(LengthNestingValuesTest, ATypesStockLengthChangedIsSavedForTheJobAndShownOnReopening) {
  {
    TfrmLengthNestingValuesMainScreen form(root.Path(), 1, 2);
    form.show();
    form.Timer1Timer();
    auto* grid = Find<QTableWidget>(&form, "ListView1");
    ASSERT_EQ(grid->rowCount(), 18);
    // Row 1 shows material type 2, as rows count from 0 and types from 1. Zero slots are left out
    // of the text, and the kerf of 2 sixteenths reads 1/8".
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("20', 30' and 60'"));
    EXPECT_EQ(grid->item(1, 3)->text(), QStringLiteral("1/8\""));
    EXPECT_EQ(Find<QLabel>(&form, "lblAbsoluteLongestStockLengthValue")->text(), QStringLiteral("80"));
    // The edit button works on the selected row.
    grid->selectRow(1);
    // The editing screen is modal and is handled by a step, which must be registered before the
    // click that opens it.
    test::ModalSteps steps;
    steps.Then("frmLengthNestingValuesEditingScreen", [](QWidget* screen) {
      EXPECT_EQ(screen->windowTitle(), QStringLiteral("Edit Length-Nesting Values for S Shapes"));
      // The preferred stock of 60 feet sits in the ninth slot, so that button is checked. The
      // first slot is 0, and an unused length cannot be chosen as preferred.
      EXPECT_TRUE(Find<QRadioButton>(screen, "rbPreferred9")->isChecked());
      EXPECT_FALSE(Find<QRadioButton>(screen, "rbPreferred1")->isEnabled());
      // The checked preferred stock follows its length at once.
      Find<QComboBox>(screen, "cbStockLength9")->setCurrentText(QStringLiteral("40'-0"));
      Find<QPushButton>(screen, "btnOk")->click();
    });
    form.btnEditSelectedTypeClick();
    // Confirms that the step really ran; without this a screen that never opened would only show
    // as unchanged texts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return steps.Done(); }, 20000));
    // The ninth slot went from 60 to 40 feet, and the preferred stock, which points at that slot,
    // went with it.
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("20', 30' and 40'"));
    EXPECT_EQ(grid->item(1, 2)->text(), QStringLiteral("40'"));
    messages.Answer(MessageButton::No);
    form.btnOkClick();
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{kSaveNestingValuesAsDefaultsQuestion});
  }
  // No to the question leaves the defaults file the same byte for byte, so the 40 feet seen on
  // reopening come from the job's file.
  EXPECT_EQ(test::ReadFileBytes(GetDefaultLengthNestingValuesPath(root.Path())), defaultBytes);
  TfrmLengthNestingValuesMainScreen form(root.Path(), 1, 2);
  form.Timer1Timer();
  EXPECT_EQ(Find<QTableWidget>(&form, "ListView1")->item(1, 2)->text(), QStringLiteral("40'"));
  // Drops the earlier question, so that the check for no messages covers this form alone.
  messages.Clear();
  form.btnOkClick();  // no change: nothing asked
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(LengthNestingValuesTest, LoadDefaultsReachesTheJobOnlyThroughOk) {
  TLengthNestingValues job = defaults;
  // Makes the job differ from the defaults in one value, 5 against 2, so that loading the defaults
  // has a visible effect.
  job.CutWidth[2] = 5;
  WriteLengthNestingValues(root.Path(), 1, 2, job, false);
  const std::string jobFile = GetLengthNestingValuesPath(root.Path(), 1, 2);
  const std::string jobBytes = test::ReadFileBytes(jobFile);
  {
    TfrmLengthNestingValuesMainScreen form(root.Path(), 1, 2);
    form.show();
    form.Timer1Timer();
    form.btnLoadDefaultsClick();
    // Loading changes the values held by the form and nothing on disk; the job's bytes are
    // compared straight after it.
    EXPECT_EQ(form.Values().CutWidth[2], 2);
    EXPECT_EQ(test::ReadFileBytes(jobFile), jobBytes);
    messages.Answer(MessageButton::Yes);
    form.btnCancelClick();
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{kCancelLengthNestingChangesQuestion});
  }
  // Leaving through Cancel drops the loaded defaults.
  EXPECT_EQ(test::ReadFileBytes(jobFile), jobBytes);
  TfrmLengthNestingValuesMainScreen form(root.Path(), 1, 2);
  form.show();
  form.Timer1Timer();
  form.btnLoadDefaultsClick();
  messages.Answer(MessageButton::No);
  form.btnOkClick();
  // After OK the job's file equals the defaults file byte for byte, so both files share one
  // format.
  EXPECT_EQ(test::ReadFileBytes(jobFile), defaultBytes);
}

// The job's own file, held by another program, is not replaced by the
// defaults; the message names it on a line of its own, and then why.
TEST_F(LengthNestingValuesTest, AJobFileThatCannotBeOpenedIsNamedOnALineOfItsOwn) {
  // The job needs a file of its own here, or there would be nothing to hold.
  WriteLengthNestingValues(root.Path(), 1, 2, defaults, false);
  const std::string jobFile = GetLengthNestingValuesPath(root.Path(), 1, 2);
  test::LockHolderProcess other(jobFile, "18");
  // Goes on only once the other process holds the file; otherwise the form could read it and show
  // no message.
  ASSERT_TRUE(other.Held());
  messages.Answer(MessageButton::Ok);
  TfrmLengthNestingValuesMainScreen form(root.Path(), 1, 2);
  form.show();
  form.Timer1Timer();
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{"The following file could not be opened for reading: \r\n" + jobFile +
                                     "\r\n\r\n" + SharingViolationText()});
}

TEST_F(NestingDialogsTest, ThePerTypeScreenRefusesAPreferredStockNotUsedAndSortsOnOk) {
  TfrmLengthNestingValuesEditingScreen screen;
  // The type, lengths and preferred stock are set before show, which fills the lists from them.
  screen.MaterialType = 1;
  screen.stock_length = {60 * kFoot, 0, 30 * kFoot, 0, 0, 0, 0, 0, 0};
  screen.preferred_stock = 60 * kFoot;
  screen.show();
  EXPECT_FALSE(screen.ChangesMade);  // filling the lists is no change
  // Slot 3 already holds 30 feet, so this puts the same length in twice.
  Find<QComboBox>(&screen, "cbStockLength4")->setCurrentText(QStringLiteral("30'-0"));
  Find<QComboBox>(&screen, "cbStockLength1")->setCurrentText(QStringLiteral("Not used"));
  // The preferred slot was set to Not used, so the preferred stock drops to 0, and OK refuses and
  // leaves the screen open.
  EXPECT_EQ(screen.preferred_stock, 0);
  messages.Answer(MessageButton::Ok);
  screen.btnOkClick();
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{kPreferredStockNotUsedText});
  EXPECT_TRUE(screen.isVisible());
  // Slot 1 is still the preferred one, so giving it a length again restores the preferred stock
  // without another click.
  Find<QComboBox>(&screen, "cbStockLength1")->setCurrentText(QStringLiteral("60'-0"));
  screen.btnOkClick();
  EXPECT_FALSE(screen.isVisible());
  EXPECT_EQ(screen.preferred_stock, 60 * kFoot);
  // OK sorts the lengths upwards with the zeros in front and keeps the doubled 30 feet once: 60,
  // 0, 30, 30 becomes 30 and 60 in the last two slots.
  EXPECT_EQ(screen.stock_length, (std::array<int, 9>{0, 0, 0, 0, 0, 0, 0, 30 * kFoot, 60 * kFoot}));

  TfrmLengthNestingValuesEditingScreen unused;
  unused.MaterialType = 13;
  unused.stock_length = {0, 0, 0, 0, 0, 0, 0, 0, 20 * kFoot};
  unused.preferred_stock = 20 * kFoot;
  unused.show();
  EXPECT_FALSE(Find<QCheckBox>(&unused, "chkbxNestCamberedItems")->isEnabled());
  Find<QComboBox>(&unused, "cbStockLength9")->setCurrentText(QStringLiteral("Not used"));
  messages.Answer(MessageButton::Ok);
  unused.btnOkClick();
  EXPECT_EQ(messages.Texts().back(), kAllStockLengthsNotUsedText);
  // A type with no stock lengths at all is accepted after its message, unlike a preferred stock
  // that is not used.
  EXPECT_EQ(unused.result(), QDialog::Accepted);
}

// The clearances beside the stock lengths are taller than they: the room
// left over goes below the stock rows, not into a gap above them.
TEST_F(NestingDialogsTest, ThePerTypeScreensStockRowsFollowRightBelowTheirHeadings) {
  TfrmLengthNestingValuesEditingScreen screen;
  screen.MaterialType = 1;
  screen.show();
  QCoreApplication::processEvents();  // the form grows to its content
  const QComboBox* first = Find<QComboBox>(&screen, "cbStockLength1");
  auto* grid = qobject_cast<QGridLayout*>(first->parentWidget()->layout());
  ASSERT_NE(grid, nullptr);
  const QWidget* intro = grid->itemAtPosition(0, 0)->widget();
  const QWidget* heading = grid->itemAtPosition(1, 0)->widget();
  // The room the two rows above need: the height each asks for, the spacing below each, and 2
  // pixels of tolerance. Extra height shared out among the rows would push the first box lower
  // than this.
  const int needed =
      intro->sizeHint().height() + heading->sizeHint().height() + 2 * grid->verticalSpacing() + 2;
  EXPECT_LE(first->geometry().top() - grid->contentsRect().top(), needed);
}

TEST_F(NestingDialogsTest, TheEntryDialogLaysOutEachTypeAndQuestionsFlipsWithACamber) {
  TStockPlateDefaultGrades grades;
  SetBuiltInDefaultGrades(grades.Prefixes, grades.Grades, grades.Suffixes);
  {
    TfrmEnterEditPlateNestingStock dialog;
    dialog.DefaultGrades = grades;
    dialog.StockPlate.mattype = kTypeBarGrating;
    // The type has to be set first, since the default grade is chosen by it: A569 for a grating.
    NewStockPlateWithDefaultGrades(dialog.StockPlate, grades.Prefixes, grades.Grades, grades.Suffixes);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Enter New Stock Bar Grating"));
    EXPECT_TRUE(Find<QComboBox>(&dialog, "cbMeshType")->isVisible());
    // No mesh is preselected, so the user has to choose one.
    EXPECT_EQ(Find<QComboBox>(&dialog, "cbMeshType")->currentIndex(), -1);
    EXPECT_FALSE(Find<QLineEdit>(&dialog, "edtThickness")->isVisible());
    EXPECT_FALSE(Find<QLineEdit>(&dialog, "edtCamber")->isVisible());
    EXPECT_TRUE(Find<QRadioButton>(&dialog, "rbDoNotAllowFlips")->isChecked());
    EXPECT_EQ(Find<QLineEdit>(&dialog, "edtGrade")->text(), QStringLiteral("A569"));
    dialog.reject();
    EXPECT_TRUE(dialog.UserCanceled);
  }
  // The same dialog for a plate: the mesh list is hidden and flips start allowed, which together
  // with a camber leads to the question.
  TfrmEnterEditPlateNestingStock dialog;
  dialog.DefaultGrades = grades;
  dialog.StockPlate.mattype = kTypePlate;
  NewStockPlateWithDefaultGrades(dialog.StockPlate, grades.Prefixes, grades.Grades, grades.Suffixes);
  dialog.show();
  EXPECT_FALSE(Find<QComboBox>(&dialog, "cbMeshType")->isVisible());
  EXPECT_TRUE(Find<QRadioButton>(&dialog, "rbAllowFlips")->isChecked());
  Find<QLineEdit>(&dialog, "edtThickness")->setText(QStringLiteral("1/4"));
  Find<QLineEdit>(&dialog, "edtWidth")->setText(QStringLiteral("48"));
  Find<QLineEdit>(&dialog, "edtLength")->setText(QStringLiteral("10'"));
  Find<QLineEdit>(&dialog, "edtCamber")->setText(QStringLiteral("1/8"));
  // No returns to the open dialog with the entry kept, so that the second OK can go through with
  // the same texts.
  messages.Answer(MessageButton::No);
  QTest::keyClick(Find<QLineEdit>(&dialog, "edtKerf"), Qt::Key_Insert);  // Insert is OK
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{kUnusualFlipsAndCamberQuestion});
  EXPECT_TRUE(dialog.isVisible());
  messages.Answer(MessageButton::Yes);
  Find<QPushButton>(&dialog, "btnOk")->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.ItemErrorCode, 0);
  // A camber of 1/8 is 2 sixteenths, and the width of 48 inches is 768.
  EXPECT_EQ(dialog.StockPlate.camber, 2);
  EXPECT_EQ(dialog.StockPlate.descrip2, 768);
}

// Cancel and OK keep where the user left the entry dialog; the next one
// opens there.
TEST_F(NestingDialogsTest, TheEntryDialogOpensWhereItWasLastClosed) {
  TStockPlateDefaultGrades grades;
  SetBuiltInDefaultGrades(grades.Prefixes, grades.Grades, grades.Suffixes);
  // The application state is shared by the whole program, so a position left by another test would
  // otherwise be used here.
  AppStateList.Clear();
  const auto open = [&](TfrmEnterEditPlateNestingStock& dialog) {
    dialog.DefaultGrades = grades;
    dialog.StockPlate.mattype = kTypePlate;
    NewStockPlateWithDefaultGrades(dialog.StockPlate, grades.Prefixes, grades.Grades, grades.Suffixes);
    dialog.show();
  };
  // Reads the stored corner. Both numbers start at -1, which none of the expected points contains.
  const auto stored = [] {
    int x = -1, y = -1;
    ReadStateInteger("frmEnterEditPlateNestingStock-UpperLeftXCoord", AppStateList, x);
    ReadStateInteger("frmEnterEditPlateNestingStock-UpperLeftYCoord", AppStateList, y);
    return QPoint(x, y);
  };
  {
    TfrmEnterEditPlateNestingStock dialog;
    open(dialog);
    dialog.move(140, 90);
    dialog.reject();
  }
  EXPECT_EQ(stored(), QPoint(140, 90));
  TfrmEnterEditPlateNestingStock dialog;
  open(dialog);
  // Checked before the next move, while the position can only come from opening the dialog.
  EXPECT_EQ(dialog.frameGeometry().topLeft(), QPoint(140, 90));
  // A second, different point, so that the check after OK cannot pass on the position Cancel
  // stored.
  dialog.move(210, 130);
  // The boxes a new plate leaves empty have to be filled, or OK would refuse the entry and not
  // close.
  Find<QLineEdit>(&dialog, "edtThickness")->setText(QStringLiteral("1/4"));
  Find<QLineEdit>(&dialog, "edtWidth")->setText(QStringLiteral("48"));
  Find<QLineEdit>(&dialog, "edtLength")->setText(QStringLiteral("10'"));
  Find<QPushButton>(&dialog, "btnOk")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(stored(), QPoint(210, 130));
}

TEST_F(NestingDialogsTest, DefaultGradesOfNewStockPlatesChangeOnlyOnAValidOk) {
  TfrmSetDefaultGradesForPlateNestingStocks dialog;
  SetBuiltInDefaultGrades(dialog.default_grade_prefix, dialog.default_grade, dialog.default_grade_suffix);
  // A copy of the grades as they were, to compare with after the refused and the accepted OK.
  const TDefaultGradeList before = dialog.default_grade;
  dialog.show();
  auto* grid = Find<QTableWidget>(&dialog, "ValueListEditor1");
  ASSERT_EQ(grid->rowCount(), 3);
  EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("Checkered Plates"));
  // Empties the grade in the Bar Grating row. The message quotes that empty text, which is why two
  // blanks follow "The grade of".
  grid->item(2, 1)->setText(QString());
  messages.Answer(MessageButton::Ok);
  dialog.btbtnOkClick();
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].text.substr(0, 54), "The grade of  that you have specified for Bar Grating ");
  // The refused OK closes the dialog as well, but the grades stay as they were.
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.default_grade, before);

  // The same dialog is shown again, and this time the valid grades must reach the lists.
  dialog.show();
  Find<QPushButton>(&dialog, "btnLoadCanadianDefaults")->click();
  dialog.btbtnOkClick();
  EXPECT_EQ(dialog.default_grade[10], 44);
  EXPECT_EQ(dialog.default_grade_suffix[11], "W");
  EXPECT_EQ(dialog.default_grade[12], 569);
  EXPECT_EQ(dialog.default_grade[1], before[1]);  // other types untouched
}

TEST_F(NestingDialogsTest, ThePasteMethodStartsOnAllAtOnceFromSixteenItems) {
  // The counts on either side of the limit: 15 starts on one at a time with review, 16 on all at
  // once. No choice is clicked, so OK returns the one preset for the count.
  for (const int count : {15, 16}) {
    TfrmChoosePasteMethod dialog;
    dialog.NumClipboardItems = count;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(),
              QStringLiteral("Choose Paste Method for %1 Items on Clipboard").arg(count));
    EXPECT_TRUE(
        Find<QLabel>(&dialog, "lblInstructions")->text().contains(QStringLiteral("the %1 items").arg(count)));
    dialog.reject();  // only OK closes it
    EXPECT_TRUE(dialog.isVisible());
    dialog.btnOkClick();
    EXPECT_EQ(dialog.PasteOneAtATimeWithReview, count < 16);
  }
}

}  // namespace
}  // namespace kv
