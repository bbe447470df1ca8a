// The main of every test program: a QApplication exists (offscreen unless
// the caller chose a platform), real sleeps are forbidden, and every message
// dialog goes to a strict scripted implementation.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "shared/forms/kv_application.h"
#include "support/scripted_user_messages.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The run under a window manager (support/window_manager_run.h): without
  // an X display it falls back to offscreen, and its checks skip.
  if (std::string(getenv("QT_QPA_PLATFORM")) == "xcb") {
    setenv("KV_WINDOW_MANAGER_RUN", "1", 1);
    setenv("QT_QPA_PLATFORM", "xcb;offscreen", 1);
  }
  setenv("KV_FORBID_REAL_SLEEP", "1", 0);
  // The program's own application object, so an exception escaping an event
  // handler becomes a dialog here too.
  kv::KvApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new kv::test::UnexpectedMessageGuard());
  return RUN_ALL_TESTS();
}
