#pragma once
// A second process that holds a file in a share mode (the kv_lockholder
// helper), for tests of exclusion between programs. The file is held once the
// constructor returns; Release() (or the destructor) lets it go and waits for
// the process to end.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>

namespace kv::test {

class LockHolderProcess {
 public:
  // mode: "0", "2", "16", "18", "32", "text-read" or "text-write".
  LockHolderProcess(const std::string& path, const std::string& mode) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QString(KV_TEST_HELPERS_DIR) + "/kv_lockholder",
                   {QString::fromStdString(path), QString::fromStdString(mode)});
    if (!process_.waitForStarted(30000)) {
      ADD_FAILURE() << "kv_lockholder did not start";
      return;
    }
    while (!process_.canReadLine() && process_.waitForReadyRead(30000)) {
    }
    const std::string line = process_.readLine().trimmed().toStdString();
    held_ = line == "held";
    if (!held_) ADD_FAILURE() << "kv_lockholder could not hold " << path << ": " << line;
  }
  ~LockHolderProcess() { Release(); }
  LockHolderProcess(const LockHolderProcess&) = delete;
  LockHolderProcess& operator=(const LockHolderProcess&) = delete;

  bool Held() const { return held_; }

  void Release() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.write("stop\n");
    process_.closeWriteChannel();
    if (!process_.waitForFinished(30000)) {
      process_.kill();
      process_.waitForFinished(30000);
    }
    held_ = false;
  }

 private:
  QProcess process_;
  bool held_ = false;
};

}  // namespace kv::test
