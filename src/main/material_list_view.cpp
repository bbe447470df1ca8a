#include "main/material_list_view.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

namespace kv {

MaterialListView::MaterialListView(QWidget* parent) : QTableView(parent) {
  // The view settles its scroll bars after a resize or a reset; the rows in
  // view are told once it has.
  visibleRowsTimer_.setSingleShot(true);
  visibleRowsTimer_.setInterval(0);
  connect(&visibleRowsTimer_, &QTimer::timeout, this, &MaterialListView::VisibleRowsChanged);
  const auto later = [this] { visibleRowsTimer_.start(); };
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, later);
  connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, later);
}

int MaterialListView::FirstVisibleRow() const {
  if (!model() || model()->rowCount() == 0) return -1;
  const int row = rowAt(0);
  return row < 0 ? 0 : row;
}

void MaterialListView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut) ||
      event->matches(QKeySequence::Paste)) {
    event->ignore();
    return;
  }
  // Rows are selected whole, so Home and End go to the first and last line,
  // as in any list, not to the first and last column.
  if ((event->key() == Qt::Key_Home || event->key() == Qt::Key_End) &&
      (event->modifiers() & ~Qt::ShiftModifier & ~Qt::KeypadModifier) == Qt::NoModifier) {
    QKeyEvent lineKey(event->type(), event->key(), event->modifiers() | Qt::ControlModifier, event->text(),
                      event->isAutoRepeat(), static_cast<ushort>(event->count()));
    QTableView::keyPressEvent(&lineKey);
    event->setAccepted(lineKey.isAccepted());
    return;
  }
  QTableView::keyPressEvent(event);
}

void MaterialListView::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  visibleRowsTimer_.start();
}

}  // namespace kv
