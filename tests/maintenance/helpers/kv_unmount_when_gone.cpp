// Unmounts a test's FUSE mount once the test's process has ended, however it
// ended (a crash, ctest's kill at its time-out):
//   kv_unmount_when_gone PID MOUNT_POINT
// support/bindfs_mount.h starts it detached, in a session of its own, so that
// a kill of the test and of its children does not reach it. The unmount is
// lazy: a helper the test left running may still hold a file there. Ended by
// the mount's owner once it has unmounted the mount itself.
#include <poll.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const pid_t owner = static_cast<pid_t>(std::atol(argv[1]));
  if (owner <= 0) return 2;
  const int handle = static_cast<int>(::syscall(SYS_pidfd_open, owner, 0));
  if (handle >= 0) {
    // Readable once the process has ended.
    pollfd ended{handle, POLLIN, 0};
    while (::poll(&ended, 1, -1) < 0 && errno == EINTR) {
    }
  } else if (errno != ESRCH) {
    return 1;
  }
  // Fails harmlessly when the owner unmounted it already.
  ::umount2(argv[2], MNT_DETACH | UMOUNT_NOFOLLOW);
  return 0;
}
