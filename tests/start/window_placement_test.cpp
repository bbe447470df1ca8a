// Where windows open: centred on their owner (a maximised main window, a
// dialog, nothing) or on the screen, after they have taken their final size,
// with the whole frame, title bar included, on the screen's free area; a
// window with a stored place keeps it, moved only onto the screen, and the
// place stored again is the one it was given. Run
// offscreen and once more under a window manager, which frames windows in
// its own time (support/window_manager_run.h).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/forms/qt_user_messages.h"
#include "shared/forms/window_centring.h"
#include "shared/forms/window_frame.h"
#include "start/app_state.h"
#include "start/forms/form_state.h"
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

std::string Corner(const QRect& frame) {
  return std::to_string(frame.x()) + "," + std::to_string(frame.y()) + " " + std::to_string(frame.width()) +
         "x" + std::to_string(frame.height());
}

// A message or a prompt shown right after a dialog closed, before the
// window manager has made the main window active again, opens over the main
// window, wherever that is, not in the middle of the screen.
TEST(WindowPlacement, AMessageRightAfterADialogClosesOpensOverTheMainWindow) {
  KV_NEEDS_THE_ASKED_WINDOW_MANAGER();
  QMainWindow main;
  main.setObjectName(QStringLiteral("frmMain"));
  main.resize(640, 420);
  ShowAndSettle(&main);
  KeepFrameCornerAt(&main, FreeArea().topLeft() + QPoint(10, 10));
  ASSERT_TRUE(WaitForTheWindowManager(&main));
  QtUserMessages messages(QStringLiteral("Kelvatro"));
  messages.SetMainWindow(&main);
  const struct {
    const char* what;
    std::function<void()> show;
  } rows[] = {
      {"message",
       [&] {
         messages.Show({MessageKind::Information,
                        "You have canceled the pricing operation.",
                        {MessageButton::Ok},
                        {},
                        MessageButton::Ok});
       }},
      {"prompt",
       [&] {
         std::string mark;
         messages.InputQuery({"Piece Mark", "Piece Mark ZZZ does not exist. Enter another:"}, mark);
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    auto pricing = DialogOfSize({420, 300}, &main, "frmPricing");
    pricing->setModal(true);
    ShowAndSettle(pricing.get());
    pricing->reject();
    // No window is active until the window manager passes the focus on.
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    QWidget* owner = nullptr;
    QRect shownAt;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!box || owner) return;
      owner = box->parentWidget();
      WaitForTheWindowManager(box);
      shownAt = FrameOf(box);
      box->reject();
    });
    answerer.start(5);
    row.show();
    EXPECT_EQ(owner, &main);
    const QPoint off = shownAt.center() - FrameOf(&main).center();
    EXPECT_LE(off.manhattanLength(), 2)
        << Corner(shownAt) << " over the main window at " << Corner(FrameOf(&main));
  }
}

// A window without a frame (the launcher's splash, which never takes the
// focus) gets none from the window manager, and Qt may place its window at
// the screen's corner meanwhile: a message about it still opens over it.
TEST(WindowPlacement, AMessageOfAWindowWithoutAFrameOpensOverIt) {
  KV_NEEDS_THE_ASKED_WINDOW_MANAGER();
  QWidget splash(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  splash.setObjectName(QStringLiteral("frmSplash"));
  splash.setFixedSize(640, 193);
  splash.show();
  // Nothing frames it: what is waited for is the window manager's mapping.
  QElapsedTimer mapped;
  mapped.start();
  while (mapped.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  QtUserMessages messages(QStringLiteral("Kelvatro"));
  messages.SetMainWindow(&splash);
  QRect shownAt;
  QTimer answerer;
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!box || shownAt.isValid()) return;
    WaitForTheWindowManager(box);
    shownAt = FrameOf(box);
    box->reject();
  });
  answerer.start(5);
  messages.Show(
      {MessageKind::Error,
       "The program at /srv/shop/Morvane/Oru64/Oru64.Exe ended before it had started (exit code 1).",
       {MessageButton::Ok},
       {},
       MessageButton::Ok});
  ASSERT_TRUE(shownAt.isValid());
  // The splash is centred on the free area, and the message on the splash.
  const QRect splashAt = splash.geometry();
  EXPECT_LE((splashAt.center() - FreeArea().center()).manhattanLength(), 2) << Corner(splashAt);
  EXPECT_LE((shownAt.center() - splashAt.center()).manhattanLength(), 2)
      << Corner(shownAt) << " over the splash at " << Corner(splashAt);
}

