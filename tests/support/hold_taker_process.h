#pragma once
// For tests of who holds what between programs and computers: this
// program's one try at a lock file, and a second program that takes one
// hold (the kv_hold_taker helper of tests/shared/helpers): its first line says whether it holds ("held" and
// the reach, "refused", "failed: ..."); it keeps a hold until Stop(). With a call kind and a number it kills
// itself before that call (kill_at_call.h).
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <string>

#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "files/share_mode.h"
#include "hold/lock_file_hold.h"
#include "shared/kv_error.h"

namespace kv::test {

// Whether one try of this program at the lock file takes it, as an opening
// tries: a failure that may pass (a share's client answers EIO for a moment
// after a call of it failed) is tried again through the file layer's retry
// rule. A holder's refusal is false, any other failure fails the test.
inline bool TakesLockFile(const std::string& path, FileVariable& lockFile, HoldReach* reach = nullptr) {
  bool taken = false;
  try {
    RetryFileOperation(
        CurrentRetryPolicy().shortPauseMs, [&] { return "The lock file could not be taken: " + path; },
        [&] {
          try {
            const HoldReach how = TakeLockFileOnce(path, lockFile);
            if (reach) *reach = how;
            taken = true;
          } catch (const KvError& error) {
            if (error.ErrorCode() != SharingViolationError()) throw;
          }
        });
  } catch (const KvError& error) {
    ADD_FAILURE() << error.what();
  }
  return taken;
}

class HoldTakerProcess {
 public:
  // kind: "lock", "program" or "test" (see the helper).
  HoldTakerProcess(const std::string& kind, const std::string& path, const std::string& call = {},
                   int killAt = -1)
      : HoldTakerProcess(call.empty()
                             ? QStringList{QString::fromStdString(kind), QString::fromStdString(path)}
                             : QStringList{QString::fromStdString(kind), QString::fromStdString(path),
                                           QString::fromStdString(call), QString::number(killAt)}) {}
  // A user opening and closing a job again and again: takes and lets go of
  // the lock file takenPath, probing probedPath after each take.
  static HoldTakerProcess Churning(const std::string& takenPath, const std::string& probedPath,
                                   const std::string& witness = {}) {
    QStringList arguments{QStringLiteral("churn"), QString::fromStdString(takenPath),
                          QString::fromStdString(probedPath)};
    if (!witness.empty()) arguments << QString::fromStdString(witness);
    return HoldTakerProcess(arguments);
  }
  explicit HoldTakerProcess(const QStringList& arguments) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A program of its own, it waits as the system's programs do: a refusal
    // is looked at again for as long as a server may take to see a close.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("KV_FORBID_REAL_SLEEP"));
    process_.setProcessEnvironment(environment);
    process_.start(QStringLiteral(KV_TEST_HELPERS_DIR "/kv_hold_taker"), arguments);
    if (!process_.waitForStarted(30000)) {
      ADD_FAILURE() << "kv_hold_taker did not start";
      return;
    }
    firstLine_ = NextLine();
  }
  ~HoldTakerProcess() {
    Stop();
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(30000);
    }
  }
  HoldTakerProcess(const HoldTakerProcess&) = delete;
  HoldTakerProcess& operator=(const HoldTakerProcess&) = delete;

  // "held every-computer", "refused", "failed: ..."; empty when it ended
  // first (killed).
  const std::string& FirstLine() const { return firstLine_; }
  bool Holds() const { return firstLine_.rfind("held", 0) == 0; }

  // Lets the hold go and waits for the end; the line it printed last (the
  // call counts of a counting run).
  std::string Stop() {
    if (process_.state() == QProcess::NotRunning) return {};
    process_.write("stop\n");
    process_.closeWriteChannel();
    if (!process_.waitForFinished(30000)) {
      ADD_FAILURE() << "kv_hold_taker did not end";
      process_.kill();
      process_.waitForFinished(30000);
    }
    return NextLine();
  }
  // Whether its hold still stands, as a save asks before it writes:
  // "stands", "lost" or "failed: ...".
  std::string Ask() {
    process_.write("ask\n");
    return NextLine();
  }
  qint64 Pid() const { return process_.processId(); }
  // Ends it as a crash would, the hold not let go.
  void Kill() {
    process_.kill();
    process_.waitForFinished(30000);
  }

 private:
  std::string NextLine() {
    while (!process_.canReadLine() && process_.state() != QProcess::NotRunning &&
           process_.waitForReadyRead(30000)) {
    }
    if (!process_.canReadLine()) return process_.readAll().trimmed().toStdString();
    return process_.readLine().trimmed().toStdString();
  }

  QProcess process_;
  std::string firstLine_;
};

}  // namespace kv::test
