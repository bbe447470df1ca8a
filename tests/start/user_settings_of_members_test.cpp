// The user's settings folder below the data root (OruUsers/<user>_<serial>)
// made at the start, and the user's settings read and saved, while another
// member of the group renames the user's folder (or OruUsers) away and puts
// at its name a link to a tree of theirs laid out the same, just before any
// one call of the run: nothing behind the link is made, changed, written or
// read as the user's, and a run that does not do its work says the folder
// is no longer the one opened, naming it, unless the member acted once the
// save's last look began.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/user_settings_folder.h"
#include "shared/kv_error.h"
#include "shared/scope_exit.h"
#include "start/app_state.h"
#include "support/members_link_at_every_call.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

const std::string kOwn = "OruUsers/kvuser_0000ABCD";

std::string SettingsFolderIn(const std::string& root) { return root + "/" + kOwn; }

// The user's folder with a settings file telling whose tree it lies in.
void LaySettings(const std::string& at, const std::string& whose) {
  std::filesystem::create_directories(SettingsFolderIn(at));
  test::WriteFileBytes(SettingsFolderIn(at) + "/StateInfo.Ini", "who=" + whose + "\r\n");
}

TEST(UserSettingsOfMembers, NothingAMembersLinkLeadsToIsWrittenOrReadAsTheUsers) {
  struct Case {
    const char* what;
    bool saves;
    std::function<void()> run;
    std::string ours;  // the list the run leaves, undisturbed
  };
  std::vector<std::string> read;
  const Case cases[] = {
      {"the settings saved", true,
       [] {
         AppStateList.SetLines({"who=new"});
         WriteAppStateFile();
       },
       "who=new"},
      {"the settings read", false,
       [] {
         AppStateList.Clear();
         std::string failure;
         if (!ReadAppStateFile(&failure)) throw KvError(failure);
       },
       "who=ours"},
  };
  const ScopeExit cleared([] {
    AppStateFileName.clear();
    AppStateList.Clear();
  });
  for (const Case& c : cases) {
    for (const std::string& linkAt : {kOwn, std::string("OruUsers")}) {
      SCOPED_TRACE(std::string(c.what) + ", a link at " + linkAt);
      bool lastLookBegun = false;
      bool linkedDuringLastLook = false;
      test::MembersLinkSweep sweep;
      sweep.lay = [](const std::string& root, const std::string& theirs) {
        LaySettings(root, "ours");
        LaySettings(theirs, "theirs");
      };
      sweep.linkAt = linkAt;
      sweep.linking = [&] { linkedDuringLastLook = lastLookBegun; };
      sweep.run = [&](const std::string& root) {
        lastLookBegun = linkedDuringLastLook = false;
        SetUserSettingsFolderLastLookHook([&] { lastLookBegun = true; });
        const ScopeExit unhook([] { SetUserSettingsFolderLastLookHook({}); });
        AppStateFileName = SettingsFolderIn(root) + "/StateInfo.Ini";
        c.run();
      };
      sweep.undisturbed = [&](const std::string& root, const std::string& message) {
        EXPECT_EQ(message, "");
        EXPECT_EQ(AppStateList.Lines(), std::vector<std::string>{c.ours});
        EXPECT_EQ(test::ReadFileBytes(SettingsFolderIn(root) + "/StateInfo.Ini"),
                  (c.saves ? c.ours : "who=ours") + "\r\n");
      };
      sweep.check = [&](const std::string& place, const std::string& message) {
        if (message.empty() && (!c.saves || linkedDuringLastLook)) {
          EXPECT_EQ(AppStateList.Lines(), std::vector<std::string>{c.ours});
          return;
        }
        EXPECT_NE(message.find("The folder for your personal settings " + SettingsFolderIn(place + "/Shop")),
                  std::string::npos)
            << message;
      };
      test::AtEveryCallPutAMembersLink(sweep);
    }
  }
}

// The start makes the folder where missing and gives it the user's rights:
// through a member's link at OruUsers or at the folder's name it makes,
// and changes, nothing of theirs, and says so unless it was done first.
TEST(UserSettingsOfMembers, TheStartMakesAndChangesNothingThroughAMembersLink) {
  for (const std::string& linkAt : {kOwn, std::string("OruUsers")}) {
    SCOPED_TRACE("a link at " + linkAt);
    std::string theirsRoot;
    test::MembersLinkSweep sweep;
    sweep.lay = [&](const std::string& root, const std::string& theirs) {
      theirsRoot = theirs;
      // A folder an earlier start made open to its group, to be put right.
      for (const std::string& at : {root, theirs}) {
        LaySettings(at, at == root ? "ours" : "theirs");
        ASSERT_EQ(::chmod(SettingsFolderIn(at).c_str(), 0775), 0);
      }
    };
    sweep.linkAt = linkAt;
    sweep.run = [](const std::string& root) { MakeUserSettingsFolder(SettingsFolderIn(root)); };
    sweep.undisturbed = [](const std::string& root, const std::string& message) {
      EXPECT_EQ(message, "");
      struct stat status {};
      ASSERT_EQ(::lstat(SettingsFolderIn(root).c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 07777, 0700u);
    };
    sweep.check = [&](const std::string& place, const std::string& message) {
      struct stat status {};
      ASSERT_EQ(::lstat(SettingsFolderIn(theirsRoot).c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 07777, 0775u) << message;
      if (!message.empty()) {
        EXPECT_NE(message.find(SettingsFolderIn(place + "/Shop")), std::string::npos) << message;
      }
    };
    test::AtEveryCallPutAMembersLink(sweep);
  }
}

}  // namespace
}  // namespace kv
