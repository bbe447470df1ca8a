#pragma once
// A folder seen through a FUSE mount (bindfs), as users reach a system
// folder on a network share: the file system passes no default ACLs on and
// new items get the creator's umask. Needs /dev/fuse, bindfs and root (so
// that other users may reach the mount); where one is missing, Mounted() is
// false and SkipReason() says why. Unmounted when destroyed.
//
// A test killed while mounted (ctest's time-out, a crash) runs no
// destructor, and bindfs, a daemon, would keep the mount for good. So a
// watcher (kv_unmount_when_gone), started before the mount and outside the
// test's process tree, unmounts it once this process has ended, whatever
// ended it.
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <csignal>
#include <string>

namespace kv::test {

class BindfsMount {
 public:
  // options go to bindfs before the folders ("--force-user=ann" shows every
  // item as ann's, as an SMB client shows every file as its own user's).
  BindfsMount(const std::string& source, const std::string& mountPoint, const QStringList& options = {})
      : mountPoint_(mountPoint) {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
      skipReason_ = "/dev/fuse is missing or cannot be opened";
      return;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("bindfs")).isEmpty()) {
      skipReason_ = "bindfs is not installed (scripts/deps installs it)";
      return;
    }
    if (::geteuid() != 0) {
      skipReason_ = "only root may let other users reach a FUSE mount";
      return;
    }
    ::mkdir(mountPoint.c_str(), 0755);
    if (!QProcess::startDetached(QStringLiteral(KV_TEST_HELPERS_DIR "/kv_unmount_when_gone"),
                                 {QString::number(::getpid()), QString::fromStdString(mountPoint)}, {},
                                 &watcher_)) {
      skipReason_ = "the unmount watcher " KV_TEST_HELPERS_DIR "/kv_unmount_when_gone did not start";
      return;
    }
    QProcess bindfs;
    bindfs.setProcessChannelMode(QProcess::MergedChannels);
    bindfs.start(QStringLiteral("bindfs"),
                 options + QStringList{QString::fromStdString(source), QString::fromStdString(mountPoint)});
    if (!bindfs.waitForFinished(30000) || bindfs.exitStatus() != QProcess::NormalExit ||
        bindfs.exitCode() != 0) {
      skipReason_ = "bindfs could not mount: " + bindfs.readAll().trimmed().toStdString();
      return;
    }
    mounted_ = true;
  }
  ~BindfsMount() {
    if (mounted_) {
      // A helper the test left running may still hold a file there: then
      // the mount is detached, and goes once the helper lets go.
      if (!Unmount({QStringLiteral("-u")})) Unmount({QStringLiteral("-u"), QStringLiteral("-z")});
    }
    if (watcher_ > 0) ::kill(static_cast<pid_t>(watcher_), SIGKILL);
  }
  BindfsMount(const BindfsMount&) = delete;
  BindfsMount& operator=(const BindfsMount&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& SkipReason() const { return skipReason_; }
  const std::string& Path() const { return mountPoint_; }
  // The process that unmounts the mount once this process has ended.
  qint64 WatcherId() const { return watcher_; }

 private:
  bool Unmount(const QStringList& options) const {
    QProcess unmount;
    unmount.start(QStringLiteral("fusermount"), options + QStringList{QString::fromStdString(mountPoint_)});
    return unmount.waitForFinished(30000) && unmount.exitStatus() == QProcess::NormalExit &&
           unmount.exitCode() == 0;
  }

  std::string mountPoint_;
  std::string skipReason_;
  bool mounted_ = false;
  qint64 watcher_ = 0;
};

}  // namespace kv::test
