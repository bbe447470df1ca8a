// The FUSE mount of a test (support/bindfs_mount.h) ends with the test,
// however the test ends: a test killed while mounted (ctest's time-out, a
// crash) runs no clean-up of its own, and bindfs, a daemon, would keep the
// mount for good. The test here is a helper that holds a mount.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QProcess>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

#include "support/required_tools.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

bool IsMountPoint(const std::string& path) {
  std::ifstream table("/proc/self/mountinfo");
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, mountPoint;
    fields >> id >> parent >> device >> root >> mountPoint;
    if (mountPoint == path) return true;
  }
  return false;
}

// The watcher is no child of ours: its end is awaited through a pidfd.
bool EndsWithin(pid_t pid, int milliseconds) {
  const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (handle < 0) return errno == ESRCH;
  pollfd ended{handle, POLLIN, 0};
  int ready = 0;
  while ((ready = ::poll(&ended, 1, milliseconds)) < 0 && errno == EINTR) {
  }
  ::close(handle);
  return ready > 0;
}

TEST(KilledFuseMount, ATestKilledWhileMountedLeavesNoMount) {
  test::TempFolder source;
  test::WriteFileBytes(source / "Ww_0001", "item");
  test::TempFolder place;
  const std::string mountPoint = place / "Share";
  QProcess holder;
  holder.start(QStringLiteral(KV_TEST_HELPERS_DIR "/kv_hold_bindfs_mount"),
               {QString::fromStdString(source.Path()), QString::fromStdString(mountPoint)});
  ASSERT_TRUE(holder.waitForStarted(30000));
  while (!holder.canReadLine() && holder.waitForReadyRead(30000)) {
  }
  const std::string said = holder.readLine().trimmed().toStdString();
  if (said.rfind("missing ", 0) == 0) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(said.substr(8));
  // Whatever fails below, this test leaves no mount either.
  struct Detach {
    std::string path;
    ~Detach() { ::umount2(path.c_str(), MNT_DETACH | UMOUNT_NOFOLLOW); }
  } detach{mountPoint};
  ASSERT_EQ(said.rfind("mounted ", 0), 0u) << said;
  const pid_t watcher = static_cast<pid_t>(std::stol(said.substr(8)));
  ASSERT_TRUE(IsMountPoint(mountPoint));
  EXPECT_EQ(test::ReadFileBytes(mountPoint + "/Ww_0001"), "item");

  holder.kill();  // SIGKILL: no destructor runs
  ASSERT_TRUE(holder.waitForFinished(30000));
  EXPECT_TRUE(EndsWithin(watcher, 30000)) << "the unmount watcher is still running";
  EXPECT_FALSE(IsMountPoint(mountPoint));
}

}  // namespace
}  // namespace kv
