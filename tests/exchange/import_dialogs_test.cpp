// The import's forms: the import dialog with its stored file name and its
// refusals, the KISS prompt's Escape, and the summary form's generated file
// for the text viewer with the offers to delete it.
#include "exchange/forms/import_dialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>

#include "exchange/forms/import_error_summary_form.h"
#include "shared/clock.h"
#include "start/app_state.h"
#include "support/fake_sleeper.h"
#include "support/scoped_environment.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

using test::ScriptedUserMessages;

// Looks a widget up by its object name, searching nested children too. The function returns a
// value, so googletest's fatal ASSERT macros cannot be used here. A wrong name or type is reported
// by name, and null comes back.
template <typename T>
T* Child(QWidget* parent, const char* name) {
  T* child = parent->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// Three dialogs run one after another on the same settings, so the file name one of them stores
// decides what the next one shows. The inner blocks destroy each dialog before its successor reads
// the settings.
TEST(ImportDataDialog, FileNameChecksAndChoices) {
  ScriptedUserMessages messages;
  test::FakeSleeper sleeper;
  test::TempFolder root;
  TAppStateList settings;
  {
    TImportData dialog(root.Path(), settings);
    // Nothing stored yet: the example file of the data root.
    EXPECT_EQ(Child<QLineEdit>(&dialog, "edtFileName")->text().toStdString(),
              root.Path() + "/DelimitedExampleStandard.Csv");
    // An empty name disables the Import button, so a click on it would do nothing. The handler is
    // therefore called directly to reach its own refusal.
    Child<QLineEdit>(&dialog, "edtFileName")->setText(QString());
    EXPECT_FALSE(Child<QPushButton>(&dialog, "btnImport")->isEnabled());
    // The answer is queued before the call because the handler shows its message while it runs.
    messages.Answer(MessageButton::Ok);
    dialog.btnImportClick();
    EXPECT_EQ(messages.Texts().back(), "You must specify a file name.");
    EXPECT_TRUE(dialog.Canceled);

    // A missing file keeps the dialog open but its name is stored.
    const std::string missing = root / "gone.csv";
    // Blanks surround the name on purpose. The message is only searched for the bare path, so that
    // check alone does not depend on how the blanks are handled.
    Child<QLineEdit>(&dialog, "edtFileName")->setText(QString::fromStdString("  " + missing + " "));
    messages.Answer(MessageButton::Ok);
    dialog.btnImportClick();
    EXPECT_TRUE(dialog.Canceled);
    EXPECT_NE(messages.Texts().back().find(missing), std::string::npos);
  }
  const std::string file = root / "list.csv";
  test::WriteFileBytes(file, "A1,2,W,14X22\r\n");
  {
    // The stored name of a missing file is passed over.
    TImportData dialog(root.Path(), settings);
    // The settings now hold gone.csv, which does not exist, so the dialog falls back to the
    // example name. This test never writes the example file either, so that default is shown
    // without needing to exist.
    EXPECT_EQ(Child<QLineEdit>(&dialog, "edtFileName")->text().toStdString(),
              root.Path() + "/DelimitedExampleStandard.Csv");
    Child<QLineEdit>(&dialog, "edtFileName")->setText(QString::fromStdString(file));
    // One box is cleared and another is set, while the checkered plate box stays as the dialog
    // opened it. The three flags below thus show that each comes from its own box.
    Child<QCheckBox>(&dialog, "cbPlate")->setChecked(false);
    Child<QCheckBox>(&dialog, "cbBar")->setChecked(true);
    dialog.btnImportClick();
    EXPECT_FALSE(dialog.Canceled);
    EXPECT_EQ(dialog.FileToImport, file);
    EXPECT_FALSE(dialog.AttemptToPlacePlateThicknessBeforeWidth);
    EXPECT_TRUE(dialog.AttemptToPlaceCheckeredPlateThicknessBeforeWidth);
    EXPECT_TRUE(dialog.AttemptToPlaceBarWidthBeforeThickness);
  }
  TImportData again(root.Path(), settings);
  // The same lookup that passed over gone.csv accepts this name, because list.csv was written
  // before the second dialog stored it.
  EXPECT_EQ(Child<QLineEdit>(&again, "edtFileName")->text().toStdString(), file);
  Child<QPushButton>(&again, "btnCancel")->click();
  EXPECT_TRUE(again.Canceled);
}

// A name the dialog sets (here the stored one) is never cut, at any length.
TEST(ImportDataDialog, LongNamesAreNeverCut) {
  ScriptedUserMessages messages;
  test::FakeSleeper sleeper;
  test::TempFolder root;
  TAppStateList settings;
  const std::size_t fixed = root.Path().size() + 1;
  // The lengths lie just below, at and just above 80, with 200 far beyond, so a limit near 80
  // characters would show up here.
  for (const std::size_t length : {79u, 80u, 81u, 200u}) {
    SCOPED_TRACE(length);
    // Guards the unsigned subtraction below: a long temporary path would otherwise wrap it round
    // to a huge count. It also leaves room for at least one x.
    ASSERT_GT(length, fixed + 4);
    // With a root path of 30 characters, fixed is 31, and length 79 needs 44 x's: 31 + 44 + 4 for
    // the extension gives 79.
    const std::string file = root.Path() + "/" + std::string(length - fixed - 4, 'x') + ".Csv";
    ASSERT_EQ(file.size(), length);
    test::WriteFileBytes(file, "A1,2,W,14X22\r\n");
    // Puts the name straight into the settings entry the dialog reads. The file must already
    // exist, since a stored name without a file is passed over.
    StoreStateFileName("ImportData", "ExternalDataInterfaceImportFileName", file, settings);
    TImportData dialog(root.Path(), settings);
    EXPECT_EQ(Child<QLineEdit>(&dialog, "edtFileName")->text().toStdString(), file);
    dialog.btnImportClick();
    EXPECT_FALSE(dialog.Canceled);
    EXPECT_EQ(dialog.FileToImport, file);
    EXPECT_TRUE(messages.Texts().empty());
  }
}

// Escape must count as cancelling the import, while the Continue button must leave the flag false.
// Each outcome gets its own prompt, because a prompt is finished once it has been answered.
TEST(ImportDialogs, KISSPromptEscapeCancelsAndDefaultSequenceChoice) {
  TfrmAskWhetherToCancelKISSImportWhenMorvaneAvailable prompt("text");
  prompt.show();
  QTest::keyClick(&prompt, Qt::Key_Escape);
  EXPECT_TRUE(prompt.CancelKISSImport);
  TfrmAskWhetherToCancelKISSImportWhenMorvaneAvailable goOn("text");
  Child<QPushButton>(&goOn, "btnContinue")->click();
  EXPECT_FALSE(goOn.CancelKISSImport);

  TfrmImportDefaultSequence sequence("SEQ1");
  Child<QRadioButton>(&sequence, "rbIgnore")->setChecked(true);
  Child<QPushButton>(&sequence, "btnOk")->click();
  EXPECT_FALSE(sequence.ApplyDefaultSequenceToImportedItems);
}

class ImportErrorSummaryFormTest : public ::testing::Test {
 protected:
  // A fixed time makes the generated file name predictable. clock_ must stay declared before
  // scoped_: members are built in that order and destroyed in reverse, so the scope ends while its
  // clock still exists.
  ImportErrorSummaryFormTest() : clock_(TLocalDateTime{2026, 3, 9, 8, 5, 7, 0}), scoped_(clock_) {}

  ScriptedUserMessages messages;
  test::FakeSleeper sleeper;
  test::TempFolder root;
  ManualClock clock_;
  ScopedClock scoped_;
};

TEST_F(ImportErrorSummaryFormTest, OpeningTwiceWritesOneGeneratedFileAndClosingOffersItsDeletionOnce) {
  // Declared outside the block because the viewer callback holds a reference to it and the name is
  // still needed after the form is gone.
  std::vector<std::string> opened;
  {
    TfrmImportErrorSummary form("report line 1\r\n      Line #7 Error", root.Path());
    form.ImportFileName = "/in/list.csv";
    form.OpenInTextViewer = [&opened](const std::string& name) { opened.push_back(name); };
    form.btnOpenWithTextEditorClick();
    form.btnOpenWithTextEditorClick();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], opened[1]);
    // The name takes the stem of the import file, but the folder is the one given to the form, not
    // /in. Month, day and hour have no leading zero, while minutes and seconds keep two digits.
    EXPECT_EQ(opened[0], root.Path() + "/list Import Summary 3-9-2026 8 05 07 AM.Txt");
    EXPECT_EQ(test::ReadFileBytes(opened[0]), "report line 1\r\n      Line #7 Error");
    messages.Answer(MessageButton::Yes);
    Child<QPushButton>(&form, "btnExit")->click();
  }
  // Counted after the form is destroyed, so a second question from its destructor would be noticed
  // as well.
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0],
            "The file " + opened[0] +
                " was automatically generated so that the summary could be opened in a text "
                "editor.  Would you like to delete the file at this time?");
  EXPECT_FALSE(std::filesystem::exists(opened[0]));
}

