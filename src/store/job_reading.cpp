#include "store/job_reading.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <set>
#include <string_view>

#include "files/call_failure.h"
#include "files/file_polling.h"
#include "files/share_mode.h"
#include "files/still_folder.h"
#include "platform/file_system_facts.h"
#include "platform/fresh_status.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "store/material_item.h"

namespace kv {
namespace {

std::string PathIn(const std::string& folder, const std::string& name) { return folder + "/" + name; }

bool IsStagedCopyName(const std::string& name) {
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".Sav") == 0;
}

using TypeSet = std::array<bool, kMaterialTypeCount + 1>;

// The types whose lines a type-presence file marks present; false when its
// bytes are no such file.
bool TypesMarkedPresent(const std::string& bytes, TypeSet& types) {
  if (bytes.size() != static_cast<std::size_t>(kJobTypesFileSize)) return false;
  for (int type = 1; type <= kMaterialTypeCount; ++type) {
    const char mark = bytes[static_cast<std::size_t>(type)];
    if (mark != '0' && mark != '1') return false;
    types[static_cast<std::size_t>(type)] = types[static_cast<std::size_t>(type)] || mark == '1';
  }
  return true;
}

// The types of the lines an entry-order file lists; false when a byte is no
// material type.
bool TypesOfLines(const std::string& bytes, TypeSet& types) {
  for (const char byte : bytes) {
    const int type = static_cast<unsigned char>(byte);
    if (!IsValidMaterialType(type)) return false;
    types[static_cast<std::size_t>(type)] = true;
  }
  return true;
}

}  // namespace

std::string JobSaveNames::Kept(std::string name) const {
  return leftOut && leftOut(name) ? std::string() : name;
}

std::string JobSaveNames::ItemFile(int type) const {
  return Kept(FileNameOfPath(GetMaterialFilePath(type, {}, 0, jobNumber)));
}

std::string JobSaveNames::SortedFile(int type) const {
  return type <= kTypesWithPieceTotals
             ? Kept(FileNameOfPath(GetSortedMaterialFilePath(type, {}, 0, jobNumber)))
             : std::string();
}

std::vector<std::string> JobSaveNames::EverySaveName() const {
  std::vector<std::string> names;
  for (std::string& name : JobSaveFileNames(jobNumber))
    if (name != journal && !(leftOut && leftOut(name))) names.push_back(std::move(name));
  return names;
}

