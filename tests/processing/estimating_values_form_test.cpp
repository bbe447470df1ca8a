// "Estimating Values": the job's values shown once the editor is up, an
// input error reported with the input focused, a change saved for the job
// (and as defaults on Yes), no change saved silently, Cancel asked.
#include "processing/forms/estimating_values_form.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <filesystem>

#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// Each test starts from a job file written to a temporary folder and a form whose Timer1Timer has
// run once. The form is a member, so it is built before the constructor body writes the file; the
// values the tests expect can therefore reach it only through the Timer1Timer call. Calling that
// slot directly spares the tests from running an event loop.
class EstimatingValuesFormTest : public ::testing::Test {
 protected:
  EstimatingValuesFormTest() {
    std::filesystem::create_directories(GetFolderDirectory(root.Path(), 3));
    extended_estimating_record values = DefaultExtendedEstimatingValues();
    values.coats = 1;
    values.coat_info[0] = {400, 12.5, 10, 250, "Primer"};
    values.welding_rod_metal = kSteelElectrodes;
    values.shop_labor_cost = 1234.5;
    WriteExtendedEstimatingValues(root.Path(), 3, 12, values, false);
    // The snapshot is taken after the write, so a later byte comparison shows whether the form
    // touched the job's file.
    original = test::ReadFileBytes(ExtendedEstimatingFileName(root.Path(), 3, 12));
    form.Timer1Timer();
  }
  QTableWidget* Table(const char* name) { return form.findChild<QTableWidget*>(name); }
  QLineEdit* Edit(const char* name) { return form.findChild<QLineEdit*>(name); }
  void ClickOk() { form.findChild<QPushButton*>("btbtnOk")->click(); }

  test::TempFolder root;
  test::FakeSleeper sleeper;
  test::ScriptedUserMessages messages;
  std::string original;
  // Declared last because it takes root's path: members are built in this order and destroyed in
  // reverse, so the form goes before the folder does.
  TfrmEstimatingValues form{root.Path(), 3, 12};
};

TEST_F(EstimatingValuesFormTest, ShowsTheJobsValues) {
  QTableWidget* coat1 = Table("ValueListEditorCoat1");
  ASSERT_EQ(coat1->rowCount(), 5);
  EXPECT_EQ(coat1->horizontalHeaderItem(0)->text(), QStringLiteral("Coat Variable"));
  EXPECT_EQ(coat1->item(0, 0)->text(), QStringLiteral("Coat Reference Name"));
  EXPECT_FALSE(coat1->item(0, 0)->flags() & Qt::ItemIsEditable);
  EXPECT_EQ(coat1->item(0, 1)->text(), QStringLiteral("Primer"));
  EXPECT_EQ(coat1->item(1, 1)->text(), QStringLiteral("$12.50"));
  // The record has coats = 1, so the second coat still carries the default name.
  EXPECT_EQ(Table("ValueListEditorCoat2")->item(0, 1)->text(), QStringLiteral("N/A"));
  EXPECT_EQ(Table("ValueListEditorFilletWelds")->item(1, 0)->text(), QStringLiteral("3/16\""));
  EXPECT_EQ(Edit("lbledtShopLabor")->text(), QStringLiteral("$1,234.50"));
  EXPECT_TRUE(
      form.findChild<QRadioButton*>("rbWeldingElectrodesAreAssumedToBeSteelOrStainlessSteel")->isChecked());
}

TEST_F(EstimatingValuesFormTest, AnInputErrorIsShownAndItsInputFocused) {
  Table("ValueListEditorElectrodeCosts")->item(3, 1)->setText(QStringLiteral("12.555"));
  QSignalSpy closed(&form, &QDialog::finished);
  // The answer is queued before the click, because click() runs its handler before it returns.
  messages.Answer(MessageButton::Ok);
  ClickOk();
  ASSERT_EQ(messages.Texts(),
            std::vector<std::string>{"Error: Price contains more than 2 digits after decimal point."});
  // The table sits on a page inside another page, so both tab controls must move before the faulty
  // row can be seen.
  EXPECT_EQ(form.findChild<QTabWidget*>("pgctrlMain")->currentIndex(), 2);
  EXPECT_EQ(form.findChild<QTabWidget*>("pgctrlWelding")->currentIndex(), 1);
  EXPECT_EQ(Table("ValueListEditorElectrodeCosts")->currentRow(), 3);
  EXPECT_EQ(closed.count(), 0);
  EXPECT_EQ(test::ReadFileBytes(ExtendedEstimatingFileName(root.Path(), 3, 12)), original);
}

TEST_F(EstimatingValuesFormTest, OkSavesAChangeForTheJobAndAsDefaultsOnlyOnYes) {
  ClickOk();  // nothing changed: no question, nothing written
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_EQ(form.result(), QDialog::Accepted);

  // No comes first on purpose: it must leave no default file, which could not be checked once Yes
  // had written one. The second editor opens on the 140 saved by the first, so 150 is a change
  // again.
  for (MessageButton answer : {MessageButton::No, MessageButton::Yes}) {
    TfrmEstimatingValues editor(root.Path(), 3, 12);
    editor.Timer1Timer();
    editor.findChild<QLineEdit*>("lbledtCraneLabor")->setText(answer == MessageButton::Yes ? "150" : "140");
    messages.Clear();
    messages.Answer(answer);
    editor.findChild<QPushButton*>("btbtnOk")->click();
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].text.substr(0, 58),
              "Changes were just made to the extended estimating values.\r");
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    // The answer decides about the defaults alone; the job's own file gets the new rate either
    // way.
    EXPECT_EQ(ReadExtendedEstimatingValues(root.Path(), 3, 12).crane_labor_cost,
              answer == MessageButton::Yes ? 150 : 140);
    EXPECT_EQ(std::filesystem::exists(DefaultExtendedEstimatingFileName(root.Path())),
              answer == MessageButton::Yes);
  }
}

TEST_F(EstimatingValuesFormTest, CancelAsksAndNoStays) {
  QSignalSpy closed(&form, &QDialog::finished);
  messages.Answer(MessageButton::No);
  // Both ways out are tried, reject() and the Cancel button, and both must ask although nothing
  // was edited.
  form.reject();
  EXPECT_EQ(closed.count(), 0);
  messages.Answer(MessageButton::Yes);
  form.findChild<QPushButton*>("btbtnCancel")->click();
  EXPECT_EQ(messages.Shown().size(), 2u);
  ASSERT_EQ(closed.count(), 1);
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_EQ(test::ReadFileBytes(ExtendedEstimatingFileName(root.Path(), 3, 12)), original);
}

}  // namespace
}  // namespace kv
