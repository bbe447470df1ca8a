#pragma once
// A suite of tests on one SMB share set up for a shop's group as README step
// 2 does (smb_share.h), with two real users of the group (shop_users.h), each
// signed in to a client of their own: made once for all the suite's tests,
// since each set-up costs seconds. Where the users or the share cannot be
// made, each test is skipped, or fails where the tools are required.
#include <gtest/gtest.h>

#include <string>

#include "support/required_tools.h"
#include "support/shop_users.h"
#include "support/smb_share.h"

namespace kv::test {

class ShopShareSuite : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!ShopUsers::Unavailable().empty()) return;
    users_ = new ShopUsers();
    if (users_->Made())
      share_ = new SmbShare(SmbShare::ShopSettings{users_->Group(), users_->First(), users_->Second()});
  }
  static void TearDownTestSuite() {
    delete share_;
    share_ = nullptr;
    delete users_;
    users_ = nullptr;
  }
  // A test of a suite that derives its own set-up goes on only when
  // neither skipped nor failed here.
  void SetUp() override {
    if (const std::string why = ShopUsers::Unavailable(); !why.empty()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
    ASSERT_TRUE(users_ && users_->Made());
    if (!share_->Ready()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(share_->Reason());
  }

  inline static ShopUsers* users_ = nullptr;
  inline static SmbShare* share_ = nullptr;
};

}  // namespace kv::test
