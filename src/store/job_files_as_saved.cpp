#include "store/job_files_as_saved.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "files/call_failure.h"
#include "files/file_polling.h"
#include "files/retry_policy.h"
#include "files/still_folder.h"
#include "shared/kv_error.h"
#include "store/job_reading.h"

namespace kv {
namespace {

// How one reading ended: with the job whole, with its files changed while
// they were read (a save moved on), or with a call that failed and may pass.
enum class Reading { Whole, Changed, Failed };

// One reading and its proof; the folder is opened for it when not held.
// heldPlace: where the held folder lies (job_reading.h), judged at its first
// reading.
Reading ReadOnce(const std::string& folder, const JobSaveNames& names, int heldFolderFd,
                 std::optional<FolderPlace>& heldPlace, const std::vector<std::string>& listed,
                 std::vector<FileCopy>& copies, std::string& problem, SpareBuffers* spare, StillFolder* still,
                 NamesThatNamedNothing* namesNothing) {
  int folderFd = heldFolderFd;
  if (folderFd < 0) {
    const posix::Result opened = posix::Open(folder, posix::kOpenPathOnly | posix::kOpenDirectory);
    if (!opened.Ok()) {
      const std::string text =
          "The folder " + folder + " could not be read: " + posix::ErrorText(opened.error);
      if (ClassifyCallFailure(opened.error) == CallFailure::Permanent) throw KvInOutError(text, opened.error);
      problem = text;
      return Reading::Failed;
    }
    folderFd = static_cast<int>(opened.value);
  }
  struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0) posix::Close(fd);
    }
  } closer{heldFolderFd < 0 ? folderFd : -1};
  FolderPlace place;
  if (heldFolderFd < 0) {
    place = FolderPlace::Of(folderFd);
  } else {
    if (!heldPlace) heldPlace = FolderPlace::Of(heldFolderFd);
    place = *heldPlace;
  }
  JobReading reading(folder, names, folderFd, place, spare, still, namesNothing);
  if (!reading.Read(listed, problem) || !reading.Whole(problem))
    return reading.ChangeSeen() ? Reading::Changed : Reading::Failed;
  copies = reading.Take();
  return Reading::Whole;
}

// The names an attempt after the first opens: those asked for anew and every
// name a save of the job may have, so that a file that a rename hid from the
// listing, or that a save made since, is found by its name.
std::vector<std::string> NamesToTryAgain(const JobSaveNames& names, std::vector<std::string> listed) {
  if (names.jobNumber > 0) {
    for (std::string& name : names.EverySaveName()) listed.push_back(std::move(name));
    if (!names.journal.empty()) listed.push_back(names.journal);
  }
  std::sort(listed.begin(), listed.end());
  listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
  return listed;
}

// A reading that saw the job's files change while it read them is made
// again at once, up to this many times in a row. A save changes the files
// in a burst of creations and renames between flushes that take far longer
// than a reading, so the next reading mostly falls between two bursts, and
// the poll's pause would mostly be waited out for nothing. A reading whose
// call failed, and one that saw changes each time, waits out the pause,
// which gives this allowance again: the poll's limit and pauses stay.
constexpr int kReadingsAgainAtOnce = 2;

// The readings up to the poll limit, the first made without a pause: in a
// still folder without looks at names, and where the folder changed during
// it, at once again with them.
std::vector<FileCopy> ReadWithRetries(const std::string& folder, const JobSaveNames& names, int folderFd,
                                      const std::vector<std::string>& firstNames,
                                      const std::function<std::vector<std::string>()>& listJobFiles,
                                      std::optional<FolderPlace>& heldPlace, SpareBuffers* spare = nullptr,
                                      StillFolder* still = nullptr,
                                      NamesThatNamedNothing* namesNothing = nullptr) {
  const RetryPolicy policy = CurrentRetryPolicy();
  const int attempts = policy.pollLimit > 0 ? policy.pollLimit : 1;
  std::string problem;
  int pauses = 0;
  int atOnce = 0;
  for (bool first = true;; first = false) {
    std::vector<FileCopy> copies;
    const std::vector<std::string> listed = first ? firstNames : NamesToTryAgain(names, listJobFiles());
    Reading reading = Reading::Failed;
    bool withLooks = true;
    if (first && folderFd >= 0 && still != nullptr && still->Witnessing()) {
      reading = ReadOnce(folder, names, folderFd, heldPlace, listed, copies, problem, spare, still, nullptr);
      if (reading == Reading::Whole) return copies;
      withLooks = !still->Witnessing();
    }
    if (withLooks) {
      reading =
          ReadOnce(folder, names, folderFd, heldPlace, listed, copies, problem, spare, nullptr, namesNothing);
      if (reading == Reading::Whole) return copies;
    }
    if (RetryStopRequested()) break;
    if (reading == Reading::Changed && atOnce < kReadingsAgainAtOnce) {
      ++atOnce;
      continue;
    }
    if (++pauses >= attempts) break;
    RetryPause(policy.pollPauseMs);
    atOnce = 0;
  }
  throw KvInOutError(problem, EAGAIN);
}

}  // namespace

std::vector<FileCopy> ReadJobFilesAsSaved(const std::string& folderDirectory, int jobNumber,
                                          const std::function<std::vector<std::string>()>& listJobFiles,
                                          const std::function<bool(const std::string& name)>& leftOut,
                                          int folderFd) {
  const JobSaveNames names = SaveNamesOfJob(jobNumber, leftOut);
  std::optional<FolderPlace> place;
  return ReadWithRetries(folderDirectory, names, folderFd, listJobFiles(), listJobFiles, place);
}

bool ReadJobsFilesAsSaved(
    const std::string& folderDirectory, int folderFd, const std::vector<JobFilesToRead>& jobs,
    const std::function<std::vector<std::string>(const JobFilesToRead& job)>& listJobFiles,
    const std::function<bool(const std::string& name)>& leftOut,
    const std::function<bool(const JobFilesToRead& job, std::vector<FileCopy>& files)>& take,
    StillFolder* still, NamesThatNamedNothing* namesNothing) {
  SpareBuffers spare;
  std::optional<FolderPlace> place;
  for (const JobFilesToRead& job : jobs) {
    const JobSaveNames names = SaveNamesOfJob(job.JobNumber, leftOut);
    std::vector<FileCopy> copies = ReadWithRetries(
        folderDirectory, names, folderFd, job.Names, [&] { return listJobFiles(job); }, place, &spare, still,
        namesNothing);
    if (!take(job, copies)) return false;
    spare.GiveBack(copies);
  }
  return true;
}

}  // namespace kv