TEST_F(ImportErrorSummaryFormTest, SavingUnderANewNameOffersToDeleteTheGeneratedFileAndClosingAsksNothing) {
  TfrmImportErrorSummary form("report", root.Path());
  form.ImportFileName = "/in/list.csv";
  std::string generated;
  form.OpenInTextViewer = [&generated](const std::string& name) { generated = name; };
  // The generated file has to exist before the save, otherwise there would be nothing to offer for
  // deletion.
  form.btnOpenWithTextEditorClick();
  const std::string saved = root / "kept.Txt";
  // Offered in the documents folder, not beside the generated copy in the data tree.
  test::TempFolder home;
  std::filesystem::create_directory(home / "Documents");
  // Both variables point into the temporary home, so the expected folder does not depend on the
  // user running the test. By the XDG convention, a user-dirs file in the configuration folder
  // could otherwise move Documents elsewhere.
  test::ScopedEnvironment homeVariable("HOME", home.Path());
  test::ScopedEnvironment configVariable("XDG_CONFIG_HOME", home / "config");
  form.ChooseSaveFileName = [&](const std::string& start) {
    EXPECT_EQ(start, home / "Documents/" + std::filesystem::path(generated).filename().string());
    EXPECT_NE(start.find("Import Summary"), std::string::npos);
    return saved;
  };
  messages.Answer(MessageButton::No);
  form.btnSaveAsTextFileClick();
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_NE(messages.Texts()[0].find("Now that you have saved the summary as " + saved), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(generated));
  EXPECT_EQ(test::ReadFileBytes(saved), "report");
  // The question was already answered with No when saving, so closing must not repeat it. The
  // count stays at one and the generated file is left alone.
  Child<QPushButton>(&form, "btnExit")->click();
  EXPECT_EQ(messages.Texts().size(), 1u);

  // A name that is no .Txt file cannot go to the viewer.
  TfrmImportErrorSummary other("report", root.Path());
  other.ChooseSaveFileName = [this](const std::string&) { return root / "kept.csv"; };
  other.btnSaveAsTextFileClick();
  int openedCount = 0;
  // Counts viewer calls, and must stay at zero because the summary was last saved as kept.csv. The
  // message check below is a starts-with test: rfind from position 0 can match only at the
  // beginning.
  other.OpenInTextViewer = [&openedCount](const std::string&) { ++openedCount; };
  messages.Answer(MessageButton::Ok);
  other.btnOpenWithTextEditorClick();
  EXPECT_EQ(openedCount, 0);
  EXPECT_EQ(messages.Texts().back().rfind(
                "Sorry...this function only works with files having an extension of .Txt.", 0),
            0u);
}

}  // namespace
}  // namespace kv
