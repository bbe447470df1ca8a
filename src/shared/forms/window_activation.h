#pragma once
// Bringing one of the program's own windows to the front.
#include <QString>

class QWidget;

namespace kv {

// The top-level window whose class (the widget's class name, with or without
// its namespace) and title match exactly; with no class name, failing an
// exact title, the first window whose title begins with windowTitle (case
// ignored). The window is restored, raised and activated. Null when none.
QWidget* ActivateExistingWindow(const QString& className, const QString& windowTitle);

// Restores a minimized window, raises and activates it; true when it is the
// active window afterwards.
bool ForceWindowToForeground(QWidget* window);

// The last resort of the callers above: one more plain activation request.
void ClickInvisibleFormToTakeFocus(QWidget* window);

}  // namespace kv
