// The main of every test program: a QApplication exists (offscreen unless
// the caller chose a platform), real sleeps are forbidden, and every message
// dialog goes to a strict scripted implementation.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "shared/forms/kv_application.h"
#include "support/scripted_user_messages.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("KV_FORBID_REAL_SLEEP", "1", 0);
  // The program's own application object, so an exception escaping an event
  // handler becomes a dialog here too.
  kv::KvApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new kv::test::UnexpectedMessageGuard());
  return RUN_ALL_TESTS();
}
