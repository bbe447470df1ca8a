#include "setup/new_system_staging.h"

#include <cerrno>
#include <cstdio>

#include "files/file_folder_ops.h"
#include "files/file_in_opened_folder.h"
#include "files/file_polling.h"
#include "files/retrying_file_ops.h"
#include "files/share_mode.h"
#include "files/system_folder.h"
#include "hold/lock_file_hold.h"
#include "platform/file_system_facts.h"
#include "platform/posix_environment.h"
#include "platform/posix_io.h"
#include "setup/system_files_installation.h"
#include "shared/kv_error.h"
#include "start/installer_record.h"
#include "store/lock_file_try.h"

namespace kv {
namespace {

// "It belongs to NAME, not to you.  " for an item of another user's, where
// the place shows true owners; empty otherwise.
std::string OwnerSentence(const std::string& path, const posix::FileStatus& status) {
  if (status.owner == posix::EffectiveUserId() || !PathShowsTrueOwners(path)) return {};
  std::string owner = posix::UserNameOfId(status.owner);
  if (owner.empty()) owner = "the user with the number " + std::to_string(status.owner);
  return "It belongs to " + owner + ", not to you.  ";
}

}  // namespace

void ReleaseNewSystemMarkToLog(int folderFd, FileVariable& mark) {
  if (const std::string left = ReleaseLockFileAt(folderFd, kNewSystemMarkName, mark); !left.empty())
    std::fprintf(stderr, "%s\n", left.c_str());
}

std::string AnotherRunInstallsText(const std::string& folder) {
  return "another installation of the system into it is running, in " + folder +
         ".  Nothing of it was changed.";
}

std::string FolderLeftItsNameText(const std::string& path, const std::string& now, bool whileRemoving) {
  return "The folder " + path + " was moved away or replaced while setup " +
         (whileRemoving ? "removed what it had installed into it" : "worked in it") +
         ": another user has moved it away or put something else at its name.  " +
         (whileRemoving
              ? "Setup removed what it had installed only within the folder it had opened, and wrote "
                "nothing outside it"
              : "Setup removed nothing of what it had installed, and wrote nothing outside the folder "
                "it had opened") +
         "; that folder now lies at " + now + ".";
}

std::string JustMadeFolderReplacedText(const std::string& path) {
  return "the folder " + path +
         " that setup had just made was moved away or replaced before setup opened it: another user has put "
         "something else at its name.  Nothing was built, and nothing there was changed.";
}

NewSystemStaging::NewSystemStaging(const std::string& folder) : folder_(folder), path_(folder + ".partial") {}

NewSystemStaging::~NewSystemStaging() {
  if (mark_.IsOpen()) CloseFileIgnoringErrors(mark_);
}

void NewSystemStaging::Take() {
  // Nobody else may put anything in it until it is checked and marked; the
  // build gives the group its rights.
  const posix::Result made = posix::MakeDirectory(path_, 0700);
  if (made.error == EEXIST) throw KvError(InTheWayText());
  if (!made.Ok())
    throw KvInOutError("Could not create directory " + path_ + ": " + posix::ErrorText(made.error),
                       made.error);
  opened_ = std::make_unique<OpenedFolder>(path_);
  if (!opened_->IsAsJustMade()) throw KvFolderMovedError(JustMadeFolderReplacedText(path_));
  made_ = true;
  if (!TryLockFileAt(opened_->Descriptor(), kNewSystemMarkName, path_ + "/" + kNewSystemMarkName, mark_))
    throw KvError(AnotherRunInstallsText(path_));
}

std::string NewSystemStaging::MovedText() const {
  return "the folder " + path_ +
         " where setup built the system was moved away or replaced before the system took its name: another "
         "user has moved it away or put something else at its name.  Setup stopped there and wrote nothing "
         "outside the folder it had opened, which now lies at " +
         opened_->CurrentPath() + " with what setup had built in it.";
}

void NewSystemStaging::Finish() {
  const auto stopUnlessAtItsName = [this] {
    if (opened_->IsAtItsName()) return;
    // Nothing of it is removed: it is told where it lies.
    made_ = false;
    throw KvFolderMovedError(MovedText());
  };
  stopUnlessAtItsName();
  // A share refuses to rename a folder while a file in it is open. A mark
  // left keeps nobody out of the system once its lease has run out, and the
  // system is whole.
  ReleaseNewSystemMarkToLog(opened_->Descriptor(), mark_);
  stopUnlessAtItsName();
  RenameFileWithRetries(path_, folder_, false);
  made_ = false;
  // What took the final name must be the system built: a member's rename
  // between the look and the rename would have put their item there.
  const NameLook there = LookUpName(folder_, false);
  posix::FileStatus built;
  if (posix::StatusOfDescriptor(opened_->Descriptor(), built).Ok() && there.IsFolder() &&
      there.Status().device == built.device && there.Status().inode == built.inode)
    return;
  throw KvFolderMovedError(
      "the system was built in " + path_ +
      ", but as it took its name another user put something else in its place: " + folder_ +
      " is not the system setup built, which now lies at " + opened_->CurrentPath() +
      ".  Setup wrote nothing outside the folder it had opened.");
}

void NewSystemStaging::RemoveAfterFailure() {
  if (!made_) return;
  if (opened_->WhereItIs() != OpenedFolder::Place::AtItsName) {
    std::fprintf(stderr, "%s\n", FolderLeftItsNameText(path_, opened_->CurrentPath(), false).c_str());
    return;
  }
  try {
    DeleteFolderContentsAt(opened_->Descriptor(), path_, kNewSystemMarkName);
    if (mark_.IsOpen()) ReleaseNewSystemMarkToLog(opened_->Descriptor(), mark_);
    if (!opened_->RemoveIfEmptyAndInPlace()) {
      if (opened_->WhereItIs() != OpenedFolder::Place::AtItsName)
        std::fprintf(stderr, "%s\n", FolderLeftItsNameText(path_, opened_->CurrentPath(), true).c_str());
      else
        std::fprintf(stderr, "The folder %s could not be removed.\n", path_.c_str());
    }
  } catch (const KvError& left) {
    // What stays holds nothing of the user's: the next run names it.
    std::fprintf(stderr, "What it installed could not all be removed: %s\n",
                 opened_->NamedByPath(left.what()).c_str());
    if (opened_->WhereItIs() != OpenedFolder::Place::AtItsName)
      std::fprintf(stderr, "%s\n", FolderLeftItsNameText(path_, opened_->CurrentPath(), true).c_str());
  }
}

// Why a folder of the build's name is refused, and what the user does with
// it: the states a run broken off leaves it in (made and not marked yet;
// marked; whole, its mark gone, not renamed yet) are told as such, and the
// owner of a folder that is not this user's is named; nothing of it is
// changed, and it is looked at only, never followed where it is a link.
std::string NewSystemStaging::InTheWayText() const {
  const std::string head = "the folder " + path_ +
                           " is in the way: the system is built there before it takes its name, and setup "
                           "builds only in a folder it has just made itself.  Nothing was changed.  ";
  NameLook look = NameLook::NotFound();
  try {
    look = LookUpName(path_, false);
  } catch (const KvError& error) {
    return head + error.Message();
  }
  const std::string owner = look.Present() ? OwnerSentence(path_, look.Status()) : std::string();
  if (look.Present() && !look.IsFolder())
    return head + "Something other than a folder stands at that name.  " + owner +
           "Move it away or install to another folder.";
  const OpenedFolder there(path_);
  if (!there.Opened()) return head + owner + "Move it away or install to another folder.";
  // Only asked, never taken: a live mark is another run's, on this
  // computer or any other. Only a claim is asked: the hold's look deletes a
  // plain file at the mark's name that nobody holds, and nothing in the
  // folder is ours to change; such a file is told as a mark that may be
  // another run's.
  bool marked = false;
  try {
    const NameLook mark =
        LookUpNameAt(there.Descriptor(), kNewSystemMarkName, path_ + "/" + kNewSystemMarkName);
    marked = mark.Present();
    if (mark.IsFolder() &&
        LockFileHolderAtLookingOnly(there.Descriptor(), kNewSystemMarkName, path_ + "/" + kNewSystemMarkName)
            .Held())
      return AnotherRunInstallsText(path_);
  } catch (const KvError&) {
    // Told as a folder whose state is not known.
  }
  if (!owner.empty()) return head + owner + "Ask them to move it away, or install to another folder.";
  bool whole = false;
  bool recorded = true;
  try {
    whole = IsValidSystemFolder(there.PathThroughIt());
    if (whole) recorded = ReadInstallerRecord(there.PathThroughIt()).has_value();
  } catch (const KvError&) {
    // Told as any folder that is not a system.
  }
  if (whole)
    return head +
           "It holds a whole system: a run broken off just before it gave the system its name "
           "leaves it so.  To use that system, rename the folder to " +
           folder_ + " (mv \"" + path_ + "\" \"" + folder_ + "\")" +
           (recorded ? "" : ", then run again, which records you as its installer") +
           "; or delete it and run again.";
  std::vector<FolderEntry> entries;
  try {
    entries = ListFolderEntriesAt(there.Descriptor(), path_);
  } catch (const KvError&) {
    return head + "Move it away or install to another folder.";
  }
  if (entries.empty())
    return head +
           "It is empty: a run broken off right after it made the folder leaves it so.  Unless "
           "another installation into " +
           folder_ + " is starting, delete it (rmdir \"" + path_ + "\") and run again.";
  if (marked)
    return head +
           "It holds the mark of an installation of the system: another installation of the system "
           "into it may be running, or a run broken off left it.  Unless another installation into " +
           folder_ + " is running, delete it (rm -r \"" + path_ + "\") and run again.";
  return head +
         "A run broken off part-way leaves such a folder, with what it had installed: delete it (rm -r \"" +
         path_ +
         "\") and run again, unless it holds anything of yours; then move it away or install to "
         "another folder.";
}

}  // namespace kv
