// A job's save, and its opening followed by a save, while another member of
// the group renames the folder of folders or the job's folder away and puts
// a link to a tree of theirs at its name: nothing behind the link is
// written, the save is refused naming the folder, and the job's folder as
// it was opened holds the job whole, old or new.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/retrying_file_ops.h"
#include "shared/scope_exit.h"
#include "store/job_files.h"
#include "store/job_locks.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "store/material_item.h"
#include "support/material_lines.h"
#include "support/members_link_at_every_call.h"
#include "support/scripted_user_messages.h"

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
    bool opening;  // the job is locked first, as its opening does
    const char* linkAt;
  };
  const Case cases[] = {
      {false, "Data"}, {false, "Data/Data_0012"}, {true, "Data"}, {true, "Data/Data_0012"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.opening ? "an opening and a save" : "a save") + ", a link at " + c.linkAt);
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
      FileVariable lock;
      if (c.opening && !LockJob(root, kFolder, kJob, lock))
        throw KvError(messages.Texts().empty() ? "not locked, untold" : messages.Texts().back());
      SaveLines(root, {MaterialLine(kTypePlate, "NEW1", 3).Sizes(10, 400)});
      CloseFileIgnoringErrors(lock);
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
      // Refused, naming the folder a link stands at: the job's, or Data
      // where the opening probes the folder's restore lock there.
      const bool namesJobFolder =
          message.find("The job's folder " + GetFolderDirectory(root, kFolder) + " ") != std::string::npos;
      const bool namesData = std::string(c.linkAt) == "Data" &&
                             message.find("The folder " + root + "/Data is no longer a folder") != std::string::npos;
      EXPECT_TRUE(namesJobFolder || namesData) << message;
    };
    test::AtEveryCallPutAMembersLink(sweep);
  }
}

}  // namespace
}  // namespace kv
