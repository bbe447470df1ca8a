// Work off the GUI thread: its result, or the message of what it raised,
// comes back as a value, never as Qt's wrapped "std::exception".
#include "shared/forms/background_work.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "shared/kv_error.h"

namespace kv {
namespace {

TEST(BackgroundWork, TheResultOrTheRealMessageComesBack) {
  const TBackgroundOutcome<int> good = RunOffGuiThread<int>([] { return 42; });
  ASSERT_FALSE(good.Failed());
  EXPECT_EQ(*good.Value, 42);
  EXPECT_TRUE(good.Error.empty());

  struct Case {
    std::function<int()> work;
    std::string message;
  };
  const std::vector<Case> cases = {
      {[]() -> int { throw KvError("The PDF file /home/user/Jobs.Pdf could not be written."); },
       "The PDF file /home/user/Jobs.Pdf could not be written."},
      {[]() -> int { throw std::runtime_error("disk full"); }, "disk full"},
      {[]() -> int { throw 7; }, "An unexpected error occurred."},
  };
  for (const Case& c : cases) {
    const TBackgroundOutcome<int> bad = RunOffGuiThread<int>(c.work);
    EXPECT_TRUE(bad.Failed()) << c.message;
    EXPECT_EQ(bad.Error, c.message);
  }
}

}  // namespace
}  // namespace kv
