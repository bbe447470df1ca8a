// The note kept with a job that an upgrade set aside, written where the job
// is kept below the data tree's folder of folders, and the move of a job a
// restore's upgrade set aside from the staging folder to beside the folder,
// its note written again there. Another member, just before any one call,
// swaps the system folder, the folder of folders, the folder of kept jobs or
// the job's own place for a link to a tree of theirs laid out the same:
// nothing is written, moved or deleted where the link leads.
#include "maintenance/jobs_set_aside.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "store/job_paths.h"
#include "support/members_link_at_every_call.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
constexpr int kFolder = 7;
constexpr int kJob = 3;

TEST(JobsSetAside, ANoteIsWrittenNowhereAMembersLinkLeads) {
  const std::string kept = "Data/Data_0007.Unconverted";
  const std::string place = kept + "/Job_0003";
  const std::string staged = "Data/Data_0007.Restoring/" + place;
  struct Case {
    const char* what;
    bool moved;  // the job moves from the restore's staging folder first
    std::string linkAt;
  };
  const Case cases[] = {
      {"the note, a link at the system folder", false, ""},
      {"the note, a link at Data", false, "Data"},
      {"the note, a link at the folder of kept jobs", false, kept},
      {"the note, a link at the job's place", false, place},
      {"the move, a link at the system folder", true, ""},
      {"the move, a link at Data", true, "Data"},
      {"the move, a link at the folder of kept jobs", true, kept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::MembersLinkSweep sweep;
    sweep.lay = [&](const std::string& root, const std::string& theirs) {
      for (const std::string& at : {root, theirs}) {
        const std::string job = at + "/" + (c.moved ? staged : place);
        fs::create_directories(job);
        test::WriteFileBytes(job + "/Ww_0003", at == root ? "ours" : "theirs");
        test::WriteFileBytes(job + "/Job.Txt", at == root ? "our note" : "their note");
        fs::create_directories(at + "/" + kept);
      }
    };
    sweep.linkAt = c.linkAt;
    sweep.run = [&](const std::string& root) {
      UnconvertedJob job;
      job.JobNumber = kJob;
      job.JobName = "Bridge";
      job.Reason = "The file " + root + "/" + staged + "/Ww_0003 could not be read.";
      if (!c.moved) return WriteJobSetAsideNote(root, root + "/" + place, 3, "Shop", kFolder, job);
      job.KeptIn = root + "/" + staged;
      MoveJobSetAside(root, job, root + "/" + place, 3, "Shop", kFolder);
    };
    sweep.undisturbed = [&](const std::string& root, const std::string& message) {
      EXPECT_EQ(message, "");
      EXPECT_EQ(test::ReadFileBytes(root + "/" + place + "/Ww_0003"), "ours");
      EXPECT_EQ(test::ReadFileBytes(root + "/" + place + "/Job.Txt"),
                "Job: Bridge\r\nFolder: Shop (Data_0007)\r\nData version: 3\r\nReason: The file " + root +
                    "/" + (c.moved ? place : staged) + "/Ww_0003 could not be read.\r\n");
    };
    test::AtEveryCallPutAMembersLink(sweep);
  }
}

}  // namespace
}  // namespace kv