JobSaveNames SaveNamesOfJob(int jobNumber, const std::function<bool(const std::string& name)>& leftOut) {
  JobSaveNames names;
  if (jobNumber <= 0) return names;
  names.jobNumber = jobNumber;
  names.leftOut = leftOut;
  names.journal = names.Kept(FileNameOfPath(JobSaveJournalPath({}, 0, jobNumber)));
  names.entryOrder = names.Kept(FileNameOfPath(GetUnsortPath({}, 0, jobNumber)));
  names.typesPresent = names.Kept(FileNameOfPath(GetJobTypesPath({}, 0, jobNumber)));
  names.pieceTotals = names.Kept(
      FileNameOfPath(GetItemQuantitiesPath(GetFolderDirectory({}, 0), GetJobFileSuffix(jobNumber))));
  names.lengthNesting = names.Kept(FileNameOfPath(LengthNestingResultFileName({}, 0, jobNumber)));
  names.plateNesting = names.Kept(FileNameOfPath(PlateNestingResultFileName({}, 0, jobNumber)));
  names.history = names.Kept(FileNameOfPath(GetShippedHistoryPath({}, 0, jobNumber)));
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

FolderPlace FolderPlace::Of(int folderFd) {
  FolderPlace place;
  place.kernelOpens = OpenItemStampsEveryChange(folderFd);
  posix::FileStatus status;
  posix::ChangeTime changed;
  posix::ItemNaming naming;
  if (place.kernelOpens && posix::FreshStatusOfDescriptor(folderFd, status, changed, naming).Ok())
    place.mount = naming.mount;
  return place;
}

JobReading::~JobReading() { CloseAll(); }

void JobReading::CloseAll() {
  for (int fd : fds_) posix::Close(fd);
  fds_.clear();
}

bool JobReading::Look(const std::string& name, SeenName& look, std::string& problem) const {
  // Asked of the place: a share's client may show the name as it was before
  // another client renamed a file over it.
  posix::FileStatus status;
  const posix::Result r = posix::FreshStatusAt(folderFd_, name, false, status);
  look = {};
  if (r.Ok()) {
    look = {true,
            status.type == posix::FileType::Regular,
            status.device,
            status.inode,
            status.size,
            status.modifiedSeconds,
            status.modifiedNanoseconds};
    return true;
  }
  const CallFailure failure = ClassifyCallFailure(r.error);
  if (LookTakesAsAbsent(failure)) return true;
  const std::string text = FileLookFailedText(PathIn(folder_, name)) + "\r\n" + posix::ErrorText(r.error);
  if (!LookRetries(failure)) throw KvInOutError(text, r.error);
  problem = text;
  return false;
}

void JobReading::CatchUpAfterReads() {
  if (namesNothing_ == nullptr || caughtUpAfterReads_) return;
  namesNothing_->CatchUp();
  caughtUpAfterReads_ = true;
}

bool JobReading::LookUnlessNothing(const std::string& name, SeenName& look, std::string& problem) const {
  if (namesNothing_ != nullptr && namesNothing_->NamedNothing(name)) {
    look = {};
    return true;
  }
  return Look(name, look, problem);
}

int JobReading::StatusOfOpenFile(int fd, const std::string& path, posix::FileStatus& status,
                                 std::string& problem, posix::ChangeTime* changed,
                                 posix::ItemNaming* naming) {
  posix::Result r;
  if (naming != nullptr)
    r = posix::FreshStatusOfDescriptor(fd, status, *changed, *naming);
  else if (changed != nullptr)
    r = posix::FreshStatusOfDescriptor(fd, status, *changed);
  else
    r = posix::FreshStatusOfDescriptor(fd, status);
  if (!r.Ok()) {
    const std::string text = "The file " + path + " could not be read: " + posix::ErrorText(r.error);
    if (ClassifyCallFailure(r.error) == CallFailure::Permanent) throw KvInOutError(text, r.error);
    // Gone from its name since it was opened (a share's client asks by the
    // name): read again, never left out.
    problem = text;
    return EAGAIN;
  }
  if (status.type != posix::FileType::Regular) {
    problem = "The file " + path + " is no longer a plain file.";
    return EAGAIN;
  }
  return 0;
}

int JobReading::OpenAndRead(const std::string& name, FileCopy& copy, std::string& problem) {
  const std::string path = PathIn(folder_, name);
  // The name is looked at before the open and the file after the read, both
  // asking the place: where the two agree the bytes read are the file they
  // show. A share's client that opens by path (smbnetfs, bindfs) tells of a
  // descriptor what its name names now, which a rename between its open and
  // that look may have changed; on a local place the second look is the
  // opened file's own. There, and in a still folder, where the name named
  // the same file throughout, the first look is the opened file's status,
  // taken through its descriptor just after the open.
  const bool lookThroughDescriptor = still_ != nullptr || kernelOpens_;
  // Where the check asks the descriptor (HeldUnchanged), the look after the
  // read is that look's.
  const bool checkedThroughDescriptor = still_ == nullptr && kernelOpens_;
  SeenName named;
  if (!lookThroughDescriptor) {
    if (!Look(name, named, problem)) return EAGAIN;
    // Removed since the folder was listed: a save that removes a file
    // replaces others, which the check sees.
    if (!named.present) return ENOENT;
    if (!named.plain) {
      problem = "The file " + path + " is no longer a plain file.";
      return EAGAIN;
    }
  }
  const posix::Result opened =
      posix::OpenAt(folderFd_, name, posix::kOpenRead | posix::kOpenNoFollow | posix::kOpenNonBlocking);
  if (!opened.Ok()) {
    if (opened.error == ENOENT) return ENOENT;
    // No permission does not pass by waiting.
    if (RefusedForRights(opened.error))
      throw KvInOutError("The file " + path + " could not be read: " + posix::ErrorText(opened.error),
                         opened.error);
    problem = "The file " + path + " could not be read: " + posix::ErrorText(opened.error);
    return opened.error;
  }
  const int fd = static_cast<int>(opened.value);
  fds_.push_back(fd);
  bool denied = false;
  if (int error = OtherOpensDenyAccess(fd, FileAccess::Read, denied); error != 0 || denied) {
    problem = "The file " + path +
              " could not be read: " + (denied ? SharingViolationText() : posix::ErrorText(error));
    return EAGAIN;
  }
  posix::FileStatus first;
  if (lookThroughDescriptor) {
    OpenedFile held{fd, {}, {}};
    if (const int error = StatusOfOpenFile(fd, path, first, problem, &held.changed,
                                           checkedThroughDescriptor ? &held.naming : nullptr);
        error != 0)
      return error;
    named = {
        true, true, first.device, first.inode, first.size, first.modifiedSeconds, first.modifiedNanoseconds};
    if (checkedThroughDescriptor) opened_.push_back(held);
  }
  copy.Name = name;
  const auto size = static_cast<std::size_t>(named.size);
  if (spare_ != nullptr)
    copy.Bytes = spare_->Take(size);
  else
    copy.Bytes.resize(size);
  std::size_t done = 0;
  while (done < size) {
    const posix::Result got = posix::Read(fd, copy.Bytes.data() + done, size - done);
    if (!got.Ok()) {
      problem = "The file " + path + " could not be read: " + posix::ErrorText(got.error);
      return got.error;
    }
    if (got.value == 0) break;
    done += static_cast<std::size_t>(got.value);
  }
  copy.Bytes.resize(done);
  if (checkedThroughDescriptor) {
    copy.Status = first;
    if (done == size) return 0;
    problem = Changing("The file " + path + " changed while it was read.");
    return EAGAIN;
  }
  posix::FileStatus read;
  if (const int error = StatusOfOpenFile(fd, path, read, problem); error != 0) return error;
  copy.Status = read;
  // Another file at the name since it was looked at, or this one cut short or
  // written in place meanwhile (not the way a save writes): read it again.
  // A file grown past the size read has another size now, so no read past
  // that size is needed to find it.
  const SeenName after{
      true, true, read.device, read.inode, read.size, read.modifiedSeconds, read.modifiedNanoseconds};
  if (!(after == named) || done != size) {
    problem = Changing("The file " + path + " changed while it was read.");
    return EAGAIN;
  }
  return 0;
}

bool JobReading::Read(const std::vector<std::string>& names, std::string& problem) {
  const std::string& journal = names_.journal;
  // A journal the listing showed is a save under way or cut short: looked at.
  if (still_ != nullptr &&
      (!still_->Witnessing() ||
       (!journal.empty() && std::find(names.begin(), names.end(), journal) != names.end())))
    still_ = nullptr;
  if (still_ == nullptr && !journal.empty() && !LookUnlessNothing(journal, journalBefore_, problem))
    return false;
  const bool journalThere = journalBefore_.present;
  // The files to read: the staged copies only with their journal, each name once.
  std::set<std::string> toRead;
  for (const std::string& name : names)
    if (name != journal && (journalThere || names_.jobNumber == 0 || !IsStagedCopyName(name)))
      toRead.insert(name);
  if (journalThere) toRead.insert(journal);

  read_.clear();
  read_.reserve(toRead.size());
  opened_.clear();
  // Before every open: a file whose change time lies two clock steps before
  // this has not changed since (HeldUnchanged).
  if (still_ == nullptr && kernelOpens_) beforeOpens_ = posix::ReadWallClock();
  for (const std::string& name : toRead) {
    read_.emplace_back();
    const int error = OpenAndRead(name, read_.back(), problem);
    if (error == ENOENT) {
      read_.pop_back();
      continue;
    }
    if (error != 0) return false;
  }

  if (still_ == nullptr && !journal.empty()) {
    CatchUpAfterReads();
    SeenName journalAfter;
    if (!LookUnlessNothing(journal, journalAfter, problem)) return false;
    if (!(journalAfter == journalBefore_)) {
      problem =
          Changing("A save of the job changed its files while they were read: " + PathIn(folder_, journal));
      return false;
    }
  }
  return true;
}

std::vector<std::string> JobReading::NeededNamesNotRead() const {
  std::vector<std::string> needed;
  if (names_.jobNumber == 0) return needed;
  std::set<std::string_view> read;
  for (const FileCopy& copy : read_) read.insert(copy.Name);
  const auto add = [&](std::string name) {
    if (!name.empty() && read.count(name) == 0) needed.push_back(std::move(name));
  };
  if (journalBefore_.present) {
    for (std::string& name : names_.EverySaveName()) add(std::move(name));
    return needed;
  }
  for (const std::string* name : {&names_.entryOrder, &names_.typesPresent, &names_.pieceTotals,
                                  &names_.lengthNesting, &names_.plateNesting, &names_.history})
    add(*name);
  TypeSet types{};
  bool known = true;
  bool processed = false;
  for (const FileCopy& copy : read_) {
    if (copy.Name == names_.typesPresent) known = TypesMarkedPresent(copy.Bytes, types) && known;
    if (copy.Name == names_.entryOrder) known = TypesOfLines(copy.Bytes, types) && known;
    processed = processed || copy.Name == names_.pieceTotals || copy.Name == names_.lengthNesting ||
                copy.Name == names_.plateNesting;
  }
  for (int type = 1; type <= kMaterialTypeCount; ++type) {
    if (known && !types[static_cast<std::size_t>(type)]) continue;
    add(names_.ItemFile(type));
    if (processed || !known) add(names_.SortedFile(type));
  }
  return needed;
}

bool JobReading::Whole(std::string& problem) {
  if (still_ != nullptr) {
    if (still_->StillNow(folderFd_)) return true;
    problem = Changing("The folder " + folder_ + " changed while the job was read.");
    return false;
  }
  // What the copy lacks and needs is looked at first, then what it holds: a
  // save removes files only after it has put the new ones in place.
  const std::vector<std::string> needed = NeededNamesNotRead();
  if (!needed.empty()) CatchUpAfterReads();
  for (const std::string& name : needed) {
    SeenName now;
    if (!LookUnlessNothing(name, now, problem)) return false;
    if (now.present) {
      problem = Changing("A save of the job changed the file " + PathIn(folder_, name) +
                         " while the job was read.");
      return false;
    }
  }
  for (std::size_t i = 0; i < read_.size(); ++i) {
    const FileCopy& copy = read_[i];
    if (opened_.size() == read_.size()) {
      bool unchanged = false;
      if (!HeldUnchanged(opened_[i], copy, unchanged, problem)) return false;
      if (unchanged) continue;
    }
    SeenName now;
    if (!Look(copy.Name, now, problem)) return false;
    if (!now.present || now.device != copy.Status.device || now.inode != copy.Status.inode) {
      problem = Changing("A save of the job changed the file " + PathIn(folder_, copy.Name) +
                         " while the job was read.");
      return false;
    }
    // The same file, written in place since it was opened (not the way a
    // save writes, but another program may): read it again. A file grown
    // past the size read has another size now, so no read past that size is
    // needed to find it.
    if (now.size != copy.Status.size || now.modifiedSeconds != copy.Status.modifiedSeconds ||
        now.modifiedNanoseconds != copy.Status.modifiedNanoseconds) {
      problem = Changing("The file " + PathIn(folder_, copy.Name) + " changed while it was read.");
      return false;
    }
  }
  return true;
}

bool JobReading::HeldUnchanged(const OpenedFile& opened, const FileCopy& copy, bool& unchanged,
                               std::string& problem) {
  unchanged = false;
  const std::string path = PathIn(folder_, copy.Name);
  posix::FileStatus now;
  posix::ChangeTime changed;
  posix::ItemNaming naming;
  if (StatusOfOpenFile(opened.fd, path, now, problem, &changed, &naming) != 0) return false;
  // Written since it was opened (not the way a save writes, but another
  // program may): read it again. A file grown past the size read has
  // another size now.
  if (now.size != copy.Status.size || now.modifiedSeconds != copy.Status.modifiedSeconds ||
      now.modifiedNanoseconds != copy.Status.modifiedNanoseconds) {
    problem = Changing("The file " + path + " changed while it was read.");
    return false;
  }
  // Still named, and no name of it made, renamed or removed since before
  // its open, in the folder's own mount (not one mounted over its name);
  // otherwise its name says whether it still names it.
  unchanged = naming.names > 0 && folderMount_ != 0 && naming.mount == folderMount_ &&
              opened.naming.mount == folderMount_ && changed == opened.changed &&
              ChangedTwoClockStepsBefore(changed, beforeOpens_);
  return true;
}

std::string JobReading::Changing(std::string problem) {
  changeSeen_ = true;
  return problem;
}

std::vector<FileCopy> JobReading::Take() {
  CloseAll();
  return std::move(read_);
}

}  // namespace kv
