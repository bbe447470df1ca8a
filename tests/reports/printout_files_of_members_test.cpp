// A job's printout options read and written while another member of the
// group renames the job's folder (or Data) away and puts a link to a tree of
// theirs at its name, just before any one call of the run: nothing behind
// the link is written, nothing of theirs is read as the job's, and a write
// says the folder is no longer the one opened unless the member acted once
// its last look began.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "reports/printout_info.h"
#include "shared/app_state.h"
#include "shared/kv_error.h"
#include "shared/scope_exit.h"
#include "store/job_paths.h"
#include "support/job_folder_last_look_watch.h"
#include "support/members_link_at_every_call.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

constexpr int kFolder = 12;
constexpr int kJob = 2;

std::string Contract(bool ours) { return ours ? "OURS-1" : "THEIRS-9"; }

// The job's printout options, their contract telling whose tree they lie in.
void LayJob(const std::string& at, bool ours) {
  std::filesystem::create_directories(GetFolderDirectory(at, kFolder));
  TPrintoutInfo info;
  SetPrintoutInfoDefaults(at, info, true, false);
  info.Contract = Contract(ours);
  test::WriteFileBytes(PrintoutInfoFileNameForJob(at, kFolder, kJob), PrintoutInfoFileBytes(info));
}

std::string ContractIn(const std::string& root) {
  TPrintoutInfo info;
  ReadPrintoutInfoFile(root, PrintoutInfoFileNameForJob(root, kFolder, kJob), info, false);
  return info.Contract;
}

TEST(PrintoutFilesOfMembers, NothingAMembersLinkLeadsToIsChangedOrReadAndTheRunSaysSo) {
  // The font the defaults take is the user's, outside the data tree.
  test::TempFolder settings;
  const std::string savedSettings = UserSettingsFolder;
  UserSettingsFolder = settings.Path();
  const ScopeExit restore([&] { UserSettingsFolder = savedSettings; });
  struct Case {
    const char* what;
    const char* linkAt;
    bool changes;  // a run that changes files, which must tell a folder that left its name
    // What the run read (the contract), and what it reads or leaves in the tree as laid.
    std::function<std::string(const std::string& root)> run;
    std::string ours;
  };
  const auto read = [](const std::string& root) { return ContractIn(root); };
  const auto write = [](const std::string& root) {
    TPrintoutInfo info;
    SetPrintoutInfoDefaults(root, info, true, false);
    info.Contract = "WRITTEN";
    WritePrintoutInfoFile(info, PrintoutInfoFileNameForJob(root, kFolder, kJob));
    return info.Contract;
  };
  const Case cases[] = {
      {"the printout options read", "Data/Data_0012", false, read, Contract(true)},
      {"the printout options read", "Data", false, read, Contract(true)},
      {"the printout options written", "Data/Data_0012", true, write, "WRITTEN"},
      {"the printout options written", "Data", true, write, "WRITTEN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", a link at " + c.linkAt);
    std::string got;
    test::JobFolderLastLookWatch lastLook;
    test::MembersLinkSweep sweep;
    sweep.lay = [](const std::string& root, const std::string& theirs) {
      LayJob(root, true);
      LayJob(theirs, false);
    };
    sweep.linkAt = c.linkAt;
    lastLook.Watch(sweep, [&](const std::string& root) {
      got.clear();
      got = c.run(root);
    });
    sweep.undisturbed = [&](const std::string& root, const std::string& message) {
      EXPECT_EQ(message, "");
      EXPECT_EQ(got, c.ours);
      EXPECT_EQ(ContractIn(root), c.ours);
    };
    sweep.check = [&](const std::string& place, const std::string& message) {
      if (message.empty() && (!c.changes || lastLook.LinkedDuringLastLook())) {
        EXPECT_EQ(got, c.ours);
        return;
      }
      // Refused, naming the job's folder.
      EXPECT_NE(message.find("The job's folder " + place + "/Shop/Data/Data_0012"), std::string::npos)
          << message;
    };
    test::AtEveryCallPutAMembersLink(sweep);
  }
}

}  // namespace
}  // namespace kv
