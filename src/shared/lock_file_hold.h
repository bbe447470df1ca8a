#pragma once
// The one hold of who holds what: a job, a folder's restore or upgrade, the
// system in use, a new system's build, a folder being installed into. Every
// rule of that kind holds a lock file through these routines, so that a hold
// taken on one computer is a hold on every other computer the place lets
// anything cross to.
//
// What crosses, by place:
//   - Byte-range locks (the open-file-description locks of share_mode.h)
//     reach every program that reaches the file on a local disk, NFS and the
//     kernel's SMB client. There the lock is the hold, as it always was.
//   - A FUSE client (smbnetfs, sshfs, a bindfs view, the desktop's gvfs)
//     keeps the locks taken through it to itself: they reach only the
//     programs that go through the same client. What an SMB server keeps
//     across its clients is its open files: a name made with an exclusive
//     create exists for every client at once (EEXIST), and a file that any
//     client holds open cannot be deleted (EBUSY), through another client or
//     through another process of the same one, the holder's own included.
//     Once closed, it can.
//   - sshfs and a view of a local folder delete a file that is open: nothing
//     the place does tells one computer of another's hold.
//
// The protocol, where locks do not cross (HoldReach says which way a take
// went; the byte-range locks are always taken too, for the programs of this
// computer that use the same client):
//   Take:    make the lock file with an exclusive create and keep it open.
//            Then delete it while it is open: a place that refuses
//            (EBUSY) keeps open files, and the hold stands. A place that lets
//            the delete be sees nothing of other computers: the file is made
//            once more and kept, and the take says ThisComputerOnly.
//   Taken:   the name exists (EEXIST): somebody holds it, or a holder that
//            ended left it. Probe it (below); free, it is gone, and the take
//            makes it anew, once. A name that is there again was made by
//            another taker meanwhile: held, this time.
//   Probe:   open the file and lock it (no program of this computer holds
//            it then), delete it while it is open. EBUSY: let it go and
//            delete it again (DeleteFileLetGo, which waits for our own close
//            to reach the server): a refusal that lasts is another open, on
//            some computer, and the file is held. Deleted: it was free. A
//            delete that succeeds while our own open stands is a place that
//            deletes open files: free here, others not seen.
//            Through smbnetfs the probe is the delete alone, the file never
//            opened: every open there is the server's, so the refusal tells
//            of every holder, and smbnetfs ends its whole connection to the
//            server when an open meets another client's delete of the same
//            name, letting go of every file this computer holds there.
//   Release: delete the file while it is still ours, then close it
//            (EraseHeldFileAndClose: where the delete is refused while open,
//            close and delete it again, unless another open took it since).
//   Crashed: a holder that ended leaves its file closed. A byte-range lock
//            went with it; the server lets a closed file be deleted. The
//            next probe deletes it: a dead holder is told from a live one by
//            the delete alone, never by the file's age or owner.
//   Racing:  two takers' exclusive creates cannot both succeed; the loser
//            probes and finds the winner's open (EBUSY). Two probes of one
//            leftover: one deletes it, the other finds it gone; both create,
//            one wins. A probe deletes a file only while it holds it itself
//            and the server says nobody else does.
//   Same computer: another process of the same client meets our byte-range
//            lock first, and then the server's refusal as any computer does.
//   Nothing crosses (sshfs, a view): the probe's delete succeeds while the
//            file is open, and may so delete the file of a holder that reaches
//            it another way. That holder cannot be seen from here at all;
//            the take says ThisComputerOnly, for the caller to tell the user.
//
// Shared holders (the programs running one system) and an exclusive taker
// (setup's test, the removal) use two files: the shared file, which every
// holder keeps open, and the exclusive taker's own lock file. Each side
// takes its own and then probes the other's:
//   Shared:    open (making it when missing) the shared file, keep it open
//              with a shared byte-range lock; then probe the exclusive lock
//              file. Held: let the shared file go, refused.
//   Exclusive: take the exclusive lock file as above; then probe the shared
//              file by deleting it. Held: release the lock file, refused.
// Whichever probes last sees the other's: they cannot both hold. Where locks
// cross, one byte-range lock on the shared file (shared or exclusive) does
// the whole of it.
#include <cstdint>
#include <string>

#include "shared/file_variable.h"
#include "shared/kv_error.h"
#include "shared/share_mode.h"

