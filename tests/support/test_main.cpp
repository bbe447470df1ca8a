// The main of every test program: a QApplication exists (offscreen unless
// the caller chose a platform), real sleeps are forbidden, every message
// dialog goes to a strict scripted implementation, and the user's config
// folder is one of the program's own (an installation keeps its key there),
// never that of the user who runs the tests. A run that tested nothing fails;
// where the tools are required (KV_REQUIRE_TEST_TOOLS=1, as CI runs), so
// does a run whose every case skipped.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "shared/forms/kv_application.h"
#include "support/filter_patterns.h"
#include "support/required_tools.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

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
  // Tests that care set a folder of their own; the programs they start get
  // this one.
  const kv::test::TempFolder config;
  setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  std::setlocale(LC_NUMERIC, "C");
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new kv::test::UnexpectedMessageGuard());
  // A run that picks cases by name and finds one no more (renamed, or a
  // typo) fails, as does a run of no case at all: neither tested anything.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  const std::vector<std::string> unmatched = kv::test::FilterPatternsNamingNoCase();
  for (const std::string& pattern : unmatched)
    std::cout << argv[0] << ": no case of this program is named by the filter's pattern " << pattern << "\n";
  if (!unmatched.empty()) return 1;
  const int result = RUN_ALL_TESTS();
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  if (result == 0 && unit.test_to_run_count() == 0) {
    std::cout << argv[0] << ": no case ran\n";
    return 1;
  }
  // A skipped case counts as run for gtest, and passes: a program whose
  // environment is missing would pass having tested nothing.
  if (result == 0 && kv::test::TestToolsRequired() && unit.successful_test_count() == 0) {
    std::cout << argv[0] << ": no case ran to its end (" << unit.skipped_test_count()
              << " skipped, each saying why above); with KV_REQUIRE_TEST_TOOLS=1 a program must test "
                 "something\n";
    return 1;
  }
  return result;
}
