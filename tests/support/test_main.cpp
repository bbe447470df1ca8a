// The main of every test program: a QApplication exists (offscreen unless
// the caller chose a platform), real sleeps are forbidden, and every message
// dialog goes to a strict scripted implementation.
#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>
#include <cstdlib>

#include "support/scripted_user_messages.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("KV_FORBID_REAL_SLEEP", "1", 0);
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new kv::test::UnexpectedMessageGuard());
  return RUN_ALL_TESTS();
}
