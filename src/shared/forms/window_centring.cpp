#include "shared/forms/window_centring.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "shared/forms/form_state.h"

namespace kv {

void CentreWindow(QWidget* window) {
  if (!window) return;
  const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
  if (owner && !owner->isVisible()) owner = nullptr;
  const QScreen* screen = owner ? owner->screen() : window->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect available = screen->availableGeometry();
  QMargins frame;
  if (const QWindow* handle = window->windowHandle()) frame = handle->frameMargins();
  const QSize frameSize = window->size().grownBy(frame);
  const QPoint centre = owner ? owner->frameGeometry().center() : available.center();
  const QRect wanted(centre - QPoint(frameSize.width() / 2, frameSize.height() / 2), frameSize);
  const QRect kept = FrameKeptOnScreen(wanted, available);
  window->move(kept.topLeft());
}

}  // namespace kv
