/*
 * Decides whether the folder handed to the uninstaller may be removed, and words what the user is
 * told. CheckSecondStageArgument judges the path and which folder it names,
 * SystemFolderMayBeRemoved then judges the contents. The first passes a name at which nothing
 * stands, so a caller needs both, in that order. Nothing here deletes: RemoveInstalledSystem fills
 * a TRemovalReport, and RemovalOutcomeMessage turns its flags and lists into one text, built from
 * the smaller text functions. No state is kept between calls, but NotAFolderNowMessage and
 * ProgramsStayText look at the system again for owners, user names and mounts.
 */
#include "uninstall/second_stage.h"

#include <optional>

#include "files/environment.h"
#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "files/opened_folder.h"
#include "files/system_folder.h"
#include "platform/file_system_facts.h"
#include "platform/mount_table.h"
#include "platform/posix_environment.h"
#include "platform/posix_io.h"
#include "shared/blank_line.h"
#include "shared/kv_error.h"
#include "uninstall/first_stage.h"

namespace kv {
namespace {

constexpr const char* kLineBreak = "\r\n";

// Compares whole parts between slashes, so "/srv/../etc" is caught by its part "..", while
// "/srv/a..b" passes.
bool HasDotComponent(const std::string& path) {
  std::size_t start = 0;
  // The bound includes size() so that the part after the last slash is examined too, even an empty
  // one. After the last part, start becomes size() + 1 and the loop ends.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part == "." || part == "..") return true;
    start = end + 1;
  }
  return false;
}

// The same folder, whatever the spelling: device and inode.
bool SameFolder(const std::string& a, const std::string& b) {
  // Links are followed on both sides, so a home folder reached through a link still matches the
  // real folder. The inode alone would not do, as two file systems can use the same number.
  const NameLook la = LookUpName(a, true);
  const NameLook lb = LookUpName(b, true);
  // A name that is absent matches nothing, not even another absent name.
  return la.Present() && lb.Present() && la.Status().device == lb.Status().device &&
         la.Status().inode == lb.Status().inode;
}

std::string HomeFolderOrEmpty() {
  try {
    return GetSpecialFolderPath(kSpecialFolderProfile, false);
  } catch (const KvError&) {
    return {};
  }
}

}  // namespace

// The tests run from the spelling to the file system, and the first that fails decides. On Bad and
// NotAFolderNow, folder already holds the shortened path; on Missing it is empty.
TSecondStageArgument CheckSecondStageArgument(const std::vector<std::string>& arguments,
                                              std::string& folder) {
  folder.clear();
  if (arguments.empty() || arguments.front().empty()) return TSecondStageArgument::Missing;
  // Trailing slashes must go before the lookup below: POSIX resolves "/srv/link/" through the
  // link, which would hide that a link stands there. "/opt/kv//" becomes "/opt/kv", and "//" stops
  // at "/", which the next test refuses.
  folder = arguments.front();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // front() needs a character: the empty argument has returned above, and the loop keeps at least
  // one. A relative path is refused because its meaning would depend on the working folder.
  if (folder.front() != '/' || folder == "/" || HasDotComponent(folder)) return TSecondStageArgument::Bad;
  try {
    const NameLook look = LookUpName(folder, false);
    // An absent name goes on and can end as Good; finding no system there is left to
    // SystemFolderMayBeRemoved.
    if (look.Present() && !look.IsFolder()) return TSecondStageArgument::NotAFolderNow;
    // The spelling was compared above; this catches the root reached under another name, such as a
    // bind mount of it.
    if (SameFolder(folder, "/")) return TSecondStageArgument::Bad;
    const std::string home = HomeFolderOrEmpty();
    if (!home.empty() && SameFolder(folder, home)) return TSecondStageArgument::Bad;
  } catch (const KvError&) {
    // Not shown to be another folder than root or home: nothing is removed.
    return TSecondStageArgument::Bad;
  }
  return TSecondStageArgument::Good;
}

bool SystemFolderMayBeRemoved(const std::string& folder) {
  if (IsValidSystemFolder(folder)) return true;
  // Looked at through the folder as opened: a member's link at its name
  // makes nothing else pass for the system.
  if (FolderExists(folder).Absent()) return false;
  const OpenedFolder system(folder);
  if (!system.Opened()) return false;
  // A folder that failed the full check but still has a Data entry, in whatever letter case, is
  // refused. The version is read only once both name tests have passed.
  return FindInOpenedFolderIgnoringCase(system, "Data").empty() &&
         !FindInOpenedFolderIgnoringCase(system, kLauncherFileName).empty() &&
         ReadSystemVersion(folder).Version == kCurrentSystemVersion;
}

