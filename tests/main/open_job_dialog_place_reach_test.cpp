// The Open Job dialog on a place that carries nothing between computers.
// A program of its own: the bindfs mount it needs is made before any main
// window of the process has run (after one, the mount's start was seen to
// wait out its time limit).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <filesystem>

#include "main/main_window_fixture.h"
#include "shared/place_hold_reach.h"
#include "store/helpers/store_fixtures.h"
#include "support/bindfs_mount.h"
#include "support/required_tools.h"

namespace kv::test {
namespace {

// Where the data tree lies on a place that carries nothing between computers
// (a bindfs view), the Open Job dialog says so above its lists; on a local
// disk it says nothing of it.
TEST_F(MainWindowTest, TheOpenJobDialogSaysWhereThePlaceCarriesNothingBetweenComputers) {
  CreateFixtureJob(root.Path(), 1, 1, "Existing", 'E', {});
  TempFolder views;
  BindfsMount view(root.Path(), views / "view");
  if (!view.Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(view.SkipReason());
  for (const bool throughView : {false, true}) {
    SCOPED_TRACE(throughView ? "through a view" : "on the local disk");
    Job().RootDir = throughView ? view.Path() : root.Path();
    ScriptedUserMessages messages;
    bool shown = !throughView;
    QString said;
    ModalDriver driver;
    driver.Then(
        "OpenJobForm",
        [&](QWidget* w) {
          const auto* label = Child<QLabel>(w, "lblHoldsNotCarried");
          shown = label->isVisibleTo(w);
          said = label->text();
          CancelOpenJob(w);
        },
        ListsReady);
    TOpenJobForm form(Job());
    form.exec();
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(shown, throughView);
    if (throughView) EXPECT_EQ(said.toStdString(), HoldsStayOnThisComputerText(view.Path()));
    EXPECT_TRUE(messages.Texts().empty());
  }
}

}  // namespace
}  // namespace kv::test
