#include "store/job_files_as_saved.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "shared/call_failure.h"
#include "shared/file_polling.h"
#include "shared/kv_error.h"
#include "shared/retry_policy.h"
#include "store/job_reading.h"

namespace kv {
namespace {

// Files held open and bytes held in memory by the readings that one listing
// proves: enough that a folder of small jobs is listed a few times only, yet
// few enough bytes that a folder of large jobs is read through memory
// already in use. The files are fewer where the process may open fewer
// descriptors: what else it has open, and a margin for its other threads,
// stays free.
constexpr std::size_t kFilesPerListing = 512;
constexpr std::size_t kBytesPerListing = std::size_t{256} << 10;
constexpr std::int64_t kDescriptorsKeptFree = 64;

std::size_t FilesPerListing() {
  const std::int64_t limit = posix::DescriptorLimit();
  const std::int64_t open = posix::OpenDescriptorCount();
  if (limit < 0 || open < 0) return kFilesPerListing;
  const std::int64_t free = limit - open - kDescriptorsKeptFree;
  return static_cast<std::size_t>(std::clamp<std::int64_t>(free, 1, kFilesPerListing));
}

// A listing costs about as much as looking up one name for every few
// entries of the folder; beyond that the names are looked at by themselves,
// so that a folder of many jobs is not listed again and again.
constexpr std::size_t kListedEntriesPerLook = 4;

// One reading and its proof; the folder is opened for it when not held.
bool ReadOnce(const std::string& folder, const JobSaveNames& names, int heldFolderFd,
              const std::vector<std::string>& listed, std::vector<FileCopy>& copies, std::string& problem,
              SpareBuffers* spare) {
  int folderFd = heldFolderFd;
  if (folderFd < 0) {
    const posix::Result opened = posix::Open(folder, posix::kOpenRead | posix::kOpenDirectory);
    if (!opened.Ok()) {
      const std::string text =
          "The folder " + folder + " could not be read: " + posix::ErrorText(opened.error);
      if (ClassifyCallFailure(opened.error) == CallFailure::Permanent) throw KvInOutError(text, opened.error);
      problem = text;
      return false;
    }
    folderFd = static_cast<int>(opened.value);
  }
  struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0) posix::Close(fd);
    }
  } closer{heldFolderFd < 0 ? folderFd : -1};
  JobReading reading(folder, names, folderFd, spare);
  if (!reading.Read(listed, problem) || !reading.Whole(nullptr, problem)) return false;
  copies = reading.Take();
  return true;
}

// Attempts from number `from` on (0 is the first, made without a pause) up
// to the poll limit; problem holds the reason the last one failed.
std::vector<FileCopy> ReadWithRetries(const std::string& folder, const JobSaveNames& names, int folderFd,
                                      const std::function<std::vector<std::string>()>& listJobFiles, int from,
                                      std::string problem, SpareBuffers* spare = nullptr) {
  const RetryPolicy policy = CurrentRetryPolicy();
  const int attempts = policy.pollLimit > 0 ? policy.pollLimit : 1;
  for (int i = from; i < attempts; ++i) {
    if (i > 0) {
      if (RetryStopRequested()) break;
      RetryPause(policy.pollPauseMs);
    }
    std::vector<FileCopy> copies;
    if (ReadOnce(folder, names, folderFd, listJobFiles(), copies, problem, spare)) return copies;
  }
  throw KvInOutError(problem, EAGAIN);
}

// A job of a batch: read, waiting for the listing that proves it whole.
struct PendingJob {
  const JobFilesToRead* job = nullptr;
  JobSaveNames names;
  std::unique_ptr<JobReading> reading;
  bool read = false;
  std::string problem;
};

}  // namespace

std::vector<FileCopy> ReadJobFilesAsSaved(const std::string& folderDirectory, int jobNumber,
                                          const std::function<std::vector<std::string>()>& listJobFiles,
                                          const std::function<bool(const std::string& name)>& leftOut,
                                          int folderFd) {
  return ReadWithRetries(folderDirectory, SaveNamesOfJob(jobNumber, leftOut), folderFd, listJobFiles, 0, {});
}

bool ReadJobsFilesAsSaved(
    const std::string& folderDirectory, int folderFd, const std::vector<JobFilesToRead>& jobs,
    const std::function<std::vector<std::string>(const JobFilesToRead& job)>& listJobFiles,
    const std::function<bool(const std::string& name)>& leftOut,
    const std::function<bool(const JobFilesToRead& job, std::vector<FileCopy>& files)>& take) {
  std::size_t next = 0;
  bool listedBefore = false;
  std::size_t folderEntries = 0;
  std::size_t filesPerListing = FilesPerListing();
  SpareBuffers spare;
  while (next < jobs.size()) {
    std::vector<std::unique_ptr<PendingJob>> batch;
    std::size_t files = 0;
    std::size_t bytes = 0;
    std::size_t names = 0;
    while (next < jobs.size() && files < filesPerListing && bytes < kBytesPerListing) {
      auto pending = std::make_unique<PendingJob>();
      pending->job = &jobs[next++];
      pending->names = SaveNamesOfJob(pending->job->JobNumber, leftOut);
      if (folderFd >= 0) {
        pending->reading = std::make_unique<JobReading>(folderDirectory, pending->names, folderFd, &spare);
        pending->read = pending->reading->Read(pending->job->Names, pending->problem);
        // Out of descriptors with others of the batch held: the batch ends
        // without it, and the next ones hold no more files than this one.
        if (!pending->read && pending->reading->RanOutOfDescriptors() && !batch.empty()) {
          --next;
          filesPerListing = std::max<std::size_t>(1, files / 2);
          break;
        }
        files += pending->reading->OpenFiles();
        bytes += pending->reading->BytesRead();
        names += pending->reading->NamesToCheck();
      }
      batch.push_back(std::move(pending));
    }
    // The size of the folder is known from its last listing; the first is
    // made whatever it costs.
    const bool list = folderFd >= 0 && (!listedBefore || folderEntries <= names * kListedEntriesPerLook);
    FolderListing listing;
    std::string listingProblem;
    const bool listed = list && listing.Make(folderDirectory, folderFd, listingProblem);
    if (listed) {
      listedBefore = true;
      folderEntries = listing.Size();
    }
    for (const std::unique_ptr<PendingJob>& pending : batch) {
      std::vector<FileCopy> copies;
      std::string problem = pending->read && list && !listed ? listingProblem : pending->problem;
      if (pending->read && list == listed && pending->reading->Whole(listed ? &listing : nullptr, problem)) {
        copies = pending->reading->Take();
      } else {
        pending->reading.reset();
        // Without a reading of its own in the batch, the first attempt is made here.
        const int from = folderFd >= 0 ? 1 : 0;
        copies = ReadWithRetries(
            folderDirectory, pending->names, folderFd, [&] { return listJobFiles(*pending->job); }, from,
            problem, &spare);
      }
      if (!take(*pending->job, copies)) return false;
      spare.GiveBack(copies);
    }
  }
  return true;
}

}  // namespace kv
