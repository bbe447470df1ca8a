#pragma once
// The one hold of who holds what: a job, a folder's restore or upgrade, the
// system in use, the system being removed, a new system's build. Every rule
// of that kind holds through these routines, and every computer reaches the
// same answer whatever way it comes in: the serving computer's own folder, a
// kernel NFS or CIFS mount, smbnetfs, a view of the folder.
//
// What a place keeps exclusive for every client is the making of a folder:
// mkdir of a name that is there fails (EEXIST) on a local disk, on NFS, on an
// SMB server through any client (smbnetfs's exclusive create of a file is
// not exclusive: it looks, then creates), and through a view. Byte-range
// locks reach only the programs that come the same way in (a FUSE client
// keeps them to itself), and a server's refusal to delete an open file ends
// smbnetfs's connection and every hold made through it. So:
//
// A claim is a folder at the lock's name (Job_0012.Lck). In it its holder
// keeps one lease file, "H.<way>.<random>.<user>", open denying others,
// which a keeper (lease_keeper.h) renews every few seconds so that the
// server stamps it with its own time. <way> tells the boot of the computer
// and the mount the holder came by (what byte-range locks reach); <user> is
// told when the claim stays held.
//
//   Take:     mkdir the claim. Made: make the lease in it (an exclusive
//             create through the claim as opened, locked, then written),
//             then list the claim: a lease of anyone else beside ours
//             (another taker whose folder ours replaced, see Break) and we
//             let ours go, held. EEXIST: judge the claim (Ask); dead, it was
//             broken by the judging, and the mkdir is tried again, at most
//             three times.
//   Renew:    the keeper opens the lease anew by its name in the claim,
//             rewrites its bytes and closes it: an SMB server shows other
//             clients a handle's writes only at its close, so a renewal
//             through the holder's open would show them its first time
//             only. Nothing denies this open (the holder's deny is ours, and
//             a server's own sharing lets its client's opens meet). Once the
//             holder's open is seen closed, the keeper stops, and the lease
//             runs out; a renewal or a test that fails is tried at the next
//             turn.
//   Ask:      a claim is live when a lease in it is live. A lease made by the
//             same way in is live while its holder's open denies others
//             (the byte-range lock: instant on one computer), and while it
//             is empty and younger than the lease (its maker locks it before
//             it writes it: a take under way); any other is live while the
//             server shows it renewed within the lease time, measured
//             against the server's own time now (server_clock.h), never this
//             computer's clock. A claim with no lease in it is live while its
//             own time is that recent (a taker between its mkdir and its
//             lease). A look at a live claim only looks: it stats, lists and
//             reads the server's clock, and never opens, makes, renames or
//             deletes a name another client may hold open, which an SMB
//             server refuses with a sharing violation that makes smbnetfs
//             drop its connection (and every hold made through it).
//   Break:    a dead lease is renamed aside, within the claim, to a name of
//             the breaker's own; only one breaker's rename finds it. A rename
//             the server refuses (EBUSY; EIO through smbnetfs) is a lease its
//             server keeps open for its holder, a holder stopped or a
//             connection not yet found dead: the claim is held. The one
//             that moved it looks at it again: renewed since it was judged
//             (a holder that woke up), it is renamed back and the claim is
//             live. Otherwise it is deleted, and so is the claim once empty
//             (rmdir, which fails on anything still in it). A claim with no
//             lease is removed only by rmdir, only once dead: a taker that
//             made it anew in between has its lease in it, or finds its own
//             lease cannot be made and tries again.
//   Release:  the keeper forgets the lease, the holder closes it, deletes it
//             while its name still names it (waiting while the server still
//             keeps it open: a FUSE client hands a close on after it
//             returned), dates the claim long past (an empty claim left by a
//             removal that failed is then dead, not a taker's), and removes
//             the claim.
//   Killed:   the holder's open goes with it: the same way in sees the claim
//             dead at once; the others once the lease ran out.
//   Lost:     only on evidence. Before a step that cannot be undone the
//             holder asks (HeldLockFileStands): lost when a look that worked
//             shows its lease gone from its name, moved or replaced, or when
//             its own last renewal that reached the place is older than the
//             lease less a margin (TrustedSinceRenewalMs: another may have
//             taken it since). A look or a renewal that fails (EIO while a
//             client reconnects, EINTR) tells nothing: tried again by the file
//             layer's retry rule, then told as not found out; the step stops,
//             the lease is kept and renewed.
//   Paused:   a holder stopped past that margin (SIGSTOP, a laptop's sleep)
//             is lost at its next ask. One whose renewal is late within it
//             renews, waits for the renewal to show through every client's
//             cache, and asks whether its lease is still named. A breaker
//             that took it aside before that is seen (lost); one after it
//             sees the renewal and gives it back.
//   Two takers: one mkdir wins, the other judges a live claim.
//   Same computer: the byte-range lock answers at once, this program's own
//             hold included: it is held.
//   Dropped connection: a client that reopens its files by name after
//             reconnecting (smbnetfs) keeps the lease open and renewed, and
//             the hold stands; while it reconnects the looks fail, and are
//             told as not found out. A lease another broke meanwhile is gone
//             from its name (ENOENT): lost.
//   Server gone: every look fails, and is told as a failure naming the
//             place; never "held", never "free".
//
// Shared holders (the programs running one system) and an exclusive taker
// (setup's test, the removal) use a folder of leases and a claim: each
// running program makes its own lease in the folder InUse.Lck and then asks
// the claim InUseTest.Lck; the exclusive taker takes the claim and then asks
// every lease in the folder, breaking the dead. Whichever asks last sees the
// other: they cannot both hold.
//
// An empty file at a claim's name is an earlier version's lock file: free
// when no byte-range lock holds it and it can be deleted, it is. One this
// user may not open cannot be asked: its refusal is raised. Anything
// else there (a link, a FIFO, a file with bytes) is told naming it and its
// owner, never taken for a holder. A way in whose byte-range locks stay on
// its own computer (a FUSE client) cannot see an earlier version's lock on
// the serving computer's disk: from there such a file is held, never
// deleted.
//
// A claim is judged by its leases alone (plain files of the lease's name).
// Whatever else stands in it (a Mac's .DS_Store, an NFS client's .nfsXXXX, a
// member's file, a link named like a lease) keeps nothing held: once its
// leases are dead the claim is moved aside whole, beside its name as
// "<name>.Kept-<mark>", what it held kept there for its owner, never
// deleted. Where the place refuses the move, or this user may not look into
// the claim, that is told naming it and its owner. What the hold's own
// judges leave (a lease taken aside, a clock reading's file) is theirs to
// delete. A take that fails after its mkdir removes its claim; a release
// that cannot find out whether its lease is still its own lets it go and
// tells so. The system's hold (system_in_use.h) is taken, tested and let go
// of through the system folder as opened.
#include <cstdint>
#include <string>

