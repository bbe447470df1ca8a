#pragma once
// What a test program's filter names, checked against the cases the program
// has: the runs that pick cases by name (the ThreadSanitizer list, the walks
// under a window manager) would otherwise lose a renamed case without a word.
#include <string>
#include <vector>

namespace kv::test {

// The filter's patterns that choose cases (those before a "-"); gtest reads
// a filter with none as "*".
std::vector<std::string> PositiveFilterPatterns(const std::string& filter);

// gtest's matching: "*" any run of characters, "?" any one.
bool FilterPatternMatches(const std::string& pattern, const std::string& caseName);

// Does gtest leave the case out unless asked to run disabled cases
// (--gtest_also_run_disabled_tests)? It does when the suite's or the case's
// name begins with "DISABLED_" (a parameterised suite's after its prefix).
bool CaseIsDisabled(const std::string& suite, const std::string& caseName);

// The patterns of the filter in effect that name no case of this program
// that the run would run ("Suite.Case", as gtest names them), in the
// filter's order: a pattern that names only disabled cases names nothing.
std::vector<std::string> FilterPatternsNamingNoCase();

}  // namespace kv::test