std::string BadParameterMessage(const std::string& argument) {
  // The line break is made a std::string because two C strings cannot be joined with +.
  return "This program has received a bad parameter as follows:" + std::string(kLineBreak) + argument +
         kBlankLine + "The system cannot be uninstalled.";
}

std::string NotAFolderNowMessage(const std::string& folder) {
  std::string owner;
  try {
    // Looked up anew, since the check hands on only its verdict. Links are not followed, so the
    // owner is the link's own, not its target's.
    const NameLook look = LookUpName(folder, false);
    std::string parent;
    bool noParent = false;
    SplitParentFolder(folder, parent, noParent);
    if (look.Present() && look.Status().owner != posix::EffectiveUserId() && !noParent &&
        PathShowsTrueOwners(parent)) {
      owner = posix::UserNameOfId(look.Status().owner);
      // A user id without a name, say 1004, is told as "the user with the number 1004".
      if (owner.empty()) owner = "the user with the number " + std::to_string(look.Status().owner);
    }
  } catch (const KvError&) {
    // Told without its owner.
  }
  return "Nothing has been removed from " + folder +
         ": what stands at that name now is not a folder but a link or a file" +
         (owner.empty() ? std::string() : " of " + owner + "'s") +
         ", which the removal never follows.  Another user may have moved the system folder away and put "
         "it there." +
         kBlankLine + "The system cannot be uninstalled.";
}

std::string MissingParameterMessage() {
  return std::string("This should have received a parameter, but it was missing.") + kBlankLine +
         "Perhaps this utility was invoked manually.  It is only intended " +
         "to be called programmatically by the Remove.Exe program and should " + "never be run directly.";
}

std::string NoSystemFoundMessage(const std::string& folder) {
  return "A complete and up-to-date Kelvatro system could not be found at the following location:" +
         std::string(kLineBreak) + folder + kBlankLine + "The system cannot be uninstalled.";
}

namespace {

// One line for each item, with whose it is where that is known.
std::string ItemLines(const std::vector<TItemLeft>& items) {
  std::string text;
  for (const TItemLeft& item : items) {
    // The break comes before each item, so the text starts on a new line and ends without a break.
    text += kLineBreak + item.Path;
    if (!item.Owner.empty()) text += " (owner: " + item.Owner + ")";
  }
  return text;
}

}  // namespace

std::string IncompleteRemovalMessage(const std::vector<TItemLeft>& notRemoved) {
  // This break and the one that starts the first item together leave an empty line under the
  // heading.
  return "Kelvatro has not been uninstalled completely.  The following items could not be removed:" +
         std::string(kLineBreak) + ItemLines(notRemoved);
}

std::string FolderMovedAwayMessage(const std::string& folder, const TRemovalReport& report) {
  std::string text = "Kelvatro has not been uninstalled: the system folder " + folder +
                     " was moved or replaced while the removal ran.  The removal stopped there and touched "
                     "nothing outside the folder it had opened.";
  // StopForMovedFolder leaves FolderNow equal to the old path where the new place cannot be told;
  // the sentence is then left out.
  if (!report.FolderNow.empty() && report.FolderNow != folder)
    text += "  That folder now lies at " + report.FolderNow + ".";
  if (report.NotRemoved.empty()) return text;
  return text + kBlankLine + "The following items were left in it:" + kLineBreak +
         ItemLines(report.NotRemoved);
}

std::string InstallerNotKnownExplanation() {
  // Begins in lower case because it continues a sentence that ends in a colon. RemoverOfSystem
  // gives NotKnown only to a remover who is not root, where no record with a key exists and the
  // file system does not show true owners.
  return std::string(
             "the removal cannot tell who installed the system there.  The folder lies on a network share "
             "whose client shows every file with an owner and permissions of its own making, and the system "
             "there has no record of its installer (an earlier release installed it, or the record was "
             "damaged).") +
         kBlankLine +
         "The user who installed the system runs the setup program once more and chooses \"Install all "
         "components\" (the jobs and the site information stay), which records the installer, and then "
         "removes the system; or the computer's administrator (root) removes it.";
}

std::string InstallerNotKnownMessage(const std::string& folder) {
  return "Nothing has been removed from " + folder + ": " + InstallerNotKnownExplanation();
}

