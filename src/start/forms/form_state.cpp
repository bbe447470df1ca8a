/*
 * Saves a window's placement and a list's column widths and colours into a state list as integers
 * under text keys, and reads them back. The store and restore functions build their keys with the
 * same helpers, so a value is found again only while the object names, and for columns the
 * captions, stay the same. A restore leaves the widget's own value alone where an entry is absent
 * or rejected. Nothing is kept between calls here: what passes from one run to the next goes
 * through the state list the caller hands in.
 */
#include "start/forms/form_state.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QMargins>
#include <QScreen>
#include <climits>

#include "shared/forms/list_view_header.h"
#include "shared/forms/qt_text.h"
#include "shared/forms/window_centring.h"
#include "shared/forms/window_frame.h"
#include "start/app_state.h"

namespace kv {
namespace {

// These numbers are written into the user's settings, so changing one would misread placements
// already stored.
constexpr int kWindowStateNormal = 0;
constexpr int kWindowStateMinimized = 1;
constexpr int kWindowStateMaximized = 2;

// A null object and one without a name both give the empty string, so callers need no check of
// their own.
std::string NameOf(const QObject* object) {
  return object ? QStringToAnsi(object->objectName()) : std::string();
}

// Cuts every character up to code 32 from both ends, tabs and line breaks included: "\t Name \r"
// becomes "Name". Blanks inside the text stay.
QString TrimBlanksAndControls(QString text) {
  while (!text.isEmpty() && text.front().unicode() <= 32) text.remove(0, 1);
  while (!text.isEmpty() && text.back().unicode() <= 32) text.chop(1);
  return text;
}

// Skips the form itself, since a main window being restored would otherwise be centred on its own
// old place.
QWidget* MainWindowOtherThan(const QWidget* form) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != form && w->isVisible() && qobject_cast<QMainWindow*>(w)) return w;
  return nullptr;
}

// The view must have a model; both callers check that first. The key follows the caption shown,
// not the column's number, so moving a column in the model keeps its width, while a changed
// caption starts without one. Columns of one list with equal captions share an entry, and the last
// one stored wins.
std::string ColumnKey(QWidget* form, QAbstractItemView* view, int column) {
  const QString caption = view->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  return ListViewColumnKey(NameOf(form), NameOf(view), QStringToAnsi(TrimBlanksAndControls(caption)));
}

// Form "Main", list "Orders" and "BackgroundColor" give "Main-Orders-BackgroundColor".
std::string ColorKey(QWidget* form, QAbstractItemView* view, const char* what) {
  return NameOf(form) + "-" + NameOf(view) + "-" + what;
}

// Red goes into the lowest byte: red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023. Alpha
// is dropped.
int ColorValue(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

void StoreColor(QWidget* form, QAbstractItemView* view, TAppStateList& list, const char* what,
                QPalette::ColorRole role) {
  StoreStateInteger(ColorKey(form, view, what), ColorValue(view->palette().color(role)), list);
}

// Leaves color untouched when it returns false, which RestoreListViewColors relies on to keep the
// caller's defaults.
bool ReadColor(QWidget* form, QAbstractItemView* view, const TAppStateList& list, const char* what,
               QColor& color) {
  int value = 0;
  // Negative values name colours of another platform's scheme; the list keeps its own then.
  if (!ReadStateInteger(ColorKey(form, view, what), list, value) || value < 0) return false;
  // Undoes ColorValue: 33023 gives red 255, green 128, blue 0. Bits above the lowest 24 are
  // ignored.
  color = QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
  return true;
}

void RestoreColor(QWidget* form, QAbstractItemView* view, const TAppStateList& list, const char* what,
                  QPalette::ColorRole role) {
  QColor color;
  if (!ReadColor(form, view, list, what, color)) return;
  // Changes one role in a copy of the palette, so the view's other colours survive; the role is
  // set for the active, inactive and disabled states alike.
  QPalette palette = view->palette();
  palette.setColor(role, color);
  view->setPalette(palette);
}

}  // namespace

