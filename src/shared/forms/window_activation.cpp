/*
 * Finds a visible top-level window of this application, or takes one from the caller, and brings
 * it to the front. All three entry points go through BringToFront, which requests activation and
 * then runs pending events, so that the result can be read straight afterwards.
 */
#include "shared/forms/window_activation.h"

#include <QApplication>
#include <QWidget>

namespace kv {
namespace {

bool ClassMatches(const QWidget* w, const QString& className) {
  const QString full = QString::fromLatin1(w->metaObject()->className());
  // Section -1 is the part after the last "::", so kv::Form matches both "kv::Form" and "Form".
  return full == className || full.section(QStringLiteral("::"), -1) == className;
}

void BringToFront(QWidget* w) {
  if (w->isMinimized()) w->showNormal();
  w->raise();
  w->activateWindow();
  // Activation reaches the window through the window system's queue.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

QWidget* ActivateExistingWindow(const QString& className, const QString& windowTitle) {
  QWidget* found = nullptr;
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (QWidget* w : windows) {
    if (!w->isVisible() || w->windowTitle() != windowTitle) continue;
    if (className.isEmpty() || ClassMatches(w, className)) {
      found = w;
      break;
    }
  }
  // A separate pass, so that an exact title later in the list still beats an earlier one that
  // merely begins with it.
  if (!found && className.isEmpty()) {
    for (QWidget* w : windows) {
      if (w->isVisible() && w->windowTitle().startsWith(windowTitle, Qt::CaseInsensitive)) {
        found = w;
        break;
      }
    }
  }
  if (found) BringToFront(found);
  return found;
}

bool ForceWindowToForeground(QWidget* window) {
  if (!window) return false;
  window = window->window();
  if (window->isActiveWindow() && !window->isMinimized()) return true;
  BringToFront(window);
  // The window system may decline the request, so the outcome is read, not assumed.
  return window->isActiveWindow();
}

void ClickInvisibleFormToTakeFocus(QWidget* window) {
  if (window) BringToFront(window->window());
}

}  // namespace kv
