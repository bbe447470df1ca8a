#pragma once
// A sweep of a member's link over a run on a job's folder
// (members_link_at_every_call.h) that notes whether the link came once the
// run's last look at the folder had begun: from then on the run's changes
// stand in the folder it opened, and it may rightly say nothing.
#include <functional>
#include <string>
#include <utility>

#include "shared/scope_exit.h"
#include "store/opened_job_folder.h"
#include "support/members_link_at_every_call.h"

namespace kv::test {

class JobFolderLastLookWatch {
 public:
  // Sets sweep's run (run, with the last look watched) and its linking.
  void Watch(MembersLinkSweep& sweep, std::function<void(const std::string& root)> run) {
    sweep.linking = [this] { linkedDuringLastLook_ = lastLookBegun_; };
    sweep.run = [this, run = std::move(run)](const std::string& root) {
      lastLookBegun_ = linkedDuringLastLook_ = false;
      SetJobFolderLastLookHook([this] { lastLookBegun_ = true; });
      const ScopeExit unhook([] { SetJobFolderLastLookHook({}); });
      run(root);
    };
  }
  bool LinkedDuringLastLook() const { return linkedDuringLastLook_; }

 private:
  bool lastLookBegun_ = false;
  bool linkedDuringLastLook_ = false;
};

}  // namespace kv::test
