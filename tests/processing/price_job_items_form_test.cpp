// "Apply Prices to Job Items" and "Apply Material Prices" on screen: the
// window waits for each answer in an event loop, its buttons answer the
// question shown, Cancel stops the run, and the options dialog hands its
// choices over.
#include "processing/forms/price_job_items_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <vector>

#include "processing/forms/apply_prices_form.h"
#include "processing/price_unit_routines.h"
#include "processing/sorting_fixtures.h"
#include "store/item_files.h"
#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// Lengths in these tests are written as feet times this constant: 20 * kFoot is 3840.
constexpr int kFoot = 192;

// Each step runs once the window is waiting for an answer.
void AnswerWhenAsked(TfrmPriceJobItems& form, std::vector<std::function<void()>> steps) {
  // Owned by the form, so the timer cannot outlive the window whose buttons it presses.
  auto* timer = new QTimer(&form);
  // Shared, because the handler runs long after this function has returned and must keep its place
  // in the steps from one tick to the next.
  auto next = std::make_shared<std::size_t>(0);
  QObject::connect(timer, &QTimer::timeout, &form, [&form, timer, steps, next] {
    if (!form.WaitingForPrice()) return;
    // A question with no step left fails the test and presses Cancel. Without that click the
    // window would wait for an answer forever and exec would not return.
    if (*next >= steps.size()) {
      ADD_FAILURE() << "an unexpected question";
      timer->stop();
      form.findChild<QPushButton*>("btbtnCancel")->click();
      return;
    }
    // The place moves on before the step runs, so a tick that arrives while the step is still
    // working finds the next step and does not repeat this one.
    steps[(*next)++]();
  });
  timer->start(1);
}

// Gives each test a small job in its own temporary folder. The lines a and c have the same size
// and length while b differs, which lets the tests see when a price given for one line is used for
// another.
class PriceJobItemsFormTest : public ::testing::Test {
 protected:
  PriceJobItemsFormTest() {
    TPriceUnitArray units{};
    // Every type is priced per foot, and the window's price label is checked against that unit.
    units.fill(puFt);
    WritePriceUnitsFile(root.Path(), units);
    test::WriteSortJob(root.Path(), 1, 1,
                       {test::SortLine(kTypeW, "a", 1, 20 * kFoot, 1200, 260),
                        test::SortLine(kTypeW, "b", 1, 20 * kFoot, 1400, 300),
                        test::SortLine(kTypeW, "c", 1, 20 * kFoot, 1200, 260)});
  }
  // Reads the prices back from the job's item file and not from the window, so the tests see what
  // was really saved, in the file's order a, b, c.
  std::vector<int> WholePrices() const {
    std::vector<int> prices;
    for (const auto& line :
         ReadMaterialItemFile(GetMaterialFilePath(kTypeW, root.Path(), 1, 1), kTypeW, true).Items)
      prices.push_back(line.WholePrice);
    return prices;
  }
  // The run starts at once instead of 300 ms after the window shows.
  static void RunWhenShown(TfrmPriceJobItems& form) {
    QTimer::singleShot(0, &form, [&form] { form.Timer1Timer(); });
    form.exec();
  }
  test::TempFolder root;
  test::FakeSleeper sleeper;
  test::ScriptedUserMessages messages;
};

TEST_F(PriceJobItemsFormTest, ButtonsAnswerTheQuestionShown) {
  TfrmPriceJobItems form({root.Path(), 1, 1, 0, 0});
  auto* price = form.findChild<QLineEdit*>("edtPrice");
  auto* accept = form.findChild<QPushButton*>("btbtnAcceptPriceMoveToNextItem");
  auto* back = form.findChild<QPushButton*>("btbtnGoBackToPreviousItemOfThisMaterialType");
  auto* instructions = form.findChild<QLabel*>("lblInstructions");
  std::vector<bool> goBackEnabled;
  // Builds one step. Text and button are captured by value since they are gone once this call
  // returns; everything else lives until the end of the test.
  auto type = [&](const char* text, QPushButton* button) {
    return [&, text, button] {
      goBackEnabled.push_back(back->isEnabled());
      EXPECT_TRUE(instructions->text().startsWith(QStringLiteral("Job item to be priced:")));
      EXPECT_EQ(form.findChild<QLabel*>("lblPriceUnit")->text(), QStringLiteral(" per Foot"));
      price->setText(QString::fromLatin1(text));
      button->click();
    };
  };
  // a, then b, back to a, a again, b again; c takes a's price.
  AnswerWhenAsked(form, {type("5", accept), type("", back), type("$6.00", accept), [&] {
                           goBackEnabled.push_back(back->isEnabled());
                           price->setText(QStringLiteral("9"));
                           emit price->returnPressed();  // Enter accepts too
                         }});
  RunWhenShown(form);
  // One entry for each question: going back is impossible at a, the first item, and possible at b,
  // both times each is shown.
  EXPECT_EQ(goBackEnabled, (std::vector<bool>{false, true, false, true}));
  EXPECT_FALSE(form.Canceled);
  EXPECT_TRUE(form.JobWasChanged);
  EXPECT_FALSE(form.PriceListWasChanged);
  EXPECT_TRUE(form.FailureText.empty());
  // The second answer for a, "$6.00", replaced the 5 and is read as 6 despite the dollar sign. c
  // has a's size and gets the final 6, not the 5 given first.
  EXPECT_EQ(WholePrices(), (std::vector<int>{6, 9, 6}));
}

