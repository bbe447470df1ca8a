// "Set Up Estimating Price Units": one row per material type, units only
// picked from the type's list, saved to Estimate.Def only when the user says so.
#include "processing/forms/price_units_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "processing/price_unit_routines.h"
#include "support/fake_sleeper.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// Drives the price units dialog against a units file in a temporary folder. The fixture writes
// that file with pounds for every type but misc items, which get Each, and keeps its bytes, so a
// test can tell a saved file from an untouched one. Tests open forms on that folder, read or
// change rows through the combo boxes, press OK or Cancel, and then look at the form and the file.
// Scripted answers must be queued before the button is pressed, because the question is asked and
// answered within the click.
class PriceUnitsFormTest : public ::testing::Test {
 protected:
  PriceUnitsFormTest() {
    TPriceUnitArray units{};
    units.fill(puLb);
    units[kTypeMiscItem] = puEach;
    WritePriceUnitsFile(root.Path(), units);
    original = test::ReadFileBytes(PriceUnitsFilePath(root.Path()));
  }
  // Types count from 1 and table rows from 0, so type 10 sits in row 9. The result is null when
  // column 1 of that row holds something other than a combo box.
  QComboBox* Picker(TfrmPriceUnits& form, int type) {
    return qobject_cast<QComboBox*>(
        form.findChild<QTableWidget*>("ValueListEditor1")->cellWidget(type - 1, 1));
  }
  test::TempFolder root;
  test::FakeSleeper sleeper;
  std::string original;
};

TEST_F(PriceUnitsFormTest, RowsNameEachTypeAndOfferSquareFeetOnlyForFlatStock) {
  TfrmPriceUnits form(root.Path());
  auto* table = form.findChild<QTableWidget*>("ValueListEditor1");
  ASSERT_EQ(table->rowCount(), 24);
  EXPECT_EQ(table->horizontalHeaderItem(0)->text(), QStringLiteral("Material Type"));
  EXPECT_EQ(table->horizontalHeaderItem(1)->text(), QStringLiteral("Price Unit"));
  EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("W Shapes"));
  EXPECT_FALSE(table->item(0, 0)->flags() & Qt::ItemIsEditable);
  for (int type = 1; type <= 24; ++type) {
    QComboBox* picker = Picker(form, type);
    ASSERT_NE(picker, nullptr);
    EXPECT_FALSE(picker->isEditable());
    const bool flat = type >= 10 && type <= 13;
    EXPECT_EQ(picker->count(), flat ? 6 : 5) << type;
    EXPECT_EQ(picker->findText(QStringLiteral("Sq Ft")) >= 0, flat) << type;
  }
  EXPECT_EQ(Picker(form, 1)->currentText(), QStringLiteral("Lb."));
  EXPECT_EQ(Picker(form, 23)->currentText(), QStringLiteral("Each"));
  // Filling the pickers from the file must not itself count as a change; otherwise an untouched
  // form would ask its questions.
  EXPECT_FALSE(form.PriceUnitsWereChanged());
}

TEST_F(PriceUnitsFormTest, OkSavesOnYesOnlyAndCancelOfTheQuestionStays) {
  struct Case {
    MessageButton answer;
    bool closes;
    bool saves;
  } cases[] = {{MessageButton::Cancel, false, false},
               {MessageButton::No, true, false},
               {MessageButton::Yes, true, true}};
  for (const Case& c : cases) {
    // A Yes rewrites the file, so each case starts again from the original bytes, whatever the
    // order of the cases.
    test::WriteFileBytes(PriceUnitsFilePath(root.Path()), original);
    test::ScriptedUserMessages messages;
    messages.Answer(c.answer);
    TfrmPriceUnits form(root.Path());
    form.show();
    // Plate is one of the types that offer Sq Ft. A combo box that cannot be edited ignores a text
    // missing from its list, so a type without that unit would stay unchanged here.
    Picker(form, kTypePlate)->setCurrentText(QStringLiteral("Sq Ft"));
    EXPECT_TRUE(form.PriceUnitsWereChanged());
    form.findChild<QPushButton*>("btbtnOk")->click();
    EXPECT_EQ(messages.Texts(),
              std::vector<std::string>{
                  "Changes have been made to the price units.  Do you want to save these changes?"});
    EXPECT_EQ(form.isVisible(), !c.closes);
    const std::string bytes = test::ReadFileBytes(PriceUnitsFilePath(root.Path()));
    ASSERT_EQ(bytes.size(), 24u);
    EXPECT_EQ(bytes[kTypePlate - 1], c.saves ? puSqFt : puLb);
    // The form's own array is indexed by the type itself, without the minus one, and takes the
    // picked unit only on a save: after Cancel or No it still holds pounds.
    EXPECT_EQ(form.PriceUnit[kTypePlate], c.saves ? puSqFt : puLb);
    // The Cancel case leaves the form open; hide() takes it down without going through reject()
    // and its question.
    form.hide();
  }
}

TEST_F(PriceUnitsFormTest, CancellingChangesAsksUntilYesOrNo) {
  test::ScriptedUserMessages messages;
  messages.Answer(MessageButton::Cancel).Answer(MessageButton::No).Answer(MessageButton::Yes);
  TfrmPriceUnits form(root.Path());
  form.show();
  Picker(form, kTypeW)->setCurrentText(QStringLiteral("CWT"));
  form.findChild<QPushButton*>("btbtnCancel")->click();  // Cancel (asked again), then No: stays
  EXPECT_TRUE(form.isVisible());
  form.reject();  // Escape: Yes closes without saving
  EXPECT_FALSE(form.isVisible());
  ASSERT_EQ(messages.Texts().size(), 3u);
  EXPECT_EQ(
      messages.Texts()[0],
      "Changes have been made to the price units.  If you cancel now, the changes will be lost.  Are you "
      "sure you want to cancel?\r\n\r\nClick Yes to cancel this dialog and discard changes, or click No "
      "remain in this dialog.");
  // Yes means discard here, the reverse of the OK question, so the file keeps its bytes.
  EXPECT_EQ(test::ReadFileBytes(PriceUnitsFilePath(root.Path())), original);
}

TEST_F(PriceUnitsFormTest, NothingChangedClosesWithoutAQuestion) {
  for (const char* button : {"btbtnCancel", "btbtnOk"}) {
    TfrmPriceUnits form(root.Path());
    form.show();
    form.findChild<QPushButton*>(button)->click();
    EXPECT_FALSE(form.isVisible()) << button;
  }
  EXPECT_EQ(test::ReadFileBytes(PriceUnitsFilePath(root.Path())), original);
}

}  // namespace
}  // namespace kv