std::string StateOwnerName(const QObject* component) { return StateOwnerName(NameOf(component)); }

void StoreFormPlacement(QWidget* form, TAppStateList& list) {
  if (!form) return;
  const std::string owner = StateOwnerName(form);
  const bool normal = !form->isMaximized() && !form->isMinimized();
  const QRect normalGeometry = form->normalGeometry();
  // The position kept is the frame's, title bar included, as a move puts
  // it back. Where the program moved the window onto the screen, the place
  // it was given is kept, not the push. The normal geometry of a maximised
  // window is its inside, within a normal frame, not a maximised one.
  QPoint position = form->pos();
  QSize size = form->size();
  // A maximised or minimised window without a known normal geometry is stored by its present
  // position and size, as a normal one is.
  if (normal || normalGeometry.isEmpty()) {
    position = FrameCornerAskedFor(form).value_or(position);
  } else {
    const QMargins frame = NormalFrameMarginsOf(form);
    // With the inside at (104, 130) and a frame 4 wide at the left and 30 high at the top, the
    // corner stored is (100, 100).
    position = normalGeometry.topLeft() - QPoint(frame.left(), frame.top());
    size = normalGeometry.size();
  }
  StoreStateInteger(PlacementKey(owner, "UpperLeftXCoord"), position.x(), list);
  StoreStateInteger(PlacementKey(owner, "UpperLeftYCoord"), position.y(), list);
  StoreStateInteger(PlacementKey(owner, "Width"), size.width(), list);
  StoreStateInteger(PlacementKey(owner, "Height"), size.height(), list);
  // Minimised is tested first because a window can carry both states at once; such a window is
  // stored as minimised.
  const int state = form->isMinimized()   ? kWindowStateMinimized
                    : form->isMaximized() ? kWindowStateMaximized
                                          : kWindowStateNormal;
  StoreStateInteger(PlacementKey(owner, "WindowState"), state, list);
}