TEST_F(PriceJobItemsFormTest, CancelEndsTheRunAndKeepsWhatWasPriced) {
  TfrmPriceJobItems form({root.Path(), 1, 1, 0, 0});
  auto* price = form.findChild<QLineEdit*>("edtPrice");
  AnswerWhenAsked(form, {[&] {
                           price->setText(QStringLiteral("5"));
                           form.findChild<QPushButton*>("btbtnAcceptPriceMoveToNextItem")->click();
                         },
                         [&] { form.findChild<QPushButton*>("btbtnCancel")->click(); }});
  RunWhenShown(form);
  EXPECT_TRUE(form.Canceled);
  // Cancel does not undo anything: the price accepted for a is already stored, so the job still
  // counts as changed.
  EXPECT_TRUE(form.JobWasChanged);
  // b was being asked about and c was never reached.
  EXPECT_EQ(WholePrices(), (std::vector<int>{5, 0, 0}));
}

TEST_F(PriceJobItemsFormTest, AFileFailureClosesTheWindowAndIsHandedBack) {
  // A job without its type-presence file cannot be priced.
  messages.AnswerAllWithDefault();
  // The fixture wrote job 1, 1 only, so nothing exists for 1, 2. No steps are supplied: exec
  // returns only because the window closes itself on the failure.
  TfrmPriceJobItems form({root.Path(), 1, 2, 0, 0});
  RunWhenShown(form);
  EXPECT_FALSE(form.FailureText.empty());
  EXPECT_FALSE(form.JobWasChanged);
}

TEST(ApplyPricesForm, HandsOverTheChosenOptions) {
  struct Row {
    int confirmation, update;
    TPriceConfirmationMode mode;
    bool updateExisting;
  } rows[] = {
      {0, 0, TPriceConfirmationMode::Never, false},
      {1, 1, TPriceConfirmationMode::OncePerSession, true},
      {2, 1, TPriceConfirmationMode::Always, true},
  };
  for (const Row& r : rows) {
    // A new dialog for each row, so the preset choices can be checked every time and no choice
    // carries over from the row before.
    TApplyPricesForm form;
    EXPECT_TRUE(form.findChild<QRadioButton*>("rgPriceConfirmationModeItem1")->isChecked());
    EXPECT_TRUE(form.findChild<QRadioButton*>("rgMasterPriceListUpdateItem1")->isChecked());
    form.findChild<QRadioButton*>(QStringLiteral("rgPriceConfirmationModeItem%1").arg(r.confirmation))
        ->setChecked(true);
    form.findChild<QRadioButton*>(QStringLiteral("rgMasterPriceListUpdateItem%1").arg(r.update))
        ->setChecked(true);
    form.findChild<QPushButton*>("Button1")->click();
    EXPECT_FALSE(form.Cancel);
    EXPECT_EQ(form.PriceConfirmationMode, r.mode);
    EXPECT_EQ(form.UpdateExistingMasterPriceListPrices, r.updateExisting);
    // Stays false in every row, also when updating existing prices was chosen: the two options are
    // separate.
    EXPECT_FALSE(form.AddNewItemsToMasterPriceList);
  }
  TApplyPricesForm canceled;
  canceled.findChild<QPushButton*>("Button1")->click();
  // Cancel is pressed after the options were already accepted, and the later click decides.
  canceled.findChild<QPushButton*>("bCancel")->click();
  EXPECT_TRUE(canceled.Cancel);
}

}  // namespace
}  // namespace kv
