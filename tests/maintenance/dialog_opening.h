#pragma once
// An opening of a job as the Open Job dialog makes it, for the tests that
// stage one at each call of a restore or an upgrade of the job's folder: the
// folder's job list read and held while the job is looked up, then let go;
// then the job's checks and its lock (store/job_opening.h). The two steps can
// be staged apart, as a user's process may be set aside between them. The
// messages the user would see are collected; an error raised is one too, as
// the dialog shows it.
#include <string>
#include <vector>

#include "files/file_variable.h"
#include "files/share_locks.h"
#include "shared/file_error_messages.h"
#include "shared/kv_error.h"
#include "store/job_list_name.h"
#include "store/job_locks.h"
#include "store/job_opening.h"
#include "store/open_job.h"
#include "support/scripted_user_messages.h"

namespace kv::test {

class DialogOpening {
 public:
  // The dialog's first step: the folder's job list read and held while the
  // job is looked up, then let go. False when the user was told why not.
  bool ReadList(const std::string& root, int folderNumber) {
    listRead_ = Told([&] {
      HeldJobList held;
      TJobList jobs;
      int used = 0;
      int free = 0;
      const int code = ReadJobListForOpening(held.File(), root, folderNumber, jobs, used, free, true);
      if (code == kFileOpenInUse) ShowFileInUseMessage(kJobListName);
      if (code != kFileOpenDone && code != kFileOpenInUse) ShowFileOpenError(kJobListName, code);
      return code == kFileOpenDone;
    });
    return listRead_;
  }

  // The next: the job's checks and its lock, taken into lock, which is left
  // held when it opened. Only after a list read that went through.
  void Open(const std::string& root, int folderNumber, int jobNumber, FileVariable& lock) {
    if (!listRead_) return;
    opened_ = Told([&] {
      OpenJob openJob;
      openJob.RootDir = root;
      HeldLockFileMark mark;
      const TJobRefusal refusal = OpenExistingJob(openJob, folderNumber, jobNumber, {}, lock, mark);
      if (refusal.Kind == TJobRefusalKind::InUse) ShowJobInUseMessage();
      if (refusal.Kind == TJobRefusalKind::Message) ShowErrorMessage(refusal.Message);
      return !refusal.Refused();
    });
  }

  bool Opened() const { return opened_; }
  const std::vector<std::string>& TextsTold() const { return told_; }

  // Whether each message says the job, the folder or its job list is in
  // use, as an opening during a restore or an upgrade must.
  bool ToldOnlyInUse() const {
    for (const std::string& text : told_) {
      if (text.rfind("This Job could not be accessed.  It is probably being used by another network user.",
                     0) != 0 &&
          text != FileInUseText(kJobListName))
        return false;
    }
    return true;
  }

 private:
  template <typename Step>
  bool Told(const Step& step) {
    ScriptedUserMessages messages;
    messages.AnswerAllWithDefault();
    bool passed = false;
    try {
      passed = step();
    } catch (const KvError& e) {
      told_.push_back(std::string("raised: ") + e.what());
    }
    const std::vector<std::string> texts = messages.Texts();
    told_.insert(told_.end(), texts.begin(), texts.end());
    return passed;
  }

  bool listRead_ = false;
  bool opened_ = false;
  std::vector<std::string> told_;  // what the user was shown, raised errors included
};

}  // namespace kv::test
