// The choice of a stock list for a nest through the Open Job dialog, on a
// data tree of the test's own: only existing feet-and-inches or inches jobs
// of the inventory folder, locked into the slot asked for.
#include "main/stock_list_chooser.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "main/main_window_fixture.h"
#include "store/helpers/store_fixtures.h"

namespace kv::test {
namespace {

constexpr int kInventoryFolder = 9;

class StockListChooserTest : public MainWindowTest {
 protected:
  // One job of each kind goes into the inventory folder, so the unit letter, 'I' or 'M', decides
  // which the chooser takes.
  void SetUp() override {
    MainWindowTest::SetUp();
    Job().RootDir = root.Path();
    CreateFixtureJob(root.Path(), kInventoryFolder, 4, "Rack inches", 'I', {StoreLine(kTypeW, "R", 2, 7680)});
    CreateFixtureJob(root.Path(), kInventoryFolder, 5, "Rack metric", 'M',
                     {StoreLine(kTypeW, "R", 2, 12000)});
  }
  // SelectStockListJob does not return until the dialog is closed, so the driver's steps must be
  // set up before this call. Done() then shows that the dialog really appeared and the steps ran.
  bool Choose(ModalDriver& driver, int slot) {
    const bool chosen = SelectStockListJob(Job(), "Select Supplier Stock Source", slot, nullptr);
    EXPECT_TRUE(driver.Done());
    return chosen;
  }
};

TEST_F(StockListChooserTest, AnInchesJobIsLockedIntoTheSlotAndAMetricOneIsRefused) {
  ScriptedUserMessages messages;
  // The refusal of the metric job is the one message expected, so one answer is laid ready.
  messages.Answer(MessageButton::Ok);
  ModalDriver driver;
  driver.Then(
      "OpenJobForm",
      [](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Select Supplier Stock Source"));
        EXPECT_EQ(Child<QPushButton>(w, "bOpen")->text(), QStringLiteral("Select"));
        EXPECT_EQ(Child<QLabel>(w, "FolderInstructionsLabel")->text(),
                  QStringLiteral(
                      "Stock lists are always contained in the \"Inventory / Prices\" Folder, so there is "
                      "no need to select a Folder below."));
        EXPECT_EQ(
            Child<QLabel>(w, "JobInstructionsLabel")->text(),
            QStringLiteral("Choose an existing job to use as the source of stocks.  Double clicking a name "
                           "below is the fastest way to do this."));
        EXPECT_EQ(Child<QLabel>(w, "SelectedJobLabel")->text(), QStringLiteral("Stock List:"));
        TypeJobAndOpen(w, QStringLiteral("Rack metric"));
        // Refused: the dialog stays for another choice.
        EXPECT_TRUE(w->isVisible());
        // Typed into the same dialog, which shows that the refusal left it usable.
        TypeJobAndOpen(w, QStringLiteral("Rack inches"));
      },
      ListsReady);
  EXPECT_TRUE(Choose(driver, kSupplierStockSlot));
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_NE(messages.Texts()[0].find("Metric jobs are not acceptable."), std::string::npos);
  const TFolderAndJobCombo& slot = Job().Slot(kSupplierStockSlot);
  EXPECT_EQ(slot.Folder.Index, kInventoryFolder);
  EXPECT_EQ(slot.Job.Index, 4);
  EXPECT_EQ(slot.Job.Name, "Rack inches");
  // Another process fails to get the lock on job 4, so it is truly held and not merely noted in
  // the slot.
  EXPECT_EQ(LockSeenByAnotherProcess(kInventoryFolder, 4), "failed");
  EXPECT_EQ(Job().Slot(kSecondJobSlot).Job.Index, 0);
  // The choice leaves the job locked for its caller, which is the test here, so the test gives the
  // lock back.
  UnlockJob(Job().FolderAndJobSlots[kSupplierStockSlot], Job().JobLockFiles[kSupplierStockSlot]);
}

// An unknown name brings one message and creates no job; the cancel that follows makes the choice
// return false.
TEST_F(StockListChooserTest, CancelLeavesTheSlotAsItWasAndANewNameIsNotAccepted) {
  ScriptedUserMessages messages;
  messages.Answer(MessageButton::Ok);
  ModalDriver driver;
  driver.Then(
      "OpenJobForm",
      [](QWidget* w) {
        TypeJobAndOpen(w, QStringLiteral("No such rack"));
        CancelOpenJob(w);
      },
      ListsReady);
  EXPECT_FALSE(Choose(driver, kSecondJobSlot));
  EXPECT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(Job().Slot(kSecondJobSlot).Job.Index, 0);
  // Here "locked" means the other process got the lock, so the cancelled choice left none behind.
  EXPECT_EQ(LockSeenByAnotherProcess(kInventoryFolder, 4), "locked");
}

}  // namespace
}  // namespace kv::test
