/*
 * Splits a gtest filter into the patterns that choose cases, gathers "Suite.Case" names from
 * gtest's registry and returns the patterns that match none of them. The matcher also serves the
 * test for disabled names. Registry and flags are read at the moment of the call, so gtest must
 * have parsed its command line first.
 */
#include "support/filter_patterns.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kv::test {

std::vector<std::string> PositiveFilterPatterns(const std::string& filter) {
  const std::string positive = filter.substr(0, filter.find('-'));
  std::vector<std::string> patterns;
  std::size_t start = 0;
  // The cap at size() ends the loop: npos + 1 would wrap to 0 and start over. "A::B-C" is cut to
  // "A::B"; its pieces are "A", an empty one that is skipped, and "B", after which start is 5,
  // past the size of 4.
  while (start <= positive.size()) {
    const std::size_t end = std::min(positive.find(':', start), positive.size());
    if (end > start) patterns.push_back(positive.substr(start, end - start));
    start = end + 1;
  }
  if (patterns.empty()) return {"*"};
  return patterns;
}

bool FilterPatternMatches(const std::string& pattern, const std::string& caseName) {
  // The usual glob walk: on a mismatch, let the last "*" take one more character.
  std::size_t p = 0, n = 0, starAt = std::string::npos, resumeAt = 0;
  while (n < caseName.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == caseName[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      resumeAt = n;
    } else if (starAt != std::string::npos) {
      // Matching "*b" with "abb", the star first takes "a"; the pattern then ends at the first "b"
      // with a character left, so the star takes "ab" and the last "b" matches.
      p = starAt + 1;
      n = ++resumeAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool CaseIsDisabled(const std::string& suite, const std::string& caseName) {
  const auto disabled = [](const std::string& name) {
    return FilterPatternMatches("DISABLED_*", name) || FilterPatternMatches("*/DISABLED_*", name);
  };
  return disabled(suite) || disabled(caseName);
}

std::vector<std::string> FilterPatternsNamingNoCase() {
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  const bool runDisabled = GTEST_FLAG_GET(also_run_disabled_tests);
  std::vector<std::string> caseNames;
  for (int s = 0; s < unit.total_test_suite_count(); ++s) {
    const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
    for (int c = 0; c < suite.total_test_count(); ++c) {
      const std::string name = suite.GetTestInfo(c)->name();
      if (runDisabled || !CaseIsDisabled(suite.name(), name))
        caseNames.push_back(suite.name() + ("." + name));
    }
  }
  std::vector<std::string> unmatched;
  for (const std::string& pattern : PositiveFilterPatterns(GTEST_FLAG_GET(filter))) {
    bool named = false;
    for (const std::string& name : caseNames) named = named || FilterPatternMatches(pattern, name);
    if (!named) unmatched.push_back(pattern);
  }
  return unmatched;
}

}  // namespace kv::test
