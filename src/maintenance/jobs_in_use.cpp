#include "maintenance/jobs_in_use.h"

#include "store/job_locks.h"

namespace kv {

int FirstLockedJob(const std::string& dataRoot, int folderNumber, const TJobList& jobs) {
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (jobs[i].Name.empty()) continue;
    const int jobNumber = static_cast<int>(i) + 1;
    if (JobIsLocked(dataRoot, folderNumber, jobNumber)) return jobNumber;
  }
  return 0;
}

}  // namespace kv
