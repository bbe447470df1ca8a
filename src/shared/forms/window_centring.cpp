#include "shared/forms/window_centring.h"

#include <QEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <optional>

#include "shared/forms/window_frame.h"

namespace kv {
namespace {

constexpr char kPlacementName[] = "kvWindowPlacement";

// The place of one window: the rule it follows (centred, or a stored
// corner), kept as the window's frame becomes known and as its size
// changes.
//
// After the window is mapped, the window system answers each change in its
// own time, and an answer may still carry an older size; a placement sent
// then would send that older size back with it. So once the window is up,
// it is placed again only when the window system has been quiet a moment.
class WindowPlacement final : public QObject {
 public:
  explicit WindowPlacement(QWidget* window) : QObject(window), window_(window) {
    setObjectName(QLatin1String(kPlacementName));
    settle_.setSingleShot(true);
    settle_.setInterval(kQuietMs);
    connect(&settle_, &QTimer::timeout, this, &WindowPlacement::Settled);
    window->installEventFilter(this);
  }

  static WindowPlacement* Find(const QWidget* window) {
    return static_cast<WindowPlacement*>(
        window->findChild<QObject*>(QLatin1String(kPlacementName), Qt::FindDirectChildrenOnly));
  }
  static WindowPlacement* Of(QWidget* window) {
    WindowPlacement* placement = Find(window);
    return placement ? placement : new WindowPlacement(window);
  }

  void KeepCornerAt(QPoint corner) { corner_ = corner; }
  // Empty once the window is no longer where it was placed: the user or
  // the program itself put it elsewhere.
  std::optional<QPoint> AskedCorner() const {
    if (!following_ || !askedAt_ || FrameOf(window_).topLeft() != placedAt_) return std::nullopt;
    return askedAt_;
  }
  bool Waiting() const { return settle_.isActive() || placePending_; }

  // As the window shows, before it is mapped: placed by its rule, then
  // followed.
  void Shown() {
    WidenForItsTitle();
    following_ = true;
    waits_ = 0;
    moves_ = 0;
    Place();
    PlaceAgainWhenQuiet();
  }

