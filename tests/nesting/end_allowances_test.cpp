/*
 * Checks that remarks asking for milled or squared ends add the matching allowance to a length and
 * raise a flag, which stays raised when later remarks ask for nothing.
 */
#include "nesting/end_allowances.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(EndAllowances, RemarksAskingForPreparedEnds) {
  struct Case {
    const char* remarks;
    int added;  // with milling 4, squaring 3
  } cases[] = {
      {"MILL 2 ENDS", 8},    {"mill two ends", 8}, {"M1E SQ2E", 4 + 6}, {"M1E M2E", 8}, {"Sq. 1 E.", 3},
      {"SQUARE ONE END", 3}, {"MILL ONE END", 4},  {"DONE", 0},         {"", 0},        {"SEE DWG", 0},
      {"m-1-e", 4},
  };
  // M1E M2E adds 8, not 4 + 8, so milling counts once; M1E SQ2E adds 4 + 2 * 3.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remarks);
    bool changed = false;
    int length = 1000;
    AddEndAllowancesFromRemarks(c.remarks, changed, length, 4, 3);
    EXPECT_EQ(length, 1000 + c.added);
    EXPECT_EQ(changed, c.added != 0);
  }
}

TEST(EndAllowances, NoCodeLeavesAnEarlierChangeSet) {
  bool changed = true;
  int length = 50;
  AddEndAllowancesFromRemarks("PAINT", changed, length, 4, 3);
  EXPECT_TRUE(changed);
  EXPECT_EQ(length, 50);
}

}  // namespace
}  // namespace kv