// An entry form wider than the room beside its stored place is moved onto
// the screen; the place stored when it closes is still the one the user
// chose, so a narrower form opens there again.
TEST(WindowPlacement, AFormMovedOntoTheScreenStoresThePlaceItWasGiven) {
  KV_NEEDS_THE_ASKED_WINDOW_MANAGER();
  const QRect area = FreeArea();
  const QPoint chosen(area.right() - 600, area.top() + 100);
  TAppStateList list;
  list.SetLines({"frmEnterEditMaterialItem-UpperLeftXCoord=" + std::to_string(chosen.x()),
                 "frmEnterEditMaterialItem-UpperLeftYCoord=" + std::to_string(chosen.y())});
  auto entry = DialogOfSize({500, 300}, nullptr, "frmEnterEditMaterialItem");
  RestoreFormPlacement(entry.get(), list, false, false, true, false);
  ShowAndSettle(entry.get());
  entry->resize(std::min(975, area.width() - 40), 320);
  ASSERT_TRUE(WaitForTheWindowManager(entry.get()));
  ASSERT_EQ(FrameOf(entry.get()).right(), area.right()) << "the form was not moved onto the screen";
  StoreFormPlacement(entry.get(), list);
  int x = 0;
  int y = 0;
  ASSERT_TRUE(ReadStateInteger("frmEnterEditMaterialItem-UpperLeftXCoord", list, x));
  ASSERT_TRUE(ReadStateInteger("frmEnterEditMaterialItem-UpperLeftYCoord", list, y));
  EXPECT_EQ(QPoint(x, y), chosen);
}

// The main window closed maximised stores the place it has when it is not
// maximised; opened again from that and closed again, the same place,
// however often: a maximised frame's margins are not a normal frame's.
TEST(WindowPlacement, AMaximisedMainWindowStoresItsNormalPlaceExactly) {
  KV_NEEDS_THE_ASKED_WINDOW_MANAGER();
  // A place that lies whole on the smallest screen, offscreen's too.
  const std::vector<std::string> stored = {"frmMain-UpperLeftXCoord=100", "frmMain-UpperLeftYCoord=80",
                                           "frmMain-Width=600", "frmMain-Height=400",
                                           "frmMain-WindowState=2"};
  TAppStateList list;
  list.SetLines(stored);
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE("opened " + std::to_string(run) + " times");
    QMainWindow main;
    main.setObjectName(QStringLiteral("frmMain"));
    RestoreFormPlacement(&main, list, true, true, false, false);
    ShowAndSettle(&main);
    ASSERT_TRUE(main.isMaximized());
    StoreFormPlacement(&main, list);
    for (const std::string& line : stored) {
      const std::string key = line.substr(0, line.find('='));
      int value = 0;
      ASSERT_TRUE(ReadStateInteger(key, list, value)) << key;
      EXPECT_EQ(key + "=" + std::to_string(value), line);
    }
  }
}

// A window that the window manager maximises by its own rule as it maps it
// (here: by its role, tests/support/screens/openbox_with_panel.xml) stays
// maximised, though the program gave it a size as it showed.
TEST(WindowPlacement, AWindowTheWindowManagerMaximisesStaysMaximised) {
  KV_NEEDS_THE_ASKED_WINDOW_MANAGER();
  if (!PlatformDrawsFrames()) GTEST_SKIP() << "only a window manager maximises a window by its own rule";
  QWidget window;
  window.setObjectName(QStringLiteral("frmJobList"));
  window.setWindowRole(QStringLiteral("kvMaximisedByTheWindowManager"));
  window.resize(500, 300);
  window.show();
  window.resize(520, 320);
  ASSERT_TRUE(WaitForTheWindowManager(&window));
  EXPECT_TRUE(window.isMaximized());
  EXPECT_GT(window.width(), FreeArea().width() * 9 / 10) << Corner(FrameOf(&window));
  EXPECT_GT(window.height(), FreeArea().height() * 8 / 10) << Corner(FrameOf(&window));
}

}  // namespace
}  // namespace kv::test
