#pragma once
// A folder seen through a FUSE mount of Debian's bindfs (scripts/deps
// installs it), for tests of what a network share does differently from a
// local disk: bindfs, like the NFS client and many FUSE file systems,
// refuses every rename flag. Mounted by the constructor into a fresh folder
// and unmounted by the destructor. SkipReason() is empty when mounted, else
// why not (no /dev/fuse, no bindfs, or the mount failed), for GTEST_SKIP.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <string>

#include "support/temp_folder.h"

namespace kv::test {

class BindfsMount {
 public:
  BindfsMount() {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
      reason_ = "/dev/fuse is missing or may not be used";
      return;
    }
    const QString bindfs = QStandardPaths::findExecutable("bindfs");
    if (bindfs.isEmpty()) {
      reason_ = "bindfs is not installed (scripts/deps installs it)";
      return;
    }
    QProcess mount;
    mount.start(bindfs,
                {QString::fromStdString(backing_.Path()), QString::fromStdString(mountPoint_.Path())});
    if (!mount.waitForFinished(30000) || mount.exitStatus() != QProcess::NormalExit ||
        mount.exitCode() != 0) {
      reason_ = "bindfs could not mount: " + mount.readAllStandardError().trimmed().toStdString();
      return;
    }
    mounted_ = true;
  }
  ~BindfsMount() {
    if (!mounted_) return;
    const QString point = QString::fromStdString(mountPoint_.Path());
    for (const char* tool : {"fusermount3", "fusermount", "umount"}) {
      const QString path = QStandardPaths::findExecutable(tool);
      if (path.isEmpty()) continue;
      QProcess unmount;
      unmount.start(path, tool == std::string("umount") ? QStringList{point} : QStringList{"-u", point});
      if (unmount.waitForFinished(30000) && unmount.exitStatus() == QProcess::NormalExit &&
          unmount.exitCode() == 0)
        return;
    }
    ADD_FAILURE() << "bindfs mount at " << mountPoint_.Path() << " could not be unmounted";
  }
  BindfsMount(const BindfsMount&) = delete;
  BindfsMount& operator=(const BindfsMount&) = delete;

  const std::string& SkipReason() const { return reason_; }
  // The folder as the mount shows it.
  const std::string& Path() const { return mountPoint_.Path(); }

 private:
  TempFolder backing_;
  TempFolder mountPoint_;
  std::string reason_;
  bool mounted_ = false;
};

}  // namespace kv::test
