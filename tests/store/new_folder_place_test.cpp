// A new folder's place made ready while another member of the group renames
// the folder of folders or the place itself away and puts a link to a tree
// of theirs at its name, and while a share's client lets go of the place's
// restore lock.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "store/data_tree.h"
#include "store/job_lists.h"
#include "store/job_paths.h"
#include "support/bindfs_mount.h"
#include "support/fake_sleeper.h"
#include "support/members_link_at_every_call.h"
#include "support/required_tools.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// Nothing behind the link is written or deleted, whether the place is made
// anew or cleared of what an earlier folder left there (a job's file and a
// stray one beside its list).
TEST(NewFolderOfMembers, NothingAMembersLinkLeadsToIsDeletedOrWritten) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    bool earlierFolderLeft;
    const char* linkAt;
  };
  const Case cases[] = {{"a place made anew, a link at Data", false, "Data"},
                        {"a place cleared, a link at Data", true, "Data"},
                        {"a place cleared, a link at the place", true, "Data/Data_0060"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::MembersLinkSweep sweep;
    sweep.lay = [&](const std::string& root, const std::string& theirs) {
      for (const std::string& at : {root, theirs}) {
        fs::create_directories(at + "/Data");
        if (!c.earlierFolderLeft && at == root) continue;
        fs::create_directories(GetFolderDirectory(at, 60));
        std::vector<std::string> jobs(kListSlotCount);
        jobs[1] = at == root ? "Ours" : "Theirs";
        test::WriteFileBytes(GetJobDirectoryPath(at, 60), EncodeListSlotNames(jobs));
        test::WriteFileBytes(GetMaterialFilePath(1, at, 60, 2), at == root ? "ours" : "theirs");
        test::WriteFileBytes(GetFolderDirectory(at, 60) + "/Notes.txt", "left");
      }
    };
    sweep.linkAt = c.linkAt;
    sweep.run = [&](const std::string& root) {
      test::ScriptedUserMessages messages;
      messages.AnswerAllWithDefault();
      PrepareNewFolderDirectory(root, 60);
    };
    sweep.undisturbed = [&](const std::string& root, const std::string& message) {
      EXPECT_EQ(message, "");
      int used = 0, free = 0;
      EXPECT_EQ(DecodeListSlotNames(test::ReadFileBytes(GetJobDirectoryPath(root, 60)), used, free),
                std::vector<std::string>(kListSlotCount));
      EXPECT_EQ(test::EveryNameBelow(GetFolderDirectory(root, 60)).size(), 1u);
    };
    test::AtEveryCallPutAMembersLink(sweep);
  }
}

// The place's restore lock, whose lease another computer may break once it
// judged it dead, is lost as the place's job list is taken: nothing of the
// earlier folder is deleted, and the user is told. Through a FUSE view, as
// on a share, the lease broken on the serving side.
TEST(NewFolderPlace, APlaceWhoseHoldWasLostIsLeftAsItWas) {
  namespace fs = std::filesystem;
  test::FakeSleeper sleeper;
  test::TempFolder backing, mountPlace;
  test::BindfsMount view(backing.Path(), mountPlace.Path() + "/View");
  if (!view.Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(view.SkipReason());
  fs::create_directories(GetFolderDirectory(backing.Path(), 60));
  test::WriteFileBytes(GetJobDirectoryPath(backing.Path(), 60), EncodeListSlotNames({"", "Earlier"}));
  test::WriteFileBytes(GetMaterialFilePath(1, backing.Path(), 60, 2), "earlier");
  const auto before = test::EveryNameBelow(backing.Path());
  const std::string lockFile = FolderRestoreStagingRoot(backing.Path(), 60) + ".Lck";
  bool lost = false;
  bool raised = false;
  test::ScriptedUserMessages messages;
  {
    posix::FaultInjector calls;
    calls.Watch(posix::Call::Open, [&](const std::string& path) {
      if (lost || !path.ends_with("/Directry") || !fs::is_directory(lockFile)) return;
      lost = true;
      // Broken as another computer's breaker breaks a lease it judged dead,
      // on the serving side: taken aside within the claim, deleted, and the
      // claim removed. Nothing goes through the view, whose client keeps
      // the lease open.
      for (const auto& entry : fs::directory_iterator(lockFile)) {
        if (!entry.path().filename().string().starts_with("H.")) continue;
        const fs::path aside = fs::path(lockFile) / "B.broken";
        fs::rename(entry.path(), aside);
        fs::remove(aside);
      }
      fs::remove(lockFile);
    });
    try {
      PrepareNewFolderDirectory(view.Path(), 60);
    } catch (const KvError&) {
      raised = true;
    }
  }
  ASSERT_TRUE(lost) << "the place's job list was never taken";
  EXPECT_TRUE(raised);
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{NewFolderHoldLostText(GetFolderDirectory(view.Path(), 60))});
  EXPECT_TRUE(test::EveryNameBelow(backing.Path()) == before) << "the place was changed without its hold";
}

}  // namespace
}  // namespace kv