namespace kv {

// A name where a lock file is meant that is no plain file (a link, a FIFO, a
// folder a member put there): told naming it, never taken for a holder.
class KvNotAPlainFileError : public KvInOutError {
 public:
  using KvInOutError::KvInOutError;
};

// How far the hold just taken reaches.
enum class HoldReach {
  LocksCross,            // byte-range locks reach every computer and program
  ServerKeepsOpenFiles,  // the server refuses to delete an open file: every computer
  ThisComputerOnly,      // nothing crosses: other computers are not seen
};

// Whether a hold under folder is its byte-range lock (locks cross there), or
// the open-file protocol above.
bool HoldByLocks(const std::string& folder);

// One try at the lock file, held with nobody else allowed (share locks deny
// both) in lockFile. Raises the sharing violation (SharingViolationError())
// when another holds it, a failure its own error (for the caller's retry
// rule); a lockFile open before is closed first. Where locks do not cross, a
// name that is no plain file raises KvNotAPlainFileError, naming it.
HoldReach TakeLockFileOnce(const std::string& path, FileVariable& lockFile);

// The same for the lock file name in the folder open at folderFd (shownPath:
// its path, for messages), for a hold in a folder other users may write: the
// file is made, opened and deleted relative to that folder, whatever stands
// at the folder's name now, and a link at name is never followed. A link, a
// FIFO or a folder at name raises KvNotAPlainFileError, naming it, wherever
// the hold is the lock.
HoldReach TakeLockFileOnceAt(int folderFd, const std::string& name, const std::string& shownPath,
                             FileVariable& lockFile);

// Whether anybody (this program included) holds the lock file. Where locks
// do not cross, a free lock file is deleted by the probe. A missing file is
// nobody's. A probe that fails goes through the file layer's retry rule and
// then raises naming the file (HolderProbeFailedText); never "nobody".
HolderLook LockFileHolder(const std::string& path);

// LockFileHolder for the lock file name in the folder open at folderFd, as
// TakeLockFileOnceAt takes it: where locks cross, whether an open holds it
// denying reading, found without placing a lock; elsewhere the probe that
// deletes it when free. A link, a FIFO or a folder at the name raises
// KvNotAPlainFileError, naming it.
HolderLook LockFileHolderAt(int folderFd, const std::string& name, const std::string& shownPath);

// The probe above, whatever the place, for the name of a lock file in an
// open folder (shownPath: its path, for messages): opened, locked and
// deleted relative to that folder, whatever stands at the folder's name now,
// and deleted when nobody holds it, where locks cross too. A link, a FIFO or
// a folder at the name raises KvNotAPlainFileError, naming it; a probe that
// fails raises after the retry rule, never "nobody".
HolderLook DeleteLockFileUnlessHeldAt(int folderFd, const std::string& name, const std::string& shownPath);

// Lets go of a lock file taken by TakeLockFileOnce: deleted while it is
// still ours, then closed (EraseHeldFileAndClose). One that cannot be
// deleted is left closed, which frees it all the same.
void ReleaseLockFile(FileVariable& lockFile);

// The same for a lock file taken by TakeLockFileOnceAt: deleted through the
// folder open at folderFd, only while name there still names it.
void ReleaseLockFileAt(int folderFd, const std::string& name, FileVariable& lockFile);

// The shared side of a shared and exclusive pair, on a descriptor of its
// own. Opens (making it with mode when missing) the shared file, places a
// shared byte-range lock on byte 0 and, where locks do not cross, probes
// exclusivePath. Returns the descriptor, or raises: the sharing violation
// when the exclusive side holds it, another failure with its errno.
int TakeSharedHoldOnce(const std::string& sharedPath, const std::string& exclusivePath, unsigned mode);

// The exclusive side: where locks cross, an exclusive byte-range lock on
// byte 0 of the shared file, kept on the returned descriptor (lockFile stays
// closed); elsewhere the exclusive lock file taken into lockFile, after which
// the shared file is probed (and deleted when free), and the returned
// descriptor is -1. Raises the sharing violation when a holder of either
// kind holds it, another failure with its errno. reach says how far it holds.
int TakeExclusiveHoldOnce(const std::string& sharedPath, const std::string& exclusivePath, unsigned mode,
                          FileVariable& lockFile, HoldReach& reach);

// Whether the open descriptor's file is still the one the name names: a
// holder whose file was deleted under it (through a view that deletes open
// files) holds nothing until it takes its hold again. A look that fails
// raises.
bool HeldFileStillNamed(int fd, const std::string& path);

// What a hold taken where locks do not cross is known by: the time the place
// gives its lock file's last change (to the 100 nanoseconds on an SMB
// server). The file stays empty and nothing changes it while it is held, and
// a file made anew at its name never has it.
struct HeldLockFileMark {
  bool known = false;  // false where locks cross: the lock is the hold
  std::int64_t seconds = 0;
  std::int32_t nanoseconds = 0;
};
// Taken right after the take (TakeLockFileOnce); a look that fails raises
// after the file layer's retry rule, naming the file.
HeldLockFileMark MarkOfHeldLockFile(const FileVariable& lockFile);
// The same for a file held on a descriptor of its own (the shared side of a
// shared and exclusive pair), named by path.
HeldLockFileMark MarkOfHeldFile(const std::string& path);

// Whether the hold of lockFile stands, asked before a step that cannot be
// undone. smbnetfs lets go of every file a computer holds on the server
// when one of its calls meets another client's delete of a name (it ends
// its whole connection), and the program is told nothing: its descriptor
// stays open, and reads and status answer from this computer's cache. A
// call through the descriptor that smbnetfs serves with the server's open
// of the file (setting its length to 0, which it has) opens it anew by its
// name where that open is gone; the hold stands when the file there is
// still the one marked, and is then held again. Otherwise another computer
// found it free meanwhile (or, where nothing crosses, deleted it through a
// view of its own): the descriptor is closed, nothing deleted, and the
// answer is false. Where locks cross, the lock is the hold: true while
// lockFile is open. A call that fails otherwise raises, naming the file.
bool HeldLockFileStands(FileVariable& lockFile, const HeldLockFileMark& mark);
// The same for a file held on a descriptor of its own, named by path; the
// descriptor is left open either way, for the holder to let go.
bool HeldFileStands(int fd, const std::string& path, const HeldLockFileMark& mark);

// The text of a name that is there but is no plain file (a link, a FIFO, a
// folder): "The following is not a file: " and the path.
std::string NotAPlainFileText(const std::string& path);

}  // namespace kv
