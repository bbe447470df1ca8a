// A job's save, of a job opened before the member acts, and the settings
// the open job's dialogs write, while another member of the group renames the folder
// of folders or the job's folder away and puts a link to a tree of theirs at
// its name: nothing behind the link is written, the write is refused naming
// the folder, and the job's folder as it was opened holds the job whole, old
// or new.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "files/retrying_file_ops.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/scope_exit.h"
#include "store/function_key_texts.h"
#include "store/helpers/store_fixtures.h"
#include "store/job_files.h"
#include "store/job_locks.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "store/material_item.h"
#include "store/opened_job_folder.h"
#include "support/job_folder_last_look_watch.h"
#include "support/material_lines.h"
#include "support/members_link_at_every_call.h"
#include "support/required_tools.h"
#include "support/run_held_at_hand_over.h"
#include "support/scripted_user_messages.h"
#include "support/shop_users.h"

namespace kv {
namespace {

using test::MaterialLine;

constexpr int kFolder = 12;
constexpr int kJob = 2;

TTypesPresent AllTypes() {
  TTypesPresent all;
  all.fill(true);
  return all;
}

void SaveLines(const std::string& root, TMaterialList lines) {
  TTypesPresent before{};
  before[kTypeW] = true;
  before[kTypePlate] = true;
  SaveJobMaterialFiles(root, kFolder, kJob, 'E', lines, static_cast<int>(lines.size()), before, AllTypes());
}

// The job's files in a folder with their bytes: what its lock and job list
// are not.
std::map<std::string, std::string> JobFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& [name, bytes] : test::EveryNameBelow(folder))
    if (name != "Directry" && !IsJobLockFileName(name)) files[name] = bytes;
  return files;
}

// Where the folder that held the job went once the member acted.
std::string MovedJobFolder(const std::string& root) {
  namespace fs = std::filesystem;
  const std::string folder = GetFolderDirectory(root, kFolder);
  if (fs::exists(root + "/Data moved")) return root + "/Data moved/" + FileNameOfPath(folder);
  return folder + " moved";
}

TEST(JobSaveOfMembers, NothingAMembersLinkLeadsToIsWrittenAndTheSaveIsRefused) {
  namespace fs = std::filesystem;
  struct Case {
    const char* linkAt;
  };
  const Case cases[] = {{"Data"}, {"Data/Data_0012"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("a link at ") + c.linkAt);
    std::map<std::string, std::string> oldJob;
    std::map<std::string, std::string> newJob;
    // Whether the save had begun its last look at the names when the member
    // acted: a move made once the look has passed a name is one made after
    // the save, which is done.
    bool lastLookBegun = false;
    bool linkedDuringLastLook = false;
    test::MembersLinkSweep sweep;
    sweep.lay = [&](const std::string& root, const std::string& theirs) {
      for (const std::string& at : {root, theirs}) {
        fs::create_directories(GetFolderDirectory(at, kFolder));
        const std::string mark = at == root ? "OURS" : "THEIRS";
        SaveLines(at, {MaterialLine(kTypeW, mark + "1", 2).Length(240),
                       MaterialLine(kTypePlate, mark + "2", 1).Sizes(12, 500)});
        // Sorted: the save removes the piece totals.
        test::WriteFileBytes(GetItemQuantitiesPath(GetFolderDirectory(at, kFolder), GetJobFileSuffix(kJob)),
                             std::string(92, '\0'));
      }
      oldJob = JobFiles(GetFolderDirectory(root, kFolder));
    };
    sweep.linkAt = c.linkAt;
    sweep.linking = [&] { linkedDuringLastLook = lastLookBegun; };
    sweep.run = [&](const std::string& root) {
      lastLookBegun = linkedDuringLastLook = false;
      SetJobSaveStepHook([&](const std::string& step) { lastLookBegun |= step == "names looked at"; });
      const ScopeExit unhook([] { SetJobSaveStepHook({}); });
      test::ScriptedUserMessages messages;
      messages.AnswerAllWithDefault();
      SaveLines(root, {MaterialLine(kTypePlate, "NEW1", 3).Sizes(10, 400)});
    };
    sweep.undisturbed = [&](const std::string& root, const std::string& message) {
      EXPECT_EQ(message, "");
      newJob = JobFiles(GetFolderDirectory(root, kFolder));
      EXPECT_NE(newJob, oldJob);
      EXPECT_FALSE(newJob.count(FileNameOfPath(GetMaterialFilePath(kTypeW, root, kFolder, kJob))));
    };
    sweep.check = [&](const std::string& place, const std::string& message) {
      const std::string root = place + "/Shop";
      // Whole, old or new: never half, and nothing staged left beside it.
      const auto moved = JobFiles(MovedJobFolder(root));
      EXPECT_TRUE(moved == oldJob || moved == newJob) << message;
      if (linkedDuringLastLook && message.empty()) {
        EXPECT_EQ(moved, newJob);
        return;
      }
      // Refused, naming the job's folder.
      EXPECT_NE(message.find("The job's folder " + GetFolderDirectory(root, kFolder) + " "),
                std::string::npos)
          << message;
    };
    test::AtEveryCallPutAMembersLink(sweep);
  }
}

