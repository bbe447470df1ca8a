#include "store/job_files_as_saved.h"

#include <cerrno>
#include <map>
#include <set>

#include "shared/call_failure.h"
#include "shared/file_polling.h"
#include "shared/file_variable.h"
#include "shared/kv_error.h"
#include "shared/retry_policy.h"
#include "shared/share_mode.h"
#include "store/job_save.h"

namespace kv {
namespace {

// What a name names at one moment.
struct SeenName {
  bool present = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const SeenName&) const = default;
};

// Descriptors of one attempt, closed when it ends.
class OpenFiles {
 public:
  OpenFiles() = default;
  OpenFiles(const OpenFiles&) = delete;
  OpenFiles& operator=(const OpenFiles&) = delete;
  ~OpenFiles() {
    for (int fd : fds_) posix::Close(fd);
  }
  void Add(int fd) { fds_.push_back(fd); }

 private:
  std::vector<int> fds_;
};

class Attempt {
 public:
  // watched: the names a save may change but the journal's.
  Attempt(const std::string& folder, const std::vector<std::string>& watched, const std::string& journal,
          int heldFolderFd)
      : folder_(folder), watched_(watched), journal_(journal), heldFolderFd_(heldFolderFd) {}

  // The files as one save left them, or false with the reason in problem.
  bool Read(const std::vector<std::string>& listed, std::vector<FileCopy>& copies, std::string& problem);

 private:
  bool Look(const std::string& name, SeenName& look, std::string& problem) const;
  bool OpenAndRead(const std::string& name, OpenFiles& open, FileCopy& copy, std::string& problem) const;