#include "files/file_variable.h"
#include "files/share_mode.h"
#include "shared/kv_error.h"

namespace kv {

// What stands at a lock's name when it is no lock of ours (a link, a FIFO,
// a file a member put there): told naming it and its owner.
class KvNotAPlainFileError : public KvInOutError {
 public:
  using KvInOutError::KvInOutError;
};

// How far the hold just taken reaches. Claims reach every computer that
// shares the place; the value stays for callers that tell places apart.
enum class HoldReach {
  EveryComputer,
  ThisComputerOnly,
};

// One try at the claim at path, its lease held in lockFile. Raises the
// sharing violation (SharingViolationError()) when another holds it, a
// failure its own error (for the caller's retry rule); junk at the name
// raises KvNotAPlainFileError naming it. A lockFile open before is closed
// first.
HoldReach TakeLockFileOnce(const std::string& path, FileVariable& lockFile);

// The same for the claim name in the folder open at folderFd (shownPath: its
// path, for messages), for a hold in a folder other users may write: made,
// looked at and removed relative to that folder, a link at name never
// followed.
HoldReach TakeLockFileOnceAt(int folderFd, const std::string& name, const std::string& shownPath,
                             FileVariable& lockFile);

// Whether anybody (this program included) holds the claim at path. A dead
// claim is broken by the look; nothing at the name is nobody's. A look that
// fails goes through the file layer's retry rule and then raises naming the
// claim (HolderProbeFailedText); never "nobody", never "held".
HolderLook LockFileHolder(const std::string& path);

// LockFileHolder for the claim name in the folder open at folderFd.
HolderLook LockFileHolderAt(int folderFd, const std::string& name, const std::string& shownPath);

// The same, changing nothing: a dead claim stays (for a look into a
// folder that is not this run's to clear).
HolderLook LockFileHolderAtLookingOnly(int folderFd, const std::string& name, const std::string& shownPath);

// The same: a dead claim is removed by the look (kept for the callers that
// clear a folder of the claims nobody holds).
HolderLook DeleteLockFileUnlessHeldAt(int folderFd, const std::string& name, const std::string& shownPath);

// Who holds the claim at path, only looked at (nothing made, broken or
// deleted): the owner of its live lease where the place shows true owners,
// else the user the lease's name gives; for a claim whose taker has not yet
// made its lease in it, the claim's owner the same way. Empty when nobody
// holds it now, or an earlier version's lock file holds it (which names
// nobody). A look that fails raises; junk at the name raises
// KvNotAPlainFileError.
std::string HolderOfLockFile(const std::string& path);

// Lets go of a claim taken by TakeLockFileOnce: its lease deleted while its
// name still names it, then the claim (what else stands in it is kept, the
// claim moved aside whole). Nothing is deleted through a name that no longer
// leads to ours. The lease is let go whatever happens; the answer is empty
// when the claim went, else the text, naming it, of the look or removal
// that failed and left it (for a caller that can tell it).
std::string ReleaseLockFile(FileVariable& lockFile);

// The same for a claim taken by TakeLockFileOnceAt, through the folder open
// at folderFd.
std::string ReleaseLockFileAt(int folderFd, const std::string& name, FileVariable& lockFile);

// Lets go of a hold whose claim's folder can no longer be reached as it was
// opened (a link or nothing at a name on the way): its lease is forgotten by
// the keeper and closed, and nothing is deleted. Closed, it is dead at once
// to the same way in and to every other once it has run out.
void LetGoOfLockFileOnly(FileVariable& lockFile);

// The shared side of a shared and exclusive pair: a lease of this program's
// own in the folder sharedPath (made when missing), held in lease, then the
// exclusive claim asked. Raises the sharing violation when the exclusive
// side holds it, another failure with its errno.
void TakeSharedHoldOnce(const std::string& sharedPath, const std::string& exclusivePath, FileVariable& lease);

// The same, in the folder open at folderFd (shownFolder: its path, for
// messages), the folder of leases and the claim named in it: the hold goes
// through the folder as opened, never where a link a member put at its name
// leads.
void TakeSharedHoldOnceAt(int folderFd, const std::string& shownFolder, const std::string& sharedName,
                          const std::string& exclusiveName, FileVariable& lease);

// Lets go of a lease taken by TakeSharedHoldOnce; the folder of leases stays.
void ReleaseSharedHold(FileVariable& lease);
// The same for a lease taken by TakeSharedHoldOnceAt, through its folder.
void ReleaseSharedHoldAt(int folderFd, const std::string& sharedName, FileVariable& lease);

// The exclusive side: the claim exclusivePath taken into lockFile, then
// every lease in the folder sharedPath asked, the dead broken. Raises the
// sharing violation (with nothing held) while a live lease is there.
HoldReach TakeExclusiveHoldOnce(const std::string& sharedPath, const std::string& exclusivePath,
                                FileVariable& lockFile);
// The same in the folder open at folderFd; the claim is let go of with
// ReleaseLockFileAt(folderFd, exclusiveName, lockFile).
HoldReach TakeExclusiveHoldOnceAt(int folderFd, const std::string& shownFolder, const std::string& sharedName,
                                  const std::string& exclusiveName, FileVariable& lockFile);

// Whether anybody holds either side of a shared and exclusive pair: a live
// lease in the folder sharedPath, or the live claim exclusivePath. Only
// looked at: nothing is made, broken or deleted. A look that fails raises;
// junk at either name raises KvNotAPlainFileError.
bool SharedOrExclusiveHoldLive(const std::string& sharedPath, const std::string& exclusivePath);
// The same in the folder open at folderFd.
bool SharedOrExclusiveHoldLiveAt(int folderFd, const std::string& shownFolder, const std::string& sharedName,
                                 const std::string& exclusiveName);

// Whether the open descriptor's file is still the one the name names. A look
// that fails raises.
bool HeldFileStillNamed(int fd, const std::string& path);

// What a hold is known by: its lease as the holder's way in numbers it.
struct HeldLockFileMark {
  bool known = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};
// Taken right after the take; a look that fails raises after the file
// layer's retry rule, naming the lease.
HeldLockFileMark MarkOfHeldLockFile(const FileVariable& lockFile);

// Whether the hold of lockFile stands, asked before a step that cannot be
// undone: its lease still named where it was made and kept renewed (a
// holder whose renewal is late renews, waits for the renewal to show, and
// looks again). A hold found lost (see Lost above: its lease shown taken
// aside, gone or replaced, or its last renewal too old) is let go, nothing
// deleted, and the answer is false. A look or renewal that fails after the
// file layer's retry rule raises, naming the lease, and the hold is kept.
bool HeldLockFileStands(FileVariable& lockFile, const HeldLockFileMark& mark);

// The text of a release that let go of its lease but could not remove the
// claim shown, reason saying what failed: it names the claim and the time
// within which the other users can take it.
std::string LockReleaseFailedText(const std::string& shown, const std::string& reason);

// The text of a name where a lock is meant that holds something else.
std::string NotALockText(const std::string& path, const std::string& owner);
// What the text of a look that failed with error adds where the error says
// the place's server does not answer (switched off, out of reach): a look
// at a hold then tells that, never "held" or "free". Empty otherwise.
std::string ServerNotAnsweringNote(int error);
// The older text for a name that is no plain file, for the callers that
// open files by the names they checked.
std::string NotAPlainFileText(const std::string& path);

}  // namespace kv
