#pragma once
// The per-user settings of windows and list views: where a form was and how
// large, and the column widths and colours of a list. Keys are formed from
// the object names the forms' designers gave (see start/app_state.h).
#include <QColor>
#include <QRect>
#include <QString>
#include <string>

#include "shared/forms/window_frame.h"

class QAbstractItemView;
class QObject;
class QWidget;

namespace kv {

class TAppStateList;

// The component's object name, or "(NotForm-Specific)" without one.
std::string StateOwnerName(const QObject* component);

// The position kept is that of the window's frame (title bar included).
void StoreFormPlacement(QWidget* form, TAppStateList& list);
// Applies the stored placement: a stored size only with restoreSize and
// only when it fits the screen; without a stored position and with
// centreWhenNoPosition, centred on the main window (on the screen when no
// main window is shown), and centred on its owner again as it shows (see
// window_centring.h); a stored position is kept as it shows and grows,
// moved only to keep the window on its monitor. A stored minimized state counts only with allowMinimized;
// without a state, maximizeWhenNoState maximizes. The frame, title bar
// included, is kept within the monitor's free area (without panels). A
// window that is maximised for want of a stored size gets four fifths of
// the screen, centred, as its size when the user un-maximises it.
void RestoreFormPlacement(QWidget* form, const TAppStateList& list, bool restoreSize,
                          bool maximizeWhenNoState, bool centreWhenNoPosition, bool allowMinimized);

// One key per column, named by its caption without surrounding blanks.
void StoreListViewColumnWidths(QWidget* form, QAbstractItemView* view, TAppStateList& list);
void RestoreListViewColumnWidths(QWidget* form, QAbstractItemView* view, const TAppStateList& list);
// Colours are kept as the signed decimal of 0x00BBGGRR.
void StoreListViewFontColor(QWidget* form, QAbstractItemView* view, TAppStateList& list);
void RestoreListViewFontColor(QWidget* form, QAbstractItemView* view, const TAppStateList& list);
void StoreListViewBackgroundColor(QWidget* form, QAbstractItemView* view, TAppStateList& list);
void RestoreListViewBackgroundColor(QWidget* form, QAbstractItemView* view, const TAppStateList& list);

// The user's colours of a list as values, under the same keys, for a list
// that shows a display style's colours instead while that style is on.
struct TListViewColors {
  QColor Font;
  QColor Background;
};
// Each colour stored for the list replaces the one given.
void RestoreListViewColors(QWidget* form, QAbstractItemView* view, const TAppStateList& list,
                           TListViewColors& colors);
void StoreListViewColors(QWidget* form, QAbstractItemView* view, const TListViewColors& colors,
                         TAppStateList& list);

}  // namespace kv
