#include "store/job_reading.h"

#include <cerrno>
#include <map>

#include "shared/call_failure.h"
#include "shared/file_polling.h"
#include "shared/file_variable.h"
#include "shared/kv_error.h"
#include "shared/share_mode.h"
#include "store/job_save.h"

namespace kv {
namespace {

std::string PathIn(const std::string& folder, const std::string& name) { return folder + "/" + name; }

bool IsStagedCopyName(const std::string& name) {
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".Sav") == 0;
}

}  // namespace

bool FolderListing::Make(const std::string& folder, int folderFd, std::string& problem) {
  inodes_.clear();
  std::vector<posix::DirectoryEntry> entries;
  posix::FileStatus status;
  posix::Result r = posix::StatusOfDescriptor(folderFd, status);
  if (r.Ok()) r = posix::ListDirectoryOfDescriptor(folderFd, entries);
  if (!r.Ok()) {
    const std::string text = "The folder " + folder + " could not be read: " + posix::ErrorText(r.error);
    if (ClassifyCallFailure(r.error) == CallFailure::Permanent) throw KvInOutError(text, r.error);
    problem = text;
    return false;
  }
  device_ = status.device;
  inodes_.reserve(entries.size());
  for (posix::DirectoryEntry& entry : entries) inodes_.emplace(std::move(entry.name), entry.inode);
  return true;
}

bool FolderListing::Find(const std::string& name, std::uint64_t& inode) const {
  const auto found = inodes_.find(name);
  if (found == inodes_.end()) return false;
  inode = found->second;
  return true;
}

JobSaveNames SaveNamesOfJob(int jobNumber, const std::function<bool(const std::string& name)>& leftOut) {
  JobSaveNames names;
  if (jobNumber <= 0) return names;
  names.watched = JobSaveFileNames(jobNumber);
  names.journal = names.watched.back();
  names.watched.pop_back();
  std::erase_if(names.watched, [&](const std::string& name) { return leftOut && leftOut(name); });
  if (leftOut && leftOut(names.journal)) names.journal.clear();
  for (const std::string& name : names.watched)
    if (IsStagedCopyName(name)) names.staged.insert(name);
  return names;
}

std::string SpareBuffers::Take(std::size_t size) {
  // The smallest that has room, so that a small file leaves the large ones
  // to large files.
  auto best = spare_.end();
  for (auto spare = spare_.begin(); spare != spare_.end(); ++spare)
    if (spare->capacity() >= size && (best == spare_.end() || spare->capacity() < best->capacity()))
      best = spare;
  std::string buffer;
  if (best != spare_.end()) {
    buffer = std::move(*best);
    if (best + 1 != spare_.end()) *best = std::move(spare_.back());
    spare_.pop_back();
  }
  // Within its capacity only the bytes past its size are filled, in memory
  // already in use.
  buffer.resize(size);
  return buffer;
}

void SpareBuffers::GiveBack(std::vector<FileCopy>& copies) {
  for (FileCopy& copy : copies)
    if (copy.Bytes.capacity() > 0) spare_.push_back(std::move(copy.Bytes));
  copies.clear();
}

JobReading::~JobReading() { CloseAll(); }

void JobReading::CloseAll() {
  for (int fd : fds_) posix::Close(fd);
  fds_.clear();
}

std::size_t JobReading::BytesRead() const {
  std::size_t bytes = 0;
  for (const FileCopy& copy : read_) bytes += copy.Bytes.size();
  return bytes;
}

bool JobReading::Look(const std::string& name, SeenName& look, std::string& problem) const {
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

bool JobReading::OpenAndRead(const std::string& name, FileCopy& copy, std::string& problem) {
  const std::string path = PathIn(folder_, name);
  const posix::Result opened =
      posix::OpenAt(folderFd_, name, posix::kOpenRead | posix::kOpenNoFollow | posix::kOpenNonBlocking);
  if (!opened.Ok()) {
    ranOutOfDescriptors_ = opened.error == EMFILE;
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
  fds_.push_back(fd);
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
  const auto size = static_cast<std::size_t>(before.size);
  if (spare_ != nullptr)
    copy.Bytes = spare_->Take(size);
  else
    copy.Bytes.resize(size);
  std::size_t done = 0;
  while (done < size) {
    const posix::Result got = posix::Read(fd, copy.Bytes.data() + done, size - done);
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
  copy.Bytes.resize(done);
  posix::FileStatus after;
  if (done != size || !posix::StatusOfDescriptor(fd, after).Ok() || after.size != before.size ||
      after.modifiedSeconds != before.modifiedSeconds ||
      after.modifiedNanoseconds != before.modifiedNanoseconds) {
    problem = "The file " + path + " changed while it was read.";
    return false;
  }
  return true;
}

bool JobReading::Read(const std::vector<std::string>& listed, std::string& problem) {
  const std::string& journal = names_.journal;
  if (!journal.empty() && !Look(journal, journalBefore_, problem)) return false;
  const bool journalThere = journalBefore_.present;
  // The files to read: the staged copies only with their journal.
  std::vector<std::string> toRead;
  for (const std::string& name : listed)
    if (name != journal && (journalThere || names_.staged.count(name) == 0)) toRead.push_back(name);
  if (journalThere) toRead.push_back(journal);

  read_.resize(toRead.size());
  for (std::size_t i = 0; i < toRead.size(); ++i)
    if (!OpenAndRead(toRead[i], read_[i], problem)) return false;

  if (!journal.empty()) {
    SeenName journalAfter;
    if (!Look(journal, journalAfter, problem)) return false;
    if (!(journalAfter == journalBefore_)) {
      problem = "A save of the job changed its files while they were read: " + PathIn(folder_, journal);
      return false;
    }
  }
  return true;
}

bool JobReading::Whole(const FolderListing* after, std::string& problem) const {
  // Every name read, and every other name a save may change, names what was
  // read (or nothing, when nothing was read under it).
  std::map<std::string, const posix::FileStatus*> opened;
  for (const FileCopy& copy : read_) opened[copy.Name] = &copy.Status;
  std::vector<const std::string*> toCheck;
  for (const auto& [name, status] : opened) toCheck.push_back(&name);
  for (const std::string& name : names_.watched)
    if (opened.count(name) == 0 && (journalBefore_.present || names_.staged.count(name) == 0))
      toCheck.push_back(&name);
  for (const std::string* name : toCheck) {
    const auto found = opened.find(*name);
    const posix::FileStatus* status = found == opened.end() ? nullptr : found->second;
    std::uint64_t listedInode = 0;
    const bool listed = after != nullptr && after->Find(*name, listedInode);
    bool same = false;
    if (after != nullptr && (status == nullptr || !listed)) {
      same = status == nullptr && !listed;
    } else if (after != nullptr && status->device == after->Device() && status->inode == listedInode) {
      same = true;
    } else {
      // Without a listing, or where it numbers the entry otherwise, the name
      // itself is looked at, after the listing.
      SeenName now;
      if (!Look(*name, now, problem)) return false;
      same = status == nullptr ? !now.present
                               : now.present && now.device == status->device && now.inode == status->inode;
    }
    if (!same) {
      problem = "A save of the job changed the file " + PathIn(folder_, *name) + " while the job was read.";
      return false;
    }
  }
  return true;
}

std::vector<FileCopy> JobReading::Take() {
  CloseAll();
  return std::move(read_);
}

}  // namespace kv
