/*
 * Switches a form's controls and actions off and on again around a long operation, and holds
 * helpers for item views. Both directions use the same recursive walk over the form's object tree,
 * so what one call disables the other reaches again. Small predicates decide for each widget
 * whether it is switched, left alone or only passed through to its children. The pointer is an
 * application-wide override cursor, shared by all forms, and events are processed around the walk
 * so that the changes show.
 */
#include "shared/forms/busy_state.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QStyle>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>

#include "shared/forms/list_view_header.h"
#include "shared/scope_exit.h"

namespace kv {
namespace {

// Name of the dynamic property that excludes a widget from the walk, together with everything
// below it.
constexpr const char* kNotOwnedProperty = "kvNotOwnedByForm";

void SetScreenCursor(Qt::CursorShape cursor) {
  // The screen has one cursor, not a stack: the default cursor clears every
  // override, any other shape replaces it.
  if (cursor == Qt::ArrowCursor) {
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  } else if (QGuiApplication::overrideCursor()) {
    QGuiApplication::changeOverrideCursor(QCursor(cursor));
  } else {
    // Pushed only when no override is set, so repeated calls leave one entry on Qt's cursor stack.
    QGuiApplication::setOverrideCursor(QCursor(cursor));
  }
}

// Qt builds some widgets from inner widgets of its own (scroll bars of a
// text view, the tab bar of a tab widget); they are parts of one control.
bool IsQtInnerWidget(const QWidget* w) { return w->objectName().startsWith(QLatin1String("qt_")); }

// Inner widgets that hold the form's own controls: the page stack of a tab
// widget and the viewport of a scroll box.
bool InnerWidgetHoldsControls(const QWidget* w) {
  // These are object names Qt gives its own inner widgets. Without this exception the walk would
  // stop at them and miss the controls on tab pages and in scroll boxes.
  return w->objectName() == QLatin1String("qt_tabwidget_stackedwidget") ||
         (w->objectName() == QLatin1String("qt_scrollarea_viewport") &&
          qobject_cast<const QScrollArea*>(w->parentWidget()));
}

// Controls switched as a whole: the walk does not go into their children. A QScrollArea is ruled
// out first because it is also a QAbstractScrollArea, yet holds the form's own controls.
bool IsCompoundControl(const QWidget* w) {
  if (qobject_cast<const QScrollArea*>(w)) return false;
  return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QCalendarWidget*>(w);
}

// Display-only widgets and plain panels stay enabled in the busy state.
bool StaysEnabledWhenBusy(const QWidget* w) {
  if (qobject_cast<const QLabel*>(w) || qobject_cast<const QProgressBar*>(w) ||
      qobject_cast<const QGroupBox*>(w) || qobject_cast<const QDialogButtonBox*>(w))
    return true;
  // The class is compared exactly, not with qobject_cast, since every control is a QWidget and
  // would pass as a plain panel.
  const QMetaObject* meta = w->metaObject();
  if (meta == &QWidget::staticMetaObject || meta == &QFrame::staticMetaObject) return true;
  // A read-only text stays enabled so that it can still be scrolled during the work.
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w)) return plain->isReadOnly();
  if (const auto* rich = qobject_cast<const QTextEdit*>(w)) return rich->isReadOnly();
  return false;
}

// A widget does not count as its own ancestor, and a null w has none, so without an exception
// control this is false for every widget.
bool IsAncestorOf(const QWidget* ancestor, const QWidget* w) {
  for (const QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
    if (p == ancestor) return true;
  return false;
}

// One pass over a form in either direction. With enable set, the other two fields have no effect.
struct BusyWalk {
  bool enable = false;
  bool keepMenusEnabled = false;
  QWidget* exceptControl = nullptr;

  // With keepMenusEnabled the actions are left as they are, not switched on, so one that was
  // disabled before stays so.
  void Action(QAction* action) const {
    if (enable)
      action->setEnabled(true);
    else if (!keepMenusEnabled)
      action->setEnabled(false);
  }

  void Widget(QWidget* w) const {
    if (enable) {
      w->setEnabled(true);
      return;
    }
    // Disabling a widget disables its children too, so the exception
    // control's containers stay enabled.
    if (w == exceptControl || StaysEnabledWhenBusy(w) || IsAncestorOf(w, exceptControl)) return;
    w->setEnabled(false);
  }

  // Goes by QObject parentage, so an action is switched only if its parent is one of the visited
  // objects. Child windows such as dialogs are skipped with their contents; a QMenu is a window
  // too, but is let through for the sake of its actions.
  void Visit(QObject* parent) const {
    for (QObject* child : parent->children()) {
      if (auto* action = qobject_cast<QAction*>(child)) {
        Action(action);
        continue;
      }
      auto* w = qobject_cast<QWidget*>(child);
      if (!w || (w->isWindow() && !qobject_cast<QMenu*>(w))) continue;
      if (w->property(kNotOwnedProperty).toBool()) continue;
      if (IsQtInnerWidget(w)) {
        if (InnerWidgetHoldsControls(w)) Visit(w);
        continue;
      }
      // Menus are reached through their items (actions).
      if (qobject_cast<QMenu*>(w) || qobject_cast<QMenuBar*>(w)) {
        Visit(w);
        continue;
      }
      // The children are visited even when the parent was just disabled. Each then carries its own
      // disabled mark, which enabling the parent alone would not clear, so the enabling walk has
      // to visit them as well.
      Widget(w);
      if (!IsCompoundControl(w)) Visit(w);
    }
  }
};

}  // namespace

