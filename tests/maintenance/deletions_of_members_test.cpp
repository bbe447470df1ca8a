// A folder's deletion, a job's deletion and a job's rename while another
// member of the group renames a folder on their way and puts a link to a
// tree of theirs at its name.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "maintenance/folder_maintenance.h"
#include "maintenance/job_maintenance.h"
#include "shared/user_messages.h"
#include "store/job_lists.h"
#include "store/job_paths.h"
#include "support/members_link_at_every_call.h"
#include "support/scripted_user_messages.h"

namespace kv {
namespace {

// Each case of a sweep below is a test of its own, which ctest runs beside
// the others (tests/CMakeLists.txt names them): one after another a sweep's
// cases took minutes under the sanitizers.
struct FolderDeletionCase {
  int folder;
  const char* linkAt;
  const char* name;
};

void PrintTo(const FolderDeletionCase& c, std::ostream* out) { *out << c.name; }

class FolderDeletionOfMembers : public ::testing::TestWithParam<FolderDeletionCase> {};

// Another member, just before any one call of a folder's deletion, renames
// the folder of folders or the folder itself away and puts a link to the
// same name in a tree of theirs: the deletion holds no list, deletes no job
// and writes nothing there, whether the folder keeps its directory (up to
// 52) or loses it.
TEST_P(FolderDeletionOfMembers, NothingAMembersLinkLeadsToIsDeletedOrWritten) {
  namespace fs = std::filesystem;
  const FolderDeletionCase& c = GetParam();
  SCOPED_TRACE("folder " + std::to_string(c.folder) + ", a link at " + c.linkAt);
  test::MembersLinkSweep sweep;
  sweep.lay = test::LaidOnceAndCopied([&](const std::string& root, const std::string& theirs) {
    for (const std::string& at : {root, theirs}) {
      std::vector<std::string> folders(kListSlotCount);
      folders[static_cast<std::size_t>(c.folder - 1)] = "Gamma";
      test::WriteFileBytes(GetFolderListPath(at), EncodeListSlotNames(folders));
      fs::create_directories(GetFolderDirectory(at, c.folder));
      std::vector<std::string> jobs(kListSlotCount);
      jobs[1] = "Two";
      test::WriteFileBytes(GetJobDirectoryPath(at, c.folder), EncodeListSlotNames(jobs));
      test::WriteFileBytes(GetMaterialFilePath(1, at, c.folder, 2), at == root ? "ours" : "theirs");
      test::WriteFileBytes(GetJobTypesPath(at, c.folder, 2), "E100000000000000000000000");
    }
  });
  sweep.linkAt = c.linkAt;
  sweep.run = [&](const std::string& root) {
    test::ScriptedUserMessages messages;
    messages.AnswerAllWithDefault();
    DeleteFolderOfDataTree(root, c.folder, "Gamma", TFolderAndJobCombo{});
  };
  sweep.undisturbed = [&](const std::string& root, const std::string& message) {
    EXPECT_EQ(message, "");
    int used = 0, free = 0;
    EXPECT_EQ(DecodeListSlotNames(test::ReadFileBytes(GetFolderListPath(root)), used,
                                  free)[static_cast<std::size_t>(c.folder - 1)],
              "");
    EXPECT_FALSE(fs::exists(GetMaterialFilePath(1, root, c.folder, 2)));
    EXPECT_FALSE(fs::exists(GetJobTypesPath(root, c.folder, 2)));
    if (c.folder > 52) {
      EXPECT_FALSE(fs::exists(GetFolderDirectory(root, c.folder)));
    } else {
      EXPECT_EQ(DecodeListSlotNames(test::ReadFileBytes(GetJobDirectoryPath(root, c.folder)), used, free)[1],
                "");
    }
  };
  test::AtEveryCallPutAMembersLink(sweep);
}

INSTANTIATE_TEST_SUITE_P(KeptAndRemovedDirectories, FolderDeletionOfMembers,
                         ::testing::Values(FolderDeletionCase{12, "Data", "KeptLinkAtData"},
                                           FolderDeletionCase{12, "Data/Data_0012", "KeptLinkAtFolder"},
                                           FolderDeletionCase{60, "Data", "RemovedLinkAtData"},
                                           FolderDeletionCase{60, "Data/Data_0060", "RemovedLinkAtFolder"}),
                         [](const ::testing::TestParamInfo<FolderDeletionCase>& info) {
                           return std::string(info.param.name);
                         });

// Answers Yes wherever Yes is offered, and every other dialog with its
// default, for as long as it lives.
class YesToEachQuestion final : public UserMessages {
 public:
  YesToEachQuestion() : previous_(&Messages()) { SetUserMessages(this); }
  ~YesToEachQuestion() override { SetUserMessages(previous_); }
  MessageButton Show(const MessageRequest& request) override {
    for (const MessageButton button : request.buttons)
      if (button == MessageButton::Yes) return button;
    return request.defaultButton;
  }
  void Beep() override {}

