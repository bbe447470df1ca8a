#pragma once
// The busy state of a form: while a long operation runs on the GUI thread
// and lets events through now and then, the form's controls and menu items
// are disabled so that no second command starts, and the pointer shows the
// hourglass. The same file holds the helpers for the system's list views.
#include <Qt>

class QWidget;
class QAbstractItemView;

namespace kv {

// A widget created at run time on behalf of someone other than the form
// (an embedded editor, say) is marked with this, and the busy state leaves
// it and its children alone.
void MarkAsNotOwnedByForm(QWidget* widget);

// Enters the busy state: the pointer becomes `cursor`; every control of the
// form is disabled except the exception control, labels, plain panels and
// frames, group boxes, progress bars and read-only text views; menu items
// (actions) are disabled unless keepMenusEnabled. Timers are not touched.
void DisableFormForBusyState(QWidget* form, bool keepMenusEnabled, QWidget* exceptControl,
                             Qt::CursorShape cursor);
void DisableFormAndMenusForBusyState(QWidget* form, QWidget* exceptControl, Qt::CursorShape cursor);
// Leaves it: every control and menu item is enabled (also those that were
// disabled before; callers disable them again where needed), the focus
// control gets the focus, and the pointer becomes `cursor`.
void EnableFormAfterBusyState(QWidget* form, Qt::CursorShape cursor, QWidget* focusControl);

// Selects every row and makes the last one current.
void SelectAllListItems(QAbstractItemView* view);
void DeselectAllListItems(QAbstractItemView* view);
// Scrolls only when the row lies outside the visible rows.
void ScrollListItemIntoView(QAbstractItemView* view, int row);
// Removes every row of the view's model, with drawing suspended.
void ClearListView(QAbstractItemView* view, bool showHourglass);
// Caption width plus two "X" plus one pixel, in the header's font (bold
// where the header highlights selected columns), plus its sort mark.
void FitListColumnToCaption(QAbstractItemView* view, int column);

}  // namespace kv
