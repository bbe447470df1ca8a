// A test program run with a filter tests what the filter names, or fails: a
// case renamed out of a list that picks cases by name, or a filter that picks
// nothing, never passes as a run that tested nothing.
#include <gtest/gtest.h>

#include <filesystem>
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
}

// This very program, run again with filters: only a filter each of whose
// patterns names a case, and that runs one, passes.
TEST(TestProgramFilters, AFilterThatNamesNoCaseFailsTheProgram) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string realCase = "TestProgramFilters.PatternsChooseCasesAsGtestDoes";
  const struct {
    std::string argument;
    int exitCode;
    std::string told;
  } runs[] = {
      {"--gtest_filter=" + realCase, 0, "[  PASSED  ] 1 test."},
      {"--gtest_filter=" + realCase + ":TestProgramFilters.ARenamedCase", 1,
       "no case of this program is named by the filter's pattern TestProgramFilters.ARenamedCase"},
      {"--gtest_filter=NoSuchSuite.*", 1,
       "no case of this program is named by the filter's pattern NoSuchSuite.*"},
      {"--gtest_filter=-*", 1, "no case ran"},
      {"--gtest_list_tests", 0, "  PatternsChooseCasesAsGtestDoes"},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.argument);
    std::string output;
    int exitCode = -1;
    ASSERT_EQ(posix::RunAndCaptureOutput(self, {r.argument}, 120'000, 1 << 20, output, exitCode), 0);
    EXPECT_EQ(exitCode, r.exitCode) << output;
    EXPECT_NE(output.find(r.told), std::string::npos) << output;
  }
}

}  // namespace
}  // namespace kv::test
