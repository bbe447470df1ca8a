// Dialogs belong to the GUI thread: work on another thread that asks for
// one is stopped at once in test and debug builds, not left to open a
// window outside the event loop.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "shared/user_messages.h"
#include "support/scripted_user_messages.h"

namespace kv {
namespace {

TEST(UserMessagesThreadDeathTest, ADialogAskedForOffTheGuiThreadAborts) {
#ifdef NDEBUG
  GTEST_SKIP() << "the thread check is part of debug and test builds only";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  test::ScriptedUserMessages messages;
  EXPECT_DEATH(
      {
        std::thread worker([] { ShowErrorMessage("Shown by a worker"); });
        worker.join();
      },
      "off the GUI thread");
  EXPECT_DEATH(
      {
        std::thread worker([] { (void)AskYesNo("Asked by a worker"); });
        worker.join();
      },
      "off the GUI thread");
  // The installing thread itself is served.
  ShowErrorMessage("Shown by the GUI thread");
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Shown by the GUI thread"});
}

}  // namespace
}  // namespace kv