// The settings the open job's dialogs write into the job's folder (its
// default sequence, written and removed, and its function-key texts), the
// same way: nothing behind the link, and refused naming the folder unless
// the member acted once the writer's last look had passed the names.
TEST(JobSettingsOfMembers, NothingAMembersLinkLeadsToIsWrittenAndTheWriteIsRefused) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    std::function<void(const std::string& root)> write;
    const char* linkAt;
  };
  const auto sequence = [](const char* text) {
    return [text](const std::string& root) {
      WriteDefaultSequence(root, kFolder, kJob, ToFixedChars<kSequenceWidth>(text));
    };
  };
  const auto keys = [](const std::string& root) {
    TAltFunctionKeyTexts texts{};
    texts[0] = "NEW";
    WriteAltFunctionKeyTexts(root, kFolder, kJob, texts);
  };
  const Case cases[] = {{"a default sequence", sequence("S9"), "Data/Data_0012"},
                        {"a default sequence", sequence("S9"), "Data"},
                        {"a blank default sequence", sequence(""), "Data/Data_0012"},
                        {"function-key texts", keys, "Data/Data_0012"},
                        {"function-key texts", keys, "Data"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", a link at " + c.linkAt);
    std::map<std::string, std::string> before;
    std::map<std::string, std::string> written;
    test::JobFolderLastLookWatch lastLook;
    test::MembersLinkSweep sweep;
    sweep.lay = [&](const std::string& root, const std::string& theirs) {
      for (const std::string& at : {root, theirs}) {
        fs::create_directories(GetFolderDirectory(at, kFolder));
        WriteDefaultSequence(at, kFolder, kJob, ToFixedChars<kSequenceWidth>(at == root ? "S1" : "T1"));
        test::WriteFileBytes(GetFunctionKeyTextsPath(at, kFolder, kJob), at == root ? "ours" : "theirs");
      }
      before = JobFiles(GetFolderDirectory(root, kFolder));
    };
    sweep.linkAt = c.linkAt;
    lastLook.Watch(sweep, [&](const std::string& root) { c.write(root); });
    sweep.undisturbed = [&](const std::string& root, const std::string& message) {
      EXPECT_EQ(message, "");
      written = JobFiles(GetFolderDirectory(root, kFolder));
      EXPECT_NE(written, before);
    };
    sweep.check = [&](const std::string& place, const std::string& message) {
      const std::string root = place + "/Shop";
      const auto moved = JobFiles(MovedJobFolder(root));
      EXPECT_TRUE(moved == before || moved == written) << message;
      if (lastLook.LinkedDuringLastLook() && message.empty()) {
        EXPECT_EQ(moved, written);
        return;
      }
      EXPECT_NE(message.find("The job's folder " + GetFolderDirectory(root, kFolder) + " "),
                std::string::npos)
          << message;
    };
    test::AtEveryCallPutAMembersLink(sweep);
  }
}

