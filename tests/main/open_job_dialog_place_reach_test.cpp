// The Open Job dialog on a place that carries nothing between computers.
// A program of its own: the bindfs mount it needs is made before any main
// window of the process has run (after one, the mount's start was seen to
// wait out its time limit).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <cerrno>
#include <filesystem>

#include "main/main_window_fixture.h"
#include "platform/posix_io.h"
#include "shared/place_hold_reach.h"
#include "store/helpers/store_fixtures.h"
#include "support/bindfs_mount.h"
#include "support/required_tools.h"

namespace kv::test {
namespace {

// Where the data tree lies on a place that carries nothing between computers
// (a bindfs view), the Open Job dialog says so above its lists; on a local
// disk it says nothing of it. Where the view cannot be asked (its probe's
// lock file refused), it says that this could not be found out.
TEST_F(MainWindowTest, TheOpenJobDialogSaysWhereThePlaceCarriesNothingBetweenComputers) {
  CreateFixtureJob(root.Path(), 1, 1, "Existing", 'E', {});
  TempFolder views;
  BindfsMount view(root.Path(), views / "view");
  if (!view.Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(view.SkipReason());
  for (const int run : {0, 1, 2}) {
    const bool throughView = run > 0;
    const bool notAsked = run == 2;
    SCOPED_TRACE(!throughView ? "on the local disk"
                 : notAsked   ? "through a view that cannot be asked"
                              : "through a view");
    Job().RootDir = throughView ? view.Path() : root.Path();
    posix::FaultInjector faults;
    if (notAsked) faults.Fail(posix::Call::Open, EACCES, 1 << 30, 0, "TempHold");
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
    if (throughView && !notAsked) EXPECT_EQ(said.toStdString(), HoldsStayOnThisComputerText(view.Path()));
    if (notAsked) {
      EXPECT_TRUE(
          said.startsWith(QString::fromStdString("Whether " + view.Path() + " carries the job locks")))
          << said.toStdString();
      EXPECT_TRUE(said.contains(QStringLiteral("could not be found out.  "))) << said.toStdString();
      EXPECT_TRUE(said.contains(QStringLiteral("TempHold"))) << said.toStdString();
    }
    EXPECT_TRUE(messages.Texts().empty());
  }
}

}  // namespace
}  // namespace kv::test
