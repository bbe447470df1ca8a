/*
 * Writes a form's place, size, window state, column widths and list colours to a state list as
 * integers and reads them back. Keys are built from the object names of the form and view, so a
 * store and its restore meet only while those names stay the same. Each value is restored on its
 * own: one that is absent or refused leaves the current setting, or a fallback the caller asked
 * for. The view helpers do nothing without a view, and the column ones also need a header and a
 * model.
 */
#include "shared/forms/form_state.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QScreen>

#include "shared/app_state.h"
#include "shared/forms/list_view_header.h"
#include "shared/forms/qt_text.h"

namespace kv {
namespace {

// These numbers go into the state list, so changing one would misread lists stored earlier.
constexpr int kWindowStateNormal = 0;
constexpr int kWindowStateMinimized = 1;
constexpr int kWindowStateMaximized = 2;

std::string NameOf(const QObject* object) { return object ? QStringToAnsi(object->objectName()) : std::string(); }

// Cuts spaces and control characters, codes up to 32, from both ends; those inside the text stay.
QString TrimBlanksAndControls(QString text) {
  while (!text.isEmpty() && text.front().unicode() <= 32) text.remove(0, 1);
  while (!text.isEmpty() && text.back().unicode() <= 32) text.chop(1);
  return text;
}

// The first other main window found, or null when there is none.
QWidget* MainWindowOtherThan(const QWidget* form) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != form && qobject_cast<QMainWindow*>(w)) return w;
  return nullptr;
}

// The key uses the caption, not the column number, so a width follows its column when the order
// changes. A changed caption no longer finds its width, and columns with equal captions share one
// key.
std::string ColumnKey(QWidget* form, QAbstractItemView* view, int column) {
  const QString caption = view->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  return ListViewColumnKey(NameOf(form), NameOf(view), QStringToAnsi(TrimBlanksAndControls(caption)));
}

// A form frmMain with a view lvItems gives frmMain-lvItems-BackgroundColor.
std::string ColorKey(QWidget* form, QAbstractItemView* view, const char* what) {
  return NameOf(form) + "-" + NameOf(view) + "-" + what;
}

// Red is in the lowest byte: red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023. Alpha is
// not kept.
int ColorValue(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

void StoreColor(QWidget* form, QAbstractItemView* view, TAppStateList& list, const char* what,
                QPalette::ColorRole role) {
  StoreStateInteger(ColorKey(form, view, what), ColorValue(view->palette().color(role)), list);
}

void RestoreColor(QWidget* form, QAbstractItemView* view, const TAppStateList& list, const char* what,
                  QPalette::ColorRole role) {
  int value = 0;
  // Negative values name colours of another platform's scheme; the list keeps its own then.
  if (!ReadStateInteger(ColorKey(form, view, what), list, value) || value < 0) return;
  QPalette palette = view->palette();
  // Undoes ColorValue: 33023 gives back red 255, green 128 and blue 0.
  palette.setColor(role, QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF));
  view->setPalette(palette);
}

}  // namespace

// Calls the overload that takes a name, not itself; a null component passes an empty name.
std::string StateOwnerName(const QObject* component) { return StateOwnerName(NameOf(component)); }

void StoreFormPlacement(QWidget* form, TAppStateList& list) {
  if (!form) return;
  const std::string owner = StateOwnerName(form);
  const bool normal = !form->isMaximized() && !form->isMinimized();
  // For a maximized or minimized form this is the geometry it returns to. Storing the current one
  // instead would make the full screen its normal size.
  const QRect normalGeometry = form->normalGeometry();
  const QPoint position = normal || normalGeometry.isEmpty() ? form->pos() : normalGeometry.topLeft();
  const QSize size = normal || normalGeometry.isEmpty() ? form->size() : normalGeometry.size();
  StoreStateInteger(PlacementKey(owner, "UpperLeftXCoord"), position.x(), list);
  StoreStateInteger(PlacementKey(owner, "UpperLeftYCoord"), position.y(), list);
  StoreStateInteger(PlacementKey(owner, "Width"), size.width(), list);
  StoreStateInteger(PlacementKey(owner, "Height"), size.height(), list);
  const int state = form->isMinimized() ? kWindowStateMinimized
                    : form->isMaximized() ? kWindowStateMaximized
                                          : kWindowStateNormal;
  StoreStateInteger(PlacementKey(owner, "WindowState"), state, list);
}

