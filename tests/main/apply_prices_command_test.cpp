// Estimating > Apply Material Prices from the main window: the price list
// chosen in the Open Job dialog and locked for the run only, the options
// handed over, the completion message, the re-sort of a job that is not
// nested, and the list reloaded with the new prices.
#include <QPushButton>
#include <QRadioButton>

#include "files/file_folder_ops.h"
#include "main/main_window_fixture.h"
#include "main/material_list_model.h"
#include "processing/forms/price_job_items_form.h"
#include "store/job_paths.h"

namespace kv::test {
namespace {

// The tests open the job by its name, but Sorted() finds its file by this folder and by the slot
// written as "_0006", so a change of kSlot has to be made there too.
constexpr int kFolder = 1;
constexpr int kSlot = 6;
constexpr int kPriceListFolder = 9;
constexpr int kPriceListSlot = 1;
// Lengths count sixteenths of an inch: 12 inches of 16 make 192 to the foot, so the 20-foot lines
// are 3840 long.
constexpr int kFoot = 192;

// Type, size, grade, quantity and sequence are the same on each line built here; lines differ in
// mark, Desc2, length and price alone.
TMaterialItem W(const std::string& mark, int weight, int length, int whole) {
  TMaterialItem line;
  line.MaterialType = kTypeW;
  line.PieceMark = mark;
  line.Quantity = 2;
  line.Desc1 = 1200;
  line.Desc2 = weight;
  line.ItemLength = length;
  line.GradePrefix = 'A';
  line.Grade = 36;
  line.Sequence = "S001";
  line.WholePrice = whole;
  return line;
}

class ApplyPricesCommandTest : public MainWindowTest {
 protected:
  // Both jobs are written to disk before the window starts. The job's lines begin at price 0, so
  // any other price seen later was put there by a run.
  void OpenJob() {
    CreateFixtureJob(root.Path(), kFolder, kSlot, "Bridge 6", 'E',
                     {W("a", 260, 20 * kFoot, 0), W("b", 300, 20 * kFoot, 0)});
    // Pairs with the job's lines by Desc2 (260 and 300) while marks and lengths differ, so the 11
    // expected for "a" can't come from an equal mark or length.
    CreateFixtureJob(root.Path(), kPriceListFolder, kPriceListSlot, "Prices", 'E',
                     {W("p1", 260, 40 * kFoot, 11), W("p2", 300, 40 * kFoot, 13)});
    SeedQuietSettings();
    ModalDriver driver;
    driver.Then("TitleScreen", CloseTitleScreen)
        .Then(
            "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("Bridge 6")); }, ListsReady);
    Start(driver, LauncherEnvironment());
  }
  // Reads the job the window holds, in list order, so a test sees the prices the user would see
  // after the reload.
  std::vector<int> ListPrices() const {
    std::vector<int> prices;
    for (const TMaterialItem& line : window->Job().MaterialList()) prices.push_back(line.WholePrice);
    return prices;
  }
  // The item quantities file stands for the sort: a fixture job starts without it.
  bool Sorted() const {
    return FileExists(GetItemQuantitiesPath(GetFolderDirectory(root.Path(), kFolder), "_0006")).Present();
  }
};

TEST_F(ApplyPricesCommandTest, TheAutomaticRunPricesFromTheChosenListAndSortsTheJob) {
  OpenJob();
  // Without this check, a file left by the setup would make the later Sorted() pass with no sort
  // done.
  ASSERT_FALSE(Sorted());
  ScriptedUserMessages messages;
  messages.AnswerAllWithDefault();
  ModalDriver driver;
  driver
      .Then(
          "OpenJobForm",
          [](QWidget* w) {
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Select Job as Master Price List"));
            TypeJobAndOpen(w, QStringLiteral("Prices"));
          },
          ListsReady)
      .Then("ApplyPricesForm", [](QWidget* w) {
        Child<QRadioButton>(w, "rgPriceConfirmationModeItem0")->setChecked(true);  // never ask
        Child<QPushButton>(w, "Button1")->click();
      });
  // The dialogs run inside this call, so the driver needs its steps beforehand; Done() then tells
  // whether each one was reached.
  window->ApplyMaterialPricesToJob(true);
  ASSERT_TRUE(driver.Done());
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"The pricing operation is complete."}));
  EXPECT_EQ(ListPrices(), (std::vector<int>{11, 13}));
  EXPECT_TRUE(Sorted());
  EXPECT_EQ(window->Job().Slot(kSecondJobSlot).Job.Index, 0);
  EXPECT_EQ(LockSeenByAnotherProcess(kPriceListFolder, kPriceListSlot), "locked");
  EXPECT_FALSE(window->MainFormGUIDisabled());
}

TEST_F(ApplyPricesCommandTest, LeavingTheDialogsWithoutAChoicePricesNothing) {
  OpenJob();
  ScriptedUserMessages messages;
  // The first pass cancels the choice of list, the second chooses one and cancels the options.
  // Both use the same opened job, so the second also relies on the first having left the prices at
  // 0.
  for (bool cancelOptions : {false, true}) {
    ModalDriver driver;
    if (cancelOptions) {
      driver
          .Then(
              "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("Prices")); }, ListsReady)
          .Then("ApplyPricesForm", [](QWidget* w) { Child<QPushButton>(w, "bCancel")->click(); });
    } else {
      driver.Then("OpenJobForm", CancelOpenJob, ListsReady);
    }
    window->ApplyMaterialPricesToJob(true);
    ASSERT_TRUE(driver.Done());
    EXPECT_TRUE(messages.Texts().empty());
    EXPECT_EQ(ListPrices(), (std::vector<int>{0, 0}));
    EXPECT_EQ(LockSeenByAnotherProcess(kPriceListFolder, kPriceListSlot), "locked");
    EXPECT_FALSE(window->MainFormGUIDisabled());
  }
}

TEST_F(ApplyPricesCommandTest, ANestedJobIsNotResortedAfterTheManualRun) {
  OpenJob();
  const std::string nestResult = LengthNestingResultFileName(root.Path(), kFolder, kSlot);
  // The file's presence is what makes the job count as nested here; its content is not an encoded
  // nest result.
  WriteFileBytes(nestResult, "nested");
  ScriptedUserMessages messages;
  messages.AnswerAllWithDefault();
  auto typePrice = [](const char* text) {
    return [text](QWidget* w) {
      Child<QLineEdit>(w, "edtPrice")->setText(QString::fromLatin1(text));
      Child<QPushButton>(w, "btbtnAcceptPriceMoveToNextItem")->click();
    };
  };
  // Both steps address the same form, so its name alone can't tell them apart. This condition
  // holds each price back until the form is asking for one.
  auto waiting = [](QWidget* w) {
    auto* form = qobject_cast<TfrmPriceJobItems*>(w);
    return form && form->WaitingForPrice();
  };
  ModalDriver driver;
  driver.Then("frmPriceJobItems", typePrice("4"), waiting).Then("frmPriceJobItems", typePrice("5"), waiting);
  // With false no price list is chosen: the script has no Open Job step, and the typed 4 and 5
  // become the prices of the first and second line.
  window->ApplyMaterialPricesToJob(false);
  ASSERT_TRUE(driver.Done());
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"The pricing operation is complete."}));
  EXPECT_EQ(ListPrices(), (std::vector<int>{4, 5}));
  EXPECT_FALSE(Sorted());
  EXPECT_TRUE(FileExists(nestResult).Present());
}

}  // namespace
}  // namespace kv::test
