// Where windows open: centred on their owner (a maximised main window, a
// dialog, nothing) or on the screen, after they have taken their final size,
// with the whole frame, title bar included, on the screen's free area; a
// window with a stored place keeps it, moved only onto the screen. Run
// offscreen and once more under a window manager, which frames windows in
// its own time (support/window_manager_run.h).
#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "shared/app_state.h"
#include "shared/forms/form_state.h"
#include "shared/forms/window_centring.h"
#include "shared/forms/window_frame.h"
#include "support/form_text_fit.h"
#include "support/window_manager_run.h"

namespace kv::test {
namespace {

QRect FreeArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// A dialog of a given size, as a form's layout makes it.
std::unique_ptr<QDialog> DialogOfSize(QSize size, QWidget* owner, const char* name) {
  auto dialog = std::make_unique<QDialog>(owner);
  dialog->setObjectName(QLatin1String(name));
  auto* layout = new QVBoxLayout(dialog.get());
  auto* label = new QLabel(QStringLiteral("Contents"), dialog.get());
  label->setObjectName(QStringLiteral("lblContents"));
  layout->addWidget(label);
  dialog->resize(size);
  return dialog;
}

void ShowAndSettle(QWidget* window) {
  window->show();
  ASSERT_TRUE(WaitForTheWindowManager(window)) << "the window manager did not frame it";
}

TEST(WindowPlacement, DialogsOpenCentredOnTheWindowTheyComeFrom) {
  KV_NEEDS_THE_ASKED_WINDOW_MANAGER();
  // Over the maximised main window, which has no side borders of its own.
  QMainWindow main;
  main.setObjectName(QStringLiteral("frmMain"));
  main.showMaximized();
  ASSERT_TRUE(WaitForTheWindowManager(&main));
  auto openJob = DialogOfSize({560, 540}, &main, "OpenJobForm");
  ShowAndSettle(openJob.get());
  EXPECT_EQ(WindowNotCentredOnItsScreen(openJob.get()), "");
  // A dialog opened from that dialog, and a message over it.
  auto folder = DialogOfSize({360, 400}, openJob.get(), "CreateNewFolderDialog");
  ShowAndSettle(folder.get());
  EXPECT_EQ(WindowNotCentredOnItsScreen(folder.get()), "");
  QMessageBox message(QMessageBox::Critical, QStringLiteral("Error"),
                      QStringLiteral("Cannot read folders.txt: permission denied."), QMessageBox::Ok,
                      folder.get());
  message.setObjectName(QStringLiteral("message"));
  ShowAndSettle(&message);
  EXPECT_EQ(WindowNotCentredOnItsScreen(&message), "");
  // With no owner shown: on the screen.
  auto alone = DialogOfSize({400, 300}, nullptr, "alone");
  ShowAndSettle(alone.get());
  EXPECT_EQ(WindowNotCentredOnItsScreen(alone.get()), "");
}

TEST(WindowPlacement, AWindowNearlyAsTallAsTheScreenLiesWholeOnIt) {
  KV_NEEDS_THE_ASKED_WINDOW_MANAGER();
  QMainWindow main;
  main.showMaximized();
  ASSERT_TRUE(WaitForTheWindowManager(&main));
  // Less a title bar's room, as the tallest forms are.
  auto tall = DialogOfSize({640, FreeArea().height() - 40}, &main, "frmPlateShearingThresholds");
  ShowAndSettle(tall.get());
  EXPECT_EQ(WindowNotCentredOnItsScreen(tall.get()), "");
}

// Centred on an owner at the top of the screen, a taller dialog would put
// its title bar above the screen, where it can be neither seen nor taken.
TEST(WindowPlacement, ATitleBarNeverLandsAboveTheScreen) {
  KV_NEEDS_THE_ASKED_WINDOW_MANAGER();
  QDialog owner;
  owner.setObjectName(QStringLiteral("frmLengthNestingValuesMainScreen"));
  owner.resize(500, 200);
  ShowAndSettle(&owner);
  KeepFrameCornerAt(&owner, FreeArea().topLeft());
  ASSERT_TRUE(WaitForTheWindowManager(&owner));
  auto editing = DialogOfSize({600, 500}, &owner, "frmLengthNestingValuesEditingScreen");
  ShowAndSettle(editing.get());
  EXPECT_EQ(WindowNotCentredOnItsScreen(editing.get()), "");
  EXPECT_EQ(FrameOf(editing.get()).top(), FreeArea().top());
}

// A window that grows once shown (a long file name, a finished run) is
// centred again for its new size; its title shows whole.
TEST(WindowPlacement, AWindowThatGrowsAfterShowingIsCentredAgain) {
  KV_NEEDS_THE_ASKED_WINDOW_MANAGER();
  auto status = DialogOfSize({200, 100}, nullptr, "frmRenderDataToTextFile");
  status->setWindowTitle(QStringLiteral("Select Material Types to Print on Sorted Report"));
  ShowAndSettle(status.get());
  EXPECT_EQ(TextThatDoesNotFit(status.get()), "");
  status->findChild<QLabel*>()->setText(
      QStringLiteral("Written to /home/shop/Documents/IN-HOUSE STOCK PLATE AND BAR INVENTORY 1.txt"));
  ASSERT_TRUE(WaitForTheWindowManager(status.get()));
  EXPECT_GT(status->width(), WidthForWholeTitle(status.get()));
  EXPECT_EQ(WindowNotCentredOnItsScreen(status.get()), "");
}

// A form the user put at the screen's right edge opens there again, and
// stays whole on the screen when it grows wider (a type with more boxes).
TEST(WindowPlacement, AStoredPlaceIsKeptAndOnlyMovedOntoTheScreen) {
  KV_NEEDS_THE_ASKED_WINDOW_MANAGER();
  const QRect area = FreeArea();
  TAppStateList list;
  list.SetLines({"frmEnterEditMaterialItem-UpperLeftXCoord=" + std::to_string(area.right() - 600),
                 "frmEnterEditMaterialItem-UpperLeftYCoord=" + std::to_string(area.top() + 100)});
  auto entry = DialogOfSize({500, 300}, nullptr, "frmEnterEditMaterialItem");
  RestoreFormPlacement(entry.get(), list, false, false, true, false);
  ShowAndSettle(entry.get());
  EXPECT_EQ(FrameOf(entry.get()).topLeft(), QPoint(area.right() - 600, area.top() + 100));
  entry->resize(std::min(975, area.width() - 40), 320);
  ASSERT_TRUE(WaitForTheWindowManager(entry.get()));
  const QRect frame = FrameOf(entry.get());
  EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                    << frame.height();
  EXPECT_EQ(frame.right(), area.right());
  EXPECT_EQ(frame.top(), area.top() + 100);
}

}  // namespace
}  // namespace kv::test