  const std::string& folder_;
  const std::vector<std::string>& watched_;
  const std::string& journal_;
  const int heldFolderFd_;
  // The folder, held open for the attempt (by the caller or by the attempt):
  // its names are looked up in it rather than from the root each time, many
  // of them absent.
  int folderFd_ = -1;
};

std::string PathIn(const std::string& folder, const std::string& name) { return folder + "/" + name; }

bool Attempt::Look(const std::string& name, SeenName& look, std::string& problem) const {
  posix::FileStatus status;
  const posix::Result r = posix::StatusAt(folderFd_, name, false, status);
  look = {};
  if (r.Ok()) {
    look = {true, status.device, status.inode};
    return true;
  }
  const CallFailure failure = ClassifyCallFailure(r.error);
  if (LookTakesAsAbsent(failure)) return true;
  const std::string text = FileLookFailedText(PathIn(folder_, name)) + "\r\n" + posix::ErrorText(r.error);
  if (!LookRetries(failure)) throw KvInOutError(text, r.error);
  problem = text;
  return false;
}

bool Attempt::OpenAndRead(const std::string& name, OpenFiles& open, FileCopy& copy,
                          std::string& problem) const {
  const std::string path = PathIn(folder_, name);
  const posix::Result opened =
      posix::OpenAt(folderFd_, name, posix::kOpenRead | posix::kOpenNoFollow | posix::kOpenNonBlocking);
  if (!opened.Ok()) {
    // No permission does not pass by waiting.
    if (opened.error == EACCES || opened.error == EPERM)
      throw KvInOutError("The file " + path + " could not be read: " + posix::ErrorText(opened.error),
                         opened.error);
    problem = opened.error == ENOENT
                  ? "The file " + path + " was removed while it was read."
                  : "The file " + path + " could not be read: " + posix::ErrorText(opened.error);
    return false;
  }
  const int fd = static_cast<int>(opened.value);
  open.Add(fd);
  bool denied = false;
  if (int error = OtherOpensDenyAccess(fd, FileAccess::Read, denied); error != 0 || denied) {
    problem = "The file " + path +
              " could not be read: " + (denied ? SharingViolationText() : posix::ErrorText(error));
    return false;
  }
  posix::FileStatus before;
  if (posix::Result r = posix::StatusOfDescriptor(fd, before); !r.Ok()) {
    problem = "The file " + path + " could not be read: " + posix::ErrorText(r.error);
    return false;
  }
  if (before.type != posix::FileType::Regular) {
    problem = "The file " + path + " is no longer a plain file.";
    return false;
  }
  copy.Name = name;
  copy.Status = before;
  copy.Bytes.resize(static_cast<std::size_t>(before.size));
  std::size_t done = 0;
  while (done < copy.Bytes.size()) {
    const posix::Result got = posix::Read(fd, copy.Bytes.data() + done, copy.Bytes.size() - done);
    if (!got.Ok()) {
      problem = "The file " + path + " could not be read: " + posix::ErrorText(got.error);
      return false;
    }
    if (got.value == 0) break;
    done += static_cast<std::size_t>(got.value);
  }
  // Written in place meanwhile (not the way a save writes): read it again.
  // A file grown past the size read has another size now, so no read past
  // that size is needed to find it.
  posix::FileStatus after;
  if (done != copy.Bytes.size() || !posix::StatusOfDescriptor(fd, after).Ok() || after.size != before.size ||
      after.modifiedSeconds != before.modifiedSeconds ||
      after.modifiedNanoseconds != before.modifiedNanoseconds) {
    problem = "The file " + path + " changed while it was read.";
    return false;
  }
  return true;
}

bool Attempt::Read(const std::vector<std::string>& listed, std::vector<FileCopy>& copies,
                   std::string& problem) {
  const std::string& journal = journal_;
  std::set<std::string> staged;
  for (const std::string& name : watched_)
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".Sav") == 0) staged.insert(name);

  OpenFiles open;
  folderFd_ = heldFolderFd_;
  if (folderFd_ < 0) {
    const posix::Result folder = posix::Open(folder_, posix::kOpenRead | posix::kOpenDirectory);
    if (!folder.Ok()) {
      if (ClassifyCallFailure(folder.error) == CallFailure::Permanent)
        throw KvInOutError("The folder " + folder_ + " could not be read: " + posix::ErrorText(folder.error),
                           folder.error);
      problem = "The folder " + folder_ + " could not be read: " + posix::ErrorText(folder.error);
      return false;
    }
    folderFd_ = static_cast<int>(folder.value);
    open.Add(folderFd_);
  }

  SeenName journalBefore;
  if (!journal.empty() && !Look(journal, journalBefore, problem)) return false;
  const bool journalThere = journalBefore.present;
  // The files to read: the staged copies only with their journal.
  std::vector<std::string> names;
  for (const std::string& name : listed)
    if (name != journal && (journalThere || staged.count(name) == 0)) names.push_back(name);
  if (journalThere) names.push_back(journal);

  std::vector<FileCopy> read(names.size());
  for (std::size_t i = 0; i < names.size(); ++i)
    if (!OpenAndRead(names[i], open, read[i], problem)) return false;

  if (!journal.empty()) {
    SeenName journalAfter;
    if (!Look(journal, journalAfter, problem)) return false;
    if (!(journalAfter == journalBefore)) {
      problem = "A save of the job changed its files while they were read: " + PathIn(folder_, journal);
      return false;
    }
  }
  // Every name a save may change, and every name read, names what was read
  // (or nothing, when nothing was read under it).
  std::map<std::string, const posix::FileStatus*> opened;
  for (const FileCopy& copy : read) opened[copy.Name] = &copy.Status;
  std::set<std::string> toLook(names.begin(), names.end());
  for (const std::string& name : watched_)
    if (journalThere || staged.count(name) == 0) toLook.insert(name);
  for (const std::string& name : toLook) {
    SeenName now;
    if (!Look(name, now, problem)) return false;
    const auto found = opened.find(name);
    const bool same = found == opened.end() ? !now.present
                                            : now.present && now.device == found->second->device &&
                                                  now.inode == found->second->inode;
    if (!same) {
      problem = "A save of the job changed the file " + PathIn(folder_, name) + " while the job was read.";
      return false;
    }
  }
  copies = std::move(read);
  return true;
}

}  // namespace

std::vector<FileCopy> ReadJobFilesAsSaved(const std::string& folderDirectory, int jobNumber,
                                          const std::function<std::vector<std::string>()>& listJobFiles,
                                          const std::function<bool(const std::string& name)>& leftOut,
                                          int folderFd) {
  std::vector<std::string> watched;
  std::string journal;
  if (jobNumber > 0) {
    watched = JobSaveFileNames(jobNumber);
    journal = watched.back();
    watched.pop_back();
    std::erase_if(watched, [&](const std::string& name) { return leftOut && leftOut(name); });
    if (leftOut && leftOut(journal)) journal.clear();
  }
  Attempt attempt(folderDirectory, watched, journal, folderFd);
  const RetryPolicy policy = CurrentRetryPolicy();
  const int attempts = policy.pollLimit > 0 ? policy.pollLimit : 1;
  std::string problem;
  for (int i = 0; i < attempts; ++i) {
    if (i > 0) {
      if (RetryStopRequested()) break;
      RetryPause(policy.pollPauseMs);
    }
    std::vector<FileCopy> copies;
    if (attempt.Read(listJobFiles(), copies, problem)) return copies;
  }
  throw KvInOutError(problem, EAGAIN);
}

}  // namespace kv