// Two real users of one shop's group on a local place, as README's shop
// steps make them: one opens a job and saves it while the other, once the
// job is open or at a step of the save, renames the job's folder or Data
// away and puts at its name a link to the first user's own 0700 folder that
// holds the same names. That folder keeps every byte, the save says that the job's folder
// is no longer the one opened (never "saved"), and the job's folder as it
// was opened holds the job whole. Skipped, with the reason, without root,
// useradd or setpriv; with KV_REQUIRE_TEST_TOOLS=1 that fails instead.
TEST(JobSaveOfShopMembers, AMembersLinkToTheSaversOwnFolderGetsNothingOfTheSave) {
  namespace fs = std::filesystem;
  if (const std::string why = test::ShopUsers::Unavailable(); !why.empty())
    KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  test::ShopUsers users;
  ASSERT_TRUE(users.Made());
  const gid_t shop = users.GroupId();
  ASSERT_NE(shop, static_cast<gid_t>(-1));
  const uid_t saver = test::ShopUsers::IdOf(users.First());
  struct Case {
    const char* point;
    const char* linkAt;
  };
  const Case cases[] = {{"save", "Data/Data_0012"},    {"save", "Data"},
                        {"staged", "Data/Data_0012"},  {"staged", "Data"},
                        {"journal", "Data/Data_0012"}, {"journal", "Data"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("at ") + c.point + ", a link at " + c.linkAt);
    test::TempFolder place;
    ASSERT_EQ(::chmod(place.Path().c_str(), 0755), 0);
    const std::string shared = place.Path() + "/Shared";
    const std::string root = shared + "/Shop";
    const auto layJob = [](const std::string& at) {
      fs::create_directories(GetFolderDirectory(at, kFolder));
      TMaterialList lines = test::SampleJobLines();
      TTypesPresent before{};
      SaveJobMaterialFiles(at, kFolder, kJob, 'E', lines, static_cast<int>(lines.size()), before, AllTypes());
    };
    layJob(root);
    const auto oldJob = JobFiles(GetFolderDirectory(root, kFolder));
    test::GiveTreeToShop(shared, 0, shop);

    const std::string home = place.Path() + "/home-saver";
    const std::string membersHome = place.Path() + "/home-member";
    ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(::chown(home.c_str(), saver, static_cast<gid_t>(-1)), 0);
    const std::string mine = home + "/Mine";
    layJob(mine);
    for (const auto& entry : fs::recursive_directory_iterator(mine))
      EXPECT_EQ(::lchown(entry.path().c_str(), saver, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chown(mine.c_str(), saver, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(mine.c_str(), 0700), 0);
    const auto minesBefore = test::EveryNameBelow(mine);
    const std::string handOver = place.Path() + "/handover";
    ASSERT_EQ(::mkdir(handOver.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(handOver.c_str(), 0777), 0);

    const std::string name = root + "/" + c.linkAt;
    const std::string target = mine + "/" + c.linkAt;
    const test::ShopUsers::Run ran = test::RunWithMembersActAtHandOver(
        users.First(), home, QStringLiteral(KV_TEST_HELPERS_DIR "/kv_save_job_at"),
        {QString::fromStdString(root), QString::number(kFolder), QString::number(kJob), c.point,
         QString::fromStdString(handOver)},
        handOver, std::string("came to ") + c.point, [&] {
          const test::ShopUsers::Run member =
              test::ShopUsers::RunAs(users.Second(), membersHome, "/bin/sh",
                                     {"-c", "mv \"$1\" \"$1 moved\" && ln -s \"$2\" \"$1\"", "sh",
                                      QString::fromStdString(name), QString::fromStdString(target)},
                                     60000);
          EXPECT_EQ(member.exitCode, 0) << member.errors;
        });
    EXPECT_TRUE(ran.ended) << ran.errors;
    EXPECT_EQ(test::EveryNameBelow(mine), minesBefore) << ran.output << ran.errors;
    EXPECT_NE(ran.output, "saved");
    // Naming the folder a link stands at: the job's, or Data where the
    // opening reaches the folder's restore lock there.
    EXPECT_TRUE(ran.output.find("The job's folder " + GetFolderDirectory(root, kFolder) + " ") !=
                    std::string::npos ||
                (std::string(c.linkAt) == "Data" &&
                 ran.output.find("The folder " + root + "/Data is no longer a folder") != std::string::npos))
        << ran.output << ran.errors;
    // The folder as opened holds the job whole: old, or new with nothing
    // staged or journalled left.
    const auto moved = JobFiles(MovedJobFolder(root));
    if (moved != oldJob)
      for (const auto& [file, bytes] : moved)
        EXPECT_TRUE(!file.ends_with(".Sav") && !file.starts_with("SaveJrnl") && !file.ends_with(".tmp"))
            << file;
    std::cout << "at " << c.point << ", a link at " << c.linkAt << ": the run said: " << ran.output
              << std::endl;
  }
}

}  // namespace
}  // namespace kv
