// The busy state of a form and the list-view helpers, offscreen.
#include "shared/forms/busy_state.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace kv {
namespace {

// Members are built in the order they are declared, so the window exists before the children that
// name it as parent, and it deletes them with itself. The page is the one widget made without a
// parent; adding it to the tabs in the constructor hands it over.
struct Form {
  QWidget window;
  QMenuBar* menuBar = new QMenuBar(&window);
  QMenu* fileMenu = menuBar->addMenu("File");
  QAction* openAction = fileMenu->addAction("Open");
  QLabel* label = new QLabel("Label", &window);
  QGroupBox* group = new QGroupBox("Group", &window);
  QPushButton* buttonInGroup = new QPushButton("Go", group);
  QCheckBox* check = new QCheckBox("Check", &window);
  QPlainTextEdit* readOnlyMemo = new QPlainTextEdit(&window);
  QPlainTextEdit* memo = new QPlainTextEdit(&window);
  QProgressBar* progress = new QProgressBar(&window);
  QTabWidget* tabs = new QTabWidget(&window);
  QWidget* page = new QWidget;
  QTableView* list = new QTableView(page);
  QLineEdit* runtimeEditor = new QLineEdit(&window);

  Form() {
    readOnlyMemo->setReadOnly(true);
    tabs->addTab(page, "Page");
    // The editor is a child of the window like the rest, so only this mark tells the busy state to
    // pass it by.
    MarkAsNotOwnedByForm(runtimeEditor);
  }
};

TEST(BusyState, DisablesControlsButNotDisplaysAndRestoresEverything) {
  Form f;
  // Disabled before the busy state begins, so that finding it enabled at the end shows no earlier
  // state was saved.
  f.check->setEnabled(false);
  DisableFormForBusyState(&f.window, false, f.list, Qt::WaitCursor);

  EXPECT_TRUE(f.label->isEnabled());
  // Qt disables the children of a disabled widget, so a container stays enabled and the controls
  // inside it are disabled one by one.
  EXPECT_TRUE(f.group->isEnabled());
  EXPECT_FALSE(f.buttonInGroup->isEnabled());
  EXPECT_TRUE(f.readOnlyMemo->isEnabled());
  EXPECT_TRUE(f.readOnlyMemo->verticalScrollBar()->isEnabled()) << "parts of a control are left alone";
  EXPECT_FALSE(f.memo->isEnabled());
  EXPECT_TRUE(f.progress->isEnabled());
  EXPECT_TRUE(f.list->isEnabled()) << "the exception control, and the tab page holding it";
  EXPECT_TRUE(f.tabs->isEnabled());
  EXPECT_TRUE(f.runtimeEditor->isEnabled());
  EXPECT_FALSE(f.openAction->isEnabled());
  EXPECT_FALSE(f.fileMenu->menuAction()->isEnabled());
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);