void RestoreFormPlacement(QWidget* form, const TAppStateList& list, bool restoreSize, bool maximizeWhenNoState,
                          bool centreWhenNoPosition, bool allowMinimized) {
  if (!form) return;
  const std::string owner = StateOwnerName(form);
  QScreen* primary = QGuiApplication::primaryScreen();
  // Without a primary screen every stored size passes the checks below.
  const QSize screen = primary ? primary->geometry().size() : QSize(INT_MAX, INT_MAX);

  QSize size = form->size();
  int value = 0;
  if (restoreSize) {
    // A size stored on a larger screen is dropped, not cut down: a width of 2560 on a 1920 screen
    // leaves the form's current width.
    if (ReadStateInteger(PlacementKey(owner, "Width"), list, value) && value <= screen.width()) size.setWidth(value);
    if (ReadStateInteger(PlacementKey(owner, "Height"), list, value) && value <= screen.height())
      size.setHeight(value);
    form->resize(size);
  }

  QPoint position = form->pos();
  // Each axis falls back on its own, so a stored X with no Y centres only Y. A main window at x
  // 100, 1000 wide, puts a form 400 wide at 100 + 500 - 200 = 400.
  QWidget* mainWindow = centreWhenNoPosition ? MainWindowOtherThan(form) : nullptr;
  if (ReadStateInteger(PlacementKey(owner, "UpperLeftXCoord"), list, value))
    position.setX(value);
  else if (mainWindow)
    position.setX(mainWindow->x() + mainWindow->width() / 2 - size.width() / 2);
  if (ReadStateInteger(PlacementKey(owner, "UpperLeftYCoord"), list, value))
    position.setY(value);
  else if (mainWindow)
    position.setY(mainWindow->y() + mainWindow->height() / 2 - size.height() / 2);

  // Kept on the monitor that holds it; a form larger than the monitor keeps
  // its top-left corner on it.
  QScreen* monitor = QGuiApplication::screenAt(position);
  // The position lies on no monitor, for instance because the one it was stored on is gone.
  if (!monitor) monitor = form->screen() ? form->screen() : primary;
  if (monitor) {
    const QRect bounds = monitor->geometry();
    // On a monitor from 0 to 1920, a form 600 wide at 1700 moves to 1320. The right edge comes
    // before the left: a form wider than the monitor is first pushed past the left edge, then
    // brought back to it.
    if (position.x() + size.width() > bounds.x() + bounds.width()) position.setX(bounds.x() + bounds.width() - size.width());
    if (position.x() < bounds.x()) position.setX(bounds.x());
    if (position.y() + size.height() > bounds.y() + bounds.height())
      position.setY(bounds.y() + bounds.height() - size.height());
    if (position.y() < bounds.y()) position.setY(bounds.y());
  }
  // Size and place are set before the window state, so that a maximized form has them to return
  // to.
  form->move(position);

  bool hasState = ReadStateInteger(PlacementKey(owner, "WindowState"), list, value);
  // A minimized state that is not allowed counts as none, so maximizeWhenNoState can still take
  // effect.
  if (hasState && value == kWindowStateMinimized && !allowMinimized) hasState = false;
  if (hasState) {
    // Both bits are cleared first and other state bits kept; a stored normal state adds nothing,
    // which leaves the form normal.
    Qt::WindowStates states = form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (value == kWindowStateMinimized) states |= Qt::WindowMinimized;
    if (value == kWindowStateMaximized) states |= Qt::WindowMaximized;
    form->setWindowState(states);
  } else if (maximizeWhenNoState) {
    form->setWindowState((form->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
  }
}

void StoreListViewColumnWidths(QWidget* form, QAbstractItemView* view, TAppStateList& list) {
  QHeaderView* header = ListViewHeader(view);
  if (!header || !view->model()) return;
  for (int column = 0; column < view->model()->columnCount(view->rootIndex()); ++column)
    StoreStateInteger(ColumnKey(form, view, column), header->sectionSize(column), list);
}

void RestoreListViewColumnWidths(QWidget* form, QAbstractItemView* view, const TAppStateList& list) {
  QHeaderView* header = ListViewHeader(view);
  if (!header || !view->model()) return;
  // A stored width of 0 is accepted; a column with a negative width or none keeps its present one.
  int width = 0;
  for (int column = 0; column < view->model()->columnCount(view->rootIndex()); ++column)
    if (ReadStateInteger(ColumnKey(form, view, column), list, width) && width >= 0)
      header->resizeSection(column, width);
}

void StoreListViewFontColor(QWidget* form, QAbstractItemView* view, TAppStateList& list) {
  if (view) StoreColor(form, view, list, "ForegroundColor", QPalette::Text);
}
void RestoreListViewFontColor(QWidget* form, QAbstractItemView* view, const TAppStateList& list) {
  if (view) RestoreColor(form, view, list, "ForegroundColor", QPalette::Text);
}
void StoreListViewBackgroundColor(QWidget* form, QAbstractItemView* view, TAppStateList& list) {
  if (view) StoreColor(form, view, list, "BackgroundColor", QPalette::Base);
}
void RestoreListViewBackgroundColor(QWidget* form, QAbstractItemView* view, const TAppStateList& list) {
  if (view) RestoreColor(form, view, list, "BackgroundColor", QPalette::Base);
}

}  // namespace kv
