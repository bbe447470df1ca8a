#include "shared/forms/window_frame.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <climits>

namespace kv {

bool PlatformDrawsFrames() {
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

bool FrameIsKnown(const QWidget* window) {
  const QWindow* handle = window->windowHandle();
  if (!handle) return false;
  // Asked while the window manager is still building the frame, Qt may
  // measure the window against a frame of one pixel: margins below zero.
  const QMargins margins = handle->frameMargins();
  return !margins.isNull() && margins.left() >= 0 && margins.top() >= 0 && margins.right() >= 0 &&
         margins.bottom() >= 0;
}

namespace {

constexpr char kNormalMarginsProperty[] = "kvNormalFrameMargins";

// The window manager frames every ordinary window alike: the last frame
// seen is the best guess for the next window.
QMargins& LastSeenNormalMargins() {
  static QMargins lastSeen;
  return lastSeen;
}

bool IsMaximisedOrFullScreen(const QWidget* window) {
  return window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
}

QMargins GuessedMargins(const QWidget* window) {
  if (!PlatformDrawsFrames() || (window->windowFlags() & Qt::FramelessWindowHint)) return {};
  if (!LastSeenNormalMargins().isNull()) return LastSeenNormalMargins();
  return QMargins(0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0);
}

}  // namespace

QMargins FrameMarginsOf(const QWidget* window) {
  if (FrameIsKnown(window)) {
    const QMargins margins = window->windowHandle()->frameMargins();
    if (!IsMaximisedOrFullScreen(window)) LastSeenNormalMargins() = margins;
    return margins;
  }
  return GuessedMargins(window);
}

QMargins NormalFrameMarginsOf(const QWidget* window) {
  if (FrameIsKnown(window) && !IsMaximisedOrFullScreen(window)) return FrameMarginsOf(window);
  const QVariant noted = window->property(kNormalMarginsProperty);
  if (noted.isValid()) return noted.value<QMargins>();
  return GuessedMargins(window);
}

void NoteNormalFrameMargins(QWidget* window, const QMargins& margins) {
  window->setProperty(kNormalMarginsProperty, QVariant::fromValue(margins));
}

QRect FrameOf(const QWidget* window) {
  // The window's own record of its frame lags behind the window system's.
  if (const QWindow* handle = window->windowHandle(); handle && window->isVisible()) {
    if (FrameIsKnown(window)) return handle->frameGeometry();
    // Until the frame is known, Qt may measure it against a frame of one
    // pixel, or, for a window without a frame, against the screen's corner:
    // the window itself with the margins it is expected to get.
    return window->geometry().marginsAdded(FrameMarginsOf(window));
  }
  return window->frameGeometry();
}

void MoveFrameTo(QWidget* window, QPoint corner) {
  // The inside is placed, where the frame's margins put it: a move would
  // place the frame by the widget's own record of its margins, which may be
  // older than the window system's.
  const QMargins margins = FrameMarginsOf(window);
  window->setGeometry(QRect(corner + QPoint(margins.left(), margins.top()), window->size()));
}

QRect AvailableAreaAt(QPoint position, const QWidget* window) {
  QScreen* monitor = QGuiApplication::screenAt(position);
  if (!monitor) monitor = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  return monitor ? monitor->availableGeometry() : QRect(0, 0, INT_MAX / 2, INT_MAX / 2);
}

int WidthForWholeTitle(const QWidget* window) {
  if (window->windowTitle().isEmpty()) return 0;
  QFont font = QApplication::font();
  font.setBold(true);
  const int buttons = 4 * window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
  return QFontMetrics(font).horizontalAdvance(window->windowTitle()) + buttons;
}

QRect FrameKeptOnScreen(const QRect& frame, const QRect& available) {
  QRect kept(frame.topLeft(), frame.size().boundedTo(available.size()));
  if (kept.right() > available.right()) kept.moveRight(available.right());
  if (kept.bottom() > available.bottom()) kept.moveBottom(available.bottom());
  if (kept.left() < available.left()) kept.moveLeft(available.left());
  if (kept.top() < available.top()) kept.moveTop(available.top());
  return kept;
}

}  // namespace kv
