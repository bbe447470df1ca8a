// The shop's files at the data root (the site information, the version
// file) and the clean-up of a list's abandoned saves, while another member
// of the group renames a name on the way (the data root, Data, a data
// folder, the file itself) away and puts at it a link to a tree of theirs,
// just before any one call of the run: nothing behind the link is written
// or deleted, and nothing of theirs is read as the shop's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/file_variable.h"
#include "files/opened_folder.h"
#include "files/retrying_file_ops.h"
#include "files/system_folder.h"
#include "platform/posix_environment.h"
#include "shared/kv_error.h"
#include "store/job_lists.h"
#include "store/job_paths.h"
#include "store/opened_job_folder.h"
#include "store/site_info.h"
#include "support/members_link_at_every_call.h"
#include "support/required_tools.h"
#include "support/run_held_at_hand_over.h"
#include "support/scripted_user_messages.h"
#include "support/shop_users.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

constexpr int kFolder = 7;
const std::string kAbandonedFolderList = ".folders.txt.~0123abcd.tmp";
const std::string kAbandonedJobList = ".Directry.~0123abcd.tmp";

// A data root whose files name whose tree they lie in (mark), with a save of
// each list that a crash left beside it.
void LayRoot(const std::string& root, const std::string& mark) {
  fs::create_directories(GetFolderDirectory(root, kFolder));
  std::vector<std::string> names(kListSlotCount);
  names[kFolder - 1] = mark;
  test::WriteFileBytes(GetFolderListPath(root), EncodeListSlotNames(names));
  test::WriteFileBytes(GetJobDirectoryPath(root, kFolder), EncodeListSlotNames({mark}));
  test::WriteFileBytes(SiteInformationFileName(root), "CompanyName=" + mark + "\r\n");
  test::WriteFileBytes(root + "/" + kVersionFileName, "172\r\n" + mark + "\r\nRelease\r\n");
  test::WriteFileBytes(root + "/" + kAbandonedFolderList, "half");
  test::WriteFileBytes(GetFolderDirectory(root, kFolder) + "/" + kAbandonedJobList, "half");
}