namespace {

// The first stage in the system folder, named so that the installer finds
// it from another computer: a path below this user's own mount of a share
// is no path there, the share's server and name and the folder within it
// are.
std::string FirstStageWhereTheInstallerFindsIt(const std::string& folder) {
  const std::optional<SmbShareLocation> share = SmbShareLocationOfPath(ReadMountTable(), folder);
  // Where the folder is the share's own root, Within is empty and the local path is given instead.
  // Otherwise server "srv", share "team" and folder "apps/kv" end the text as
  // "//srv/team/apps/kv".
  if (!share || share->Within.empty()) return folder + "/" + kFirstStageProgramName;
  return std::string(kFirstStageProgramName) + " in the system folder, the folder " + share->Within +
         " of the share " + share->Share + " on the server " + share->Server + ": //" + share->Server + "/" +
         share->Share + "/" + share->Within;
}

}  // namespace

// Returns text without a final stop, which RemovalOutcomeMessage adds.
std::string ProgramsStayText(const std::string& folder, const std::string& installer) {
  std::string text;
  // The record names this very user, who holds no key of it here: which of
  // the ways that comes about is not known, so all are told, and what
  // finishes the removal from here whichever it was.
  const bool namesThisUser = !installer.empty() && installer == posix::UserNameOfId(posix::EffectiveUserId());
  if (namesThisUser)
    text += "The programs stay: the system's record names " + installer +
            " as its installer, but the key it names is not among your keys on this computer.  So it "
            "is when the system was copied or moved here from the folder it was installed in, and the key "
            "went with the removal of that folder or of another copy, or stays with that folder; or when it "
            "was installed on another computer, where you can finish the removal.  To finish it from here, "
            "install all components over " +
            folder +
            " once more with the setup program (the jobs and the site information stay), which records you "
            "as its installer, and then remove the system again";
  else
    text += installer.empty() ? std::string(
                                    "The programs stay: they belong to the user who installed the "
                                    "system, who finishes the removal")
                              : "The programs stay: they are " + installer +
                                    "'s, who installed the system.  " + installer + " finishes the removal";
  // Both branches above must end in an open clause, "remove the system again" or "finishes the
  // removal", for this to continue.
  text += " with the \"Uninstall\" entry of the menu group \"Kelvatro\" (or " +
          FirstStageWhereTheInstallerFindsIt(folder) + "), which also removes ";
  text += installer.empty() ? std::string("that user's") : installer + "'s";
  return text + " own menu and desktop entries";
}

// The order of the tests matters, as a report can have several fields set and the first match is
// told.
std::string RemovalOutcomeMessage(const std::string& folder, const TRemovalReport& report) {
  if (report.InstallerNotKnown) return InstallerNotKnownMessage(folder);
  // Must precede HoldLost: moving the folder also takes the lease out of the hold's sight, so both
  // flags can be set, and the move is the cause to tell.
  if (report.FolderMovedAway) return FolderMovedAwayMessage(folder, report);
  // Here and for NotStarted the report lists the folder itself in NotRemoved, though the removal
  // never began; tested later, it would read as an incomplete removal.
  if (report.InUse) return SystemInUseMessage() + kBlankLine + kSystemNotRemovedMessage;
  if (report.HoldLost)
    return "The removal of the system in " + folder +
           " stopped part way: this computer's hold on the system was lost (the computer slept, or its "
           "connection to the shared folder was interrupted), and another user may be running Kelvatro "
           "there now." +
           kBlankLine + IncompleteRemovalMessage(report.NotRemoved);
  if (!report.NotStarted.empty())
    return "Nothing has been removed from " + folder +
           ": whether Kelvatro is in use there could not be found "
           "out." +
           kBlankLine + report.NotStarted + kBlankLine + kSystemNotRemovedMessage;
  // From here on the removal ran to its end. InstallationLeft is false for the installer's
  // removal, which has no programs left to someone else to explain.
  if (!report.InstallationLeft)
    return report.Complete() ? std::string(kSuccessfullyUninstalledMessage)
                             : IncompleteRemovalMessage(report.NotRemoved);
  std::string text = report.Complete()
                         ? "Kelvatro's data and every user's settings have been removed from " + folder + "."
                         : IncompleteRemovalMessage(report.NotRemoved);
  // Added even when items were left behind, since a member's removal keeps the programs either
  // way.
  return text + kBlankLine + ProgramsStayText(folder, report.Installer) + ".";
}

}  // namespace kv
