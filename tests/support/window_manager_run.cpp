#include "support/window_manager_run.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <optional>

#include "shared/forms/window_centring.h"
#include "shared/forms/window_frame.h"

namespace kv::test {

namespace {

constexpr int kFramedWithinMs = 10000;
// The window is still when its frame stayed put this long.
constexpr int kStillForMs = 60;

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

bool WindowManagerRunAsked() { return IsSet("KV_WINDOW_MANAGER_RUN"); }

bool WindowManagerRequired() { return IsSet("KV_WINDOW_MANAGER_REQUIRED"); }

std::string MissingWindowManager() {
  if (!WindowManagerRunAsked()) return {};
  static std::optional<std::string> why;
  if (why) return *why;
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    const char* display = std::getenv("DISPLAY");
    why = "no X display to run on (DISPLAY=" + std::string(display ? display : "") +
          "): scripts/with-window-manager starts Xvfb and openbox for this run";
    return *why;
  }
  // A window manager frames a window it maps.
  QWidget probe;
  probe.resize(120, 60);
  probe.show();
  why = WaitForTheWindowManager(&probe) ? std::string()
                                        : std::string(
                                              "no window manager frames windows on this display: "
                                              "scripts/with-window-manager starts openbox");
  return *why;
}

bool WaitForTheWindowManager(const QWidget* window) {
  // What the window has posted to itself (a new layout) comes first.
  QCoreApplication::processEvents();
  if (!PlatformDrawsFrames()) {
    // The placement for a new size follows the events that made it.
    for (int round = 0; round < 10 && !WindowHasTakenItsPlace(window); ++round)
      QCoreApplication::processEvents();
    return true;
  }
  QElapsedTimer waited;
  waited.start();
  QElapsedTimer still;
  still.start();
  QRect last = FrameOf(window);
  bool framed = false;
  while (waited.elapsed() < kFramedWithinMs) {
    // Wait for the window system's events without spinning.
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
    const QRect now = FrameOf(window);
    // Qt may read the frame's margins again at a moment the window manager
    // shows none: a window once framed stays framed.
    framed = framed || FrameIsKnown(window);
    if (now != last || !framed || !WindowHasTakenItsPlace(window)) {
      last = now;
      still.restart();
    } else if (still.elapsed() >= kStillForMs) {
      return true;
    }
  }
  return framed;
}

}  // namespace kv::test