TEST(DataRootFilesOfMembers, NothingAMembersLinkLeadsToIsWrittenDeletedOrReadAsTheShops) {
  struct Case {
    const char* what;
    const char* linkAt;
    // What it read, for a read.
    std::function<std::string(const std::string& root)> run;
    // What the run undisturbed did, and what a read must give.
    std::function<void(const std::string& root, const std::string& read)> did;
  };
  const auto holdList = [](bool folderList) {
    return [folderList](const std::string& root) {
      FileVariable held(FileKind::Untyped);
      int used = 0;
      int free = 0;
      TFolderList folders;
      TJobList jobs;
      const int code = folderList ? ReadFolderList(held, root, folders, used, free, true)
                                  : ReadJobDirectory(held, root, kFolder, jobs, used, free, true);
      if (code == kFileOpenDone) CloseFileWithRetries(held);
      return std::string();
    };
  };
  const Case writeSite{"the site information written", "",
                       [](const std::string& root) {
                         TOruSystemInfo info;
                         info.CompanyName = "Written";
                         WriteSiteInformation(root, info);
                         return std::string();
                       },
                       [](const std::string& root, const std::string&) {
                         EXPECT_EQ(test::ReadFileBytes(SiteInformationFileName(root)),
                                   "CompanyName=Written\r\nCompanyAddress=\r\nCompanyCityStateZip=\r\n"
                                   "CompanyPhone=\r\nCompanyFax=\r\n");
                       }};
  const Case readSite{"the site information read", "",
                      [](const std::string& root) {
                        TOruSystemInfo info;
                        ReadSiteInformation(root, info);
                        return info.CompanyName;
                      },
                      [](const std::string&, const std::string& read) { EXPECT_EQ(read, "Ours"); }};
  const Case readVersion{"the version read", "",
                         [](const std::string& root) { return ReadSystemVersion(root).VersionText; },
                         [](const std::string&, const std::string& read) { EXPECT_EQ(read, "Ours"); }};
  const Case folderList{"the folder list held", "", holdList(true),
                        [](const std::string& root, const std::string&) {
                          EXPECT_FALSE(fs::exists(root + "/" + kAbandonedFolderList));
                        }};
  const Case jobList{"the job list held", "", holdList(false),
                     [](const std::string& root, const std::string&) {
                       EXPECT_FALSE(fs::exists(GetFolderDirectory(root, kFolder) + "/" + kAbandonedJobList));
                     }};
  const Case readFolderList{"the folder list read", "",
                            [](const std::string& root) {
                              FileVariable file(FileKind::Untyped);
                              TFolderList folders;
                              int used = 0;
                              int free = 0;
                              if (ReadFolderList(file, root, folders, used, free, false) != kFileOpenDone)
                                return std::string("not read");
                              return folders[kFolder - 1].Name;
                            },
                            [](const std::string&, const std::string& read) { EXPECT_EQ(read, "Ours"); }};
  const Case readJobList{
      "the job list read", "",
      [](const std::string& root) {
        FileVariable file(FileKind::Untyped);
        TJobList jobs;
        int used = 0;
        int free = 0;
        if (ReadJobDirectory(file, root, kFolder, jobs, used, free, false) != kFileOpenDone)
          return std::string("not read");
        return jobs[0].Name;
      },
      [](const std::string&, const std::string& read) { EXPECT_EQ(read, "Ours"); }};
  // A change of a list: held from its read to its write, or written with
  // no hold (a new folder's list, a list put right after a rename).
  const auto changeList = [](bool folderList, bool held) {
    return [folderList, held](const std::string& root) {
      FileVariable file(FileKind::Untyped);
      int used = 0;
      int free = 0;
      TFolderList folders(kListSlotCount);
      TJobList jobs(kListSlotCount);
      if (held) {
        const int code = folderList ? ReadFolderList(file, root, folders, used, free, true)
                                    : ReadJobDirectory(file, root, kFolder, jobs, used, free, true);
        if (code != kFileOpenDone) return std::string("not read");
      }
      folders[0].Name = "Written";
      jobs[0].Name = "Written";
      const int code = folderList ? WriteFolderList(file, folders, root, held, true)
                                  : WriteJobDirectory(file, jobs, root, kFolder, held, true);
      return code == kFileOpenDone ? std::string() : std::string("not written");
    };
  };
  const auto written = [](bool folderList) {
    return [folderList](const std::string& root, const std::string& read) {
      EXPECT_EQ(read, "");
      int used = 0;
      int free = 0;
      const std::string path = folderList ? GetFolderListPath(root) : GetJobDirectoryPath(root, kFolder);
      EXPECT_EQ(DecodeListSlotNames(test::ReadFileBytes(path), used, free)[0], "Written");
    };
  };
  const Case changeFolderList{"the folder list held and written", "", changeList(true, true), written(true)};
  const Case writeFolderList{"the folder list written unheld", "", changeList(true, false), written(true)};
  const Case changeJobList{"the job list held and written", "", changeList(false, true), written(false)};
  const Case writeJobList{"the job list written unheld", "", changeList(false, false), written(false)};
  const auto at = [](Case c, const char* linkAt) {
    c.linkAt = linkAt;
    return c;
  };
  const Case cases[] = {
      at(writeSite, ""),
      at(writeSite, "SiteInfo.Txt"),
      at(readSite, ""),
      at(readSite, "SiteInfo.Txt"),
      at(readVersion, ""),
      at(readVersion, "Ver.Txt"),
      at(folderList, ""),
      at(jobList, "Data"),
      at(jobList, "Data/Data_0007"),
      at(readFolderList, ""),
      at(readJobList, "Data"),
      at(readJobList, "Data/Data_0007"),
      at(changeFolderList, ""),
      at(writeFolderList, ""),
      at(changeJobList, "Data"),
      at(changeJobList, "Data/Data_0007"),
      at(writeJobList, "Data/Data_0007"),
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", a link at " + c.linkAt);
    std::string read;
    test::MembersLinkSweep sweep;
    sweep.lay = [](const std::string& root, const std::string& theirs) {
      LayRoot(root, "Ours");
      LayRoot(theirs, "Theirs");
    };
    sweep.linkAt = c.linkAt;
    sweep.run = [&](const std::string& root) {
      read.clear();
      read = c.run(root);
    };
    sweep.undisturbed = [&](const std::string& root, const std::string& message) {
      EXPECT_EQ(message, "");
      c.did(root, read);
    };
    // Theirs keeps every byte (the sweep checks); a read gives the shop's
    // or nothing, never theirs, and a write refused names the data root.
    sweep.check = [&](const std::string& place, const std::string& message) {
      EXPECT_EQ(read.find("Theirs"), std::string::npos) << read;
      if (!message.empty()) {
        EXPECT_NE(message.find(place + "/Shop"), std::string::npos) << message;
      }
    };
    test::AtEveryCallPutAMembersLink(sweep);
  }
}

