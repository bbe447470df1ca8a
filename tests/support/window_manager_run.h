#pragma once
// The form walks' second run, on an X display with a window manager
// (scripts/with-window-manager starts Xvfb and openbox for it), where each
// window has the frame, title bar included, that a desktop draws, placed in
// the window manager's own time. ctest starts that run's tests with
// QT_QPA_PLATFORM=xcb; without a display they fall back to offscreen, and
// these checks skip, saying why, unless KV_WINDOW_MANAGER_REQUIRED is set
// (scripts/test sets it), when they fail.
#include <gtest/gtest.h>

#include <string>

class QWidget;

namespace kv::test {

// Did this test program's run ask for a window manager?
bool WindowManagerRunAsked();
// Empty when the run asked for none or has one; else why it has none.
std::string MissingWindowManager();
bool WindowManagerRequired();

// Processes the pending events, then, under a window manager, events until
// it has framed the window and the window has stopped moving (its placement
// follows the real frame), at most ten seconds.
// Returns false when the window was not framed in that time.
bool WaitForTheWindowManager(const QWidget* window);

}  // namespace kv::test

// In a test of the window-manager run: skip (or fail, where one is
// required) when there is no window manager.
#define KV_NEEDS_THE_ASKED_WINDOW_MANAGER()                                         \
  do {                                                                              \
    if (const std::string why = ::kv::test::MissingWindowManager(); !why.empty()) { \
      if (::kv::test::WindowManagerRequired()) FAIL() << why;                       \
      GTEST_SKIP() << why;                                                          \
    }                                                                               \
  } while (false)