void MarkAsNotOwnedByForm(QWidget* widget) {
  if (widget) widget->setProperty(kNotOwnedProperty, true);
}

void DisableFormForBusyState(QWidget* form, bool keepMenusEnabled, QWidget* exceptControl,
                             Qt::CursorShape cursor) {
  if (!form) return;
  SetScreenCursor(cursor);
  QCoreApplication::processEvents();
  BusyWalk walk;
  walk.keepMenusEnabled = keepMenusEnabled;
  walk.exceptControl = exceptControl;
  walk.Visit(form);
  // Lets the disabled look be painted before the caller goes on with work that may hold up the GUI
  // thread.
  QCoreApplication::processEvents();
}

void DisableFormAndMenusForBusyState(QWidget* form, QWidget* exceptControl, Qt::CursorShape cursor) {
  DisableFormForBusyState(form, false, exceptControl, cursor);
}

void EnableFormAfterBusyState(QWidget* form, Qt::CursorShape cursor, QWidget* focusControl) {
  if (!form) return;
  BusyWalk walk;
  walk.enable = true;
  walk.Visit(form);
  // Comes after the walk, because Qt gives no focus to a disabled widget.
  if (focusControl) focusControl->setFocus();
  SetScreenCursor(cursor);
  QCoreApplication::processEvents();
}

void SelectAllListItems(QAbstractItemView* view) {
  QAbstractItemModel* model = view ? view->model() : nullptr;
  if (!model) return;
  const int rows = model->rowCount(view->rootIndex());
  if (rows <= 0) return;
  view->selectAll();
  // NoUpdate moves the current row without changing the selection just made.
  if (view->selectionModel())
    view->selectionModel()->setCurrentIndex(model->index(rows - 1, 0, view->rootIndex()),
                                            QItemSelectionModel::NoUpdate);
}

void DeselectAllListItems(QAbstractItemView* view) {
  QAbstractItemModel* model = view ? view->model() : nullptr;
  if (!model || model->rowCount(view->rootIndex()) <= 0) return;
  if (view->selectionModel() && view->selectionModel()->hasSelection()) view->clearSelection();
}

void ScrollListItemIntoView(QAbstractItemView* view, int row) {
  QAbstractItemModel* model = view ? view->model() : nullptr;
  if (!model) return;
  const QModelIndex index = model->index(row, 0, view->rootIndex());
  if (!index.isValid()) return;
  const QRect item = view->visualRect(index);
  const QRect visible = view->viewport()->rect();
  // Only the vertical extent counts: a row cut off at the top or bottom scrolls, one cut off at
  // the side does not.
  if (item.top() >= visible.top() && item.bottom() <= visible.bottom()) return;
  view->scrollTo(index, QAbstractItemView::EnsureVisible);
}

void ClearListView(QAbstractItemView* view, bool showHourglass) {
  QAbstractItemModel* model = view ? view->model() : nullptr;
  if (!model) return;
  if (showHourglass) {
    // Pushed on top of the cursor stack instead of going through SetScreenCursor, so the restore
    // below brings back the cursor of a busy state that is already on.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    QCoreApplication::processEvents();
  }
  const ScopeExit resume([view, showHourglass] {
    view->setUpdatesEnabled(true);
    if (showHourglass) {
      QGuiApplication::restoreOverrideCursor();
      QCoreApplication::processEvents();
    }
  });
  DeselectAllListItems(view);
  view->setUpdatesEnabled(false);
  const int rows = model->rowCount(view->rootIndex());
  if (rows > 0) model->removeRows(0, rows, view->rootIndex());
}

void FitListColumnToCaption(QAbstractItemView* view, int column) {
  QHeaderView* header = ListViewHeader(view);
  if (!header || !view->model()) return;
  const QString caption = view->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  // A header that highlights the columns of the selection draws their
  // captions bold: room for that.
  QFont font = header->font();
  if (header->highlightSections()) font.setBold(true);
  const QFontMetrics metrics(font);
  // A caption 50 pixels wide with an X of 8 gives 50 + 16 + 1 = 67; a sort mark of 10 makes it 77.
  int width = metrics.horizontalAdvance(caption) + 2 * metrics.horizontalAdvance(QLatin1Char('X')) + 1;
  if (header->isSortIndicatorShown())
    width += header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
  header->resizeSection(column, width);
}

}  // namespace kv
