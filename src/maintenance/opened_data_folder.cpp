#include "maintenance/opened_data_folder.h"

#include <cctype>

#include "files/call_failure.h"
#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "platform/file_system_facts.h"
#include "platform/posix_environment.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "store/job_paths.h"

namespace kv {
namespace {

// Data, of Data/Data_0007: the folder of folders below the system folder.
std::string FoldersName(const std::string& dataRoot, int folderNumber) {
  const std::string folder = GetFolderDirectory(dataRoot, folderNumber);
  return FileNameOfPath(folder.substr(0, folder.rfind('/')));
}

std::string OwnerName(unsigned owner) {
  const std::string name = posix::UserNameOfId(owner);
  return name.empty() ? "the user numbered " + std::to_string(owner) : name;
}

// What stands at a name on the way to the folder, looked at without
// following a link, and whether the place shows who owns it.
struct NameSeen {
  std::string at;
  NameLook look = NameLook::NotFound();
  bool ownersShown = false;
};

// The system folder's name, in the folder the user chose it in.
NameSeen SystemNameSeen(const OpenedFolder& system) {
  std::string parent;
  bool noParent = false;
  SplitParentFolder(system.Path(), parent, noParent);
  return {system.Path(), LookUpName(system.Path(), false), PathShowsTrueOwners(noParent ? "." : parent)};
}

// A name in a folder of the way as the run opened it.
NameSeen NameSeenIn(const OpenedFolder& holder, const std::string& at) {
  return {at, LookUpNameAt(holder.Descriptor(), FileNameOfPath(at), at),
          OpenItemShowsTrueOwners(holder.Descriptor())};
}

// "a link stands at ..., which is not followed.  It belongs to ...": the
// folder's own name is "its name".
std::string StandsText(const NameSeen& seen, const std::string& folder) {
  const std::string where = seen.at == folder ? "its name" : seen.at + ", a folder on its way";
  if (seen.look.Absent()) return "nothing stands at " + where + ".";
  const posix::FileType type = seen.look.Status().type;
  std::string text = std::string(type == posix::FileType::Link        ? "a link"
                                 : type == posix::FileType::Regular   ? "a file"
                                 : type == posix::FileType::Directory ? "another folder"
                                                                      : "something other than a folder") +
                     " stands at " + where +
                     (type == posix::FileType::Link ? ", which is not followed." : ".");
  if (seen.ownersShown) text += "  It belongs to " + OwnerName(seen.look.Status().owner) + ".";
  return text;
}

}  // namespace

OpenedDataFolder::OpenedDataFolder(const std::string& dataRoot, int folderNumber)
    : system_(dataRoot),
      folders_(system_, FoldersName(dataRoot, folderNumber)),
      folder_(folders_, FileNameOfPath(GetFolderDirectory(dataRoot, folderNumber))) {}

void OpenedDataFolder::RaiseUnlessOpened() const {
  if (folder_.Opened()) return;
  const OpenedFolder& notOpened = !system_.Opened() ? system_ : !folders_.Opened() ? folders_ : folder_;
  std::string why = notOpened.WhyNotOpened();
  // What stands in the way is told where a look can tell it; the folder was
  // never opened, so where it went cannot be.
  if (!RefusedForRights(notOpened.OpenError()) && notOpened.OpenFailedForMove()) {
    try {
      const NameSeen seen = &notOpened == &system_    ? SystemNameSeen(system_)
                            : &notOpened == &folders_ ? NameSeenIn(system_, folders_.Path())
                                                      : NameSeenIn(folders_, folder_.Path());
      if (!seen.look.IsFolder()) why = StandsText(seen, notOpened.Path());
    } catch (const KvError&) {
      // The look failed too: the reason of the open stands.
    }
  }
  const std::string text =
      "The folder " + notOpened.Path() + " could not be opened: " + why + "  Nothing has been changed.";
  // A folder kept from this user is no folder moved away: it is told as
  // the refusal it is.
  if (RefusedForRights(notOpened.OpenError())) throw KvInOutError(text, notOpened.OpenError());
  throw KvFolderMovedError(text);
}

std::string OpenedDataFolder::PathThroughIt() const { return folder_.PathThroughIt(); }

std::string OpenedDataFolder::StoppedText(const std::string& reason, const std::string& run,
                                          bool copyLeft) const {
  std::string text =
      reason + "  This " + run +
      " stopped there and deleted nothing outside the folder it had opened, which now lies at " +
      folder_.CurrentPath() + ".";
  if (copyLeft)
    text += "  The copy it had made beside the folder stays there until the next " + run +
            " or opening of one of the folder's jobs removes it.";
  return text;
}

bool OpenedDataFolder::NamesLeadTo(const posix::FileStatus& inPlace) const {
  if (!folders_.IsAtItsName()) return false;
  const NameLook look =
      FreshLookUpNameAt(folders_.Descriptor(), FileNameOfPath(folder_.Path()), folder_.Path());
  return look.IsFolder() && look.Status().device == inPlace.device && look.Status().inode == inPlace.inode;
}

std::string OpenedDataFolder::InTheWayText() const {
  const NameSeen seen = !system_.IsAtItsName()    ? SystemNameSeen(system_)
                        : !folders_.IsAtItsName() ? NameSeenIn(system_, folders_.Path())
                                                  : NameSeenIn(folders_, folder_.Path());
  std::string text = StandsText(seen, folder_.Path());
  text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

}  // namespace kv
