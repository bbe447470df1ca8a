#pragma once
// The upgrade of a folder of the data tree written by an older version, safe
// against a crash at any moment: the folder is copied to a staging folder
// beside it (Data_0007.Upgrading), converted there (folder_upgrade.h), and
// swapped in only when every job was converted or set aside. Until the swap
// the folder is untouched; the swap (store/folder_swap.h) puts the converted
// folder in place in one step (where the file system cannot, in two renames
// that RecoverInterruptedFolderUpgrade, or an opening of a job, completes). A
// process killed at any moment therefore leaves the old folder or the
// converted one.
//
// A job that cannot be converted is never deleted: its files as they were
// are copied to Data_0007.Unconverted/Job_0012 beside the folder, with a
// Job.Txt that names the job, the folder, the data version and the reason,
// before the converted folder (without the job) is swapped in; the report
// names it. An upgrade that fails or dies before the swap leaves no such
// copy behind (jobs_set_aside.h).
//
// The upgrade holds the folder's restore lock throughout. A job of the
// folder that is open at its last probe before the swap makes it refuse with
// the in-use message, the folder as it was; a job opened after that probe
// finds the lock held and is refused (store/job_locks.h).
#include <string>
#include <utility>

#include "files/opened_folder.h"
#include "maintenance/folder_upgrade.h"
#include "shared/kv_error.h"
#include "store/folder_swap.h"

namespace kv {

class OpenedDataFolder;

// Raised by UpgradeFolder when its swap failed and it cannot be seen, or
// cannot be put right, whether the folder is the old one or the converted
// one; the message says where each is. Nothing more was moved or deleted:
// the next upgrade of the folder, or the next opening of one of its jobs,
// settles it. The report is the converted folder's, for the messages shown
// with this one: the jobs it set aside are kept where its messages say, and
// stay there when the folder turns out to be the converted one.
class FolderUpgradeUnsettled : public KvError {
 public:
  FolderUpgradeUnsettled(std::string message, FolderUpgradeReport report)
      : KvError(std::move(message)), report_(std::move(report)) {}
  const FolderUpgradeReport& Report() const { return report_; }

 private:
  FolderUpgradeReport report_;
};

// Raised by UpgradeFolder when it upgraded the folder but, by its end, the
// folder's name no longer led to it (FolderLeftItsNameAfterSwap): the
// message says where the upgraded folder lies now and what stands at its
// name. The report is the upgrade's, for the messages shown with this one.
class FolderUpgradeLeftItsName : public KvError {
 public:
  FolderUpgradeLeftItsName(std::string message, FolderUpgradeReport report)
      : KvError(std::move(message)), report_(std::move(report)) {}
  const FolderUpgradeReport& Report() const { return report_; }

 private:
  FolderUpgradeReport report_;
};

// Upgrades folder folderNumber of the data tree from dataVersion. A folder of
// the current version (172) or later, or one already in the current layout
// (FolderIsInCurrentLayout, after what a crash left is put right), is left
// alone. A failure of the folder
// as a whole (it cannot be copied, its job list cannot be read, a file layer
// failure in a job) raises KvError after removing the staging folder; the
// folder is then as it was. A swap that raised is judged by what the names
// then hold, not by where it raised: made, the upgrade is done and its report
// returned; not made, its error is raised with the folder as it was; neither,
// FolderUpgradeUnsettled. A cancelled upgrade leaves the folder as it was.
// Made, but the folder no longer at its name by the end:
// FolderUpgradeLeftItsName.
// Once made, an old folder that cannot be deleted stays, and the report's
// last message says what stays and what the user can do.
FolderUpgradeReport UpgradeFolder(int dataVersion, const std::string& dataRoot, int folderNumber,
                                  const std::string& folderName, const FolderUpgradeControl& control = {});

// The same in the system folder as its caller opened it (setup's upgrade of
// an old system): every folder is reached through it, whatever a member puts
// at its name meanwhile, and what the report and a failure tell names it by
// its path.
FolderUpgradeReport UpgradeFolder(int dataVersion, const OpenedFolder& system, int folderNumber,
                                  const std::string& folderName, const FolderUpgradeControl& control = {});

// Which run is about to begin on the folder, for its refusal.
enum class FolderRun { Restore, Upgrade };

// Puts the folder back in order after a process died during an upgrade: when
// the folder is missing it becomes the converted copy if that was complete,
// else the old folder; the jobs set aside are removed when the folder is the
// old one, and the other leftovers are removed. Called by
// UpgradeFolder and the restore first; callers that look at a folder after a
// crash can call it too. Raises the file layer's error when a rename fails,
// and KvError when a spare copy beside the folder cannot be deleted (it
// takes the names a new swap needs): the run did nothing, the folder is as it
// was, and the message says so, what stays and why. A staging folder of
// another user's upgrade, which this user may not delete, is moved aside
// (store/staging_folder_clearing.h): the answer tells where it lies, for the
// user of the run (empty when nothing was moved).
std::string RecoverInterruptedFolderUpgrade(const std::string& dataRoot, int folderNumber,
                                            FolderRun run = FolderRun::Upgrade);

// What a restore or an upgrade of folder tells when it stopped before its
// swap because its hold of the folder (the folder's restore lock) was lost:
// an SMB client (smbnetfs) lets go of every file a computer holds on the
// server when one of its calls meets another client's delete, and tells the
// program nothing (hold/lock_file_hold.h). Another computer's opening may
// then have put right what the run had made beside the folder.
std::string FolderHoldLostText(FolderRun run, const std::string& folder);

// What the user of a run is told when its hold of the folder was lost, or
// could not be asked, once the swap was made: the folder is restored or
// upgraded, and the folder as it was stays at oldCopy (nothing more was
// deleted, as another computer may be putting it right) until the next
// opening of one of its jobs, restore or upgrade removes it.
std::string HoldLostAfterSwapText(FolderRun run, const std::string& oldCopy);

// The last look of a restore or an upgrade that changed the folder, taken
// once its swap's record is gone: another member may have moved the folder,
// Data or the system folder away as the run read and removed the record,
// and put something else at its name. Empty while the names opened still
// lead to the folder the swap put in place (inPlace, held by the descriptor
// placed, -1 for none); else what the user is told: that the run changed the
// folder, where that folder lies now, and what stands at its name instead
// (with its owner where the place shows true owners). A look that fails is
// told as a place that could not be looked at.
std::string FolderLeftItsNameAfterSwap(FolderRun run, const OpenedDataFolder& opened,
                                       const posix::FileStatus& inPlace, int placed);

// What a run tells, after the reason, when it left what it made beside the
// folder (its staging root, as opened) because the names there lead
// elsewhere by now: it deleted nothing there, and where that lies now.
std::string StagingLeftText(FolderRun run, const OpenedFolder& stagingRoot);

// The copy beside the folder, held by a descriptor that opens nothing of it
// on a share's server (which could then refuse to move it), so that where it
// lies can be told once it has taken the folder's place; -1 when it cannot
// be held. The caller closes it.
int HoldCopyBesideFolder(const OpenedFolder& folders, const std::string& copy);

}  // namespace kv
