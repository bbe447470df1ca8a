#include "setup/replacement_check.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "files/file_folder_ops.h"
#include "maintenance/folder_archive.h"
#include "platform/item_rights.h"
#include "platform/posix_environment.h"
#include "platform/posix_io.h"
#include "setup/items_named.h"
#include "setup/setup_file_routines.h"
#include "setup/system_files_installation.h"
#include "setup/system_folder_permissions.h"
#include "shared/kv_error.h"

namespace kv {
namespace {

const char* const kNotYours = "not yours";

// What the installation does to an item.
enum class Change {
  Own,        // replaces it and sets its mode: it must be the installer's
  WriteInto,  // writes over a file, or creates and deletes in a folder
  Delete,     // deletes it (and may put another in its place)
};

class Check {
 public:
  void Item(const std::string& path, Change change) {
    ItemRights rights;
    if (const int error = LookAtItemRights(path, rights); error != 0) {
      items_.push_back({path, {}, posix::ErrorText(error)});
      return;
    }
    // Its owner can give itself any right it lacks (the permissions step
    // does, and the write test that follows tells).
    if (!rights.Present || (rights.OwnerTrusted && rights.OwnedByUs)) return;
    std::string reason;
    if (change == Change::Own && rights.OwnerTrusted)
      reason = kNotYours;
    else if ((change == Change::Own || change == Change::WriteInto) && !rights.Writable)
      reason = posix::ErrorText(EACCES);
    else if (change == Change::Delete && !rights.Deletable)
      reason = posix::ErrorText(EPERM);
    if (reason.empty()) return;
    std::string owner;
    if (rights.OwnerTrusted) {
      owner = posix::UserNameOfId(rights.Owner);
      if (owner.empty()) owner = "user " + std::to_string(rights.Owner);
    }
    items_.push_back({path, owner, reason});
  }

  // A program folder and everything in it, links not followed; a folder
  // refused stands for what it holds.
  void Tree(const std::string& path) {
    const std::size_t refusedBefore = items_.size();
    Item(path, Change::Own);
    if (items_.size() != refusedBefore) return;
    ItemRights rights;
    if (LookAtItemRights(path, rights) != 0 || !rights.Present || !rights.IsFolder) return;
    std::vector<FolderEntry> entries;
    try {
      entries = ListFolderEntries(path);
    } catch (const KvError& e) {
      items_.push_back({path, {}, e.Message()});
      return;
    }
    for (const FolderEntry& entry : entries) {
      const std::string inside = PathInFolder(path, entry.name);
      if (entry.isFolder)
        Tree(inside);
      else
        Item(inside, Change::Own);
    }
  }

  // The files an archive of the media writes into folder.
  void ArchiveEntries(const std::string& archive, const std::string& folder) {
    std::unique_ptr<FolderArchiveReader> reader;
    try {
      if (FileExists(archive).Absent()) return;
      reader = std::make_unique<FolderArchiveReader>(archive);
      reader->CheckEntries();
    } catch (const KvError&) {
      return;  // the extraction reports it and writes nothing
    }
    Item(folder, Change::WriteInto);
    for (const ArchiveEntry& entry : reader->Entries())
      Item(PathInFolder(folder, entry.Path), Change::WriteInto);
  }

  std::vector<TItemNotReplaceable> Items() && {
    // A program may come up twice (an archive entry and a program name).
    std::vector<TItemNotReplaceable> unique;
    for (TItemNotReplaceable& item : items_)
      if (std::none_of(unique.begin(), unique.end(),
                       [&](const TItemNotReplaceable& seen) { return seen.Path == item.Path; }))
        unique.push_back(std::move(item));
    return unique;
  }

