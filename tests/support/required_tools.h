#pragma once
// Tests that need what a machine may lack (root, bindfs, /dev/fuse, setpriv,
// a mount) skip without it, saying why, so that a developer's machine runs
// the rest. Where KV_REQUIRE_TEST_TOOLS=1 (scripts/test sets it for CI's
// runs) the same lack fails the test with its reason instead: there a test
// must not pass by not running.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace kv::test {

inline bool TestToolsRequired() {
  const char* value = std::getenv("KV_REQUIRE_TEST_TOOLS");
  return value && std::strcmp(value, "1") == 0;
}

}  // namespace kv::test

// Ends the test (or its fixture's SetUp) for want of a tool: a skip, or a
// failure where the tools are required. reason is anything a gtest message
// takes.
#define KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(reason)                                          \
  do {                                                                                    \
    if (::kv::test::TestToolsRequired()) FAIL() << "KV_REQUIRE_TEST_TOOLS=1: " << reason; \
    GTEST_SKIP() << reason;                                                               \
  } while (false)
