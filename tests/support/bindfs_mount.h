#pragma once
// A folder seen through a FUSE mount (bindfs), as users reach a system
// folder on a network share: the file system passes no default ACLs on and
// new items get the creator's umask. Needs /dev/fuse, bindfs and root (so
// that other users may reach the mount); where one is missing, Mounted() is
// false and SkipReason() says why. Unmounted when destroyed.
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <string>

namespace kv::test {

class BindfsMount {
 public:
  BindfsMount(const std::string& source, const std::string& mountPoint) : mountPoint_(mountPoint) {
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
    QProcess bindfs;
    bindfs.setProcessChannelMode(QProcess::MergedChannels);
    bindfs.start(QStringLiteral("bindfs"),
                 {QString::fromStdString(source), QString::fromStdString(mountPoint)});
    if (!bindfs.waitForFinished(30000) || bindfs.exitStatus() != QProcess::NormalExit ||
        bindfs.exitCode() != 0) {
      skipReason_ = "bindfs could not mount: " + bindfs.readAll().trimmed().toStdString();
      return;
    }
    mounted_ = true;
  }
  ~BindfsMount() {
    if (!mounted_) return;
    QProcess unmount;
    unmount.start(QStringLiteral("fusermount"), {QStringLiteral("-u"), QString::fromStdString(mountPoint_)});
    unmount.waitForFinished(30000);
  }
  BindfsMount(const BindfsMount&) = delete;
  BindfsMount& operator=(const BindfsMount&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& SkipReason() const { return skipReason_; }
  const std::string& Path() const { return mountPoint_; }

 private:
  std::string mountPoint_;
  std::string skipReason_;
  bool mounted_ = false;
};

}  // namespace kv::test