 private:
  std::vector<TItemNotReplaceable> items_;
};

}  // namespace

std::vector<TItemNotReplaceable> ItemsSetupMayNotReplace(const std::string& source,
                                                         const std::string& target) {
  Check check;
  check.Item(target, Change::WriteInto);
  // The programs and the version file end writable by the installer only.
  // The installer record is written anew by every installation, renamed
  // over whatever stands there: a member's copy of it keeps nobody from
  // recording themselves (that is how the installer undoes a member's
  // edit), so only its replacement must be allowed.
  for (const char* name : kInstalledProgramNames) {
    if (std::string_view(name) == kInstallerRecordFileName)
      check.Item(PathInFolder(target, name), Change::Delete);
    else
      check.Tree(PathInFolder(target, name));
  }
  // The programs of older releases and the leftovers it deletes at the root.
  std::vector<FolderEntry> rootEntries;
  try {
    rootEntries = ListFolderEntries(target);
  } catch (const KvError& e) {
    return {{target, {}, e.Message()}};
  }
  const std::vector<std::string> masks = OldProgramFileMasks();
  for (const FolderEntry& entry : rootEntries) {
    if (entry.isFolder) continue;
    if (std::any_of(masks.begin(), masks.end(),
                    [&](const std::string& mask) { return MatchesFileMask(entry.name, mask); }))
      check.Item(PathInFolder(target, entry.name), Change::Delete);
  }
  check.ArchiveEntries(PathInFolder(source, kPrimaryArchiveName), target);
  check.ArchiveEntries(PathInFolder(source, "Two.Morvane"), target);
  for (const char* folder : {"Document", "Styles", "Fonts"})
    check.ArchiveEntries(PathInFolder(source, std::string(folder) + ".Morvane"),
                         PathInFolder(target, folder));
  return std::move(check).Items();
}

namespace {

std::string NamesJoined(const std::vector<std::string>& names) {
  std::string joined = names.empty() ? std::string() : names[0];
  for (std::size_t i = 1; i < names.size(); ++i)
    joined += (i + 1 == names.size() ? " and " : ", ") + names[i];
  return joined;
}

}  // namespace

std::string NotReplaceableText(const std::string& target, const std::vector<TItemNotReplaceable>& items,
                               const std::string& recordedInstaller) {
  std::string text = "Setup cannot install Kelvatro over the system in " + target +
                     ", because it may not replace these of its files:\r\n";
  std::vector<std::string> owners;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TItemNotReplaceable& item = items[i];
    if (!item.Owner.empty() && std::find(owners.begin(), owners.end(), item.Owner) == owners.end())
      owners.push_back(item.Owner);
    if (i >= kItemsNamed) continue;
    text += "\r\n" + item.Path;
    if (!item.Owner.empty()) text += " (owner: " + item.Owner + ")";
    text += ": " + item.Reason;
  }
  if (items.size() > kItemsNamed)
    text += "\r\n... and " + std::to_string(items.size() - kItemsNamed) + " more.";
  text +=
      "\r\n\r\nThe programs of a system stay writable by the user who installed them only, so only that "
      "user (or the system's administrator) can install over it.  ";
  // The owner of an item in the way is not the installer for owning it: a
  // member may have put a link or a folder of theirs at a program's name.
  // Only the system's record names the installer, and is told as that.
  if (recordedInstaller.empty()) {
    if (!owners.empty()) text += "These belong to " + NamesJoined(owners) + ".  ";
    return text +
           "Ask the user who installed the system to run this setup program; anything of another user's at a "
           "program's name must first be removed by its owner or the system's administrator.  Nothing has "
           "been changed.";
  }
  std::vector<std::string> others;
  for (const std::string& owner : owners)
    if (owner != recordedInstaller) others.push_back(owner);
  text += "The system's record names " + recordedInstaller + " as its installer: ask " + recordedInstaller +
          " to run this setup program.  ";
  if (!others.empty())
    text += "What " + NamesJoined(others) + (others.size() == 1 ? " owns" : " own") +
            " among these stands where only the installer's files belong: ask " +
            (others.size() == 1 ? others[0] : std::string("them")) +
            ", or the system's administrator, to remove it first.  ";
  return text + "Nothing has been changed.";
}

}  // namespace kv
