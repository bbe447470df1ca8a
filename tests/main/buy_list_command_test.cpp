// The Build Buy List command with the buy-list form the program hands the
// main window: from the nested job through the form into a new job.
#include <gtest/gtest.h>

#include <QPushButton>

#include "main/main_window_fixture.h"
#include "nesting/forms/buy_list_generator_form.h"
#include "nesting/length_nest_files.h"
#include "store/helpers/store_fixtures.h"
#include "store/job_lists.h"
#include "store/job_save.h"

namespace kv::test {
namespace {

class BuyListCommandTest : public MainWindowTest {
 protected:
  int JobNumber(const std::string& name) {
    FileVariable list(FileKind::Untyped);
    TJobList jobs;
    int used = 0;
    int free = 0;
    EXPECT_EQ(ReadJobDirectory(list, root.Path(), 1, jobs, used, free, false), 0);
    for (std::size_t i = 0; i < jobs.size(); ++i)
      if (jobs[i].Name == name) return static_cast<int>(i) + 1;
    return 0;
  }
};

TEST_F(BuyListCommandTest, TheFormBuildsTheBuyListOfTheNestedJob) {
  ScriptedUserMessages messages;
  TfrmMain::Environment env = LauncherEnvironment();
  env.nestMaterialForm = [](OpenJob&, TTypesToNest, QWidget*) { ADD_FAILURE() << "the job is nested"; };
  env.buyListGenerator = RunBuyListGenerator;
  // The sample job's beams B1 and B2 (W items 1 and 2) cut from a 40'-0
  // stock three times; its plates were not nested.
  CreateFixtureJob(root.Path(), 1, 6, "Bridge 6", 'E', SampleJobLines());
  TLengthNestResultFile result;
  TLengthNestTypeResult type;
  type.MaterialType = kTypeW;
  TLengthNestGroupResult group;
  group.StockLengths = {7680};
  for (int i = 0; i < 3; ++i) group.Patterns.push_back({1, kSourceSupplierOrStandard, {1, 2}, 7000, 680});
  type.Groups.push_back(group);
  result.Types.push_back(type);
  WriteFileBytes(LengthNestingResultFileName(root.Path(), 1, 6), EncodeLengthNestResult(result));
  SeedSettings({"Kelvatro-AppStyle=Windows", "frmMain-Boolean-DoNotPopUpStyleChooserAutomatically=True",
                "frmMain-Boolean-HideNoOpenJobInformationDialog=True",
                "frmMain-Boolean-HideDoNotNestBuyListInformationDialog=True"});
  {
    ModalDriver driver;
    driver.Then("TitleScreen", CloseTitleScreen)
        .Then(
            "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("Bridge 6")); }, ListsReady);
    Start(driver, std::move(env));
  }
  EXPECT_TRUE(ActionEnabled("BuildBuyListfromNestedSummary1"));

  messages.Answer(MessageButton::Yes).Answer(MessageButton::No);  // create it?, open it?
  {
    ModalDriver driver;
    driver
        .Then(
            "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("Buy 3")); }, ListsReady)
        .Then("frmBuyListGenerator", [](QWidget* w) {
          // Its options as the job has them, then Generate.
          qobject_cast<TfrmBuyListGenerator*>(w)->tmrLoadSettingsTimer();
          w->findChild<QPushButton*>(QStringLiteral("btnGenerateBuyList"))->click();
        });
    window->BuildBuyListfromNestedSummary1Click();
    EXPECT_TRUE(driver.Done());
  }

  const int buyList = JobNumber("Buy 3");
  ASSERT_GT(buyList, 0);
  TMaterialList lines;
  int count = 0;
  TMaterialLineCount counts{};
  LoadJobMaterialFiles(root.Path(), 1, buyList, lines, count, counts);
  // One stock line of 3 (40'-0), and the two plates of the job's list.
  ASSERT_EQ(count, 3);
  EXPECT_EQ(counts[kTypeW], 1);
  EXPECT_EQ(counts[kTypePlate], 2);
  EXPECT_EQ(counts[kTypeBar], 0) << "lineal material was nested";
  for (const TMaterialItem& line : lines) {
    if (line.MaterialType != kTypeW) continue;
    EXPECT_EQ(line.Quantity, 3);
    EXPECT_EQ(line.ItemLength, 7680);
  }
  EXPECT_FALSE(window->MainFormGUIDisabled());
  EXPECT_EQ(Job().Slot(kOpenJobSlot).Job.Name, "Bridge 6");
}

// The buy list needs the nesting form too (a job that is not nested is
// offered a nest): with the buy-list form alone the command stays off.
TEST_F(BuyListCommandTest, TheBuyListFormAloneLeavesTheCommandOff) {
  ScriptedUserMessages messages;
  TfrmMain::Environment env = LauncherEnvironment();
  env.buyListGenerator = RunBuyListGenerator;
  CreateFixtureJob(root.Path(), 1, 6, "Bridge 6", 'E', SampleJobLines());
  SeedQuietSettings();
  {
    ModalDriver driver;
    driver.Then("TitleScreen", CloseTitleScreen)
        .Then(
            "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("Bridge 6")); }, ListsReady);
    Start(driver, std::move(env));
  }
  EXPECT_FALSE(ActionEnabled("BuildBuyListfromNestedSummary1"));
  EXPECT_FALSE(ActionEnabled("BuildBuyListfromNestedSummary2"));
  EXPECT_FALSE(ActionEnabled("NestMaterial"));
}

}  // namespace
}  // namespace kv::test
