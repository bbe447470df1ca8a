// A test program run with a filter tests what the filter names, or fails: a
// case renamed out of a list that picks cases by name, a filter that picks
// nothing or only a disabled case, never passes as a run that tested
// nothing; nor, where the tools are required, does a run whose every case
// skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix_process.h"
#include "support/filter_patterns.h"

namespace kv::test {
namespace {

TEST(TestProgramFilters, PatternsChooseCasesAsGtestDoes) {
  const struct {
    const char* filter;
    std::vector<std::string> positive;
  } filters[] = {
      {"", {"*"}},
      {"*", {"*"}},
      {"A.*:B.C", {"A.*", "B.C"}},
      {"*WholeText*:*Centred*", {"*WholeText*", "*Centred*"}},
      {"A.*-A.Slow", {"A.*"}},
      {"-A.Slow:B.*", {"*"}},
      {"A.B::", {"A.B"}},
  };
  for (const auto& f : filters) EXPECT_EQ(PositiveFilterPatterns(f.filter), f.positive) << f.filter;

  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } matches[] = {
      {"*", "Suite.Case", true},
      {"Suite.Case", "Suite.Case", true},
      {"Suite.Case", "Suite.CaseRenamed", false},
      {"Suite.*", "Suite.Case", true},
      {"Suite.*", "OtherSuite.Case", false},
      {"*WholeText*", "FormTextFit.TheWholeTextShows", true},
      {"*WholeText*", "FormTextFit.TheTextShows", false},
      {"FormPlacement.TheRealFrame*", "FormPlacement.TheRealFrameIsKept", true},
      {"Suite.Ca?e", "Suite.Case", true},
      {"Suite.Ca?e", "Suite.Cae", false},
      {"*a*b*c", "xaxbxbxc", true},
      {"*a*b*c", "xaxbxbxcx", false},
  };
  for (const auto& m : matches)
    EXPECT_EQ(FilterPatternMatches(m.pattern, m.name), m.matches) << m.pattern << " against " << m.name;

  const struct {
    const char* suite;
    const char* name;
    bool disabled;
  } cases[] = {
      {"Suite", "Case", false},           {"Suite", "DISABLED_Case", true},
      {"DISABLED_Suite", "Case", true},   {"Prefix/DISABLED_Suite", "Case", true},
      {"Suite", "Case/DISABLED_0", true}, {"Suite", "ACaseNotDISABLED_", false},
      {"Suite", "Disabled_Case", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CaseIsDisabled(c.suite, c.name), c.disabled) << c.suite << "." << c.name;
}

// The program's runs below pick this case: set aside, it runs only when
// asked, and then skips, as a case skips whose environment is missing.
TEST(TestProgramFilters, DISABLED_ACaseSetAsideThatSkips) { GTEST_SKIP() << "a case set aside"; }

// Sets KV_REQUIRE_TEST_TOOLS, or clears it, for the program's runs, and puts
// back what was there.
class ToolsRequiredForRuns {
 public:
  explicit ToolsRequiredForRuns(bool required) {
    if (const char* value = std::getenv(kName)) old_ = value;
    if (required) {
      setenv(kName, "1", 1);
    } else {
      unsetenv(kName);
    }
  }
  ~ToolsRequiredForRuns() {
    if (old_) {
      setenv(kName, old_->c_str(), 1);
    } else {
      unsetenv(kName);
    }
  }

 private:
  static constexpr const char* kName = "KV_REQUIRE_TEST_TOOLS";
  std::optional<std::string> old_;
};

// This very program, run again with filters: only a filter each of whose
// patterns names a case that runs, and that runs one, passes; where the
// tools are required, one of its cases must also run to its end.
TEST(TestProgramFilters, AFilterThatNamesNoCaseFailsTheProgram) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string realCase = "TestProgramFilters.PatternsChooseCasesAsGtestDoes";
  const std::string setAside = "TestProgramFilters.DISABLED_ACaseSetAsideThatSkips";
  const std::string alsoSetAside = "--gtest_also_run_disabled_tests";
  const struct {
    std::vector<std::string> arguments;
    bool toolsRequired;
    int exitCode;
    std::string told;
  } runs[] = {
      {{"--gtest_filter=" + realCase}, true, 0, "[  PASSED  ] 1 test."},
      {{"--gtest_filter=" + realCase + ":TestProgramFilters.ARenamedCase"},
       false,
       1,
       "no case of this program is named by the filter's pattern TestProgramFilters.ARenamedCase"},
      {{"--gtest_filter=NoSuchSuite.*"},
       false,
       1,
       "no case of this program is named by the filter's pattern NoSuchSuite.*"},
      {{"--gtest_filter=-*"}, false, 1, "no case ran"},
      {{"--gtest_list_tests"}, false, 0, "  PatternsChooseCasesAsGtestDoes"},
      // A case set aside runs only when asked: a filter that names it
      // beside a real case names nothing that runs.
      {{"--gtest_filter=" + realCase + ":" + setAside},
       false,
       1,
       "no case of this program is named by the filter's pattern " + setAside},
      {{"--gtest_filter=" + realCase + ":TestProgramFilters.DISABLED_*"},
       false,
       1,
       "no case of this program is named by the filter's pattern TestProgramFilters.DISABLED_*"},
      {{alsoSetAside, "--gtest_filter=" + realCase + ":" + setAside}, true, 0, "[  PASSED  ] 1 test."},
      // A run whose every case skipped tested nothing: it passes only where
      // the tools are not required.
      {{alsoSetAside, "--gtest_filter=" + setAside}, false, 0, "[  SKIPPED ] 1 test"},
      {{alsoSetAside, "--gtest_filter=" + setAside}, true, 1, "no case ran to its end (1 skipped"},
  };
  for (const auto& r : runs) {
    std::string arguments;
    for (const std::string& argument : r.arguments) arguments += argument + " ";
    SCOPED_TRACE(arguments + (r.toolsRequired ? "with" : "without") + " the tools required");
    const ToolsRequiredForRuns required(r.toolsRequired);
    std::string output;
    int exitCode = -1;
    ASSERT_EQ(posix::RunAndCaptureOutput(self, r.arguments, 120'000, 1 << 20, output, exitCode), 0);
    EXPECT_EQ(exitCode, r.exitCode) << output;
    EXPECT_NE(output.find(r.told), std::string::npos) << output;
  }
}

}  // namespace
}  // namespace kv::test