  // The editor stayed enabled until now; switching it off by hand makes an unwanted enabling
  // visible below.
  f.runtimeEditor->setEnabled(false);
  EnableFormAfterBusyState(&f.window, Qt::ArrowCursor, f.memo);
  EXPECT_TRUE(f.buttonInGroup->isEnabled());
  EXPECT_TRUE(f.memo->isEnabled());
  EXPECT_TRUE(f.check->isEnabled()) << "nothing is remembered from before the busy state";
  EXPECT_TRUE(f.openAction->isEnabled());
  EXPECT_FALSE(f.runtimeEditor->isEnabled()) << "a control the form does not own is not touched";
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(BusyState, MenusStayUsableWhenAsked) {
  Form f;
  DisableFormForBusyState(&f.window, true, nullptr, Qt::ArrowCursor);
  EXPECT_TRUE(f.openAction->isEnabled());
  EXPECT_FALSE(f.check->isEnabled());
  EXPECT_FALSE(f.list->isEnabled());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  // A second disabling on top of the first, this time with the menus. The single enabling that
  // follows ends both, including the wait cursor, so the calls are not counted in pairs.
  DisableFormAndMenusForBusyState(&f.window, nullptr, Qt::WaitCursor);
  EXPECT_FALSE(f.openAction->isEnabled());
  EnableFormAfterBusyState(&f.window, Qt::ArrowCursor, nullptr);
  EXPECT_TRUE(f.list->isEnabled());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A shown list of two columns, where cells are filled in the first only. Showing it and processing
// events gives the view real geometry, which the row and scroll checks depend on.
struct ListFixture {
  QTableView view;
  QStandardItemModel model;
  explicit ListFixture(int rows) : model(rows, 2) {
    model.setHorizontalHeaderLabels({"Qty", "Description"});
    for (int r = 0; r < rows; ++r) model.setItem(r, 0, new QStandardItem(QString::number(r)));
    view.setModel(&model);
    view.resize(300, 200);
    view.show();
    QApplication::processEvents();
  }
  // The row at the viewport's top pixel: 0 while the list is unscrolled, -1 if it has no rows.
  int TopRow() const { return view.rowAt(0); }
};

TEST(ListViewHelpers, SelectAndDeselectAll) {
  ListFixture empty(0);
  SelectAllListItems(&empty.view);
  DeselectAllListItems(&empty.view);
  EXPECT_FALSE(empty.view.selectionModel()->hasSelection());

  ListFixture list(5);
  SelectAllListItems(&list.view);
  EXPECT_EQ(list.view.selectionModel()->selectedRows().size(), 5);
  // Selecting all also moves the current item to the last row, 4 of rows 0 to 4.
  EXPECT_EQ(list.view.currentIndex().row(), 4);
  DeselectAllListItems(&list.view);
  EXPECT_FALSE(list.view.selectionModel()->hasSelection());
}

TEST(ListViewHelpers, ScrollsOnlyWhenTheRowIsOutOfView) {
  ListFixture few(3);
  ScrollListItemIntoView(&few.view, 2);
  EXPECT_EQ(few.TopRow(), 0);

  ListFixture many(200);
  // The row on the bottom pixel may be cut off, so the row above it serves as the one surely in
  // view. The assertion rules out -1, no row there, and 0, which would make that row -1.
  const int lastVisible = many.view.rowAt(many.view.viewport()->height() - 1);
  ASSERT_GT(lastVisible, 0);
  ScrollListItemIntoView(&many.view, lastVisible - 1);
  EXPECT_EQ(many.TopRow(), 0);
  ScrollListItemIntoView(&many.view, lastVisible + 1);
  EXPECT_GT(many.TopRow(), 0);
  // The rectangle is in viewport coordinates. Top and bottom must both lie inside, so a row
  // scrolled only partly into view fails.
  const QRect row = many.view.visualRect(many.model.index(lastVisible + 1, 0));
  EXPECT_TRUE(many.view.viewport()->rect().contains(row.topLeft()) &&
              row.bottom() <= many.view.viewport()->rect().bottom());
}

TEST(ListViewHelpers, ClearAndFitColumn) {
  ListFixture list(20);
  list.view.selectRow(3);
  ClearListView(&list.view, true);
  EXPECT_EQ(list.model.rowCount(), 0);
  // A wait cursor or a stop on repainting must not outlast the clearing.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(list.view.updatesEnabled());

  // The header highlights the selection's columns, whose captions it draws
  // bold: the column has room for that; a header that does not, less.
  QHeaderView* header = list.view.horizontalHeader();
  // The plain pass comes second, so where bold text is wider the fit must also narrow a column,
  // not just widen it.
  for (const bool highlights : {true, false}) {
    SCOPED_TRACE(highlights ? "highlighting" : "plain");
    header->setHighlightSections(highlights);
    FitListColumnToCaption(&list.view, 1);
    QFont font = header->font();
    font.setBold(highlights);
    const QFontMetrics metrics(font);
    // The caption's width, two widths of X and one pixel: a caption of 70 and an X of 8 would give
    // 87.
    EXPECT_EQ(header->sectionSize(1),
              metrics.horizontalAdvance("Description") + 2 * metrics.horizontalAdvance('X') + 1);
  }
}

}  // namespace
}  // namespace kv
