// The main window as it looks with a job loaded, at the two screen sizes the
// program is made for: every control in view, none over another. The
// pictures are kept beside the test program for a person to look at.
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include "main/main_window_fixture.h"
#include "main/material_list_model.h"
#include "store/helpers/store_fixtures.h"

namespace kv::test {
namespace {

// Every widget of the list overlaps none of the others and lies inside the
// given area (all in the window's coordinates).
void ExpectSideBySide(QWidget* window, const std::vector<QWidget*>& widgets, const QRect& area,
                      const std::string& where) {
  std::vector<QRect> rects;
  for (QWidget* w : widgets) {
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString() << " " << where;
    const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    EXPECT_TRUE(area.contains(r)) << w->objectName().toStdString() << " lies outside at " << where;
    EXPECT_GT(r.width(), 0);
    EXPECT_GT(r.height(), 0);
    rects.push_back(r);
  }
  for (std::size_t i = 0; i < rects.size(); ++i) {
    for (std::size_t j = i + 1; j < rects.size(); ++j) {
      EXPECT_FALSE(rects[i].intersects(rects[j]))
          << widgets[i]->objectName().toStdString() << " overlaps " << widgets[j]->objectName().toStdString()
          << " at " << where;
    }
  }
}

std::vector<QWidget*> ChildrenOf(QWidget* parent) {
  std::vector<QWidget*> children;
  for (QWidget* w : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (w->isVisible()) children.push_back(w);
  }
  return children;
}

class MainWindowLayoutTest : public MainWindowTest, public ::testing::WithParamInterface<QSize> {};

TEST_P(MainWindowLayoutTest, EverythingIsInViewAndNothingOverlaps) {
  const QSize screen = GetParam();
  TMaterialList lines;
  for (int i = 0; i < 40; ++i) {
    const TMaterialList sample = SampleJobLines();
    lines.insert(lines.end(), sample.begin(), sample.end());
  }
  CreateFixtureJob(root.Path(), 1, 3, "Smith Tower Phase 2", 'E', lines);
  SeedQuietSettings();
  ScriptedUserMessages messages;
  ModalDriver driver;
  driver.Then("TitleScreen", CloseTitleScreen)
      .Then(
          "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("Smith Tower Phase 2")); },
          ListsReady);
  Start(driver, LauncherEnvironment(screen));
  ASSERT_EQ(window->ListModel()->rowCount(), 200);

  // The window as large as the screen, less a title bar and a panel.
  window->showNormal();
  window->resize(screen.width(), screen.height() - 60);
  ASSERT_TRUE(WaitUntil([&] { return window->size() == QSize(screen.width(), screen.height() - 60); }, 5000));
  QCoreApplication::processEvents();
  EXPECT_LE(window->minimumSizeHint().width(), screen.width());
  EXPECT_LE(window->minimumSizeHint().height(), screen.height() - 60);

  const QString picture =
      QStringLiteral(QT_TESTCASE_BUILDDIR "/main_window_%1x%2.png").arg(screen.width()).arg(screen.height());
  EXPECT_TRUE(window->grab().save(picture));

  const std::string where = std::to_string(screen.width()) + "x" + std::to_string(screen.height());
  QWidget* central = window->centralWidget();
  const QRect client(central->mapTo(window.get(), QPoint(0, 0)), central->size());
  QWidget* top = central->findChild<QWidget*>("pnlTop");
  QWidget* bottom = central->findChild<QWidget*>("pnlBottom");
  QTableView* list = window->ListView();
  ExpectSideBySide(window.get(), {top, list, bottom}, client, where);
  ExpectSideBySide(window.get(), ChildrenOf(top), client, where + " top panel");
  std::vector<QWidget*> boxes;
  for (const char* name : {"grpbxInsertPosition", "grpbxMaterialTypeToInsert", "grpbxModifyExistingItems",
                           "grpbxClipboardOperations", "grpbxMaterialListInfo"}) {
    auto* box = bottom->findChild<QGroupBox*>(name);
    boxes.push_back(box);
    const QRect inside(box->mapTo(window.get(), QPoint(0, 0)), box->size());
    ExpectSideBySide(window.get(), ChildrenOf(box), inside, where + " " + name);
  }
  ExpectSideBySide(window.get(), boxes, client, where + " bottom panel");

  // The list keeps room for a good many lines, and its columns their width.
  EXPECT_GE(list->viewport()->height() / list->rowHeight(0), 10) << where;
  EXPECT_GE(list->horizontalHeader()->sectionSize(4),
            list->fontMetrics().horizontalAdvance(MaterialListColumnCaptions()[4]));
  // The buttons' captions fit them.
  for (QPushButton* button : bottom->findChildren<QPushButton*>()) {
    if (!button->isVisible()) continue;
    QString caption = button->text();
    caption.remove(QLatin1Char('&'));
    EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(caption))
        << button->objectName().toStdString() << " at " << where;
  }
  // The info box tells which lines are in view.
  ASSERT_TRUE(WaitUntil(
      [&] {
        const int first = list->rowAt(0);
        const int visible = list->viewport()->height() / list->rowHeight(first);
        return window->findChild<QLabel*>("lblLineRangeInView")->text() ==
               QStringLiteral("%1..%2").arg(first + 1).arg(std::min(first + visible, 200));
      },
      5000))
      << window->findChild<QLabel*>("lblLineRangeInView")->text().toStdString();
  // The info box ends where the material-type box ends.
  const auto right = [&](const char* name) {
    QWidget* w = bottom->findChild<QWidget*>(name);
    return w->mapTo(window.get(), QPoint(w->width(), 0)).x();
  };
  EXPECT_EQ(right("grpbxMaterialListInfo"), right("grpbxMaterialTypeToInsert"));
}

INSTANTIATE_TEST_SUITE_P(Screens, MainWindowLayoutTest,
                         ::testing::Values(QSize(1280, 1024), QSize(1024, 768)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                           return "Screen" + std::to_string(info.param.width()) + "x" +
                                  std::to_string(info.param.height());
                         });

}  // namespace
}  // namespace kv::test