  void Place() {
    if (!window_->isVisible() ||
        (window_->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
      return;
    const QSize frameSize = window_->size().grownBy(FrameMarginsOf(window_));
    QRect wanted;
    QRect available;
    if (corner_) {
      wanted = QRect(*corner_, frameSize);
      available = AvailableAreaAt(*corner_, window_);
    } else {
      const QWidget* owner = window_->parentWidget() ? window_->parentWidget()->window() : nullptr;
      if (owner && !owner->isVisible()) owner = nullptr;
      const QScreen* screen = owner ? owner->screen() : window_->screen();
      if (!screen) screen = QGuiApplication::primaryScreen();
      if (!screen) return;
      available = screen->availableGeometry();
      const QPoint centre = owner ? FrameOf(owner).center() : available.center();
      wanted = QRect(centre - QPoint(frameSize.width() / 2, frameSize.height() / 2), frameSize);
    }
    askedAt_ = wanted.topLeft();
    placedAt_ = FrameKeptOnScreen(wanted, available).topLeft();
    if (FrameIsKnown(window_)) NoteNormalFrameMargins(window_, FrameMarginsOf(window_));
    if (FrameOf(window_).topLeft() == placedAt_) return;
    MoveFrameTo(window_, placedAt_);
    // The window system's answers to the move are not the user's moves;
    // once they are in, the place is checked again.
    if (PlatformDrawsFrames() && ++moves_ < kMoves) settle_.start();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_ || !window_->isVisible()) return QObject::eventFilter(watched, event);
    const bool geometry = event->type() == QEvent::Resize || event->type() == QEvent::Move;
    if (event->type() == QEvent::WindowStateChange && MaximisedOrFullScreen()) {
      // The window system's size now, by its own rule or the user's: no
      // older size of the program's is asked again.
      programSize_ = QSize();
    } else if (event->type() == QEvent::Resize && !event->spontaneous()) {
      // The program changed the size (a longer text, more rows).
      programSize_ = static_cast<QResizeEvent*>(event)->size();
      sizeRestored_ = false;
      moves_ = 0;
      if (following_) PlaceAgainWhenQuiet();
    } else if (geometry && event->spontaneous()) {
      if (settle_.isActive()) {
        settle_.start();  // the window system is still answering
        // An answer to an older request may carry the size the window had
        // before the program changed it: the program's size is asked again.
        // Not so a window that the window system maximised by its own
        // rule, whose state may follow its new size.
        if (event->type() == QEvent::Resize && programSize_.isValid() && !MaximisedOrFullScreen() &&
            static_cast<QResizeEvent*>(event)->size() != programSize_ && !sizeRestored_) {
          sizeRestored_ = true;
          QTimer::singleShot(0, this, [this] {
            if (programSize_.isValid() && !MaximisedOrFullScreen() && window_->size() != programSize_)
              window_->resize(programSize_);
          });
        }
      } else if (event->type() == QEvent::Move && FrameIsKnown(window_) &&
                 FrameOf(window_).topLeft() != placedAt_) {
        // The user took it elsewhere: from now on it stays where put.
        following_ = false;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  static constexpr int kQuietMs = 100;
  // How long a window manager may take to frame a window.
  static constexpr int kWaits = 100;
  // A window manager that keeps the window elsewhere is not asked forever.
  static constexpr int kMoves = 5;

  bool MaximisedOrFullScreen() const {
    return window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
  }

  void PlaceAgainWhenQuiet() {
    if (PlatformDrawsFrames()) {
      settle_.start();
    } else if (!placePending_) {
      // Without a window system the change is whole once the events
      // already posted have run.
      placePending_ = true;
      QTimer::singleShot(0, this, [this] {
        placePending_ = false;
        if (following_) Place();
      });
    }
  }

  void Settled() {
    if (!window_->isVisible()) return;
    if (!FrameIsKnown(window_)) {
      if (++waits_ < kWaits) settle_.start();
      return;
    }
    if (following_) Place();
  }

  void WidenForItsTitle() {
    if (window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    const QScreen* screen = window_->screen();
    const int room = screen ? screen->availableGeometry().width() : window_->maximumWidth();
    const int width = std::min({WidthForWholeTitle(window_), window_->maximumWidth(), room});
    if (width > window_->width()) window_->resize(width, window_->height());
  }

  QWidget* window_;
  std::optional<QPoint> corner_;
  // Where the rule put the frame's corner, and where it went to stay on the
  // screen.
  std::optional<QPoint> askedAt_;
  QPoint placedAt_;
  QTimer settle_;
  int waits_ = 0;
  int moves_ = 0;
  // The size the program last gave the window.
  QSize programSize_;
  bool sizeRestored_ = false;
  bool following_ = true;
  bool placePending_ = false;
};

bool IsPlacedWindow(const QWidget* window) {
  if (!window->isWindow() || window->testAttribute(Qt::WA_DontShowOnScreen)) return false;
  const Qt::WindowType type = window->windowType();
  return type == Qt::Window || type == Qt::Dialog;
}

}  // namespace

void PlaceWindowAsItShows(QWidget* window) {
  if (!window || !IsPlacedWindow(window)) return;
  WindowPlacement::Of(window)->Shown();
}

void KeepFrameCornerAt(QWidget* window, QPoint corner) {
  if (!window) return;
  WindowPlacement* placement = WindowPlacement::Of(window);
  placement->KeepCornerAt(corner);
  placement->Place();
}

std::optional<QPoint> FrameCornerAskedFor(const QWidget* window) {
  const WindowPlacement* placement = window ? WindowPlacement::Find(window) : nullptr;
  return placement ? placement->AskedCorner() : std::nullopt;
}

bool WindowHasTakenItsPlace(const QWidget* window) {
  const WindowPlacement* placement = window ? WindowPlacement::Find(window) : nullptr;
  return !placement || !placement->Waiting();
}

}  // namespace kv
