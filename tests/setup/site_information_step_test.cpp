// The site information typed into setup's install dialog, written into a new
// system folder unless the shop's own file stands there already; a link a
// member put at its name in the group's folder is told, never followed.
#include "setup/site_information_step.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

TEST(SiteInformationOfNewSystem, IsWrittenOnlyWhereNothingOfTheShopsStandsAndNoLinkIsFollowed) {
  const TOruSystemInfo typed{"Steel Works", "1 Mill Road", "Hull", "555-0100", ""};
  const struct {
    const char* what;
    // What stands at SiteInfo.Txt before (in the system folder, private:
    // a file of the runner's outside it).
    std::function<void(const std::string& system, const std::string& privateFile)> lay;
    TOruSystemInfo typed;
    bool written;
    bool linkTold;
  } cases[] = {
      {"nothing", [](const std::string&, const std::string&) {}, typed, true, false},
      {"the shop's own file",
       [](const std::string& system, const std::string&) {
         WriteFileBytes(system + "/SiteInfo.Txt", "ours");
       },
       typed, false, false},
      {"a link to the runner's private file",
       [](const std::string& system, const std::string& privateFile) {
         fs::create_symlink(privateFile, system + "/SiteInfo.Txt");
       },
       typed, false, true},
      {"a link to nothing",
       [](const std::string& system, const std::string& privateFile) {
         fs::create_symlink(privateFile + " gone", system + "/SiteInfo.Txt");
       },
       typed, false, true},
      {"nothing, and nothing typed", [](const std::string&, const std::string&) {}, TOruSystemInfo{}, false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder place;
    const std::string system = place / "system";
    const std::string privateFile = place / "private";
    fs::create_directory(system);
    WriteFileBytes(privateFile, "secret");
    const std::string site = system + "/SiteInfo.Txt";
    c.lay(system, privateFile);
    const bool wasLink = fs::is_symlink(site);
    const std::string before = fs::exists(site) && !wasLink ? ReadFileBytes(site) : std::string();
    ScriptedUserMessages messages;

    EXPECT_EQ(WriteSiteInformationOfNewSystem(system, c.typed), c.written);

    EXPECT_EQ(ReadFileBytes(privateFile), "secret");
    EXPECT_FALSE(fs::exists(privateFile + " gone"));
    if (c.written) {
      EXPECT_NE(ReadFileBytes(site).find("Steel Works"), std::string::npos);
    } else if (wasLink) {
      EXPECT_TRUE(fs::is_symlink(site));
    } else if (!before.empty()) {
      EXPECT_EQ(ReadFileBytes(site), before);
    } else {
      EXPECT_FALSE(fs::exists(site));
    }
    if (c.linkTold) {
      ASSERT_EQ(messages.Texts().size(), 1u);
      EXPECT_NE(messages.Texts()[0].find(site + " is a link, which is not followed."), std::string::npos)
          << messages.Texts()[0];
    } else {
      EXPECT_TRUE(messages.Texts().empty()) << testing::PrintToString(messages.Texts());
    }
  }
}

}  // namespace
}  // namespace kv::test