void RestoreFormPlacement(QWidget* form, const TAppStateList& list, bool restoreSize,
                          bool maximizeWhenNoState, bool centreWhenNoPosition, bool allowMinimized) {
  if (!form) return;
  const std::string owner = StateOwnerName(form);
  QScreen* primary = QGuiApplication::primaryScreen();
  // Without a screen the limits are so large that no stored size is refused.
  const QSize screen = primary ? primary->geometry().size() : QSize(INT_MAX, INT_MAX);
  const QRect primaryArea = primary ? primary->availableGeometry() : QRect(QPoint(0, 0), screen);

  QSize size = form->size();
  int value = 0;
  // Set by the width alone: a stored width wider than the screen counts as no stored size, even
  // when the height is taken.
  bool sizeStored = false;
  if (restoreSize) {
    if (ReadStateInteger(PlacementKey(owner, "Width"), list, value) && value <= screen.width()) {
      size.setWidth(value);
      sizeStored = true;
    }
    if (ReadStateInteger(PlacementKey(owner, "Height"), list, value) && value <= screen.height())
      size.setHeight(value);
    // A window that opens maximised the first time comes back, when the
    // user un-maximises it, at a good share of the screen, centred.
    if (!sizeStored && maximizeWhenNoState)
      size = (primaryArea.size() * 4 / 5).expandedTo(form->minimumSize());
  }

  QPoint position = form->pos();
  QWidget* mainWindow = centreWhenNoPosition ? MainWindowOtherThan(form) : nullptr;
  // The two coordinates are decided separately, so one may come from the list and the other from
  // centring. Over a main window at x 200 and 1000 wide, a form 400 wide goes to 200 + 500 - 200 =
  // 500.
  const bool xStored = ReadStateInteger(PlacementKey(owner, "UpperLeftXCoord"), list, value);
  if (xStored)
    position.setX(value);
  else if (mainWindow)
    position.setX(mainWindow->x() + mainWindow->width() / 2 - size.width() / 2);
  else if (centreWhenNoPosition || (restoreSize && !sizeStored && maximizeWhenNoState))
    position.setX(primaryArea.x() + (primaryArea.width() - size.width()) / 2);
  const bool yStored = ReadStateInteger(PlacementKey(owner, "UpperLeftYCoord"), list, value);
  if (yStored)
    position.setY(value);
  else if (mainWindow)
    position.setY(mainWindow->y() + mainWindow->height() / 2 - size.height() / 2);
  else if (centreWhenNoPosition || (restoreSize && !sizeStored && maximizeWhenNoState))
    position.setY(primaryArea.y() + (primaryArea.height() - size.height()) / 2);

  // The whole frame, title bar included, is kept on the monitor that holds
  // its corner, so the window can always be taken by its title bar. The
  // inside is placed, not the frame: before the window system has framed
  // the window, a move would put the inside where the frame belongs.
  const QMargins margins = FrameMarginsOf(form);
  // The size is that of the inside, so the margins are added before the fit and taken off after
  // it: 800 x 600 with margins 4, 30, 4, 4 is fitted as 808 x 634. The position itself stays as
  // asked for, and it is this unpushed corner that is handed to KeepFrameCornerAt.
  const QRect frame =
      FrameKeptOnScreen(QRect(position, size.grownBy(margins)), AvailableAreaAt(position, form));
  const QRect inside = frame.marginsRemoved(margins);
  NoteNormalFrameMargins(form, margins);
  // The geometry is set before the window state, so that a window maximised below has this place
  // to return to.
  if (restoreSize) {
    form->setGeometry(inside);
  } else {
    form->setGeometry(QRect(inside.topLeft(), form->size()));
  }
  // A stored place is the user's: kept as the window shows and grows.
  // Without one, the window is centred as every window is.
  if (xStored || yStored) KeepFrameCornerAt(form, position);

  bool hasState = ReadStateInteger(PlacementKey(owner, "WindowState"), list, value);
  // A refused minimised state counts as none at all, so maximizeWhenNoState may then maximise the
  // window.
  if (hasState && value == kWindowStateMinimized && !allowMinimized) hasState = false;
  if (hasState) {
    // Both flags are cleared first and other states, such as full screen, are kept. A stored 0, or
    // a number not known here, sets neither flag and so gives a normal window.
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
  // Columns are counted below the view's root index, as the view shows them, which matters for a
  // model with levels.
  for (int column = 0; column < view->model()->columnCount(view->rootIndex()); ++column)
    StoreStateInteger(ColumnKey(form, view, column), header->sectionSize(column), list);
}

void RestoreListViewColumnWidths(QWidget* form, QAbstractItemView* view, const TAppStateList& list) {
  QHeaderView* header = ListViewHeader(view);
  if (!header || !view->model()) return;
  int width = 0;
  // A column without an entry, or with a negative one, keeps the width it has.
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

void RestoreListViewColors(QWidget* form, QAbstractItemView* view, const TAppStateList& list,
                           TListViewColors& colors) {
  // The results are ignored on purpose: a colour without a usable entry stays as the caller set
  // it, so defaults belong in colors before the call.
  ReadColor(form, view, list, "ForegroundColor", colors.Font);
  ReadColor(form, view, list, "BackgroundColor", colors.Background);
}

void StoreListViewColors(QWidget* form, QAbstractItemView* view, const TListViewColors& colors,
                         TAppStateList& list) {
  // Takes the values given, not the view's palette, so a display style's colours on show are not
  // stored as the user's. A colour never set is stored as 0 and comes back as black.
  StoreStateInteger(ColorKey(form, view, "ForegroundColor"), ColorValue(colors.Font), list);
  StoreStateInteger(ColorKey(form, view, "BackgroundColor"), ColorValue(colors.Background), list);
}

}  // namespace kv