// The shop's administrator moved the data to another disk and put a link
// at Data: every run that reaches a job's folder or a folder's list meets
// it, and tells it as a link, naming its owner, never as a folder another
// user moved away while the run went on.
TEST(DataRootFilesOfMembers, AnAdministratorsLinkAtDataIsToldAsALinkNamingItsOwner) {
  const std::string owner = posix::UserNameOfId(::geteuid());
  ASSERT_FALSE(owner.empty());
  struct Case {
    const char* what;
    std::function<void(const std::string& root)> run;
  };
  const Case cases[] = {
      {"the job list read",
       [](const std::string& root) {
         FileVariable file(FileKind::Untyped);
         TJobList jobs;
         int used = 0;
         int free = 0;
         ReadJobDirectory(file, root, kFolder, jobs, used, free, false);
       }},
      {"the job list written unheld",
       [](const std::string& root) {
         FileVariable file(FileKind::Untyped);
         TJobList jobs(kListSlotCount);
         jobs[0].Name = "Written";
         WriteJobDirectory(file, jobs, root, kFolder, false, true);
       }},
      {"a job's folder opened", [](const std::string& root) { OpenedJobFolder folder(root, kFolder); }},
      {"a job's file saved",
       [](const std::string& root) {
         SaveFileInJobFolder(GetFolderDirectory(root, kFolder) + "/Sequence.Def", "S1\r\n");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder place;
    test::TempFolder disk2;
    const std::string root = place.Path() + "/Shop";
    LayRoot(root, "Ours");
    fs::rename(root + "/Data", disk2.Path() + "/Data");
    fs::create_directory_symlink(disk2.Path() + "/Data", root + "/Data");
    test::ScriptedUserMessages messages;
    messages.AnswerAllWithDefault();
    std::string told;
    try {
      c.run(root);
    } catch (const KvError& e) {
      told = e.what();
    }
    for (const std::string& text : messages.Texts()) told += "\n" + text;
    EXPECT_NE(told.find("a link stands at"), std::string::npos) << told;
    EXPECT_NE(told.find(root + "/Data"), std::string::npos) << told;
    EXPECT_NE(told.find("It belongs to " + owner + "."), std::string::npos) << told;
    EXPECT_EQ(told.find("no longer the one"), std::string::npos) << told;
    EXPECT_EQ(told.find("moved"), std::string::npos) << told;
  }
}

// Between a change's read of a list, held, and its write, another member
// renames the list's folder away and puts a folder of theirs, with a list of
// theirs, at its name. The write goes neither into their folder nor
// anywhere else: it is refused, naming the list, and the shop's list, held
// in the folder now moved, keeps its names.
TEST(DataRootFilesOfMembers, AHeldListWhoseFolderAnotherFolderTookTheNameOfIsNotWritten) {
  for (const bool folderList : {true, false}) {
    SCOPED_TRACE(folderList ? "the folder list" : "a job list");
    test::TempFolder place;
    const std::string root = place.Path() + "/Shop";
    LayRoot(root, "Ours");
    const std::string folder = folderList ? root : GetFolderDirectory(root, kFolder);
    const std::string list = folderList ? GetFolderListPath(root) : GetJobDirectoryPath(root, kFolder);
    FileVariable held(FileKind::Untyped);
    TFolderList folders;
    TJobList jobs;
    int used = 0;
    int free = 0;
    ASSERT_EQ(folderList ? ReadFolderList(held, root, folders, used, free, true)
                         : ReadJobDirectory(held, root, kFolder, jobs, used, free, true),
              kFileOpenDone);
    const std::string ours = test::ReadFileBytes(list);
    fs::rename(folder, folder + " moved");
    fs::create_directories(folder);
    test::WriteFileBytes(list, "theirs");
    (folderList ? folders[kFolder - 1].Name : jobs[0].Name) = "Written";
    try {
      if (folderList)
        WriteFolderList(held, folders, root, true, true);
      else
        WriteJobDirectory(held, jobs, root, kFolder, true, true);
      ADD_FAILURE() << "written into the folder put at the name";
    } catch (const KvFolderMovedError& e) {
      EXPECT_NE(e.Message().find(list), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(held.IsOpen());
    EXPECT_EQ(test::ReadFileBytes(list), "theirs");
    // Nothing of the write, not even its temporary file, came into theirs.
    EXPECT_EQ(test::EveryNameBelow(folder).size(), 1U);
    const std::string moved = folder + " moved/" + fs::path(list).filename().string();
    EXPECT_EQ(test::ReadFileBytes(moved), ours);
  }
}

// Two real users of one shop's group on a local place, as README's shop
// steps make them: one writes or reads the data root's files, or holds a
// folder's job list, held just before its first open of the file, while the
// other renames a name on its way away and puts at it a link to the first
// user's own 0700 folder that holds the same names. That folder keeps every
// byte, and nothing of it is read as the shop's. Skipped, with the reason,
// without root, useradd or setpriv; with KV_REQUIRE_TEST_TOOLS=1 that fails
// instead.
TEST(DataRootFilesOfShopMembers, AMembersLinkToTheRunnersOwnFolderGetsNothingOfTheRun) {
  if (const std::string why = test::ShopUsers::Unavailable(); !why.empty())
    KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  test::ShopUsers users;
  ASSERT_TRUE(users.Made());
  const gid_t shop = users.GroupId();
  ASSERT_NE(shop, static_cast<gid_t>(-1));
  const uid_t runner = test::ShopUsers::IdOf(users.First());
  struct Case {
    const char* run;
    // The name whose first open the run is held before.
    const char* heldAt;
    // The name below the data root ("" for the data root) the member swaps.
    const char* linkAt;
  };
  const Case cases[] = {
      {"write-site", "SiteInfo.Txt", ""},
      {"read-site", "SiteInfo.Txt", "SiteInfo.Txt"},
      {"hold-job-list", "Directry", "Data/Data_0007"},
      {"save-job-list", "Directry", "Data/Data_0007"},
      {"save-job-list", "Directry", "Data"},
      {"read-job-list", "Directry", "Data/Data_0007"},
      {"read-folder-list", "folders.txt", ""},
      {"read-version", "Ver.Txt", "Ver.Txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run);
    test::TempFolder place;
    ASSERT_EQ(::chmod(place.Path().c_str(), 0755), 0);
    const std::string shared = place.Path() + "/Shared";
    const std::string root = shared + "/Shop";
    LayRoot(root, "Ours");
    test::GiveTreeToShop(shared, 0, shop);

    const std::string home = place.Path() + "/home-runner";
    const std::string membersHome = place.Path() + "/home-member";
    ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(::chown(home.c_str(), runner, static_cast<gid_t>(-1)), 0);
    const std::string mine = home + "/Mine";
    LayRoot(mine, "Mine");
    for (const auto& entry : fs::recursive_directory_iterator(mine))
      EXPECT_EQ(::lchown(entry.path().c_str(), runner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chown(mine.c_str(), runner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(mine.c_str(), 0700), 0);
    const auto minesBefore = test::EveryNameBelow(mine);
    const std::string handOver = place.Path() + "/handover";
    ASSERT_EQ(::mkdir(handOver.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(handOver.c_str(), 0777), 0);

    const std::string below = c.linkAt;
    const std::string name = below.empty() ? root : root + "/" + below;
    const std::string target = below.empty() ? mine : mine + "/" + below;
    const test::ShopUsers::Run ran = test::RunWithMembersActAtHandOver(
        users.First(), home, QStringLiteral(KV_TEST_HELPERS_DIR "/kv_storeop"),
        {"at-hand-over", QString::fromStdString(root), c.run, c.heldAt, QString::fromStdString(handOver)},
        handOver, std::string("came to ") + c.heldAt, [&] {
          const test::ShopUsers::Run member =
              test::ShopUsers::RunAs(users.Second(), membersHome, "/bin/sh",
                                     {"-c", "mv \"$1\" \"$1 moved\" && ln -s \"$2\" \"$1\"", "sh",
                                      QString::fromStdString(name), QString::fromStdString(target)},
                                     60000);
          EXPECT_EQ(member.exitCode, 0) << member.errors;
        });
    EXPECT_TRUE(ran.ended) << ran.errors;
    EXPECT_EQ(test::EveryNameBelow(mine), minesBefore) << ran.output << ran.errors;
    EXPECT_EQ(ran.output.find("Mine"), std::string::npos) << ran.output << ran.errors;
  }
}

}  // namespace
}  // namespace kv