 private:
  UserMessages* previous_;
};

struct JobChangeCase {
  bool rename;
  const char* linkAt;
  const char* name;
};

void PrintTo(const JobChangeCase& c, std::ostream* out) { *out << c.name; }

class JobChangesOfMembers : public ::testing::TestWithParam<JobChangeCase> {};

// The same for a job's deletion and a job's rename, with the link put at
// the folder of folders or at the job's folder.
TEST_P(JobChangesOfMembers, NothingAMembersLinkLeadsToIsDeletedOrWritten) {
  namespace fs = std::filesystem;
  const JobChangeCase& c = GetParam();
  SCOPED_TRACE(std::string(c.rename ? "a rename" : "a deletion") + ", a link at " + c.linkAt);
  test::MembersLinkSweep sweep;
  sweep.lay = test::LaidOnceAndCopied([&](const std::string& root, const std::string& theirs) {
    for (const std::string& at : {root, theirs}) {
      std::vector<std::string> folders(kListSlotCount);
      folders[11] = "Gamma";
      test::WriteFileBytes(GetFolderListPath(at), EncodeListSlotNames(folders));
      fs::create_directories(GetFolderDirectory(at, 12));
      std::vector<std::string> jobs(kListSlotCount);
      jobs[1] = "Two";
      test::WriteFileBytes(GetJobDirectoryPath(at, 12), EncodeListSlotNames(jobs));
      test::WriteFileBytes(GetMaterialFilePath(1, at, 12, 2), at == root ? "ours" : "theirs");
    }
  });
  sweep.linkAt = c.linkAt;
  sweep.run = [&](const std::string& root) {
    // The deletion's one question, asked with No as its default, is
    // answered Yes; a link met before it stops the run before it is asked.
    YesToEachQuestion messages;
    TFolderAndJobCombo noJob;
    if (c.rename)
      RenameJobOfFolder(root, 12, "Gamma", 2, "Two", "Deux", noJob);
    else
      DeleteJobOfFolder(root, 12, "Gamma", 2, "Two", noJob);
  };
  sweep.undisturbed = [&](const std::string& root, const std::string& message) {
    EXPECT_EQ(message, "");
    int used = 0, free = 0;
    EXPECT_EQ(DecodeListSlotNames(test::ReadFileBytes(GetJobDirectoryPath(root, 12)), used, free)[1],
              c.rename ? "Deux" : "");
    EXPECT_EQ(fs::exists(GetMaterialFilePath(1, root, 12, 2)), c.rename);
  };
  test::AtEveryCallPutAMembersLink(sweep);
}

INSTANTIATE_TEST_SUITE_P(DeletionAndRename, JobChangesOfMembers,
                         ::testing::Values(JobChangeCase{false, "Data", "DeletionLinkAtData"},
                                           JobChangeCase{false, "Data/Data_0012", "DeletionLinkAtFolder"},
                                           JobChangeCase{true, "Data", "RenameLinkAtData"},
                                           JobChangeCase{true, "Data/Data_0012", "RenameLinkAtFolder"}),
                         [](const ::testing::TestParamInfo<JobChangeCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kv
